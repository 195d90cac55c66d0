# Cross-building for 64-bit ARM Debian (arm64): Raspberry Pi OS 64-bit, ARM laptops and boards.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(NORBATIKA_CROSS_TRIPLE aarch64-linux-gnu)
set(NORBATIKA_DEBIAN_ARCH arm64)
set(NORBATIKA_QEMU qemu-aarch64 -cpu cortex-a53)  # as in a Pi 3 or Zero 2
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")

# Cross-building for 32-bit ARM Debian (armhf: ARMv7 with hardware floating point, the 32-bit
# Raspberry Pi OS on a Pi 2, 3 or Zero 2).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(NORBATIKA_CROSS_TRIPLE arm-linux-gnueabihf)
set(NORBATIKA_DEBIAN_ARCH armhf)
set(NORBATIKA_QEMU qemu-arm -cpu cortex-a7)  # as in a Pi 2
include("${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake")

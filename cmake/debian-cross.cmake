# What the Debian cross toolchain files share: Debian's cross compiler for the triple, the
# target's libraries from the host's own multiarch folders (dpkg --add-architecture, then
# libsdl2-dev:ARCH and the rest), and qemu-user to run the target's programs. The loader and the
# libraries it finds are the multiarch ones under /lib and /usr/lib, so qemu needs no -L.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${NORBATIKA_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${NORBATIKA_CROSS_TRIPLE}-g++)
set(CMAKE_CROSSCOMPILING_EMULATOR "${NORBATIKA_QEMU}")


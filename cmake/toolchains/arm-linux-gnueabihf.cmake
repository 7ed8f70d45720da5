# Linux ARM 32-bit (ARMv7, hard float) with Debian's g++-arm-linux-gnueabihf;
# the binaries run under qemu-arm.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(ORVO_CROSS_TRIPLE arm-linux-gnueabihf)
set(ORVO_CROSS_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

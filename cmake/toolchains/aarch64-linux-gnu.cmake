# Linux AArch64 with Debian's g++-aarch64-linux-gnu; the binaries run under
# qemu-aarch64.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(ORVO_CROSS_TRIPLE aarch64-linux-gnu)
set(ORVO_CROSS_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

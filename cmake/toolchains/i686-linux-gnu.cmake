# Linux i386 (i686 and later) with Debian's g++-i686-linux-gnu. The x86-64
# kernel runs the binaries natively.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(ORVO_CROSS_TRIPLE i686-linux-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)

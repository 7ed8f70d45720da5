# macOS x86-64 (macOS 11 and later) with Zig's clang and macOS SDK.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(ORVO_MACOS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

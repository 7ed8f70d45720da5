# macOS arm64 (Apple silicon, macOS 11 and later) with Zig's clang and macOS SDK.
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(ORVO_MACOS_ARCH aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)

# Shared part of the macOS toolchain files: Zig 0.11's clang compiles and
# links Mach-O for ORVO_MACOS_ARCH with the macOS libc headers, libSystem
# stubs and libc++ that Zig ships (scripts/install-zig.sh installs it). Zig is
# found through ORVO_ZIG (a CMake or environment variable) or on PATH.
# Dylibs are linked by LLVM's ld64.lld (zig-macos-link-dylib.sh says why);
# archives and the Mach-O tools come from Debian's llvm.
set(CMAKE_SYSTEM_NAME Darwin)
# macOS 11 (Darwin 20) is the oldest that both architectures run.
set(CMAKE_SYSTEM_VERSION 20.0)
set(ORVO_MACOS_VERSION 11.0)
set(ORVO_ZIG_TARGET ${ORVO_MACOS_ARCH}-macos.${ORVO_MACOS_VERSION})

if(NOT ORVO_ZIG AND DEFINED ENV{ORVO_ZIG})
  set(ORVO_ZIG $ENV{ORVO_ZIG})
endif()
if(NOT ORVO_ZIG)
  find_program(ORVO_ZIG zig)
endif()
if(NOT ORVO_ZIG)
  message(FATAL_ERROR "zig is not found: run scripts/install-zig.sh and pass -DORVO_ZIG=<the path it prints>")
endif()
# try_compile projects see only the cache; hand them the compiler and the
# target's tree.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVO_ZIG ORVO_CROSS_PREFIX)

# `zig cc`/`zig c++` are the compilers; the target follows the subcommand.
set(CMAKE_C_COMPILER ${ORVO_ZIG})
set(CMAKE_C_COMPILER_ARG1 "cc -target ${ORVO_ZIG_TARGET}")
set(CMAKE_CXX_COMPILER ${ORVO_ZIG})
set(CMAKE_CXX_COMPILER_ARG1 "c++ -target ${ORVO_ZIG_TARGET}")
set(CMAKE_USER_MAKE_RULES_OVERRIDE ${CMAKE_CURRENT_LIST_DIR}/zig-macos-rules.cmake)

# The SDK is Zig's: no Xcode sysroot, no -arch or deployment-target flags.
set(CMAKE_OSX_SYSROOT "" CACHE PATH "")
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "")
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "")

find_program(CMAKE_AR NAMES llvm-ar llvm-ar-14 REQUIRED)
find_program(CMAKE_RANLIB NAMES llvm-ranlib llvm-ranlib-14 REQUIRED)
find_program(CMAKE_NM NAMES llvm-nm llvm-nm-14 REQUIRED)
find_program(CMAKE_OBJDUMP NAMES llvm-objdump llvm-objdump-14 REQUIRED)
find_program(CMAKE_INSTALL_NAME_TOOL NAMES llvm-install-name-tool llvm-install-name-tool-14 REQUIRED)

# Programs come from the build machine; libraries, headers and packages only
# from the target's tree ORVO_CROSS_PREFIX (GoogleTest built for the target,
# the header-only libraries): /usr/include holds Linux's C headers.
set(CMAKE_FIND_ROOT_PATH ${ORVO_CROSS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The dylib link (zig-macos-rules.cmake): clang's name of the target, a
# system root whose libSystem, libc, libm and libpthread are Zig's libSystem
# stubs (as in Apple's SDK), and the C++ runtime archives that Zig builds for
# the target and links into every C++ program (found in the link line that a
# verbose link of a probe prints). Only the project itself links dylibs, not try_compile.
get_property(ORVO_IN_TRY_COMPILE GLOBAL PROPERTY IN_TRY_COMPILE)
if(NOT ORVO_IN_TRY_COMPILE)
  find_program(ORVO_MACOS_CLANG NAMES clang++ clang++-14 REQUIRED)
  # What clang's -fuse-ld=lld runs for Mach-O (Debian's lld).
  find_program(ORVO_LD64_LLD NAMES ld64.lld ld64.lld-14 HINTS /usr/lib/llvm-14/bin REQUIRED)
  string(REPLACE "-macos." "-apple-macos" ORVO_MACOS_CLANG_TARGET ${ORVO_ZIG_TARGET})

  get_filename_component(zig_dir ${ORVO_ZIG} REALPATH)
  get_filename_component(zig_dir ${zig_dir} DIRECTORY)
  string(REGEX MATCH "^[0-9]+" macos_major ${ORVO_MACOS_VERSION})
  set(ORVO_MACOS_SYSROOT ${CMAKE_BINARY_DIR}/CMakeFiles/zig-macos-sysroot)
  file(MAKE_DIRECTORY ${ORVO_MACOS_SYSROOT}/usr/lib)
  foreach(library System c m pthread)
    file(CREATE_LINK ${zig_dir}/lib/libc/darwin/libSystem.${macos_major}.tbd
         ${ORVO_MACOS_SYSROOT}/usr/lib/lib${library}.tbd SYMBOLIC)
  endforeach()

  set(probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/zig-runtime-probe)
  file(WRITE ${probe_dir}/probe.cpp "int probe() { return 0; }\n")
  execute_process(
    COMMAND ${ORVO_ZIG} c++ -target ${ORVO_ZIG_TARGET} -O2 -shared -v -o probe.dylib probe.cpp
    WORKING_DIRECTORY ${probe_dir} RESULT_VARIABLE probe_result OUTPUT_QUIET ERROR_VARIABLE probe_log)
  # The link line (a first run also prints how the archives were made).
  string(REGEX MATCH "zig ld [^\n]*" probe_link "${probe_log}")
  string(REGEX MATCHALL "[^ ]+/lib(compiler_rt|c\\+\\+abi|c\\+\\+)\\.a" ORVO_MACOS_CXX_RUNTIME "${probe_link}")
  list(LENGTH ORVO_MACOS_CXX_RUNTIME runtime_count)
  if(NOT probe_result EQUAL 0 OR NOT runtime_count EQUAL 3)
    message(FATAL_ERROR "Zig's C++ runtime for ${ORVO_ZIG_TARGET} is not found:\n${probe_log}")
  endif()
endif()

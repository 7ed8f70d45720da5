# Shared part of the toolchain files: Debian's cross compilers for the triple
# ORVO_CROSS_TRIPLE, its libraries under /usr/<triple>, and the packages built
# for the target (GoogleTest) under ORVO_CROSS_PREFIX.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${ORVO_CROSS_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${ORVO_CROSS_TRIPLE}-g++)

# try_compile projects see only the cache; hand them the triple and the prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVO_CROSS_PREFIX)
set(CMAKE_FIND_ROOT_PATH /usr/${ORVO_CROSS_TRIPLE})
if(ORVO_CROSS_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${ORVO_CROSS_PREFIX})
endif()
# Programs come from the build machine; libraries, headers and packages from
# the target's trees only.
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Target programs that the build or the tests start (test discovery, the
# suite) run through qemu user-mode emulation; none for a target the build
# machine runs natively.
if(ORVO_CROSS_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVO_CROSS_QEMU} -L /usr/${ORVO_CROSS_TRIPLE})
endif()

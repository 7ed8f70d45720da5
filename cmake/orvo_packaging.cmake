# `make package`: Debian packages of the three install components, for the
# build's target: liborvo1 (the shared libraries), liborvo-dev (headers, link
# names, CMake package, pkg-config files, documentation) and orvo-tools
# (orvoctl, orvo-sim and the manual page).

# Debian's name of the target architecture (the build machine's dpkg would
# name its own when cross-compiling).
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i.86|x86)$")
  if(CMAKE_SIZEOF_VOID_P EQUAL 8)
    set(ORVO_DEBIAN_ARCHITECTURE amd64)
  else()
    set(ORVO_DEBIAN_ARCHITECTURE i386)
  endif()
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^(aarch64|arm64)$")
  set(ORVO_DEBIAN_ARCHITECTURE arm64)
elseif(CMAKE_SYSTEM_PROCESSOR MATCHES "^arm")
  set(ORVO_DEBIAN_ARCHITECTURE armhf)
else()
  set(ORVO_DEBIAN_ARCHITECTURE ${CMAKE_SYSTEM_PROCESSOR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME liborvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "liborvo developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Control library of a four-channel USB ECG patient simulator")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime development tools)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${ORVO_DEBIAN_ARCHITECTURE})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "liborvo developers")

set(ORVO_RUNTIME_DEPENDS "libc6, libstdc++6, libgcc-s1")
if(TARGET orvo_recordings)
  string(APPEND ORVO_RUNTIME_DEPENDS ", libedf1")
endif()
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvo1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS ${ORVO_RUNTIME_DEPENDS})
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
  "Control library of a four-channel USB ECG patient simulator\n Finds the simulator on its USB serial port, identifies and supervises it,\n computes every output sample on the host and streams them to the device.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liborvo-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "liborvo1 (= ${PROJECT_VERSION})")
set(CPACK_COMPONENT_DEVELOPMENT_DESCRIPTION
  "Development files of liborvo\n Headers, CMake package (orvo::orvo), pkg-config files and documentation.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvo-tools)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "liborvo1 (= ${PROJECT_VERSION}), libc6, libstdc++6, libgcc-s1")
set(CPACK_COMPONENT_TOOLS_DESCRIPTION
  "Command line and virtual simulator of liborvo\n orvoctl drives the ECG patient simulator; orvo-sim is a virtual simulator\n on a pseudo-terminal.")

include(CPack)

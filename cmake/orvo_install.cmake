# What `cmake --install` puts where, in three components that are also the
# Debian packages (cmake/orvo_packaging.cmake): runtime (the shared
# libraries), development (headers, link names, CMake package, pkg-config
# files, documentation) and tools (orvoctl, orvo-sim, manual pages).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVO_CMAKE_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvo)
set(ORVO_PKG_CONFIG_STAGING ${PROJECT_BINARY_DIR}/pkg-config)

# Installed programs find the installed library beside them, wherever the
# prefix lies; a library finds its sibling libraries in its own folder.
if(APPLE)
  set(ORVO_ORIGIN @loader_path)
else()
  set(ORVO_ORIGIN $ORIGIN)
endif()
file(RELATIVE_PATH ORVO_BIN_TO_LIB ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_LIBDIR})

# A library with its header, link name, pkg-config file and CMake target.
function(orvo_install_library target header description requires)
  install(TARGETS ${target} EXPORT orvoTargets
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development)
  install(FILES ${header} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT development)
  install(CODE "
    set(TEMPLATE \"${PROJECT_SOURCE_DIR}/cmake/pkg-config.pc.in\")
    set(STAGING \"${ORVO_PKG_CONFIG_STAGING}\")
    set(LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
    set(INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
    set(PROJECT_VERSION \"${PROJECT_VERSION}\")
    set(PC_NAME \"lib${target}\")
    set(PC_LIBRARY \"${target}\")
    set(PC_DESCRIPTION \"${description}\")
    set(PC_REQUIRES \"${requires}\")
    include(\"${PROJECT_SOURCE_DIR}/cmake/write_pkg_config.cmake\")"
    COMPONENT development)
endfunction()

orvo_install_library(orvo ${PROJECT_SOURCE_DIR}/include/orvo.h
  "Host-side control library of the four-channel USB ECG patient simulator" "")
if(TARGET orvo_recordings)
  set_target_properties(orvo_recordings PROPERTIES INSTALL_RPATH "${ORVO_ORIGIN}")
  orvo_install_library(orvo_recordings ${PROJECT_SOURCE_DIR}/include/orvo_recordings.h
    "ECG recordings (WFDB, EDF, CSV) played and captured through liborvo" "Requires: orvo")
endif()
if(TARGET orvo_rhythms)
  set_target_properties(orvo_rhythms PROPERTIES INSTALL_RPATH "${ORVO_ORIGIN}")
  orvo_install_library(orvo_rhythms ${PROJECT_SOURCE_DIR}/include/orvo_rhythms.h
    "ECG rhythms with their beat annotations, and test sequences, played through liborvo"
    "Requires: orvo orvo_recordings")
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/rhythms/sequences/ DESTINATION ${CMAKE_INSTALL_DATADIR}/orvo/sequences
    COMPONENT tools FILES_MATCHING PATTERN "*.json")
endif()
if(TARGET orvo_scoring)
  set_target_properties(orvo_scoring PROPERTIES INSTALL_RPATH "${ORVO_ORIGIN}")
  orvo_install_library(orvo_scoring ${PROJECT_SOURCE_DIR}/include/orvo_scoring.h
    "A device's beats scored against ECG annotations, beat by beat as ANSI/AAMI EC57 defines it"
    "Requires: orvo_recordings")
endif()

install(EXPORT orvoTargets NAMESPACE orvo:: DESTINATION ${ORVO_CMAKE_PACKAGE_DIR} COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/orvoConfig.cmake.in
  ${PROJECT_BINARY_DIR}/orvoConfig.cmake INSTALL_DESTINATION ${ORVO_CMAKE_PACKAGE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/orvoConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/orvoConfig.cmake ${PROJECT_BINARY_DIR}/orvoConfigVersion.cmake
  DESTINATION ${ORVO_CMAKE_PACKAGE_DIR} COMPONENT development)

file(GLOB ORVO_DOCS ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${ORVO_DOCS} ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT development)

set_target_properties(orvoctl PROPERTIES INSTALL_RPATH "${ORVO_ORIGIN}/${ORVO_BIN_TO_LIB}")
install(TARGETS orvoctl orvo-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
install(FILES ${PROJECT_BINARY_DIR}/tools/orvoctl.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tools)

# The recorded standard waveforms (IEC 60601-2-27, IEC 60601-2-51, ANE20000)
# are generated into the build tree by a build-machine program: stand-ins by default,
# or the published data from the CSV files in ORVO_TABLE_DATA_DIR.
set(ORVO_TABLE_GENERATOR_DIR ${CMAKE_CURRENT_LIST_DIR}/generator)
if(CMAKE_CROSSCOMPILING)
  # The target's compiler would make a program the build machine cannot run.
  include(ExternalProject)
  set(ORVO_HOST_GENERATOR_DIR ${CMAKE_CURRENT_BINARY_DIR}/host-table-generator)
  ExternalProject_Add(orvo_host_table_generator
    SOURCE_DIR ${ORVO_TABLE_GENERATOR_DIR}
    BINARY_DIR ${ORVO_HOST_GENERATOR_DIR}
    CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
    INSTALL_COMMAND ""
    BUILD_ALWAYS ON
    BUILD_BYPRODUCTS ${ORVO_HOST_GENERATOR_DIR}/orvo_table_generator)
  set(ORVO_TABLE_GENERATOR ${ORVO_HOST_GENERATOR_DIR}/orvo_table_generator)
  set(ORVO_TABLE_GENERATOR_TARGET orvo_host_table_generator)
else()
  add_subdirectory(${ORVO_TABLE_GENERATOR_DIR} ${CMAKE_CURRENT_BINARY_DIR}/table-generator)
  set(ORVO_TABLE_GENERATOR orvo_table_generator)
  set(ORVO_TABLE_GENERATOR_TARGET orvo_table_generator)
endif()

set(ORVO_TABLE_DATA_SOURCE ${CMAKE_CURRENT_BINARY_DIR}/generated/standard_table_data.cpp)
set(ORVO_TABLE_DATA_DEPENDS "")
if(ORVO_TABLE_DATA_DIR)
  if(NOT IS_DIRECTORY "${ORVO_TABLE_DATA_DIR}")
    message(FATAL_ERROR "ORVO_TABLE_DATA_DIR is not a directory: ${ORVO_TABLE_DATA_DIR}")
  endif()
  file(GLOB ORVO_TABLE_DATA_DEPENDS CONFIGURE_DEPENDS "${ORVO_TABLE_DATA_DIR}/*.csv")
  message(STATUS "Standard waveform tables: published data from ${ORVO_TABLE_DATA_DIR}")
else()
  message(STATUS "Standard waveform tables: built-in stand-ins")
endif()

add_custom_command(
  OUTPUT ${ORVO_TABLE_DATA_SOURCE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/generated
  COMMAND ${ORVO_TABLE_GENERATOR} ${ORVO_TABLE_DATA_SOURCE} "${ORVO_TABLE_DATA_DIR}"
  DEPENDS ${ORVO_TABLE_GENERATOR_TARGET} ${ORVO_TABLE_DATA_DEPENDS}
  COMMENT "Generating the standard waveform tables"
  VERBATIM)
target_sources(orvo_objects PRIVATE ${ORVO_TABLE_DATA_SOURCE})

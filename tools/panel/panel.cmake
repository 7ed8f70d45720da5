# orvoctl panel: the control panel in the browser, served by orvoctl with
# Debian's cpp-httplib (libcpp-httplib-dev, MIT; a shared library, found
# through pkg-config). It needs liborvo_rhythms for rhythms and sequences.
# The page's files are compiled in (embed_page.cmake).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND AND NOT CMAKE_CROSSCOMPILING)
  pkg_check_modules(CPP_HTTPLIB QUIET IMPORTED_TARGET cpp-httplib)
endif()
find_package(nlohmann_json 3 CONFIG QUIET)
if(NOT TARGET orvo_rhythms)
  orvo_left_out("orvoctl panel" "it needs liborvo_rhythms")
elseif(CMAKE_CROSSCOMPILING)
  orvo_left_out("orvoctl panel" "Debian's cpp-httplib is a library of the build machine only")
elseif(NOT CPP_HTTPLIB_FOUND)
  orvo_left_out("orvoctl panel" "cpp-httplib (Debian libcpp-httplib-dev) not found: run scripts/install-deps.sh")
else()
  set(PANEL_DIR ${CMAKE_CURRENT_SOURCE_DIR}/panel)
  set(PANEL_PAGE_FILES index.html panel.css panel.js strip.js)
  list(TRANSFORM PANEL_PAGE_FILES PREPEND ${PANEL_DIR}/page/ OUTPUT_VARIABLE PANEL_PAGE_PATHS)
  set(PANEL_ASSETS ${CMAKE_CURRENT_BINARY_DIR}/panel/page_assets.cpp)
  string(JOIN "," PANEL_PAGE_LIST ${PANEL_PAGE_FILES})
  add_custom_command(OUTPUT ${PANEL_ASSETS}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${PANEL_ASSETS} -DPAGE_DIR=${PANEL_DIR}/page
            -DFILES=${PANEL_PAGE_LIST} -P ${PANEL_DIR}/embed_page.cmake
    DEPENDS ${PANEL_PAGE_PATHS} ${PANEL_DIR}/embed_page.cmake
    COMMENT "Compiling the panel's page into orvoctl" VERBATIM)
  target_sources(orvoctl PRIVATE
    ${PANEL_ASSETS}
    panel/access_guard.cpp
    panel/catalog.cpp
    panel/output_control.cpp
    panel/panel_command.cpp
    panel/panel_server.cpp
    panel/played_sources.cpp
    panel/ring_capture_source.cpp
    panel/sequence_job.cpp
    panel/strip_stream.cpp)
  target_link_libraries(orvoctl PRIVATE PkgConfig::CPP_HTTPLIB nlohmann_json::nlohmann_json)
  target_compile_definitions(orvoctl PRIVATE ORVOCTL_WITH_PANEL)
  set_property(GLOBAL PROPERTY ORVOCTL_WITH_PANEL ON)
  set_property(SOURCE panel/panel_command.cpp APPEND PROPERTY COMPILE_DEFINITIONS
    ORVOCTL_SOURCE_SEQUENCES="${PROJECT_SOURCE_DIR}/rhythms/sequences")
  if(NOT ORVO_TABLE_DATA_DIR)
    set_property(SOURCE panel/output_control.cpp APPEND PROPERTY COMPILE_DEFINITIONS ORVOCTL_STAND_IN_TABLES)
  endif()
endif()

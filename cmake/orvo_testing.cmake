# Helpers shared by the test folders (tests/, recordings/tests/).

# Registers the tests of one GoogleTest program with CTest. A native build
# lists them once after linking; a cross build lists them when CTest runs,
# where the target's programs can run (under emulation, listing at build time
# would outlast the discovery time-out).
function(orvo_discover_tests target)
  # Mach-O programs built on Linux are built, not run: nothing lists them.
  if(APPLE AND NOT CMAKE_HOST_APPLE)
    return()
  endif()
  if(CMAKE_CROSSCOMPILING)
    set(mode PRE_TEST)
  else()
    set(mode POST_BUILD)
  endif()
  gtest_discover_tests(${target} DISCOVERY_MODE ${mode} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()

# How the target's nm lists what a shared library exports: ELF keeps a
# dynamic symbol table; Mach-O has none, so there the external symbols are
# listed, C names with a leading underscore.
if(APPLE)
  set(ORVO_NM_FLAGS -g)
  set(ORVO_SYMBOL_PREFIX _)
else()
  set(ORVO_NM_FLAGS -D)
  set(ORVO_SYMBOL_PREFIX "")
endif()

# Test NAME: the shared library LIBRARY exports exactly the names that HEADER
# declares.
function(orvo_add_export_check name library header)
  add_test(NAME ${name}
    COMMAND ${CMAKE_COMMAND} -DLIB=$<TARGET_FILE:${library}> -DHEADER=${header}
            -DNM=${CMAKE_NM} -DNM_FLAGS=${ORVO_NM_FLAGS} -DSYMBOL_PREFIX=${ORVO_SYMBOL_PREFIX}
            -P ${PROJECT_SOURCE_DIR}/tests/check_exports.cmake)
endfunction()

# Test NAME: every name the companion library LIBRARY exports is declared in
# HEADER with a comment saying what it does.
function(orvo_add_export_docs_check name library header)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  add_test(NAME ${name}
    COMMAND ${Python3_EXECUTABLE} ${PROJECT_SOURCE_DIR}/tests/check_export_docs.py --library $<TARGET_FILE:${library}>
            --header ${header} --nm ${CMAKE_NM} --nm-flags=${ORVO_NM_FLAGS} --symbol-prefix=${ORVO_SYMBOL_PREFIX})
endfunction()

# EDFlib (Debian libedf-dev, BSD): EDFlib_FOUND and the imported target
# EDFlib::EDFlib. A find module, so that -DCMAKE_DISABLE_FIND_PACKAGE_EDFlib=ON
# hides it like any package.
find_path(EDFLIB_INCLUDE_DIR edflib.h)
find_library(EDFLIB_LIBRARY edf)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(EDFlib REQUIRED_VARS EDFLIB_LIBRARY EDFLIB_INCLUDE_DIR)
if(EDFlib_FOUND AND NOT TARGET EDFlib::EDFlib)
  add_library(EDFlib::EDFlib UNKNOWN IMPORTED)
  set_target_properties(EDFlib::EDFlib PROPERTIES
    IMPORTED_LOCATION ${EDFLIB_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${EDFLIB_INCLUDE_DIR})
endif()

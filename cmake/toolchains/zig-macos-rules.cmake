# Loaded after CMake's Darwin and Apple-Clang rules (CMAKE_USER_MAKE_RULES_OVERRIDE
# of zig-macos.cmake).
foreach(lang C CXX)
  # Run paths, and so install names @rpath/...: Darwin's rules give them only
  # when sw_vers, absent on Linux, reports macOS 10.5 or later.
  set(CMAKE_SHARED_LIBRARY_RUNTIME_${lang}_FLAG "-Wl,-rpath,")
  # Zig's Mach-O linker takes no -v, which those rules add for the compiler
  # check: only the compiler is asked to be verbose.
  set(CMAKE_${lang}_VERBOSE_FLAG "-v")
  # Dylibs export exactly their default-visibility names (zig-macos-link-dylib.sh).
  if(ORVO_MACOS_CXX_RUNTIME)
    list(JOIN ORVO_MACOS_CXX_RUNTIME " " runtime)
    set(CMAKE_${lang}_CREATE_SHARED_LIBRARY
      "${CMAKE_CURRENT_LIST_DIR}/zig-macos-link-dylib.sh ${CMAKE_NM} ${ORVO_MACOS_CLANG} ${ORVO_MACOS_CLANG_TARGET} ${ORVO_MACOS_SYSROOT} ${runtime} -- <LANGUAGE_COMPILE_FLAGS> <CMAKE_SHARED_LIBRARY_CREATE_${lang}_FLAGS> <LINK_FLAGS> -o <TARGET> <SONAME_FLAG> <TARGET_INSTALLNAME_DIR><TARGET_SONAME> <OBJECTS> <LINK_LIBRARIES>")
  endif()
endforeach()

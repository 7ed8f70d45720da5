# Runs at install time, when the prefix is known (cmake --install --prefix
# may differ from the configured one): writes one pkg-config file from
# TEMPLATE into LIBDIR/pkgconfig of the prefix. pkg-config splits values at
# blanks, so blanks in the prefix are escaped with a backslash. The file is
# staged per prefix, since installs into two prefixes may run at once (the
# suite installs and packs in parallel).
string(REPLACE " " "\\ " PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
set(CMAKE_INSTALL_LIBDIR "${LIBDIR}")
set(CMAKE_INSTALL_INCLUDEDIR "${INCLUDEDIR}")
string(MD5 prefix_tag "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
configure_file("${TEMPLATE}" "${STAGING}/${prefix_tag}/${PC_LIBRARY}.pc" @ONLY)
file(INSTALL "${STAGING}/${prefix_tag}/${PC_LIBRARY}.pc" DESTINATION "${CMAKE_INSTALL_PREFIX}/${LIBDIR}/pkgconfig")

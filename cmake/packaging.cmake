# `cmake --install` of the platform stand-ins, for Direct3D 8 programs built outside the tree:
# the declarations, the static libraries and brennmoor-platform.pc (pkg-config).
include(GNUInstallDirs)

install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brennmoor-platform FILES_MATCHING PATTERN "*.h")
install(TARGETS win32 win32_entry d3d8 d3dx8 ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})

# Static libraries pass their own dependencies on: the modules below are what win32, d3d8 and
# d3dx8 link. A sanitized build's libraries need the sanitizer runtime in every program too.
set(BRENNMOOR_PC_REQUIRES "sdl2 x11 gtk+-3.0 epoxy libjpeg")
set(BRENNMOOR_PC_EXTRA_LIBS "${CMAKE_DL_LIBS}")
if(CMAKE_DL_LIBS)
  set(BRENNMOOR_PC_EXTRA_LIBS "-l${CMAKE_DL_LIBS}")
endif()
if(BRENNMOOR_SANITIZE)
  string(APPEND BRENNMOOR_PC_EXTRA_LIBS " -fsanitize=address,undefined")
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/brennmoor-platform.pc.in ${CMAKE_BINARY_DIR}/brennmoor-platform.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/brennmoor-platform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

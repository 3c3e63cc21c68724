# What `cmake --install` puts where, in two components:
#   program   the screensaver for the Linux desktop: the program, the XScreenSaver hack and its
#             option page, a desktop entry with its icons, the man page and the script that
#             lists the hack in ~/.xscreensaver. The Debian package holds this alone.
#   platform  the stand-ins for Direct3D 8 programs built outside the tree: the declarations,
#             the static libraries and brennmoor-platform.pc (pkg-config).
# A plain `cmake --install` installs both.
include(GNUInstallDirs)

# ---- platform --------------------------------------------------------------------------------

install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/brennmoor-platform COMPONENT platform
        FILES_MATCHING PATTERN "*.h")
install(TARGETS win32 win32_entry d3d8 d3dx8 ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT platform)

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
install(FILES ${CMAKE_BINARY_DIR}/brennmoor-platform.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig
        COMPONENT platform)

# ---- program ---------------------------------------------------------------------------------

set(packaging_dir ${CMAKE_SOURCE_DIR}/packaging)
set(staged_dir ${CMAKE_BINARY_DIR}/packaging)

install(TARGETS brennmoor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(PROGRAMS ${packaging_dir}/brennmoor-xscreensaver DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)

# XScreenSaver runs hacks by name from its own folder; the hack is the program itself, so the
# folder holds a relative link to it (the same link works under any prefix or DESTDIR).
set(hack_dir ${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver)
file(RELATIVE_PATH hack_target /prefix/${hack_dir} /prefix/${CMAKE_INSTALL_BINDIR}/brennmoor)
file(MAKE_DIRECTORY ${staged_dir})
file(CREATE_LINK ${hack_target} ${staged_dir}/brennmoor-hack SYMBOLIC)
install(FILES ${staged_dir}/brennmoor-hack DESTINATION ${hack_dir} RENAME brennmoor COMPONENT program)

# The option page xscreensaver-settings shows; it reads such pages from this folder only.
install(FILES ${packaging_dir}/brennmoor.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config
        COMPONENT program)
install(FILES ${packaging_dir}/brennmoor.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT program)
configure_file(${packaging_dir}/brennmoor.6 ${staged_dir}/brennmoor.6 @ONLY)
install(FILES ${staged_dir}/brennmoor.6 DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT program)

# The desktop's icons are the pictures of the program's own icon resource, one PNG per size.
find_program(MAGICK_CONVERT convert REQUIRED)
find_program(MAGICK_IDENTIFY identify REQUIRED)
set(icon_resource ${BRENNMOOR_GENERATED_DIR}/icons/brennmoor_224.ico)
set(icon_stamp ${staged_dir}/icons.stamp)
add_custom_command(
  OUTPUT ${icon_stamp}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${staged_dir}/hicolor
  COMMAND ${CMAKE_COMMAND} -DICON=${icon_resource} -DOUT=${staged_dir}/hicolor -DNAME=brennmoor
          -DCONVERT=${MAGICK_CONVERT} -DIDENTIFY=${MAGICK_IDENTIFY} -P ${CMAKE_SOURCE_DIR}/cmake/icon_pngs.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${icon_stamp}
  DEPENDS ${BRENNMOOR_GENERATED_DIR}/mediagen.stamp media_files ${CMAKE_SOURCE_DIR}/cmake/icon_pngs.cmake
  COMMENT "Desktop icons from the icon resource"
  VERBATIM)
add_custom_target(desktop_icons ALL DEPENDS ${icon_stamp})
install(DIRECTORY ${staged_dir}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons COMPONENT program)

# ---- Debian package (cpack -G DEB, from the build folder) ----------------------------------------

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME brennmoor)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time 3D landscape screensaver")
set(CPACK_PACKAGE_DESCRIPTION "A camera flies over a valley with a river, a waterfall, waving
grass, trees, fish and butterflies, with music, positioned sound and a clock. It runs as
an XScreenSaver hack on every monitor and has a configuration dialog of its own.")
set(CPACK_PACKAGE_CONTACT "3D Brennmoor developers <brennmoor@localhost>")
set(CPACK_INSTALL_CMAKE_PROJECTS "${CMAKE_BINARY_DIR};${PROJECT_NAME};program;/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS xscreensaver)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# dpkg-shlibdeps runs at packaging time over the program and the audio library it embeds
# (packaging_depends.cmake); libepoxy opens the GL libraries at run time, out of its sight.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS OFF)
set(BRENNMOOR_RUNTIME_LOADED_DEPENDS "libgl1, libegl1")
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/cpack_project.cmake CONTENT
"set(BRENNMOOR_SHLIBDEPS_FILES \"$<TARGET_FILE:brennmoor>;$<TARGET_FILE:bass>\")
set(BRENNMOOR_RUNTIME_LOADED_DEPENDS \"${BRENNMOOR_RUNTIME_LOADED_DEPENDS}\")
include(\"${CMAKE_SOURCE_DIR}/cmake/packaging_depends.cmake\")
")
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/cpack_project.cmake)
include(CPack)

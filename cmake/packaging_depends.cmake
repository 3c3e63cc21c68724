# Run by cpack before it packages: the Debian package's dependencies, derived by dpkg-shlibdeps
# from the program and from the audio library, which the program carries as a resource and so
# is not a file of the package dpkg-shlibdeps could see. BRENNMOOR_RUNTIME_LOADED_DEPENDS names
# what is opened with dlopen by name, which no tool can derive.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
set(work ${CPACK_TOPLEVEL_DIRECTORY}/shlibdeps)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work}/debian)
file(WRITE ${work}/debian/control "Source: brennmoor\n\nPackage: brennmoor\nArchitecture: any\n")
set(arguments)
foreach(file IN LISTS BRENNMOOR_SHLIBDEPS_FILES)
  list(APPEND arguments -e${file})
endforeach()
execute_process(COMMAND dpkg-shlibdeps -O ${arguments}
                WORKING_DIRECTORY ${work}
                OUTPUT_VARIABLE substvars
                ERROR_VARIABLE warnings
                COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "shlibs:Depends=([^\n]*)" matched "${substvars}")
if(NOT CMAKE_MATCH_1)
  message(FATAL_ERROR "dpkg-shlibdeps gave no dependencies: ${substvars} ${warnings}")
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${CMAKE_MATCH_1}, ${BRENNMOOR_RUNTIME_LOADED_DEPENDS}")

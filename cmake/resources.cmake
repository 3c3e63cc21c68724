# brennmoor_embed_resources(TARGET SCRIPT file.rc [SEARCH dir ...])
# Compiles a resource script and links the result into TARGET: on Windows real resources made
# by windres, elsewhere tools/rescomp's table for the Win32 stand-in.
# Files are looked up beside the script, then in each SEARCH folder, then in the generated
# media folder and build/lib. rescomp runs on every build but rewrites its output only when a
# file appeared, vanished or changed, so nothing is assembled again without need.
function(brennmoor_embed_resources target)
  cmake_parse_arguments(R "" "SCRIPT" "SEARCH" ${ARGN})
  get_filename_component(script ${R_SCRIPT} ABSOLUTE)
  get_filename_component(script_dir ${script} DIRECTORY)
  set(folders ${R_SEARCH} ${BRENNMOOR_GENERATED_DIR} ${CMAKE_BINARY_DIR}/lib)
  if(WIN32)
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.o)
    string(REPLACE ";" "\\;" folder_list "${folders}")
    add_custom_target(${target}_resources
      COMMAND ${CMAKE_COMMAND} -DSCRIPT=${script} -DOUTPUT=${output} -DWINDRES=${CMAKE_RC_COMPILER}
              -DSEARCH=${folder_list} -P ${CMAKE_SOURCE_DIR}/cmake/windows_resources.cmake
      BYPRODUCTS ${output} ${output}.rc ${output}.new
      COMMENT "Compiling resources of ${target}"
      VERBATIM)
    set_source_files_properties(${output} PROPERTIES EXTERNAL_OBJECT ON GENERATED ON)
  else()
    set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.s)
    set(search --search ${script_dir})
    foreach(dir IN LISTS folders)
      list(APPEND search --search ${dir})
    endforeach()
    add_custom_target(${target}_resources
      COMMAND rescomp --output ${output} ${search} ${script}
      BYPRODUCTS ${output}
      COMMENT "Compiling resources of ${target}"
      VERBATIM)
  endif()
  add_dependencies(${target}_resources generated_resources)
  target_sources(${target} PRIVATE ${output})
  add_dependencies(${target} ${target}_resources)
endfunction()

# brennmoor_embed_resources(TARGET SCRIPT file.rc [SEARCH dir ...])
# Compiles a resource script with tools/rescomp and links the resulting table into TARGET.
# Files are looked up beside the script, then in each SEARCH folder, then in the generated
# media folder and build/lib. rescomp runs on every build but rewrites its output only when a
# file appeared, vanished or changed, so nothing is assembled again without need.
function(brennmoor_embed_resources target)
  cmake_parse_arguments(R "" "SCRIPT" "SEARCH" ${ARGN})
  get_filename_component(script ${R_SCRIPT} ABSOLUTE)
  get_filename_component(script_dir ${script} DIRECTORY)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${target}_resources.s)
  set(search --search ${script_dir})
  foreach(dir IN LISTS R_SEARCH ITEMS ${BRENNMOOR_GENERATED_DIR} ${CMAKE_BINARY_DIR}/lib)
    list(APPEND search --search ${dir})
  endforeach()
  add_custom_target(${target}_resources
    COMMAND rescomp --output ${output} ${search} ${script}
    BYPRODUCTS ${output}
    COMMENT "Compiling resources of ${target}"
    VERBATIM)
  add_dependencies(${target}_resources generated_resources)
  target_sources(${target} PRIVATE ${output})
  add_dependencies(${target} ${target}_resources)
endfunction()

# Compiles a resource script into a COFF object with windres (cmake -P, at build time).
# Variables: SCRIPT, OUTPUT, WINDRES, SEARCH (a ;-list of folders). A line marked "generated"
# whose file is in none of the folders yet is left out, as tools/rescomp does; the object is
# replaced only when it changed, so an unchanged table does not relink the program.
get_filename_component(script_dir ${SCRIPT} DIRECTORY)
set(folders ${script_dir} ${SEARCH})
file(STRINGS ${SCRIPT} lines)
set(kept "")
foreach(line IN LISTS lines)
  if(line MATCHES "\"([^\"]+)\".*// generated")
    set(found OFF)
    foreach(folder IN LISTS folders)
      if(EXISTS ${folder}/${CMAKE_MATCH_1})
        set(found ON)
      endif()
    endforeach()
    if(NOT found)
      continue()
    endif()
  endif()
  string(APPEND kept "${line}\n")
endforeach()
set(filtered ${OUTPUT}.rc)
file(WRITE ${filtered} "${kept}")

set(include_dirs "")
foreach(folder IN LISTS folders)
  list(APPEND include_dirs --include-dir ${folder})
endforeach()
execute_process(
  COMMAND ${WINDRES} ${include_dirs} --output-format=coff --input ${filtered} --output ${OUTPUT}.new
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "windres failed on ${SCRIPT}")
endif()
file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)

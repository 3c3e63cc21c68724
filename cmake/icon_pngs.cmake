# cmake -DICON=file.ico -DOUT=dir -DNAME=name -DCONVERT=convert -DIDENTIFY=identify -P icon_pngs.cmake
# Writes each picture of a Windows icon as OUT/<w>x<h>/apps/NAME.png, the icon theme's layout.
# -strip leaves out ImageMagick's time stamps, so the same icon gives the same files.
execute_process(COMMAND ${IDENTIFY} -format "%wx%h\n" ${ICON} OUTPUT_VARIABLE sizes COMMAND_ERROR_IS_FATAL ANY)
string(STRIP "${sizes}" sizes)
string(REPLACE "\n" ";" sizes "${sizes}")
set(index 0)
foreach(size IN LISTS sizes)
  file(MAKE_DIRECTORY ${OUT}/${size}/apps)
  execute_process(COMMAND ${CONVERT} "${ICON}[${index}]" -strip PNG32:${OUT}/${size}/apps/${NAME}.png
                  COMMAND_ERROR_IS_FATAL ANY)
  math(EXPR index "${index} + 1")
endforeach()

# A cross build makes its media with the content tools built for the machine it runs on: a
# native build of this same tree in <build>/host makes everything the resource script embeds,
# byte for byte what the native build makes. Its folder of media becomes this build's; its Linux
# capture tool draws the frames the Windows one is compared with.
include(ExternalProject)

set(BRENNMOOR_HOST_DIR ${CMAKE_BINARY_DIR}/host)
set(BRENNMOOR_GENERATED_DIR ${BRENNMOOR_HOST_DIR}/resources)
file(MAKE_DIRECTORY ${BRENNMOOR_GENERATED_DIR})

ExternalProject_Add(host_media
  SOURCE_DIR ${CMAKE_SOURCE_DIR}
  BINARY_DIR ${BRENNMOOR_HOST_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS -DCMAKE_BUILD_TYPE=Release
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target generated_resources brennmoor-capture
  INSTALL_COMMAND ""
  # The host build decides itself whether anything changed.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
# Under the name the native build gives its media.
add_custom_target(media_files DEPENDS host_media)

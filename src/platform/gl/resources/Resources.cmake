# orvex_add_resources(<target>): compiles the embedded line shader and the
# "BuildInfo" text into <target>. Shared by the desktop and web backends.
set(ORVEX_RESOURCE_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}")

function(orvex_add_resources target)
  set(gen "${CMAKE_CURRENT_BINARY_DIR}/generated")
  set(res "${ORVEX_RESOURCE_SCRIPTS}")
  set(vert "${PROJECT_SOURCE_DIR}/shaders/OrvexLine.vert")
  set(frag "${PROJECT_SOURCE_DIR}/shaders/OrvexLine.frag")
  add_custom_command(OUTPUT "${gen}/Shaders.cpp"
    COMMAND "${CMAKE_COMMAND}" -DVERT=${vert} -DFRAG=${frag} -DOUT=${gen}/Shaders.cpp -P "${res}/EmbedShaders.cmake"
    DEPENDS "${vert}" "${frag}" "${res}/EmbedShaders.cmake"
    COMMENT "Embedding the line shader")
  # Always runs (git state is not a file CMake can watch); rewrites only on change.
  add_custom_target(${target}_buildinfo
    COMMAND "${CMAKE_COMMAND}" -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DOUT=${gen}/BuildInfo.cpp -P "${res}/BuildInfo.cmake"
    BYPRODUCTS "${gen}/BuildInfo.cpp"
    COMMENT "Reading the build information")
  target_sources(${target} PRIVATE "${gen}/Shaders.cpp" "${gen}/BuildInfo.cpp")
  add_dependencies(${target} ${target}_buildinfo)
endfunction()

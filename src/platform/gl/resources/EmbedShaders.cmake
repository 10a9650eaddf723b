# cmake -DVERT=... -DFRAG=... -DOUT=... -P EmbedShaders.cmake
# Writes the shader sources into a C++ file as raw string literals.
file(READ "${VERT}" vert)
file(READ "${FRAG}" frag)
foreach(src IN ITEMS "${vert}" "${frag}")
  string(FIND "${src}" ")orvexglsl\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "a shader contains the raw-string delimiter )orvexglsl\"")
  endif()
endforeach()
file(WRITE "${OUT}.tmp" "// Generated from shaders/ at build time; do not edit.
#include \"platform/gl/Resources.h\"

namespace Orvex::Platform::Gl::Resources {

std::string_view LineVertexShader() {
    return R\"orvexglsl(${vert})orvexglsl\";
}

std::string_view LineFragmentShader() {
    return R\"orvexglsl(${frag})orvexglsl\";
}

} // namespace Orvex::Platform::Gl::Resources
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

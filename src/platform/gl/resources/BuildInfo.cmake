# cmake -DSOURCE_DIR=... -DOUT=... -P BuildInfo.cmake
# Runs on every build; the file only changes (and recompiles) when the text does.
set(describe "unknown")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND "${GIT}" describe --always --dirty
                  WORKING_DIRECTORY "${SOURCE_DIR}"
                  OUTPUT_VARIABLE out RESULT_VARIABLE rc ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(rc EQUAL 0 AND NOT out STREQUAL "")
    set(describe "${out}")
  endif()
endif()
string(TIMESTAMP day "%Y-%m-%d" UTC)
string(REGEX REPLACE "[^A-Za-z0-9._+-]" "_" describe "${describe}")
file(WRITE "${OUT}.tmp" "// Generated at build time; do not edit.
#include \"platform/gl/Resources.h\"

namespace Orvex::Platform::Gl::Resources {

std::string_view BuildInfo() { return \"${describe} ${day}\"; }

} // namespace Orvex::Platform::Gl::Resources
")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")

#pragma once
// Texts embedded in the binary at build time (see resources/*.cmake), for both GL backends.

#include <string_view>

namespace Orvex::Platform::Gl::Resources {

/// The line shader's vertex stage, without a #version line.
std::string_view LineVertexShader();
/// The line shader's fragment stage, without a #version line.
std::string_view LineFragmentShader();
/// "<git describe --always --dirty> <build date, YYYY-MM-DD>"; "unknown" parts without git.
std::string_view BuildInfo();

} // namespace Orvex::Platform::Gl::Resources

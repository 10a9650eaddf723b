#pragma once
// Writing a tool's output file so that a failure is never mistaken for success.

#include <span>
#include <string>

namespace Orvex::Tools {

/// Writes `bytes` to `path` (created or truncated). Every write and the close are checked; on
/// failure a regular file left half-written is removed, `why` says what failed, and false is returned.
bool WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes, std::string& why);

} // namespace Orvex::Tools

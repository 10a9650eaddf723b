#pragma once
// PNG output for the tools: encoded in memory, then written whole or not at all.

#include <cstdint>
#include <span>
#include <string>

namespace Orvex::Tools {

/// Writes `pixels` (rows top to bottom, `channels` 3 or 4 bytes each) to `path` as a PNG.
/// Returns 0, or 1 after saying on stderr what failed; a half-written file is removed.
int WritePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height, int channels);

} // namespace Orvex::Tools

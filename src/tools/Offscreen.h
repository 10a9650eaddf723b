#pragma once
// What the picture tools share: their command line and one batch of lines rendered offscreen
// through the real line shader and read back.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rect.h"
#include "render/LineBatch.h"

namespace Orvex::Tools::Offscreen {

enum class Outcome {
    Ok,
    NoContext, ///< no GL context on this machine (no driver, no display)
    Failed,    ///< a context, but the shader or the read-back failed
};

/// The arguments of a picture tool: positional words, then `--size WxH` anywhere.
struct Args {
    std::vector<std::string_view> Positional;
    int Width = 1280, Height = 720;
};

/// Parses `args` expecting exactly `positional` words; prints `usage` (or the fault) and gives nothing on error.
std::optional<Args> ParseArgs(std::span<const std::string_view> args, size_t positional, const char* usage);

/// "WxH" with both between 16 and 8192.
bool ParseSize(std::string_view s, int& w, int& h);

/// Camera half-height for a picture of `aspect` (width / height, > 0).
using HalfHeightFor = float (*)(float aspect);
/// Adds the picture's lines; `view` is the camera's visible rectangle.
using FillFn = std::function<void(Render::LineBatch& batch, Core::Rect view)>;

/// Opens an offscreen window of about `width` x `height`, draws one batch of at most `lines` lines
/// through a camera centred on the origin, and reads back RGBA8 rows, top to bottom.
Outcome Render(std::string_view title, int width, int height, int lines, HalfHeightFor halfHeight,
               const FillFn& fill, std::vector<uint8_t>& rgba, int& outWidth, int& outHeight, std::string* error);

/// Writes the picture as PNG; 0, or 1 with a message on stderr.
int WritePicture(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height);

} // namespace Orvex::Tools::Offscreen

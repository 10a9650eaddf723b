/*
 * Writes 8-bit RGBA pixels to a PNG file through stb_image_write, refusing non-positive sizes and
 * buffers shorter than width * height * 4 bytes.
 */
#include <stb/stb_image_write.h>

#include "platform/sdl/SdlPlatform.h"

namespace Orvex::Platform::Sdl {

bool WritePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    if (width <= 0 || height <= 0) return false;
    if (rgba.size() < static_cast<size_t>(width) * static_cast<size_t>(height) * 4) return false;
    return stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4) != 0;
}

} // namespace Orvex::Platform::Sdl

#include "tools/PngFile.h"

#include <cstdio>
#include <vector>

#include "tools/WholeFile.h"

// The encoder is compiled in, private to this file, so the stand-alone icon tool needs no library.
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace Orvex::Tools {

namespace {
void Append(void* context, void* data, int size) {
    auto& out = *static_cast<std::vector<unsigned char>*>(context);
    const auto* p = static_cast<const unsigned char*>(data);
    if (size > 0) out.insert(out.end(), p, p + size);
}
} // namespace

int WritePng(const std::string& path, std::span<const uint8_t> pixels, int width, int height, int channels) {
    // Encoded in memory first: the encoder's own file writing ignores a full disk.
    std::vector<unsigned char> png;
    const bool fits = width > 0 && height > 0 && (channels == 3 || channels == 4) &&
                      pixels.size() >= static_cast<size_t>(width) * static_cast<size_t>(height) * channels;
    stbi_write_png_compression_level = 9;
    if (!fits || stbi_write_png_to_func(Append, &png, width, height, channels, pixels.data(), width * channels) == 0) {
        std::fprintf(stderr, "orvex: cannot encode the picture for %s\n", path.c_str());
        return 1;
    }
    std::string why;
    if (WriteWholeFile(path, png, why)) return 0;
    std::fprintf(stderr, "orvex: cannot write %s: %s\n", path.c_str(), why.c_str());
    return 1;
}

} // namespace Orvex::Tools

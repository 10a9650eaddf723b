#include "tools/PngFile.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <zlib.h>

#include "tools/WholeFile.h"

namespace {
// zlib's deflate at its best: a quarter smaller than the encoder's own, which counts for icons
// every web visitor downloads.
unsigned char* Deflate(unsigned char* data, int size, int* outSize, int) {
    uLongf bound = compressBound(static_cast<uLong>(size));
    auto* out = static_cast<unsigned char*>(std::malloc(bound));
    if (!out || compress2(out, &bound, data, static_cast<uLong>(size), Z_BEST_COMPRESSION) != Z_OK) {
        std::free(out);
        return nullptr;
    }
    *outSize = static_cast<int>(bound);
    return out;
}
} // namespace

// The encoder is compiled in, private to this file, so the stand-alone icon tool needs no library but zlib.
#define STBIW_ZLIB_COMPRESS Deflate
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

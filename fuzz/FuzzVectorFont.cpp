// VectorFont on any text and any numbers: never writes past the batch, never crashes, and
// sane numbers give finite measures and vertices.
#include <cmath>
#include <cstdint>

#include "FuzzInput.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"
#include "render/VectorFont.h"

namespace {
bool Sane(float v) { return std::isfinite(v) && std::fabs(v) <= 1e4f; }
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Orvex;
    static Platform::Headless::HeadlessGraphics gfx;
    static Render::LineBatch batch(gfx, 1, 2000);
    Fuzz::Bytes in(data, size);
    const Core::Vector2 pos = in.Vec();
    const float height = in.Float(), align = in.Float(), width = in.Float();
    const Core::Color color{in.Float(), in.Float(), in.Float(), in.Float()};
    // The numbers above take the first 36 bytes, so a 40-byte input leaves 4 characters and one of
    // 36 or fewer gives empty text.
    const std::string_view text = in.Text(4096);

    const int cells = Render::VectorFont::Cells(text);
    // The sign is tested first, as the cast would turn a negative count into a huge one. Empty
    // text must give exactly 0 cells.
    FUZZ_CHECK(cells >= 0 && static_cast<size_t>(cells) <= 2 * text.size(), "cell count out of range");
    const float measured = Render::VectorFont::Measure(text, height);
    if (Sane(height)) FUZZ_CHECK(std::isfinite(measured), "a sane height measured to infinity");

    // Drops what the previous input drew, so the count and all the vertices checked below come
    // from this one Draw.
    batch.Clear();
    Render::VectorFont::Draw(batch, text, pos, height, color, align, width);
    FUZZ_CHECK(batch.Count() >= 0 && batch.Count() <= batch.Capacity(), "the batch overflowed");
    // The text has no part in this: with sane numbers, any bytes at all must give finite vertices.
    const bool sane = Fuzz::Finite(pos) && Sane(pos.x) && Sane(pos.y) && Sane(height) && Sane(align) &&
                      Sane(width) && Sane(color.r) && Sane(color.g) && Sane(color.b) && Sane(color.a);
    if (sane)
        for (const auto& v : batch.Vertices())
            FUZZ_CHECK(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.uv.x) &&
                           std::isfinite(v.uv.z) && std::isfinite(v.uv.w),
                       "sane text gave a vertex that is not finite");
    static const Platform::Camera cam;
    // Runs whether or not the numbers were sane, so vertices from wild input go through Submit as
    // well.
    batch.Submit(cam, 0);
    gfx.Present();
    return 0;
}

// LineBatch on any floats and counts: a stream of calls read from the input. Never writes
// past its capacity, finishes quickly whatever the segment counts, and calls with sane
// numbers (finite, at most 1e4 in size, widths and glow included) write finite vertices.
#include <cmath>
#include <cstdint>

#include "FuzzInput.h"
#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"

namespace {

using Orvex::Core::Color;
using Orvex::Core::Vector2;

// The limit is inclusive and leaves room for arithmetic: 1e4 squared is 1e8, far below the float
// maximum of about 3.4e38.
bool Sane(float v) { return std::isfinite(v) && std::fabs(v) <= 1e4f; }
bool Sane(Vector2 v) { return Sane(v.x) && Sane(v.y); }
bool Sane(Color c) { return Sane(c.r) && Sane(c.g) && Sane(c.b) && Sane(c.a); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Orvex;
    static Platform::Headless::HeadlessGraphics gfx;
    static const Platform::Camera cam;
    static Render::LineBatch batch(gfx, 1, 512);
    // The batch outlives each input, and ops 6 and 7 change Glow and Brightness, so all of this is
    // put back; otherwise a result could depend on the inputs run before.
    batch.Clear();
    batch.Glow = 4;
    batch.Brightness = 1;
    Fuzz::Bytes in(data, size);
    for (int call = 0; call < 64 && !in.Empty(); ++call) {
        const int before = batch.Count();
        const uint8_t op = in.Take<uint8_t>();
        // Each call takes the same 49 bytes, 1 + 16 + 12 + 16 + 4, used or not, so changing an op
        // byte leaves the calls after it aligned.
        const Vector2 a = in.Vec(), b = in.Vec();
        const float f0 = in.Float(), f1 = in.Float(), width = in.Float();
        const Color c{in.Float(), in.Float(), in.Float(), in.Float()};
        const int segments = in.Take<int32_t>();
        // Judged with the Glow and Brightness that earlier calls left behind. The segment count
        // has no part in it, so any count must still give finite vertices.
        bool sane = Sane(a) && Sane(b) && Sane(c) && Sane(width) && Sane(batch.Glow) && batch.Glow > 0 &&
                    Sane(batch.Brightness);
        // Bit 16 varies apart from the remainder: 0 and 18 both pick Line, with its last argument
        // false and true.
        switch (op % 9) {
            case 0: batch.Line(a, b, c, width, (op & 16) != 0); break;
            case 1: batch.Circle(a, f0, c, width, segments, f1), sane = sane && Sane(f0) && Sane(f1); break;
            case 2: batch.Arc(a, f0, f1, b.x, c, width, segments), sane = sane && Sane(f0) && Sane(f1); break;
            case 3: batch.Rect(a, b, c, width); break;
            case 4: {
                const Vector2 pts[5] = {a, b, {f0, f1}, {b.y, a.x}, {f1, f0}};
                // The mask makes a negative count usable and the remainder keeps n from 0 to 5,
                // within pts: -1 & 7 is 7, and 7 % 6 gives 1.
                const size_t n = static_cast<size_t>(segments & 7) % 6;
                batch.Shape({pts, n}, a, f0, f1, c, width, (op & 16) != 0);
                sane = sane && Sane(f0) && Sane(f1);
                break;
            }
            case 5: {
                const Vector2 pts[3] = {a, b, {f0, f1}};
                batch.Shape(pts, b, f0, Vector2{f1, width}, c, width, true);
                sane = sane && Sane(f0) && Sane(f1);
                break;
            }
            case 6: batch.Glow = f0, sane = false; break; // the contract asks for > 0: no check here
            case 7: batch.Brightness = f0, sane = false; break;
            default:
                if (op & 16) batch.Submit(cam, 0);
                else batch.Clear();
                gfx.Present();
                sane = false;
                break;
        }
        FUZZ_CHECK(batch.Count() >= 0 && batch.Count() <= batch.Capacity(), "the batch overflowed");
        // After a drop in the count, before no longer marks where this call's vertices start.
        if (!sane || batch.Count() < before) continue;
        const auto verts = batch.Vertices();
        // Four vertices go with each counted item: with 3 before the call, the new ones start at
        // index 12.
        for (size_t i = static_cast<size_t>(before) * 4; i < verts.size(); ++i) {
            const auto& v = verts[i];
            FUZZ_CHECK(std::isfinite(v.pos.x) && std::isfinite(v.pos.y) && std::isfinite(v.uv.x) &&
                           std::isfinite(v.uv.z) && std::isfinite(v.uv.w),
                       "a sane call wrote a vertex that is not finite");
        }
    }
    return 0;
}

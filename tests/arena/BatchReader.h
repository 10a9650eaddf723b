#pragma once
// Reads the lines back out of a LineBatch's quads, so tests can speak in
// segments, colours and widths rather than vertices.

#include <vector>

#include "platform/headless/HeadlessPlatform.h"
#include "render/LineBatch.h"

namespace Orvex::Test {

struct DrawnLine {
    Core::Vector2 A, B;
    Core::Color C;
    float Width = 0;
    bool Caps = false;
};

inline std::vector<DrawnLine> ReadLines(const Render::LineBatch& batch) {
    std::vector<DrawnLine> out;
    auto v = batch.Vertices();
    for (size_t q = 0; q + 3 < v.size(); q += 4) {
        Core::Vector2 q0 = v[q].pos.XY(), q1 = v[q + 1].pos.XY(), q2 = v[q + 2].pos.XY(), q3 = v[q + 3].pos.XY();
        float h = Core::Vector2::Distance(q0, q1) * 0.5f;
        bool caps = v[q].uv.x < -0.5f;
        Core::Vector2 s = (q0 + q1) * 0.5f, t = (q2 + q3) * 0.5f;
        if (caps) {
            Core::Vector2 u = (t - s).Normalized();
            s += u * h;
            t -= u * h;
        }
        out.push_back({s, t, v[q].color, 2 * h / batch.Glow, caps});
    }
    return out;
}

/// A batch on the headless backend, large enough for any test scene.
struct BatchFixture {
    Platform::Headless::HeadlessGraphics Gfx;
    Render::LineBatch Batch{Gfx, Gfx.CreateMaterial("OrvexLine"), 40000};
};

} // namespace Orvex::Test

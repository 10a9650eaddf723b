// The pool's drawing lives with the renderer so the simulation never links against it.
#include <algorithm>
#include <cmath>

#include "game/Particles.h"
#include "render/LineBatch.h"

namespace Orvex::Game {

void Particles::Draw(Render::LineBatch& batch, Core::Rect view, float brightness, float bigBrightness) const {
    float xMin = view.XMin(), xMax = view.XMax(), yMin = view.YMin(), yMax = view.YMax();
    // Each spark has its own colour and width; they go to the batch a run at a time, so its
    // quads are built four at a time.
    constexpr int Run = 64;
    Render::LineBatch::Stroke run[Run];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        const P& p = items[static_cast<size_t>(i)];
        if (!(p.pos.x >= xMin && p.pos.x < xMax && p.pos.y >= yMin && p.pos.y < yMax)) continue;
        float q = p.vel.Magnitude();
        Core::Vector2 d = q > 0.001f ? p.vel * (1.0f / q) : Core::Vector2{1, 0};
        float len = std::min(q * 0.035f, 1.4f) + 0.08f;
        float f = p.life / p.maxLife;
        float k = std::min(f * 1.6f, 1.0f) * (p.big ? brightness * bigBrightness : brightness);
        Core::Color c{p.color.r * k, p.color.g * k, p.color.b * k, p.color.a};
        run[n++] = {p.pos - d * len, p.pos, c, p.width * (0.5f + 0.5f * f)};
        if (n == Run) {
            batch.Lines(run, true);
            n = 0;
        }
    }
    batch.Lines({run, static_cast<size_t>(n)}, true);
}

} // namespace Orvex::Game

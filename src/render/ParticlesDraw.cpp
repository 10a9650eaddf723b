// The pool's drawing lives with the renderer so the simulation never links against it.
#include <algorithm>
#include <cmath>
#include <cstddef>

#include "core/Lanes.h"
#include "game/Particles.h"
#include "render/LineBatch.h"

namespace Orvex::Game {

namespace Lanes = Core::Lanes;
using Lanes::F4;
using Lanes::I4;

void Particles::Draw(Render::LineBatch& batch, Core::Rect view, float brightness, float bigBrightness) const {
    const float xMin = view.XMin(), xMax = view.XMax(), yMin = view.YMin(), yMax = view.YMax();
    const float bigK = brightness * bigBrightness;
    // Four sparks at a time, each lane doing one spark's scalar operations; the visible ones go
    // to the batch in pool order, a run at a time, so its quads are built four at a time too.
    static_assert(offsetof(P, pos) == 0 && offsetof(P, vel) == 8 && offsetof(P, maxLife) == offsetof(P, life) + 4 &&
                  offsetof(P, width) == offsetof(P, life) + 8);
    static_assert(offsetof(Render::LineBatch::Stroke, B) == offsetof(Render::LineBatch::Stroke, A) + 8 &&
                  offsetof(Render::LineBatch::Stroke, C) == offsetof(Render::LineBatch::Stroke, A) + 16);
    constexpr int Run = 64;
    Render::LineBatch::Stroke run[Run];
    int n = 0;
    const P* const first = items.data();
    for (int i = 0; i < count; i += 4) {
        const int lanes = std::min(4, count - i);
        const P* p[4];
        for (int l = 0; l < 4; ++l) p[l] = first + i + std::min(l, lanes - 1);
        F4 m[4], t[4];
        Lanes::Transpose(Lanes::Load(&p[0]->pos.x), Lanes::Load(&p[1]->pos.x), Lanes::Load(&p[2]->pos.x),
                         Lanes::Load(&p[3]->pos.x), m);
        const F4 px = m[0], py = m[1], vx = m[2], vy = m[3];
        const I4 visible = (px >= xMin) & (px < xMax) & (py >= yMin) & (py < yMax);
        if (!Lanes::Any(visible)) continue;
        Lanes::Transpose(Lanes::Load(&p[0]->life), Lanes::Load(&p[1]->life), Lanes::Load(&p[2]->life),
                         Lanes::Load(&p[3]->life), t);
        const F4 life = t[0], maxLife = t[1], width = t[2];
        const F4 q = Lanes::Sqrt(vx * vx + vy * vy);
        const I4 moving = q > 0.001f;
        const F4 inv = 1.0f / q;
        const F4 dx = Lanes::Select(moving, vx * inv, Lanes::Splat(1.0f));
        const F4 dy = Lanes::Select(moving, vy * inv, Lanes::Splat(0.0f));
        const F4 reach = q * 0.035f;
        // std::min(a, b) is (b < a ? b : a): the same choice, NaNs included.
        const F4 len = Lanes::Select(Lanes::Splat(1.4f) < reach, Lanes::Splat(1.4f), reach) + 0.08f;
        const F4 f = life / maxLife;
        const F4 fade = f * 1.6f;
        const F4 bright{p[0]->big ? bigK : brightness, p[1]->big ? bigK : brightness, p[2]->big ? bigK : brightness,
                        p[3]->big ? bigK : brightness};
        const F4 k = Lanes::Select(Lanes::Splat(1.0f) < fade, Lanes::Splat(1.0f), fade) * bright;
        const F4 w = width * (0.5f + 0.5f * f);
        const F4 ax = px - dx * len, ay = py - dy * len;
        F4 rgba[4];
        for (int l = 0; l < 4; ++l) {
            const F4 c = Lanes::Load(&p[l]->color.r);
            rgba[l] = Lanes::Select(I4{-1, -1, -1, 0}, c * k[l], c); // alpha as it is
        }
        if (lanes == 4 && Lanes::Bits(visible) == 0xf) {
            // Four in view, the usual case: straight to the batch, after any strokes held back.
            if (n > 0) {
                batch.Lines({run, static_cast<size_t>(n)}, true);
                n = 0;
            }
            batch.Columns(ax, ay, px, py, w, rgba, 4, true);
            continue;
        }
        if (n > Run - 4) {
            batch.Lines({run, static_cast<size_t>(n)}, true);
            n = 0;
        }
        // Each lane's stroke is written whole; only the visible ones are kept.
        F4 ends[4];
        Lanes::Transpose(ax, ay, px, py, ends);
        for (int l = 0; l < 4; ++l) {
            Render::LineBatch::Stroke& s = run[n];
            Lanes::Store(&s.A.x, ends[l]);
            Lanes::Store(&s.C.r, rgba[l]);
            s.Width = w[l];
            n += (l < lanes) & (visible[l] != 0);
        }
    }
    batch.Lines({run, static_cast<size_t>(n)}, true);
}

} // namespace Orvex::Game

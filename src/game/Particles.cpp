#include "game/Particles.h"

#include <cmath>

#include "core/PortableMath.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;

Particles::Particles(int capacity, Core::Rng& rng_)
    : items(static_cast<size_t>(capacity > 0 ? capacity : 0)), rng(rng_) {}

void Particles::Clear() { count = 0; }

void Particles::Add(Vector2 pos, Vector2 vel, Color color, float life, float width, float drag, bool big) {
    int capacity = Capacity();
    if (capacity == 0) return;  // a pool of nothing drops everything
    int slot;
    if (count < capacity) {
        slot = count++;
    } else {
        slot = static_cast<int>(rng.NextUInt() % static_cast<uint32_t>(capacity));
    }
    items[static_cast<size_t>(slot)] = P{pos, vel, color, life, life, width, drag, big};
}

void Particles::Burst(Vector2 pos, Color color, int n, float speed, float life, float width) {
    for (int j = 0; j < n; ++j) {
        float u1 = rng.Value();
        float u2 = rng.Value();
        float u3 = rng.Value();
        float a = rng.Angle();
        float s = (0.25f + 0.75f * u1 * u2 + 0.25f * u3) * speed;
        float w = rng.Value();
        Add(pos, Vector2{Core::Cos(a), Core::Sin(a)} * s, color, (0.6f + 0.5f * w) * life, width, 0.96f);
    }
}

void Particles::Burst(Vector2 pos, Color a, Color b, int n, float speed, float life, float width, bool big) {
    for (int j = 0; j < n; ++j) {
        float u1 = rng.Value();
        float u2 = rng.Value();
        float u3 = rng.Value();
        float angle = rng.Angle();
        float t = rng.Value();
        float s = (0.2f + 0.8f * u1 * u2 + 0.2f * u3) * speed;
        Color c = a + (b - a) * t;
        float w = rng.Value();
        Add(pos, Vector2{Core::Cos(angle), Core::Sin(angle)} * s, c, (0.6f + 0.5f * w) * life, width, 0.96f, big);
    }
}

namespace {
// Keeps one coordinate inside [lo, hi], turning its velocity back inwards at a wall.
inline void Bounce(float& pos, float& vel, float lo, float hi) {
    if (pos < lo) {
        pos = lo;
        vel = std::fabs(vel);
    } else if (pos > hi) {
        pos = hi;
        vel = -std::fabs(vel);
    }
}
} // namespace

void Particles::Update(float dt, Core::Rect bounds, const GravityField* gravity) {
    float xMin = bounds.XMin(), xMax = bounds.XMax(), yMin = bounds.YMin(), yMax = bounds.YMax();
    float dragPower = dt * 60.0f;
    // Sparks come in bursts sharing one drag, so the last power is nearly always reusable.
    float lastDrag = 1.0f, lastK = Core::Pow(1.0f, dragPower);
    int i = 0;
    while (i < count) {
        P& p = items[static_cast<size_t>(i)];
        p.life -= dt;
        if (p.life <= 0) {
            --count;
            p = items[static_cast<size_t>(count)];
            continue;  // the moved-in particle is aged in this same pass
        }
        Vector2 v = p.vel;
        if (gravity) v += gravity->At(p.pos) * dt * 1.2f;
        if (p.drag != lastDrag) {
            lastDrag = p.drag;
            lastK = Core::Pow(lastDrag, dragPower);
        }
        float k = lastK;
        p.vel = v * k;
        p.pos += v * dt;
        Bounce(p.pos.x, p.vel.x, xMin, xMax);
        Bounce(p.pos.y, p.vel.y, yMin, yMax);
        ++i;
    }
}

} // namespace Orvex::Game

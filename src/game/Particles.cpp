#include "game/Particles.h"

#include <cmath>

#include "core/Lanes.h"
#include "core/PortableMath.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;
using Core::Lanes::F4;
using Core::Lanes::I4;
using Core::Lanes::Select;
using Core::Lanes::Splat;
using Core::Lanes::Sqrt;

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
// Where an empty lane's hole sits: every spark is out of its reach.
constexpr float Far = 1e30f;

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
    // The pulling holes flattened once for the whole pool, four to a register, so each spark
    // weighs four holes at once. Each lane does the scalar field's operations; a hole out of
    // reach adds +0, and the lanes are summed in hole order, so the sums are the field's own.
    constexpr int MaxGroups = 4;
    struct Group {
        F4 X, Y, Strength;
    } groups[MaxGroups];
    int groupCount = 0, lane = 0;
    bool flat = true;
    if (gravity) {
        for (const Enemy* e : gravity->Holes) {
            if (!GravityField::Pulls(*e)) continue;
            if (lane == 0) {
                if (groupCount == MaxGroups) {
                    flat = false; // more than fit: the field itself, hole by hole
                    break;
                }
                groups[groupCount++] = {Splat(Far), Splat(Far), Splat(0.0f)};
            }
            const GravityField::Pull h = GravityField::PullOf(*e);
            Group& g = groups[groupCount - 1];
            g.X[lane] = h.Pos.x;
            g.Y[lane] = h.Pos.y;
            g.Strength[lane] = h.Strength;
            lane = (lane + 1) % 4;
        }
    }
    const auto pullAt = [&](Vector2 at) {
        if (!flat) return gravity->At(at);
        float sx = 0, sy = 0;
        for (int k = 0; k < groupCount; ++k) {
            const Group& g = groups[k];
            const F4 dx = g.X - at.x, dy = g.Y - at.y;
            const F4 m = dx * dx + dy * dy;
            const F4 dist = Sqrt(m);
            // Negated as the scalar tests are, so that even a NaN decides alike.
            const I4 pulls = ~(m > Splat(GravityField::Reach * GravityField::Reach)) &
                             ~(dist > Splat(GravityField::Reach)) & ~(dist < Splat(0.01f));
            const F4 s = g.Strength / (dist + 3.0f);
            const F4 f = 1.0f - dist / GravityField::Reach;
            const F4 tx = Select(pulls, dx / dist * s * f, Splat(0.0f));
            const F4 ty = Select(pulls, dy / dist * s * f, Splat(0.0f));
            sx = sx + tx[0] + tx[1] + tx[2] + tx[3];
            sy = sy + ty[0] + ty[1] + ty[2] + ty[3];
        }
        return Vector2{sx, sy};
    };
    float xMin = bounds.XMin(), xMax = bounds.XMax(), yMin = bounds.YMin(), yMax = bounds.YMax();
    float dragPower = dt * 60.0f;
    // Sparks come in bursts sharing one drag, so the last power is nearly always reusable.
    float lastDrag = 1.0f, lastK = Core::Pow(1.0f, dragPower);
    // Ageing first, then moving: which sparks live and where each ends up in the pool depend on
    // lives alone, and each spark moves on its own, so the two passes give the one pass's
    // results while the moving pass runs free of the removals' branches.
    int i = 0;
    while (i < count) {
        P& p = items[static_cast<size_t>(i)];
        p.life -= dt;
        if (p.life <= 0) {
            --count;
            p = items[static_cast<size_t>(count)];
            continue;  // the moved-in particle is aged in this same pass
        }
        ++i;
    }
    for (P* p = items.data(), *end = p + count; p != end; ++p) {
        Vector2 v = p->vel;
        if (gravity) v += pullAt(p->pos) * dt * 1.2f;
        if (p->drag != lastDrag) {
            lastDrag = p->drag;
            lastK = Core::Pow(lastDrag, dragPower);
        }
        float k = lastK;
        p->vel = v * k;
        p->pos += v * dt;
        Bounce(p->pos.x, p->vel.x, xMin, xMax);
        Bounce(p->pos.y, p->vel.y, yMin, yMax);
    }
}

} // namespace Orvex::Game

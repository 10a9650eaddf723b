#include "game/EnemySweeps.h"

#include <algorithm>

#include "core/Lanes.h"
#include "core/PortableMathLanes.h"
#include "game/World.h"

namespace Orvex::Game {

namespace Lanes = Core::Lanes;

void PullsAtFour(std::span<const GravityField::Pull> holes, const float (&x)[4], const float (&y)[4], float (&gx)[4],
                 float (&gy)[4]) {
    using Lanes::F4, Lanes::I4, Lanes::Select;
    constexpr float Reach = GravityField::Reach;
    const F4 px = Lanes::Load(x), py = Lanes::Load(y);
    // A hole out of reach adds +0, which leaves a sum as it is: one that starts at +0 never becomes −0.
    F4 sx{}, sy{};
    for (const GravityField::Pull& h : holes) {
        const F4 dx = h.Pos.x - px, dy = h.Pos.y - py;
        const F4 m = dx * dx + dy * dy;
        const F4 dist = Lanes::Sqrt(m);
        const I4 on = ~(m > Reach * Reach) & ~(dist > Reach) & ~(dist < 0.01f);
        const F4 s = h.Strength / (dist + 3.0f);
        const F4 f = 1.0f - dist / Reach;
        sx = sx + Select(on, dx / dist * s * f, Lanes::Splat(0.0f));
        sy = sy + Select(on, dy / dist * s * f, Lanes::Splat(0.0f));
    }
    Lanes::Store(gx, sx);
    Lanes::Store(gy, sy);
}

Lanes::F4 TurnToward4(Lanes::F4 a, Lanes::F4 target, float maxDelta) {
    // The same steps as the scalar one, its branches as selects.
    using Lanes::Select, Lanes::Splat;
    Lanes::F4 d = target * 57.29578f - a * 57.29578f;
    d = d - Core::Floor4(d / 360.0f) * 360.0f;
    d = Select(d < 0.0f, Splat(0.0f), Select(360.0f < d, Splat(360.0f), d)); // as std::clamp: NaN stays
    d = Select(d > 180.0f, d - 360.0f, d) * 0.017453292f;
    d = Select(d < -maxDelta, Splat(-maxDelta), Select(d > maxDelta, Splat(maxDelta), d));
    return a + d;
}

template <class Bullet>
Core::Vector2 DodgeOf(Core::Vector2 pos, std::span<const Bullet> bullets, std::span<const uint32_t> near, float reach) {
    static_assert(offsetof(Bullet, Vel) == offsetof(Bullet, Pos) + 2 * sizeof(float));
    using Lanes::F4, Lanes::I4, Lanes::Select;
    // A bullet that adds nothing adds +0 instead, which leaves the sum as it is: one that starts
    // at +0 never becomes −0.
    const F4 zero = Lanes::Splat(0.0f);
    Core::Vector2 dodge{0, 0};
    for (size_t k = 0; k < near.size(); k += 4) {
        const size_t last = near.size() - 1;
        auto row = [&](size_t i) { return Lanes::Load(&bullets[near[std::min(k + i, last)]].Pos.x); };
        F4 c[4];
        Lanes::Transpose(row(0), row(1), row(2), row(3), c);
        const F4 rx = pos.x - c[0], ry = pos.y - c[1], vx = c[2], vy = c[3];
        const F4 sq = rx * rx + ry * ry;
        const I4 adds = ~(sq > reach * reach) & ~(vx * rx + vy * ry <= 0.0f) &
                        (I4{0, 1, 2, 3} < static_cast<int32_t>(near.size() - k));
        const F4 length = Lanes::Sqrt(-vy * -vy + vx * vx);
        const I4 long_ = length > 1e-5f;
        const F4 sx = Select(long_, -vy / length, zero), sy = Select(long_, vx / length, zero);
        const F4 s = Select(rx * sx + ry * sy < 0.0f, Lanes::Splat(-1.0f), Lanes::Splat(1.0f));
        const F4 fall = 1.0f - Lanes::Sqrt(sq) / reach;
        const F4 tx = Select(adds, sx * s * fall, zero), ty = Select(adds, sy * s * fall, zero);
        for (int l = 0; l < 4; ++l) dodge = {dodge.x + tx[l], dodge.y + ty[l]};
    }
    return dodge;
}

template Core::Vector2 DodgeOf<World::Bullet>(Core::Vector2, std::span<const World::Bullet>, std::span<const uint32_t>,
                                              float);

BulletCells::BulletCells(float x0, float y0, float x1, float y1, float cell, float reach)
    : ox(x0), oy(y0), inv(1.0f / cell),
      // A little more than the reach: a distance not above `reach` as float works it out is less
      // than this in exact arithmetic, so no cell holding such a point is left out.
      pad(reach * 1.001f), reachSq(reach * reach),
      cols(std::max(1, static_cast<int>(std::ceil((x1 - x0) / cell)))),
      rows(std::max(1, static_cast<int>(std::ceil((y1 - y0) / cell)))),
      always(static_cast<uint32_t>(cols * rows)) {
    start.resize(always + 2);
    fill.resize(always + 1);
}

void BulletCells::Reserve(size_t points) {
    cellOf.reserve(points);
    x.reserve(points + 3), y.reserve(points + 3), index.reserve(points + 3);
    found.reserve(points + 4);
}

void BulletCells::Begin(size_t n) {
    std::fill(start.begin(), start.end(), 0u);
    cellOf.resize(n);
    // Room for every point and the three spare slots a four listed at the end writes.
    found.resize(n + 4);
    // Three past the end, so that whole lanes can be loaded from any point on.
    x.assign(n + 3, 0.0f), y.assign(n + 3, 0.0f), index.assign(n + 3, 0u);
}

void BulletCells::Place() {
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    std::copy(start.begin(), start.end() - 1, fill.begin());
}

void BulletCells::Gather(Core::Vector2 p) {
    size_t count = 0;
    const int cx0 = Axis(p.x - pad, ox, cols), cx1 = Axis(p.x + pad, ox, cols);
    const int cy0 = Axis(p.y - pad, oy, rows), cy1 = Axis(p.y + pad, oy, rows);
    for (int cy = cy0; cy <= cy1; ++cy) {
        // The cells of a row lie side by side, so their points are one run. Four are listed
        // at once, the near ones packed to the front by a table: no branch on which are near.
        const uint32_t from = start[static_cast<size_t>(cy * cols + cx0)];
        const uint32_t to = start[static_cast<size_t>(cy * cols + cx1 + 1)];
        for (uint32_t k = from; k < to; k += 4) {
            const Lanes::F4 dx = p.x - Lanes::Load(x.data() + k), dy = p.y - Lanes::Load(y.data() + k);
            const Lanes::I4 near = ~(dx * dx + dy * dy > reachSq) & (Lanes::I4{0, 1, 2, 3} < static_cast<int32_t>(to - k));
            const int bits = Lanes::Bits(near);
            const Lanes::I4 lanes = Lanes::PackedLanes[bits];
            for (int l = 0; l < 4; ++l) found[count + static_cast<size_t>(l)] = index[k + static_cast<uint32_t>(lanes[l])];
            count += static_cast<size_t>(Lanes::LaneCount[bits]);
        }
    }
    for (uint32_t k = start[always]; k < start[always + 1]; ++k) found[count++] = index[k];
    foundCount = count;
    // Rows and cells come in their own order; the few found go back into list order.
    uint32_t* const f = found.data();
    if (count > 24) {
        std::sort(f, f + count);
        return;
    }
    for (size_t a = 1; a < count; ++a) {
        const uint32_t v = f[a];
        size_t b = a;
        for (; b > 0 && f[b - 1] > v; --b) f[b] = f[b - 1];
        f[b] = v;
    }
}

} // namespace Orvex::Game

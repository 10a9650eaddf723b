#pragma once
// What the enemy step works out for many enemies at once: the bullets near a weaver, found by
// cell instead of one by one, and summed four at a time, the holes' pull on four enemies
// together, and four turns at once. Each gives the bits of the plain one-by-one code it stands for.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "core/Lanes.h"
#include "core/Vector.h"
#include "game/Gravity.h"

namespace Orvex::Game {

/// The pull of `holes` at the four points (x[k], y[k]): per point the sum, in hole order and
/// starting from zero, of GravityField::AddPull of each hole, bit for bit.
void PullsAtFour(std::span<const GravityField::Pull> holes, const float (&x)[4], const float (&y)[4], float (&gx)[4],
                 float (&gy)[4]);

/// MathX::TurnToward(a[k], target[k], maxDelta) in each lane k, bit for bit; any values.
Core::Lanes::F4 TurnToward4(Core::Lanes::F4 a, Core::Lanes::F4 target, float maxDelta);

/// A bullet's part in a weaver's swerve, added to `dodge`: sideways from a bullet `b` (with Pos
/// and Vel) closing in on `pos` within `reach`.
template <class Bullet>
void AddDodge(Core::Vector2 pos, const Bullet& b, float reach, Core::Vector2& dodge) {
    const Core::Vector2 rel = pos - b.Pos;
    if (rel.SqrMagnitude() > reach * reach) return;
    if (Core::Vector2::Dot(b.Vel, rel) <= 0) return;
    const Core::Vector2 side = Core::Vector2{-b.Vel.y, b.Vel.x}.Normalized();
    const float s = Core::Vector2::Dot(rel, side) < 0 ? -1.0f : 1.0f;
    dodge = dodge + side * s * (1.0f - rel.Magnitude() / reach);
}

/// AddDodge at `pos` of the bullets numbered `near` in `bullets`, in that order and starting from
/// zero, bit for bit; worked out four at a time. Given for World::Bullet (EnemySweeps.cpp).
template <class Bullet>
Core::Vector2 DodgeOf(Core::Vector2 pos, std::span<const Bullet> bullets, std::span<const uint32_t> near, float reach);

/// Points (the bullets of a step) by square cell, for finding in list order those within a
/// fixed reach of a point. A point off the covered rectangle counts in the nearest edge cell; one
/// with a coordinate that is not finite is found from everywhere.
class BulletCells {
public:
    /// Cells of side `cell` over [x0, x1] × [y0, y1] for the reach `reach` (all finite, > 0).
    BulletCells(float x0, float y0, float x1, float y1, float cell, float reach);
    /// Room for `points` points, so that filing as many allocates nothing.
    void Reserve(size_t points);
    /// Files points 0 .. n-1, point i at posOf(i).
    template <class PosOf>
    void File(size_t n, PosOf posOf) {
        Begin(n);
        for (size_t i = 0; i < n; ++i) Count(i, posOf(i));
        Place();
        for (size_t i = 0; i < n; ++i) Put(i, posOf(i));
    }

    /// In ascending order, exactly the filed points q with (p.x - q.x)² + (p.y - q.y)² not above
    /// reach², each worked out in float as written, and every point with a coordinate that is not
    /// finite; `p` finite. Valid until the next call.
    std::span<const uint32_t> Near(Core::Vector2 p) {
        Gather(p);
        return {found.data(), foundCount};
    }

private:
    // The cell along one axis of `v` (finite), clamped into 0 .. n-1; never decreasing in `v`.
    int Axis(float v, float origin, int n) const {
        const float t = std::clamp((v - origin) * inv, 0.0f, static_cast<float>(n - 1));
        return static_cast<int>(t);
    }
    uint32_t CellOf(Core::Vector2 at) const {
        if (!std::isfinite(at.x) || !std::isfinite(at.y)) return always;
        return static_cast<uint32_t>(Axis(at.y, oy, rows) * cols + Axis(at.x, ox, cols));
    }
    void Begin(size_t n);
    void Count(size_t i, Core::Vector2 at) {
        cellOf[i] = CellOf(at);
        ++start[cellOf[i] + 1];
    }
    void Place();
    void Put(size_t i, Core::Vector2 at) {
        const uint32_t slot = fill[cellOf[i]]++;
        x[slot] = at.x, y[slot] = at.y, index[slot] = static_cast<uint32_t>(i);
    }
    void Gather(Core::Vector2 p);

    float ox, oy, inv, pad, reachSq;
    int cols, rows;
    uint32_t always; ///< the cell of the points with a coordinate that is not finite
    // The points by cell, cell by cell and in list order within one: positions and list indices;
    // start[c] .. start[c + 1] are cell c's.
    std::vector<uint32_t> start, cellOf, fill;
    std::vector<float> x, y;
    std::vector<uint32_t> index, found;
    size_t foundCount = 0; ///< the leading entries of found that the last Near gave
};

} // namespace Orvex::Game

#pragma once
// The pull of the black holes: what bends enemies, bullets, the ship and the sparks. A plain
// view of the holes, so that whoever is pulled needs no more of the world than this.

#include <cmath>
#include <span>

#include "core/Vector.h"
#include "game/Enemy.h"

namespace Orvex::Game {

struct GravityField {
    /// Farthest reach of a hole's pull, arena units.
    static constexpr float Reach = 22.0f;

    /// Black holes in list order; only the awake and living ones pull. They must outlive the field.
    std::span<const Enemy* const> Holes;

    /// One pulling hole, flattened for loops over many points.
    struct Pull {
        Core::Vector2 Pos;
        float Strength = 0; ///< pull at distance 0 before the fall-offs, by how much it has absorbed
    };
    /// True when `e` pulls at all: awake and living.
    static bool Pulls(const Enemy& e) { return e.Active && !e.Dead; }
    static Pull PullOf(const Enemy& e) { return {e.Pos, (1.0f + static_cast<float>(e.Absorbed) * 0.08f) * 160.0f}; }

    /// Adds the pull of `h` at `p` to `sum`. Beyond Reach² the square root is skipped: there it
    /// would be Reach or more, which either adds nothing or adds exactly zero (f = 0).
    static void AddPull(const Pull& h, Core::Vector2 p, Core::Vector2& sum) {
        const Core::Vector2 d = h.Pos - p;
        const float m = d.SqrMagnitude();
        if (m > Reach * Reach) return;
        const float dist = std::sqrt(m);
        if (dist > Reach || dist < 0.01f) return;
        const float s = h.Strength / (dist + 3.0f);
        const float f = 1.0f - dist / Reach;
        sum = sum + d / dist * s * f;
    }

    /// Pull at `p`, units per second squared: zero beyond Reach of every hole and at a centre.
    /// Inline: it runs for every enemy, bullet and spark of every step.
    Core::Vector2 At(Core::Vector2 p) const {
        Core::Vector2 sum{0, 0};
        for (const Enemy* e : Holes)
            if (Pulls(*e)) AddPull(PullOf(*e), p, sum);
        return sum;
    }
};

} // namespace Orvex::Game

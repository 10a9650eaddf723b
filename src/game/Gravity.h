#pragma once
// The pull of the black holes: what bends enemies, bullets, the ship and the sparks. A plain
// view of the holes, so that whoever is pulled needs no more of the world than this.

#include <span>

#include "core/Vector.h"
#include "game/Enemy.h"

namespace Orvex::Game {

struct GravityField {
    /// Farthest reach of a hole's pull, arena units.
    static constexpr float Reach = 22.0f;

    /// Black holes in list order; only the awake and living ones pull. They must outlive the field.
    std::span<const Enemy* const> Holes;

    /// Pull at `p`, units per second squared: zero beyond Reach of every hole and at a centre.
    /// Inline: it runs for every enemy, bullet and spark of every step.
    Core::Vector2 At(Core::Vector2 p) const {
        Core::Vector2 sum{0, 0};
        for (const Enemy* e : Holes) {
            if (!e->Active || e->Dead) continue;
            const Core::Vector2 d = e->Pos - p;
            const float dist = d.Magnitude();
            if (dist > Reach || dist < 0.01f) continue;
            const float s = (1.0f + static_cast<float>(e->Absorbed) * 0.08f) * 160.0f / (dist + 3.0f);
            const float f = 1.0f - dist / Reach;
            sum = sum + d / dist * s * f;
        }
        return sum;
    }
};

} // namespace Orvex::Game

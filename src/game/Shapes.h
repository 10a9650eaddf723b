#pragma once
// Unit outlines: +x is the facing direction, extent about 1, so the caller's scale is the drawn
// radius. Shared and constant; draw them with LineBatch::Shape, never modify them.

#include <array>

#include "core/Vector.h"

namespace Orvex::Game {

struct Shapes {
    /// The player's ship and the lives icons; closed it has a notch between the two front prongs.
    static const std::array<Core::Vector2, 6> Ship;
    /// Grunt (outer and inner) and the snake's tail segments.
    static const std::array<Core::Vector2, 4> Diamond;
    /// Weaver, Square (two nested), MiniSquare.
    static const std::array<Core::Vector2, 4> Square;
    /// Weaver's cross, drawn open inside its square.
    static const std::array<Core::Vector2, 4> Bowtie;
    /// One of the Wanderer's four blades; the only outline not symmetric about the x axis.
    static const std::array<Core::Vector2, 3> Blade;
    /// The snake's head.
    static const std::array<Core::Vector2, 3> Triangle;
    /// The Repulsar's four-pointed star.
    static const std::array<Core::Vector2, 8> Repulsar;
    /// The Mayfly.
    static const std::array<Core::Vector2, 4> Mayfly;
};

} // namespace Orvex::Game

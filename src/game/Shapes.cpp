/*
 * Holds the corner points of each outline in the order they are joined, so reordering a list
 * changes the drawn figure.
 */
#include "game/Shapes.h"

namespace Orvex::Game {

using Core::Vector2;

// Constant-initialised, so they are ready before any other static initialiser runs.
const std::array<Vector2, 6> Shapes::Ship{{
    {1.25f, 0.42f}, {-0.95f, 1.0f}, {-0.35f, 0.0f}, {-0.95f, -1.0f}, {1.25f, -0.42f}, {0.15f, 0.0f}}};
const std::array<Vector2, 4> Shapes::Diamond{{{1.0f, 0.0f}, {0.0f, 1.0f}, {-1.0f, 0.0f}, {0.0f, -1.0f}}};
// Corners lie about 1.41 from the centre, so scale 2 gives sides of 4 and corners 2.83 out.
const std::array<Vector2, 4> Shapes::Square{{{1.0f, 1.0f}, {-1.0f, 1.0f}, {-1.0f, -1.0f}, {1.0f, -1.0f}}};
// Square's corners reordered: both diagonals joined by the left edge; closing it would add the
// right edge.
const std::array<Vector2, 4> Shapes::Bowtie{{{1.0f, 1.0f}, {-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, -1.0f}}};
const std::array<Vector2, 3> Shapes::Blade{{{0.0f, 0.0f}, {1.0f, -0.05f}, {0.72f, 0.58f}}};
const std::array<Vector2, 3> Shapes::Triangle{{{1.1f, 0.0f}, {-0.7f, 0.8f}, {-0.7f, -0.8f}}};
const std::array<Vector2, 8> Shapes::Repulsar{{{1.0f, 0.0f}, {0.2f, 0.35f}, {0.0f, 1.0f}, {-0.35f, 0.2f},
                                              {-1.0f, 0.0f}, {-0.35f, -0.2f}, {0.0f, -1.0f}, {0.2f, -0.35f}}};
const std::array<Vector2, 4> Shapes::Mayfly{{{0.9f, 0.0f}, {-0.6f, 0.7f}, {-0.2f, 0.0f}, {-0.6f, -0.7f}}};

} // namespace Orvex::Game

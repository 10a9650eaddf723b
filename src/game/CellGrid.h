#pragma once
// Square cells over the plane, for finding the points near a point among many (the enemies a
// bullet may hit). A point beyond
// the covered rectangle counts in the nearest edge cell, so two points less than one cell apart
// always sit in the same or neighbouring cells, wherever they are. Storage grows to the most
// points and cells seen and is reused after that: no allocation in steady play.

#include <algorithm>
#include <cmath>
#include <vector>

namespace Orvex::Game {

class CellGrid {
public:
    /// Most cells along each axis.
    static constexpr int MaxSide = 64;

    CellGrid() {
        head.reserve(MaxSide * MaxSide);
        tail.reserve(MaxSide * MaxSide);
    }
    /// Room for `points` points, so that Reset with as many allocates nothing.
    void Reserve(size_t points) { next.reserve(points); }

    /// Empties the grid and covers [x0, x1] × [y0, y1] (finite) with cells of side `cell` (> 0),
    /// at most MaxSide along each axis, for points 0 .. points-1.
    void Reset(float x0, float y0, float x1, float y1, float cell, int points) {
        constexpr int maxSide = MaxSide;
        ox = x0;
        oy = y0;
        inv = 1.0f / cell;
        w = Side((x1 - x0) * inv, maxSide);
        h = Side((y1 - y0) * inv, maxSide);
        head.assign(static_cast<size_t>(w * h), -1);
        tail.assign(static_cast<size_t>(w * h), -1);
        next.assign(static_cast<size_t>(points), -1);
    }

    /// The cell holding (x, y), both finite.
    int CellOf(float x, float y) const { return Axis((y - oy) * inv, h) * w + Axis((x - ox) * inv, w); }
    /// Puts `point` (not in the grid yet) at the end of `cell`'s list.
    void Insert(int point, int cell) {
        const size_t p = static_cast<size_t>(point), c = static_cast<size_t>(cell);
        next[p] = -1;
        if (tail[c] >= 0) next[static_cast<size_t>(tail[c])] = point;
        else head[c] = point;
        tail[c] = point;
    }
    /// Calls visit(first) with the first point of each of the nine cells around `cell` (−1 when
    /// empty), cell by cell; Next walks a cell's list from there, in the order of Insert.
    template <class Visit>
    void ForNearCells(int cell, Visit visit) const {
        const int cx = cell % w, cy = cell / w;
        for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, h - 1); ++y)
            for (int x = std::max(cx - 1, 0); x <= std::min(cx + 1, w - 1); ++x) visit(head[static_cast<size_t>(y * w + x)]);
    }
    /// The point after `point` in its cell's list, or −1.
    int Next(int point) const { return next[static_cast<size_t>(point)]; }

private:
    static int Side(float cells, int most) {
        return static_cast<int>(std::clamp(cells, 0.0f, static_cast<float>(most - 1))) + 1;
    }
    static int Axis(float v, int n) {
        // Clamped before the conversion, so any finite coordinate gives a cell.
        return static_cast<int>(std::floor(std::clamp(v, 0.0f, static_cast<float>(n - 1))));
    }

    float ox = 0, oy = 0, inv = 1;
    int w = 1, h = 1;
    std::vector<int> head, tail, next;
};

} // namespace Orvex::Game

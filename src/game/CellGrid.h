#pragma once
// Square cells over the plane, for finding the first point in reach of a point among many (the
// enemies a bullet may hit). A point beyond the covered rectangle counts in the nearest edge
// cell, so two points less than one cell apart always sit in the same or neighbouring cells,
// wherever they are. The points are kept sorted by cell, a cell's in index order, so the three
// cells of a row around a cell lie side by side, and each four of them shares one cache line.
// Storage grows to the most points and cells seen and is reused after that: no allocation in
// steady play.

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orvex::Game {

class CellGrid {
public:
    /// Most cells along each axis.
    static constexpr int MaxSide = 64;

    CellGrid() { start.reserve(MaxSide * MaxSide + 1); }
    /// Room for `points` points, so that Build with as many allocates nothing.
    void Reserve(size_t points) {
        fours.reserve(points / 4 + 1);
        for (auto* v : {&cellOf, &where, &taken}) v->reserve(points + Pad);
    }

    /// Empties the grid and covers [x0, x1] × [y0, y1] (finite) with cells of side `cell` (> 0),
    /// at most MaxSide along each axis.
    void Reset(float x0, float y0, float x1, float y1, float cell) {
        ox = x0;
        oy = y0;
        inv = 1.0f / cell;
        w = Side((x1 - x0) * inv, MaxSide);
        h = Side((y1 - y0) * inv, MaxSide);
    }

    /// The cell holding (x, y), both finite.
    int CellOf(float px, float py) const { return Axis((py - oy) * inv, h) * w + Axis((px - ox) * inv, w); }

    /// Fills the cells with points 0 .. n-1 at (px[k], py[k]), in reach of what lies closer than
    /// √reach[k]; points with a negative reach or a coordinate that is not finite are left out.
    void Build(const float* px, const float* py, const float* reach, size_t n);

    /// The lowest point index among the points of the nine cells around (px, py) (both finite)
    /// closer to it than their reach, or `none` (> every point index) when there is none. Cells
    /// must be no narrower than the widest reach.
    int FirstInReach(float px, float py, int none) const;

    /// Point `point` reaches nothing from now on.
    void Drop(int point) {
        const int at = where[static_cast<size_t>(point)];
        if (at >= 0) fours[static_cast<size_t>(at) / 4].reachSq[at % 4] = -1.0f;
    }

private:
    static constexpr size_t Pad = 4;

    static int Side(float cells, int most) {
        return static_cast<int>(std::clamp(cells, 0.0f, static_cast<float>(most - 1))) + 1;
    }
    static int Axis(float v, int n) {
        // Clamped before the conversion, so any finite coordinate gives a cell; at 0 or more,
        // truncation is the floor.
        return static_cast<int>(std::clamp(v, 0.0f, static_cast<float>(n - 1)));
    }

    float ox = 0, oy = 0, inv = 1;
    int w = 1, h = 1;
    // The points sorted by cell: cell c holds entries start[c] .. start[c+1]-1.
    std::vector<int32_t> cellOf, start;
    std::vector<int32_t> taken; // the points in the cells, in index order
    // The sorted points four to a cache line, so a sweep of a row reads one line per four. Entry
    // q is lane q % 4 of fours[q / 4]; the lanes past the last point reach nothing.
    struct alignas(64) Four {
        float x[4], y[4], reachSq[4];
        int32_t index[4];
    };
    std::vector<Four> fours;
    std::vector<int32_t> where; // each point's entry, or -1 when left out
};

} // namespace Orvex::Game

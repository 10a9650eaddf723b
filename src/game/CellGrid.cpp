#include "game/CellGrid.h"

#include <cmath>

#include "core/Lanes.h"

namespace Orvex::Game {

using namespace Core::Lanes;

void CellGrid::Build(const float* px, const float* py, const float* reach, size_t n) {
    start.assign(static_cast<size_t>(w * h) + 1, 0);
    cellOf.resize(n);
    where.assign(n, -1);
    size_t kept = 0;
    for (size_t k = 0; k < n; ++k) {
        const bool in = reach[k] >= 0 && std::isfinite(px[k]) && std::isfinite(py[k]);
        cellOf[k] = in ? CellOf(px[k], py[k]) : -1;
        if (in) ++start[static_cast<size_t>(cellOf[k]) + 1], ++kept;
    }
    for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
    // Past the points, lanes that reach nothing, so a sweep may read whole groups of four.
    x.resize(kept + Pad);
    y.resize(kept + Pad);
    reachSq.resize(kept + Pad);
    index.resize(kept + Pad);
    for (size_t k = kept; k < kept + Pad; ++k) x[k] = y[k] = 0, reachSq[k] = -1.0f, index[k] = 0;
    // start[c] runs ahead as cell c fills, ending where cell c + 1 begins; shifted back below.
    for (size_t k = 0; k < n; ++k) {
        if (cellOf[k] < 0) continue;
        const size_t at = static_cast<size_t>(start[static_cast<size_t>(cellOf[k])]++);
        x[at] = px[k];
        y[at] = py[k];
        reachSq[at] = reach[k];
        index[at] = static_cast<int32_t>(k);
        where[k] = static_cast<int32_t>(at);
    }
    for (size_t c = start.size() - 1; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;
}

int CellGrid::FirstInReach(float px, float py, int none) const {
    const int cx = Axis((px - ox) * inv, w), cy = Axis((py - oy) * inv, h);
    const int left = std::max(cx - 1, 0), right = std::min(cx + 1, w - 1);
    // Rows at the edge are looked at twice, which finds nothing new.
    const int rows[3] = {std::max(cy - 1, 0), cy, std::min(cy + 1, h - 1)};
    int best = none;
    for (int row : rows) {
        const int32_t* cells = start.data() + row * w;
        const int to = cells[right + 1];
        // Whole groups of four, so even an empty row takes one without a branch: points read
        // past the row's three cells are padding, two cells or more away (out of reach), or
        // in the nine cells anyway.
        int k = cells[left];
        do {
            const size_t u = static_cast<size_t>(k);
            const F4 dx = Load(&x[u]) - px, dy = Load(&y[u]) - py;
            int in = Bits(dx * dx + dy * dy < Load(&reachSq[u]));
            for (; in != 0; in &= in - 1) best = std::min(best, index[u + static_cast<size_t>(__builtin_ctz(in))]);
            k += 4;
        } while (k < to);
    }
    return best;
}

} // namespace Orvex::Game

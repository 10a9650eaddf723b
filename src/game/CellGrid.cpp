#include "game/CellGrid.h"

#include <cmath>
#include <cstring>

#include "core/Lanes.h"

namespace Orvex::Game {

using namespace Core::Lanes;

namespace {
inline I4 Splat4(int32_t v) { return I4{v, v, v, v}; }
// std::clamp(v, lo, hi) lane by lane: lo below it, hi above it, else v itself.
inline F4 Clamp(F4 v, F4 lo, F4 hi) { return Select(v < lo, lo, Select(hi < v, hi, v)); }
} // namespace

void CellGrid::Build(const float* px, const float* py, const float* reach, size_t n) {
    const size_t cells = static_cast<size_t>(w * h);
    start.assign(cells + 1, 0);
    cellOf.resize(n);
    where.assign(n, -1);
    int32_t* __restrict cell = cellOf.data();
    int32_t* __restrict count = start.data();
    // Cells four points at a time, each lane as CellOf works one out; points left out get -1.
    const F4 lo = Splat(0.0f), xMost = Splat(static_cast<float>(w - 1)), yMost = Splat(static_cast<float>(h - 1));
    const I4 exponent = Splat4(0x7f800000);
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const F4 x4 = Load(px + k), y4 = Load(py + k);
        const I4 in = (Load(reach + k) >= 0.0f) & (((I4)x4 & exponent) != exponent) & (((I4)y4 & exponent) != exponent);
        const F4 cx = Clamp((x4 - ox) * inv, lo, xMost), cy = Clamp((y4 - oy) * inv, lo, yMost);
        // Lanes left out may hold anything: they are zeroed before the conversion.
        const I4 c = __builtin_convertvector((F4)((I4)cy & in), I4) * w + __builtin_convertvector((F4)((I4)cx & in), I4);
        const I4 marked = (c & in) | ~in;
        std::memcpy(cell + k, &marked, sizeof marked);
    }
    for (; k < n; ++k) {
        const bool in = reach[k] >= 0 && std::isfinite(px[k]) && std::isfinite(py[k]);
        cell[k] = in ? CellOf(px[k], py[k]) : -1;
    }
    for (k = 0; k < n; ++k)
        if (cell[k] >= 0) ++count[cell[k]];
    // Each cell's end, then the points placed from the last one back, so that each cell ends
    // up starting where its first point lies and holding its points in index order.
    for (size_t c = 1; c < cells; ++c) count[c] += count[c - 1];
    const size_t kept = static_cast<size_t>(count[cells - 1]);
    count[cells] = static_cast<int32_t>(kept);
    // Past the points, lanes that reach nothing, so a sweep may read whole groups of four.
    x.resize(kept + Pad);
    y.resize(kept + Pad);
    reachSq.resize(kept + Pad);
    index.resize(kept + Pad);
    float* __restrict sx = x.data();
    float* __restrict sy = y.data();
    float* __restrict sr = reachSq.data();
    int32_t* __restrict si = index.data();
    int32_t* __restrict back = where.data();
    for (size_t q = kept; q < kept + Pad; ++q) sx[q] = sy[q] = 0, sr[q] = -1.0f, si[q] = 0;
    for (size_t q = n; q-- > 0;) {
        if (cell[q] < 0) continue;
        const size_t at = static_cast<size_t>(--count[cell[q]]);
        sx[at] = px[q];
        sy[at] = py[q];
        sr[at] = reach[q];
        si[at] = static_cast<int32_t>(q);
        back[q] = static_cast<int32_t>(at);
    }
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

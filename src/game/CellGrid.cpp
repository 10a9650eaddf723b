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
    taken.resize(n + Pad);
    int32_t* __restrict cell = cellOf.data();
    int32_t* __restrict count = start.data();
    int32_t* __restrict in = taken.data();
    // Cells four points at a time, each lane as CellOf works one out, and the points kept listed
    // in index order, so that the passes below take no branch on which ones are left out.
    const F4 lo = Splat(0.0f), xMost = Splat(static_cast<float>(w - 1)), yMost = Splat(static_cast<float>(h - 1));
    const I4 exponent = Splat4(0x7f800000);
    size_t kept = 0, k = 0;
    for (; k + 4 <= n; k += 4) {
        const F4 x4 = Load(px + k), y4 = Load(py + k);
        const I4 keep = (Load(reach + k) >= 0.0f) & (((I4)x4 & exponent) != exponent) & (((I4)y4 & exponent) != exponent);
        const F4 cx = Clamp((x4 - ox) * inv, lo, xMost), cy = Clamp((y4 - oy) * inv, lo, yMost);
        // Lanes left out may hold anything: they are zeroed before the conversion.
        const I4 c = __builtin_convertvector((F4)((I4)cy & keep), I4) * w + __builtin_convertvector((F4)((I4)cx & keep), I4);
        std::memcpy(cell + k, &c, sizeof c);
        const int lanes = Bits(keep);
        const I4 points = PackedLanes[lanes] + static_cast<int32_t>(k);
        std::memcpy(in + kept, &points, sizeof points);
        kept += static_cast<size_t>(LaneCount[lanes]);
    }
    for (; k < n; ++k) {
        if (!(reach[k] >= 0 && std::isfinite(px[k]) && std::isfinite(py[k]))) continue;
        cell[k] = CellOf(px[k], py[k]);
        in[kept++] = static_cast<int32_t>(k);
    }
    for (size_t q = 0; q < kept; ++q) ++count[cell[in[q]]];
    // Each cell's end, then the points placed from the last one back, so that each cell ends
    // up starting where its first point lies and holding its points in index order.
    for (size_t c = 1; c < cells; ++c) count[c] += count[c - 1];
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
    for (size_t q = kept; q-- > 0;) {
        const int32_t p = in[q];
        const size_t u = static_cast<size_t>(p);
        const size_t at = static_cast<size_t>(--count[cell[u]]);
        sx[at] = px[u];
        sy[at] = py[u];
        sr[at] = reach[u];
        si[at] = p;
        back[u] = static_cast<int32_t>(at);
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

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
    // Lanes that reach nothing past the last point, in a four of their own when the points fill
    // whole fours, so a sweep may read the four holding any entry up to the last point's end.
    fours.resize(kept / 4 + 1);
    Four* __restrict to = fours.data();
    int32_t* __restrict back = where.data();
    for (size_t q = kept; q < (kept / 4 + 1) * 4; ++q) {
        Four& f = to[q / 4];
        f.x[q % 4] = f.y[q % 4] = 0, f.reachSq[q % 4] = -1.0f, f.index[q % 4] = 0;
    }
    for (size_t q = kept; q-- > 0;) {
        const int32_t p = in[q];
        const size_t u = static_cast<size_t>(p);
        const size_t at = static_cast<size_t>(--count[cell[u]]);
        Four& f = to[at / 4];
        f.x[at % 4] = px[u];
        f.y[at % 4] = py[u];
        f.reachSq[at % 4] = reach[u];
        f.index[at % 4] = p;
        back[u] = static_cast<int32_t>(at);
    }
}

int CellGrid::FirstInReach(float px, float py, int none) const {
    const int cx = Axis((px - ox) * inv, w), cy = Axis((py - oy) * inv, h);
    const int left = std::max(cx - 1, 0), right = std::min(cx + 1, w - 1);
    // Rows at the edge are looked at twice, which finds nothing new.
    const int rows[3] = {std::max(cy - 1, 0), cy, std::min(cy + 1, h - 1)};
    // The lowest index in reach per lane, kept without a branch on which lanes are in reach.
    I4 best = Splat4(none);
    for (int row : rows) {
        const int32_t* cells = start.data() + row * w;
        const int to = cells[right + 1];
        // Whole fours from the one the row starts in, so even an empty row takes one without a
        // branch: entries read before or after the row's three cells are padding, points two
        // cells or more away (out of reach), or in the nine cells anyway.
        int k = cells[left] & ~3;
        do {
            const Four& f = fours[static_cast<size_t>(k) / 4];
            const F4 dx = Load(f.x) - px, dy = Load(f.y) - py;
            I4 index;
            std::memcpy(&index, f.index, sizeof index);
            const I4 lower = (dx * dx + dy * dy < Load(f.reachSq)) & (index < best);
            best = (lower & index) | (~lower & best);
            k += 4;
        } while (k < to);
    }
    return std::min(std::min(best[0], best[1]), std::min(best[2], best[3]));
}

} // namespace Orvex::Game

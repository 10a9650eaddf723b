#include "game/Separation.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

#include "core/Lanes.h"

namespace Orvex::Game {

namespace Lanes = Core::Lanes;

// Why the cells give the same result. A pair (i, j) moves only when, as it is tested, it is
// closer than m = 0.9 (ri + rj). Each disc stays closer than `far` to its anchor: once it has
// moved that far it is anchored again where it is. Row i of a disc never anchored again
// lists, from where the discs began, every j whose start lies within m + 2 far of i's
// (neighbouring cells, with margins). A j anchored again (in an earlier row) then added every
// row still to come whose disc began within m + 2 far of its new anchor, but for the rows that
// list j already (the same test on the same operands as the listing).
// So each j that can move i in row i is tested in row i: if j is still at its first anchor, it
// began within m + 2 far of i; if not, its latest anchor is within m + 2 far of where i began.
// The row of a disc anchored again, and the rest of a row whose disc moves far mid-way, test
// every later disc. Only disc i and the discs it pushes move in row i, each tested once, so
// what they add is for later rows. Skipped pairs would not have moved; tested pairs are tested
// as every pair is, in index order, each once: every push is the same, with the same operands.
// Coordinates are finite and bounded, so the rounding of distances and of cells is relative and
// tiny; 1 % and 2 % margins cover it.

namespace {

// Below this many discs one sweep over every pair beats filling the cells.
constexpr size_t FewDiscs = 128;
// With more than one anchored again in this many discs, testing every pair is as quick.
constexpr size_t MostReanchorsPer = 8;
// A disc may move this many times the largest radius from its anchor: less lists fewer
// candidates but anchors more discs again.
constexpr float FarPerRadius = 0.55f;
// Beyond this the cells' margins stop covering rounding; such discs take the plain pass.
constexpr float MostCoordinate = 1.0e6f;
constexpr float MostRadius = 1.0e4f;
// Pushes need d2 ≥ 0.000001, so with smaller discs nothing ever moves: cells would only cost.
constexpr float LeastLargestRadius = 0.001f;
constexpr size_t Lane = 4;
// In a crowd cells are this many times as tall as wide: a row of them spans the reach of a
// pair, and a disc's neighbourhood, this many cells either side, hugs that reach closer than
// squares would. Thin cells pay once the discs outnumber the squares; before, filling their
// many starts costs more than the tests they save.
constexpr int CrowdSlices = 3;
// A pair of disc indices is kept in 32 bits.
constexpr size_t MostDiscs = 1u << 16;

// For each set of kept lanes (lane k as bit k), how to close them up in two steps: lanes that
// take their next lane's value, then lanes that take the value two on; and how many are kept.
// Each kept lane moves down by the lanes left out before it, by one and then by two.
struct Closing {
    int32_t byOne[4], byTwo[4];
    int32_t count;
};
constexpr auto Closings = [] {
    std::array<Closing, 16> t{};
    for (int bits = 0; bits < 16; ++bits) {
        Closing& c = t[static_cast<size_t>(bits)];
        int out = 0;
        for (int l = 0; l < 4; ++l) {
            if (((bits >> l) & 1) == 0) {
                ++out;
                continue;
            }
            const int afterOne = l - (out & 1);
            if (out & 1) c.byOne[afterOne] = -1;
            if (out & 2) c.byTwo[afterOne - 2] = -1;
        }
        c.count = 4 - out;
    }
    return t;
}();

// Moves two discs apart if they overlap; returns whether they moved.
inline bool Part(float& xi, float& yi, float ri, float& xj, float& yj, float rj) {
    const float dx = xi - xj, dy = yi - yj;
    const float d2 = dx * dx + dy * dy;
    const float m = (ri + rj) * 0.9f;
    // Discs exactly on top of each other have no direction to part in.
    if (d2 < 0.000001f || d2 >= m * m) return false;
    const float dist = std::sqrt(d2);
    const float px = dx / dist * (m - dist) * 0.5f, py = dy / dist * (m - dist) * 0.5f;
    xi = xi + px;
    yi = yi + py;
    xj = xj - px;
    yj = yj - py;
    return true;
}

inline bool PushApart(float* x, float* y, const float* r, size_t i, size_t j) {
    return Part(x[i], y[i], r[i], x[j], y[j], r[j]);
}

// Tests disc i against discs from .. n-1 in order, calling moved(j) after each push.
template <class Moved>
void SweepRow(float* x, float* y, const float* r, size_t n, size_t i, size_t from, Moved moved) {
    constexpr size_t Block = 8;
    size_t j = from;
    while (j < n) {
        // Most pairs are apart. A block in which no pair would move leaves disc i where it
        // is, so testing it in one branch-free sweep with the same arithmetic is exact.
        if (j + Block <= n) {
            const float xi = x[i], yi = y[i], ri = r[i];
            Lanes::I4 moves{};
            for (size_t k = j; k < j + Block; k += 4) {
                const Lanes::F4 dx = xi - Lanes::Load(x + k), dy = yi - Lanes::Load(y + k);
                const Lanes::F4 d2 = dx * dx + dy * dy;
                const Lanes::F4 m = (ri + Lanes::Load(r + k)) * 0.9f;
                moves |= ~(d2 < 0.000001f) & ~(d2 >= m * m);
            }
            if (!Lanes::Any(moves)) {
                j += Block;
                continue;
            }
        }
        if (PushApart(x, y, r, i, j)) moved(j);
        ++j;
    }
}

} // namespace

void Separator::Reserve(size_t discs) {
    cellStart.reserve(static_cast<size_t>(CrowdSlices * (MaxSide + 1)) * (MaxSide + 1) + 2 + Lane);
    cellOf.reserve(discs);
    cCell.reserve(discs);
    for (auto* v : {&cx, &cy, &cReach}) v->reserve(discs + Lane);
    cIndex.reserve(discs + Lane);
    placeOf.reserve(discs);
    if (candidates.size() < discs * PairsPer) {
        found.resize(discs * PairsPer);
        sortedKeys.resize(discs * PairsPer);
        candidates.resize(discs * PairsPer);
    }
    rowStart.reserve(2 * (discs + 2));
    ax.reserve(discs);
    ay.reserve(discs);
    moved.reserve(discs);
    movedRows.reserve(discs);
    extra.reserve(discs * PairsPer);
}

void Separator::SeparateEveryPair(float* x, float* y, const float* r, size_t n, size_t from) {
    for (size_t i = from; i < n; ++i) SweepRow(x, y, r, n, i, i + 1, [](size_t) {});
}

void Separator::Separate(float* x, float* y, const float* r, size_t n) {
    lastRoute = Route::EveryPair;
    if (!Measure(x, y, r, n)) {
        SeparateEveryPair(x, y, r, n);
        return;
    }
    Bin(x, y, r, n);
    if (!FindCandidates(n)) {
        SeparateEveryPair(x, y, r, n);
        return;
    }
    size_t stopped = 0;
    if (SeparateByCells(x, y, r, n, stopped)) {
        lastRoute = Route::Cells;
        return;
    }
    lastRoute = Route::CellsThenEveryPair;
    SeparateEveryPair(x, y, r, n, stopped);
}

bool Separator::Measure(const float* x, const float* y, const float* r, size_t n) {
    if (n < FewDiscs || n > MostDiscs || candidates.size() < n * PairsPer) return false;
    // Four at a time (n is at least a lane); the last four may overlap the four before.
    Lanes::F4 lo = Lanes::Load(x), hi = lo, yLo = Lanes::Load(y), yHi = yLo, rHi = Lanes::Splat(0);
    Lanes::I4 ok = ~Lanes::I4{};
    const Lanes::I4 noSign = Lanes::I4{} + 0x7fffffff;
    auto take = [&](size_t i) {
        const Lanes::F4 vx = Lanes::Load(x + i), vy = Lanes::Load(y + i), vr = Lanes::Load(r + i);
        lo = Lanes::Select(vx < lo, vx, lo);
        hi = Lanes::Select(vx > hi, vx, hi);
        yLo = Lanes::Select(vy < yLo, vy, yLo);
        yHi = Lanes::Select(vy > yHi, vy, yHi);
        rHi = Lanes::Select(vr > rHi, vr, rHi);
        // Written so that a NaN fails.
        ok &= ((Lanes::F4)((Lanes::I4)vx & noSign) <= MostCoordinate) &
              ((Lanes::F4)((Lanes::I4)vy & noSign) <= MostCoordinate) & (vr >= 0.0f) & (vr <= MostRadius);
    };
    for (size_t i = 0; i + Lane <= n; i += Lane) take(i);
    if (n % Lane != 0) take(n - Lane);
    const bool usable = Lanes::Bits(ok) == 0xf;
    float xMin = lo[0], xMax = hi[0], yMin = yLo[0], yMax = yHi[0], rMax = rHi[0];
    for (int l = 1; l < static_cast<int>(Lane); ++l) {
        xMin = std::min(xMin, lo[l]);
        xMax = std::max(xMax, hi[l]);
        yMin = std::min(yMin, yLo[l]);
        yMax = std::max(yMax, yHi[l]);
        rMax = std::max(rMax, rHi[l]);
    }
    if (!usable || rMax < LeastLargestRadius) return false;

    far = FarPerRadius * rMax;
    // A pair is a candidate within reach(i) + reach(j), 1 % more than 0.9 (ri + rj) + 2 far.
    reachPerRadius = 0.9f * 1.01f;
    reachExtra = far * 1.01f;
    float cell = (rMax * reachPerRadius + reachExtra) * 2.0f * 1.02f;
    cell = std::max({cell, (xMax - xMin) / (MaxSide - 1), (yMax - yMin) / (MaxSide - 1)});
    invY = 1.0f / cell;
    ox = xMin;
    oy = yMin;
    const int squares = std::min(static_cast<int>((xMax - xMin) * invY), MaxSide - 1) + 1;
    h = std::min(static_cast<int>((yMax - yMin) * invY), MaxSide - 1) + 1;
    slices = n >= static_cast<size_t>(squares * h) ? CrowdSlices : 1;
    invX = static_cast<float>(slices) / cell;
    w = std::min(static_cast<int>((xMax - xMin) * invX), slices * MaxSide - 1) + 1;
    stride = w + slices;
    return true;
}

void Separator::Bin(const float* x, const float* y, const float* r, size_t n) {
    // Counts go two places on, so that after placing, cellStart[c] is where cell c begins; the
    // empty columns and row past the edges are counted too, and the counts fill whole lanes.
    cellStart.assign((static_cast<size_t>(stride * (h + 1)) + 2 + Lane - 1) / Lane * Lane, 0);
    cellOf.resize(n);
    // CellAt four at a time, with its very operations.
    const Lanes::F4 lastCol = Lanes::Splat(static_cast<float>(w - 1)), lastRow = Lanes::Splat(static_cast<float>(h - 1));
    size_t i = 0;
    for (; i + Lane <= n; i += Lane) {
        Lanes::F4 col = (Lanes::Load(x + i) - ox) * invX, row = (Lanes::Load(y + i) - oy) * invY;
        col = Lanes::Select(col < 0.0f, Lanes::Splat(0), Lanes::Select(lastCol < col, lastCol, col));
        row = Lanes::Select(row < 0.0f, Lanes::Splat(0), Lanes::Select(lastRow < row, lastRow, row));
        const Lanes::I4 cell = __builtin_convertvector(row, Lanes::I4) * stride + __builtin_convertvector(col, Lanes::I4);
        std::memcpy(cellOf.data() + i, &cell, sizeof cell);
    }
    for (; i < n; ++i) cellOf[i] = CellAt(x[i], y[i]);
    for (const int c : cellOf) ++cellStart[static_cast<size_t>(c) + 2];
    RunningSums(cellStart.data(), cellStart.size());
    // Sentinels past the end let a run read whole lanes.
    const size_t padded = n + Lane;
    for (auto* v : {&cx, &cy, &cReach}) {
        v->resize(padded);
        std::fill(v->begin() + static_cast<ptrdiff_t>(n), v->end(), 0.0f);
    }
    cIndex.resize(padded);
    std::fill(cIndex.begin() + static_cast<ptrdiff_t>(n), cIndex.end(), 0);
    cCell.resize(n);
    placeOf.resize(n);
    for (i = 0; i < n; ++i) {
        const size_t k = static_cast<size_t>(cellStart[static_cast<size_t>(cellOf[i]) + 1]++);
        cx[k] = x[i];
        cy[k] = y[i];
        cReach[k] = r[i] * reachPerRadius + reachExtra;
        cIndex[k] = static_cast<int>(i);
        placeOf[i] = static_cast<int>(k);
        cCell[k] = cellOf[i];
    }
}

bool Separator::FindCandidates(size_t n) {
    // Each pair of discs in the same or neighbouring cells is met once: from the earlier place
    // in its cell, from the left cell of a row, or from the upper row. A pair is kept as one
    // key, the earlier disc in the high half. Walking the places, not the cells, leaves no
    // branch on empty cells; the empty columns and row past the edges make every neighbourhood
    // 2 slices + 1 cells wide, so a disc's two runs come from its cell alone.
    const int room = static_cast<int>(found.size());
    int pairs = 0;
    const Lanes::I4 laneNo{0, 1, 2, 3};
    const float* px = cx.data();
    const float* py = cy.data();
    const float* pr = cReach.data();
    const int* pi = cIndex.data();
    const int* start = cellStart.data();
    uint32_t* out = found.data();
    const int discs = static_cast<int>(n);
    for (int s = 0; s < discs; ++s) {
        const int cell = cCell[static_cast<size_t>(s)];
        // The rest of its cell and the next `slices`, then the cells under those, and as many
        // to the left.
        const int sameFirst = s + 1, sameEnd = start[cell + slices + 1];
        const int belowFirst = start[cell + stride - slices], belowEnd = start[cell + stride + slices + 1];
        // Each lane read may write one key before it is counted.
        if (pairs + (sameEnd - s) + (belowEnd - belowFirst) + 2 * static_cast<int>(Lane) > room) return false;
        const float xs = px[s], ys = py[s], rs = pr[s];
        const Lanes::I4 self = Lanes::I4{} + pi[s], selfHigh = self << 16;
        auto run = [&](int a, int b) {
            for (int k = a; k < b; k += static_cast<int>(Lane)) {
                const size_t u = static_cast<size_t>(k);
                const Lanes::F4 dx = xs - Lanes::Load(px + u), dy = ys - Lanes::Load(py + u);
                const Lanes::F4 t = rs + Lanes::Load(pr + u);
                const Lanes::I4 keep = (dx * dx + dy * dy < t * t) & (laneNo + k < b);
                Lanes::I4 other;
                std::memcpy(&other, pi + u, sizeof other);
                const Lanes::I4 less = other < self;
                const Lanes::I4 key = (less & ((other << 16) | self)) | (~less & (selfHigh | other));
                // Branch-free, as which lanes pass is hard to predict: the kept are closed up
                // and all four written, and the count moves on by the kept.
                const Closing& closing = Closings[static_cast<size_t>(Lanes::Bits(keep))];
                Lanes::I4 byOne, byTwo;
                std::memcpy(&byOne, closing.byOne, sizeof byOne);
                std::memcpy(&byTwo, closing.byTwo, sizeof byTwo);
                Lanes::I4 packed = (byOne & __builtin_shufflevector(key, key, 1, 2, 3, 3)) | (~byOne & key);
                packed = (byTwo & __builtin_shufflevector(packed, packed, 2, 3, 3, 3)) | (~byTwo & packed);
                std::memcpy(out + pairs, &packed, sizeof packed);
                pairs += closing.count;
            }
        };
        run(sameFirst, sameEnd);
        run(belowFirst, belowEnd);
    }
    // Rows in index order, each row's candidates in index order: sorted by the later disc, then
    // stably by the earlier one. Both counts are taken in one read of the pairs.
    const size_t m = static_cast<size_t>(pairs);
    uint32_t* sorted = sortedKeys.data();
    rowStart.assign(2 * (n + 2), 0);
    int* const byLater = rowStart.data() + n + 2;
    int* const byEarlier = rowStart.data();
    for (size_t p = 0; p < m; ++p) {
        ++byLater[(out[p] & 0xffffu) + 2];
        ++byEarlier[(out[p] >> 16) + 2];
    }
    for (size_t i = 2; i < n + 2; ++i) {
        byLater[i] += byLater[i - 1];
        byEarlier[i] += byEarlier[i - 1];
    }
    for (size_t p = 0; p < m; ++p) sorted[byLater[(out[p] & 0xffffu) + 1]++] = out[p];
    uint32_t* rows = candidates.data();
    for (size_t p = 0; p < m; ++p) rows[byEarlier[(sorted[p] >> 16) + 1]++] = sorted[p];
    return true;
}

void Separator::RunningSums(int* v, size_t size) {
    // Cells far outnumber small crowds' discs: four at a time, each lane adding those before it.
    const Lanes::I4 none{};
    Lanes::I4 before{};
    for (size_t c = 0; c < size; c += Lane) {
        Lanes::I4 s;
        std::memcpy(&s, v + c, sizeof s);
        s += __builtin_shufflevector(none, s, 0, 4, 5, 6);
        s += __builtin_shufflevector(none, s, 0, 1, 4, 5);
        s += before;
        std::memcpy(v + c, &s, sizeof s);
        before = __builtin_shufflevector(s, s, 3, 3, 3, 3);
    }
}

int Separator::CellAt(float x, float y) const {
    // Clamped before the conversion: a point beyond the cells counts in the nearest edge cell.
    const int col = static_cast<int>(std::clamp((x - ox) * invX, 0.0f, static_cast<float>(w - 1)));
    const int row = static_cast<int>(std::clamp((y - oy) * invY, 0.0f, static_cast<float>(h - 1)));
    return row * stride + col;
}

void Separator::Reanchor(size_t row, size_t j, float x, float y) {
    ++reanchors;
    ax[j] = x;
    ay[j] = y;
    moved[j] = 1;
    const int cell = CellAt(x, y);
    const int col = cell % stride, cellRow = cell / stride;
    const int c0 = std::max(col - slices, 0), c1 = std::min(col + slices, w - 1);
    const Lanes::I4 after = Lanes::I4{} + static_cast<int>(row), before = Lanes::I4{} + static_cast<int>(j);
    const Lanes::I4 laneNo{0, 1, 2, 3};
    const size_t first = static_cast<size_t>(placeOf[j]);
    const float x0 = cx[first], y0 = cy[first], reach = cReach[first];
    for (int rr = std::max(cellRow - 1, 0); rr <= std::min(cellRow + 1, h - 1); ++rr) {
        const int a = cellStart[static_cast<size_t>(rr * stride + c0)], b = cellStart[static_cast<size_t>(rr * stride + c1 + 1)];
        // Four at a time: which discs gain a pair is hard to guess, and few do.
        for (int k = a; k < b; k += static_cast<int>(Lane)) {
            const size_t u = static_cast<size_t>(k);
            Lanes::I4 other;
            std::memcpy(&other, cIndex.data() + u, sizeof other);
            const Lanes::F4 ox4 = Lanes::Load(cx.data() + u), oy4 = Lanes::Load(cy.data() + u);
            const Lanes::F4 dx = x - ox4, dy = y - oy4, t = reach + Lanes::Load(cReach.data() + u);
            // A pair the walk kept, with the walk's very operands, is the other row's own already.
            const Lanes::F4 sx = x0 - ox4, sy = y0 - oy4;
            const Lanes::I4 gains = (other > after) & (other < before) & (laneNo + k < b) &
                                    (dx * dx + dy * dy < t * t) & ~(sx * sx + sy * sy < t * t);
            for (int bits = Lanes::Bits(gains); bits != 0; bits &= bits - 1) {
                if (extra.size() == extra.capacity()) {
                    overflowed = true;
                    return;
                }
                const int lane = std::countr_zero(static_cast<unsigned>(bits));
                extra.push_back(static_cast<uint64_t>(other[lane]) << 32 | static_cast<uint32_t>(j));
                std::push_heap(extra.begin(), extra.end(), std::greater<>());
            }
        }
    }
}

bool Separator::SeparateByCells(float* x, float* y, const float* r, size_t n, size_t& stopped) {
    ax.assign(x, x + n);
    ay.assign(y, y + n);
    moved.assign(n, 0);
    movedRows.clear();
    extra.clear();
    reanchors = 0;
    overflowed = false;
    const size_t mostReanchors = n / MostReanchorsPer;
    size_t row = 0;
    // The first row after `row` that takes more than its own candidates: one anchored again,
    // one that gained pairs, or where the pass stops.
    size_t special = n;
    const float far2 = far * far;
    auto farFromAnchor = [&](size_t k) {
        const float ex = x[k] - ax[k], ey = y[k] - ay[k];
        return ex * ex + ey * ey >= far2;
    };
    auto extraRow = [&] { return static_cast<size_t>(extra.front() >> 32); };
    auto nextSpecial = [&] {
        while (!movedRows.empty() && movedRows.front() <= row) {
            std::pop_heap(movedRows.begin(), movedRows.end(), std::greater<>());
            movedRows.pop_back();
        }
        size_t next = movedRows.empty() ? n : movedRows.front();
        if (!extra.empty()) next = std::min(next, extraRow());
        if (reanchors > mostReanchors || overflowed) next = std::min(next, row + 1);
        return next;
    };
    auto pushed = [&](size_t j) {
        if (!farFromAnchor(j)) return;
        if (!moved[j]) {
            movedRows.push_back(j);
            std::push_heap(movedRows.begin(), movedRows.end(), std::greater<>());
        }
        Reanchor(row, j, x[j], y[j]);
        special = std::min(special, nextSpecial());
    };
    // Tests pair (i, j); true when disc i moved far and the rest of its row is done.
    auto test = [&](size_t i, size_t j) {
        if (!PushApart(x, y, r, i, j)) return false;
        pushed(j);
        if (!farFromAnchor(i)) return false;
        SweepRow(x, y, r, n, i, j + 1, pushed);
        return true;
    };
    // Row q when it is special; false when the pass goes on by every pair from there.
    auto specialRow = [&](size_t q) {
        row = q;
        if (reanchors > mostReanchors || overflowed) {
            stopped = q;
            return false;
        }
        if (moved[q]) {
            SweepRow(x, y, r, n, q, q + 1, pushed);
        } else {
            // The row's own candidates merged with those it gained, each once, in index order.
            const uint32_t* c = candidates.data() + rowStart[q];
            const uint32_t* const cEnd = candidates.data() + rowStart[q + 1];
            size_t last = n;
            for (;;) {
                const bool gained = !extra.empty() && extraRow() == q;
                size_t j;
                if (gained && (c == cEnd || (extra.front() & 0xffffffffu) <= (*c & 0xffffu))) {
                    j = static_cast<size_t>(extra.front() & 0xffffffffu);
                    std::pop_heap(extra.begin(), extra.end(), std::greater<>());
                    extra.pop_back();
                } else if (c != cEnd) {
                    j = *c++ & 0xffffu;
                } else {
                    break;
                }
                if (j == last) continue;
                last = j;
                if (test(q, j)) break;
            }
        }
        while (!extra.empty() && extraRow() == q) {
            std::pop_heap(extra.begin(), extra.end(), std::greater<>());
            extra.pop_back();
        }
        return true;
    };
    // The special rows from `special` up to `until`, in order, skipping the own candidates of
    // `until` if it is one; false to stop the pass.
    auto specialRows = [&](size_t until, size_t& p) {
        while (special <= until && special < n) {
            const size_t q = special;
            if (!specialRow(q)) return false;
            if (q == until) p = static_cast<size_t>(rowStart[q + 1]);
            special = nextSpecial();
        }
        return true;
    };
    // Every other row goes by one sweep over all the candidates, rows one after another, with
    // the discs in memory: a row's end is then no branch to guess, and only a push makes the
    // next test of the same disc wait.
    const uint32_t* const keys = candidates.data();
    const size_t pairs = static_cast<size_t>(rowStart[n]);
    size_t p = 0;
    while (p < pairs) {
        const size_t i = keys[p] >> 16, j = keys[p] & 0xffffu;
        if (i >= special) {
            if (!specialRows(i, p)) return false;
            continue;
        }
        ++p;
        if (!PushApart(x, y, r, i, j)) continue;
        row = i;
        pushed(j);
        // Moved far: the rest of the row tests every later disc instead of its candidates.
        if (farFromAnchor(i)) {
            SweepRow(x, y, r, n, i, j + 1, pushed);
            p = static_cast<size_t>(rowStart[i + 1]);
        }
    }
    return specialRows(n, p);
}

} // namespace Orvex::Game

#pragma once
// Pushes overlapping discs apart, pair by pair: for i in order, for every j > i in order, a pair
// closer than 0.9 × the sum of their radii moves half the overlap each way, at once, so later
// pairs see the moved discs. The order is part of the result (the simulation hashes it).
//
// Separator gets the same result bit for bit while testing only the pairs that can move, in the
// same order. Cells over where the discs begin list, for each disc, the later discs it can reach
// while neither moves more than a set distance from its anchor (where it began). A disc pushed
// farther is anchored again where it is, and the rows still to come gain the pairs it can reach
// from there; its own row tests every later disc. With many of those the rest of the pass tests
// every pair. Storage grows to the most discs seen, then is reused.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Orvex::Game {

class Separator {
public:
    /// How the last Separate went.
    enum class Route : uint8_t {
        EveryPair,          ///< few discs, odd values or too many close pairs: every pair throughout
        Cells,              ///< cells all the way
        CellsThenEveryPair, ///< too many discs moved far: every pair for the rest of the pass
    };

    /// Room for `discs` discs, so that Separate with as many allocates nothing.
    void Reserve(size_t discs);

    /// Separates discs 0 .. n-1: centres x, y are updated in place, radii r are read. Any
    /// values are accepted; the result is exactly SeparateEveryPair's.
    void Separate(float* x, float* y, const float* r, size_t n);

    /// The same pass testing every pair, rows `from` .. n-1: the reference the cells must match.
    static void SeparateEveryPair(float* x, float* y, const float* r, size_t n, size_t from = 0);

    Route LastRoute() const { return lastRoute; }
    /// How many times discs were anchored again in the last Separate by cells.
    size_t LastReanchors() const { return reanchors; }

private:
    static constexpr int MaxSide = 64;     ///< most rows of cells, and of columns over `slices`
    static constexpr size_t PairsPer = 16; ///< room for this many candidate pairs per disc

    // Whether cells can vouch for these discs; sets the cells' size and placement if so.
    bool Measure(const float* x, const float* y, const float* r, size_t n);
    // Sorts the discs by cell (each cell in index order), from where they begin.
    void Bin(const float* x, const float* y, const float* r, size_t n);
    // Lists every row's candidates in index order; false when there is no room for them.
    bool FindCandidates(size_t n);
    // The pass itself; false (to go on from row `stopped` by every pair) when too many discs
    // moved far or their pairs overflowed.
    bool SeparateByCells(float* x, float* y, const float* r, size_t n, size_t& stopped);
    // Anchors disc j again at (x, y) during row `row`: rows row+1 .. j-1 not listing j yet gain
    // the pairs with j their discs can reach from their own anchors.
    void Reanchor(size_t row, size_t j, float x, float y);
    int CellAt(float x, float y) const;
    // Each of `size` (a whole number of lanes) values becomes the sum of those up to it.
    static void RunningSums(int* v, size_t size);

    float ox = 0, oy = 0;     ///< the cells' corner
    float invX = 1, invY = 1; ///< 1 / a cell's width, 1 / its height (a pair's widest reach)
    int slices = 1;           ///< cells across that height: a neighbourhood is as many either side
    int w = 1, h = 1;         ///< columns and rows
    int stride = 2;           ///< cells from one row to the next: w and `slices` empty columns past the edge
    float far = 0; ///< how far a disc may move from its anchor
    float reachPerRadius = 0, reachExtra = 0; ///< a disc's share of a candidate pair's reach
    std::vector<int> cellStart;          ///< first place of each cell in the cell order, and the end
    std::vector<int> cellOf;             ///< each disc's cell (row * stride + column)
    std::vector<int> cCell;              ///< the cell of each place in the cell order
    std::vector<float> cx, cy, cReach;   ///< the discs in cell order (where they began), then sentinels
    std::vector<int> cIndex;             ///< the disc in each place of the cell order
    std::vector<int> placeOf;            ///< each disc's place in the cell order
    std::vector<uint32_t> found;         ///< candidate pairs as found: earlier disc << 16 | later
    std::vector<uint32_t> sortedKeys;    ///< the same sorted by the later disc
    std::vector<int> rowStart;           ///< each row's first place in `candidates`, and the end
    std::vector<uint32_t> candidates;    ///< every row's candidate pairs, in order: row << 16 | disc
    std::vector<float> ax, ay;           ///< each disc's anchor
    std::vector<uint8_t> moved;          ///< 1 once a disc has been anchored again
    std::vector<size_t> movedRows;       ///< the discs anchored again whose rows are to come: a heap
    std::vector<uint64_t> extra;         ///< pairs gained by anchoring again: a heap, row then disc
    size_t reanchors = 0;
    bool overflowed = false;
    Route lastRoute = Route::EveryPair;
};

} // namespace Orvex::Game

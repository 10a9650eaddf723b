// The hit grid against a sweep over every point, on crowds with piles, points on cell edges and
// beyond the covered box, and points dropped as they are hit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Rng.h"
#include "game/CellGrid.h"

namespace Orvex::Game {
namespace {

struct Crowd {
    std::vector<float> x, y, reach;
    std::vector<bool> in; // added to the grid, and not dropped
};

// The lowest point closer to (px, py) than its reach, or n.
int Sweep(const Crowd& c, float px, float py) {
    for (size_t k = 0; k < c.x.size(); ++k) {
        const float dx = c.x[k] - px, dy = c.y[k] - py;
        if (c.in[k] && dx * dx + dy * dy < c.reach[k]) return static_cast<int>(k);
    }
    return static_cast<int>(c.x.size());
}

TEST(CellGrid, FindsTheLowestPointInReachAsASweepDoes) {
    struct Case {
        const char* name;
        int n;
        float side;   // the crowd's box
        float beyond; // queries this far outside it
        float pile;   // share of points heaped on one spot
        bool flat;    // all on one line: a single row of cells
        float tall = 1; // the box's height over its width
        float waiting = 0; // share left out at random, in runs and gaps of every length (else every fifth)
    };
    const Case cases[] = {
        {"a loose crowd", 600, 80, 4, 0, false},
        {"a dense crowd with a heap", 900, 20, 2, 0.3f, false},
        {"a box wider than the most cells", 300, 600, 10, 0.1f, false},
        {"one row of cells", 200, 30, 1, 0, true},
        {"a narrow box taller than the most cells", 503, 12, 3, 0, false, 40},
        {"half of them still waiting to be hit", 701, 40, 2, 0, false, 1, 0.5f},
    };
    // The widest reach is 1 (point 0, at the box's corner), so the cells start at 0 with this side.
    const float cell = 1.01f + 0.001f;
    CellGrid grid;
    Core::Rng rng(4242);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Crowd crowd;
        for (int k = 0; k < c.n; ++k) {
            const bool piled = rng.Value() < c.pile;
            float px = piled ? 1.5f : rng.Range(0.0f, c.side), py = piled ? 2.0f : rng.Range(0.0f, c.side * c.tall);
            if (k % 7 == 0) px = std::floor(px / cell) * cell; // on a cell edge, give or take the rounding
            if (c.flat) py = 0.5f;
            const float r = k == 0 ? 1.0f : rng.Range(0.2f, 1.0f);
            crowd.x.push_back(k == 0 ? 0 : px);
            crowd.y.push_back(k == 0 ? 0 : py);
            crowd.reach.push_back(r * r);
            crowd.in.push_back(c.waiting > 0 ? rng.Value() >= c.waiting : k % 5 != 3); // some cannot be hit
        }
        const float x0 = *std::min_element(crowd.x.begin(), crowd.x.end());
        const float x1 = *std::max_element(crowd.x.begin(), crowd.x.end());
        const float y0 = *std::min_element(crowd.y.begin(), crowd.y.end());
        const float y1 = *std::max_element(crowd.y.begin(), crowd.y.end());
        // Those that cannot be hit go in with no reach; one more lies nowhere.
        std::vector<float> reach = crowd.reach;
        for (size_t k = 0; k < reach.size(); ++k)
            if (!crowd.in[k]) reach[k] = -1;
        crowd.x[1] = std::nanf("");
        crowd.in[1] = false;
        grid.Reset(x0, y0, x1, y1, cell);
        grid.Build(crowd.x.data(), crowd.y.data(), reach.data(), crowd.x.size());

        int hits = 0;
        for (int q = 0; q < 4000; ++q) {
            const size_t near = 2 + rng.NextUInt() % (crowd.x.size() - 2); // not the one nowhere
            // Half the queries next to a point, the rest anywhere around the box.
            const float px = q % 2 ? crowd.x[near] + rng.Range(-1.2f, 1.2f) : rng.Range(x0 - c.beyond, x1 + c.beyond);
            const float py = q % 2 ? crowd.y[near] + rng.Range(-1.2f, 1.2f) : rng.Range(y0 - c.beyond, y1 + c.beyond);
            const int want = Sweep(crowd, px, py);
            ASSERT_EQ(grid.FirstInReach(px, py, c.n), want) << "query " << q << " at " << px << ", " << py;
            // Every third hit takes its point out, as a kill does.
            if (want < c.n && ++hits % 3 == 0) {
                grid.Drop(want);
                crowd.in[size_t(want)] = false;
            }
        }
        EXPECT_GT(hits, 100);
    }
}

} // namespace
} // namespace Orvex::Game

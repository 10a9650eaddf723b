// Separation by cells against the pass that tests every pair, bit for bit: on crowds that keep
// to their cells, that move far from them, that overwhelm them and that cells cannot hold.
#include "game/Separation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <vector>

#include "core/Rng.h"

namespace Orvex::Game {
namespace {

struct Crowd {
    std::vector<float> x, y, r;
    size_t Size() const { return x.size(); }
    void Add(float px, float py, float pr) {
        x.push_back(px);
        y.push_back(py);
        r.push_back(pr);
    }
};

constexpr float Radii[] = {0.5f, 0.6f, 0.7f, 0.85f, 1.05f, 1.15f, 1.2f, 1.25f};

// `n` discs of mixed radii: `piled` of them in a square pile of half-side `pile` (the first
// listed, or the last), the rest over an arena-sized area; every 17th exactly on top of the one
// before.
Crowd MakeCrowd(uint32_t seed, size_t n, size_t piled, float pile, bool pileLast = false) {
    Core::Rng rng(seed);
    Crowd c;
    for (size_t i = 0; i < n; ++i) {
        const float pr = Radii[rng.Range(0, 7)];
        if (i % 17 == 16) {
            c.Add(c.x.back(), c.y.back(), pr);
        } else if (pileLast ? i >= n - piled : i < piled) {
            c.Add(rng.Range(-pile, pile) + 10.0f, rng.Range(-pile, pile) - 5.0f, pr);
        } else {
            c.Add(rng.Range(-45.0f, 45.0f), rng.Range(-34.0f, 34.0f), pr);
        }
    }
    return c;
}

// `couples` pairs of large discs almost on top of each other, at random places among `c`:
// parting them moves both farther than the cells vouch for.
void AddCouples(Crowd& c, uint32_t seed, size_t couples) {
    Core::Rng rng(seed);
    for (size_t k = 0; k < couples; ++k) {
        const float px = rng.Range(-45.0f, 45.0f), py = rng.Range(-34.0f, 34.0f);
        const size_t at = static_cast<size_t>(rng.Range(0, static_cast<int32_t>(c.Size() - 1)));
        c.x.insert(c.x.begin() + static_cast<ptrdiff_t>(at), {px, px + 0.01f});
        c.y.insert(c.y.begin() + static_cast<ptrdiff_t>(at), {py, py - 0.005f});
        c.r.insert(c.r.begin() + static_cast<ptrdiff_t>(at), {1.25f, 1.25f});
    }
}

bool SameBits(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

using Route = Separator::Route;

// Runs `passes` passes both ways, as frames follow each other, and checks every one bit for bit;
// returns the route the cells took on the last.
Route ExpectSameAsEveryPair(const Crowd& start, int passes, const char* name, bool* reanchored = nullptr) {
    Separator separator;
    separator.Reserve(start.Size());
    Crowd every = start, cells = start;
    bool any = false;
    for (int pass = 0; pass < passes; ++pass) {
        Separator::SeparateEveryPair(every.x.data(), every.y.data(), every.r.data(), every.Size());
        separator.Separate(cells.x.data(), cells.y.data(), cells.r.data(), cells.Size());
        any = any || separator.LastReanchors() > 0;
        EXPECT_TRUE(SameBits(every.x, cells.x) && SameBits(every.y, cells.y)) << name << ", pass " << pass;
    }
    if (reanchored) *reanchored = any;
    return separator.LastRoute();
}

TEST(Separation, CellsGiveExactlyWhatEveryPairGives) {
    struct Case {
        const char* name;
        size_t n, piled;
        float pile;
        size_t couples;
        bool pileLast;
        Route route;     // of the last pass
        bool reanchored; // whether some disc moved far from its cell in some pass
    };
    const Case cases[] = {
        {"spread out", 1000, 0, 0, 0, false, Route::Cells, true},
        {"a loose crowd", 900, 300, 12, 0, false, Route::Cells, true},
        {"a tight pile", 800, 150, 6, 0, false, Route::Cells, true},
        {"a pile of the last listed", 400, 100, 2, 0, true, Route::Cells, true},
        {"a few far-pushed couples", 600, 0, 0, 20, false, Route::Cells, true},
        {"a pile, a count that leaves lanes over", 803, 200, 9, 0, false, Route::Cells, true},
        {"an overfull pile", 800, 300, 6, 0, false, Route::CellsThenEveryPair, true},
        {"many far-pushed couples", 300, 0, 0, 200, false, Route::CellsThenEveryPair, true},
        {"one heap, more pairs than room", 600, 600, 1.5f, 0, false, Route::EveryPair, false},
        {"too few for cells", 100, 50, 4, 0, false, Route::EveryPair, false},
    };
    for (const Case& c : cases) {
        for (uint32_t seed = 1; seed <= 3; ++seed) {
            Crowd crowd = MakeCrowd(seed, c.n, c.piled, c.pile, c.pileLast);
            AddCouples(crowd, seed + 100, c.couples);
            bool reanchored = false;
            // Couples part in one pass; crowds are followed for a few, as frames go.
            EXPECT_EQ(ExpectSameAsEveryPair(crowd, c.couples > 0 ? 1 : 4, c.name, &reanchored), c.route)
                << c.name << ", seed " << seed;
            EXPECT_EQ(reanchored, c.reanchored) << c.name << ", seed " << seed;
        }
    }
}

// Little scenes over the arena: a few early-listed large discs almost on top of a later one,
// shoving it (anchored again, more than once) towards a still later one that began out of its
// reach. Its own row must then meet that one. `fill` small discs strewn among them crowd the
// cells as a late game does.
Crowd MakeShoves(uint32_t seed, int fill) {
    Core::Rng rng(seed);
    struct Listed {
        float x, y;
        int order;
        float r = 1.25f;
    };
    std::vector<Listed> discs;
    for (int scene = 0; scene < 40; ++scene) {
        const float sx = rng.Range(-40.0f, 40.0f), sy = rng.Range(-30.0f, 30.0f);
        const int shovers = rng.Range(2, 6);
        for (int k = 0; k < shovers; ++k)
            discs.push_back({sx - rng.Range(0.0f, 0.6f), sy + rng.Range(-0.3f, 0.3f), rng.Range(0, 999)});
        discs.push_back({sx, sy, 1000 + rng.Range(0, 999)});
        discs.push_back({sx + rng.Range(3.9f, 5.5f), sy + rng.Range(-0.5f, 0.5f), 2000 + rng.Range(0, 999)});
    }
    for (int k = 0; k < fill; ++k) discs.push_back({rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f), rng.Range(0, 2999), 0.5f});
    std::stable_sort(discs.begin(), discs.end(), [](const Listed& a, const Listed& b) { return a.order < b.order; });
    Crowd c;
    for (const Listed& d : discs) c.Add(d.x, d.y, d.r);
    return c;
}

TEST(Separation, ShovedDiscsGiveExactlyWhatEveryPairGives) {
    // Such a shove is rare, so many scenes are tried; each is one pass. Alone, the scenes leave
    // most cells empty; filled, the cells are crowded.
    for (const int fill : {0, 600}) {
        int reanchored = 0, throughout = 0;
        for (uint32_t seed = 1; seed <= 400; ++seed) {
            bool any = false;
            throughout += ExpectSameAsEveryPair(MakeShoves(seed, fill), 1, fill > 0 ? "crowded shoves" : "shoves", &any) == Route::Cells ? 1 : 0;
            reanchored += any ? 1 : 0;
        }
        // Shoves do happen, and in the crowd many passes keep to the cells all the way.
        EXPECT_EQ(reanchored, 400) << fill << " filling";
        if (fill > 0) {
            EXPECT_GT(throughout, 100) << fill << " filling";
        }
    }
}

TEST(Separation, OddCoordinatesGiveExactlyWhatEveryPairGives) {
    constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float Inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float x, y, r;
        Route route;
    };
    // One disc of a loose crowd replaced by each of these: one inside, and the last of a crowd
    // whose count leaves lanes over.
    const Case cases[] = {
        {"far outside the area", 4000.0f, -3000.0f, 1.0f, Route::Cells},
        {"huge coordinates", 3.0e7f, 1.0f, 1.0f, Route::EveryPair},
        {"not a number", NaN, 1.0f, 1.0f, Route::EveryPair},
        {"infinite", -Inf, 1.0f, 1.0f, Route::EveryPair},
        {"radius not a number", 1.0f, 1.0f, NaN, Route::EveryPair},
        {"negative radius", 1.0f, 1.0f, -2.0f, Route::EveryPair},
    };
    for (const Case& c : cases) {
        for (const size_t n : {size_t{500}, size_t{503}}) {
            Crowd crowd = MakeCrowd(5, n, 150, 10);
            const size_t at = n == 500 ? 123 : n - 1;
            crowd.x[at] = c.x, crowd.y[at] = c.y, crowd.r[at] = c.r;
            EXPECT_EQ(ExpectSameAsEveryPair(crowd, 2, c.name), c.route) << c.name << ", " << n << " discs";
        }
    }
}

TEST(Separation, OverlappingDiscsPartAndCoincidentOnesStay) {
    Crowd c;
    for (int i = 0; i < 200; ++i) c.Add(static_cast<float>(i % 20) * 4.0f, static_cast<float>(i / 20) * 4.0f, 1.0f);
    c.x[10] = 100.0f, c.y[10] = 100.0f; // with 150: overlapping, on their own
    c.x[150] = 100.5f, c.y[150] = 100.0f;
    c.x[20] = -100.0f, c.y[20] = -100.0f; // with 160: exactly on top of each other
    c.x[160] = -100.0f, c.y[160] = -100.0f;
    Separator separator;
    separator.Reserve(c.Size());
    separator.Separate(c.x.data(), c.y.data(), c.r.data(), c.Size());
    EXPECT_EQ(separator.LastRoute(), Route::Cells);
    EXPECT_NEAR(c.x[150] - c.x[10], 1.8f, 1e-5f); // 0.9 × the sum of the radii
    EXPECT_EQ(c.y[10], 100.0f);
    EXPECT_EQ(c.x[20], c.x[160]);
    EXPECT_EQ(c.y[20], c.y[160]);
    EXPECT_EQ(c.x[0], 0.0f); // the grid's discs are apart already
}

} // namespace
} // namespace Orvex::Game

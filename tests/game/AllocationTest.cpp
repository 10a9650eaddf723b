// Once the enemy pool and the lists have grown, a frame step allocates nothing. This binary
// replaces the global allocation functions to count calls inside a window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <new>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace {
bool counting = false;
long allocations = 0;
} // namespace

void* operator new(std::size_t n) {
    if (counting) ++allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace Orvex::Game {
namespace {

using Core::Vector2;
constexpr float Step = 1.0f / 60.0f;

/// Shoots the nearest enemy and backs away from it; bombs every 30 s.
Controls Pilot(const World& w, int step) {
    const float t = static_cast<float>(step) * Step;
    Controls c;
    c.Move = {std::cos(t * 0.7f), std::sin(t * 1.1f)};
    const Enemy* nearest = nullptr;
    float best = 1e9f;
    for (const Enemy* e : w.Enemies) {
        const float d = (e->Pos - w.PlayerPos).SqrMagnitude();
        if (!e->Dead && d < best) {
            best = d;
            nearest = e;
        }
    }
    if (nearest) {
        c.Aim = (nearest->Pos - w.PlayerPos).Normalized();
        if (best < 100) c.Move = (w.PlayerPos - nearest->Pos).Normalized() + c.Move * 0.3f;
    }
    c.Bomb = step % 1800 == 1799;
    return c;
}

TEST(Allocation, UpdateAllocatesNothingOnceThePoolsHaveGrown) {
    Core::Rng particleRng(3);
    Particles particles(5000, particleRng);
    SpringGrid grid({-45, -34}, {45, 34}, 1.5f);
    World w(777, &grid, &particles);
    int sounds = 0;
    w.OnSound = [&sounds](Sfx, Vector2) { ++sounds; };

    // Warm-up: more enemies and bullets at once than the game below ever holds.
    w.StartGame(false);
    counting = true; // the counter itself must see the pool grow
    for (int i = 0; i < 800; ++i) w.Spawn(static_cast<EnemyKind>(i % EnemyKindCount), {30, 30}, 1e6f);
    counting = false;
    ASSERT_GT(allocations, 0);
    allocations = 0;
    for (int i = 0; i < 800; ++i) w.Bullets.push_back({{0, 20}, {0, 1}, 2});
    w.Update(Step, {});
    w.StartGame(false);

    counting = true;
    int peakEnemies = 0;
    for (int i = 0; i < 60 * 60 * 4; ++i) {
        if (w.GameOver) w.StartGame(false);
        w.Update(Step, Pilot(w, i));
        peakEnemies = std::max(peakEnemies, w.EnemyCount());
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    EXPECT_GT(peakEnemies, 100) << "the game must have been busy";
    EXPECT_GT(sounds, 1000);
}

} // namespace
} // namespace Orvex::Game

// World::Update on any dt and any Controls (and any Director clock, which the application
// may set): positions stay finite and inside the arena, the enemy count stays bounded, and
// no step takes long.
#include <chrono>
#include <cmath>
#include <cstdint>

#include "FuzzInput.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace {

using Orvex::Core::Vector2;
using Orvex::Game::World;

bool Inside(Vector2 p, float margin) {
    constexpr float slack = 1e-3f;
    return p.x >= World::Arena.XMin() + margin - slack && p.x <= World::Arena.XMax() - margin + slack &&
           p.y >= World::Arena.YMin() + margin - slack && p.y <= World::Arena.YMax() - margin + slack;
}

void Check(const World& w) {
    using Orvex::Fuzz::Finite;
    FUZZ_CHECK(Finite(w.PlayerPos) && Finite(w.PlayerVel) && std::isfinite(w.PlayerAngle), "the ship is not finite");
    FUZZ_CHECK(Inside(w.PlayerPos, 0.9f), "the ship left the arena");
    FUZZ_CHECK(w.EnemyCount() <= 1024, "too many enemies");
    for (const auto* e : w.Enemies) {
        FUZZ_CHECK(Finite(e->Pos) && Finite(e->Vel) && std::isfinite(e->Radius), "an enemy is not finite");
        // Separation may push a body past a wall for one step; never its centre beyond its radius.
        FUZZ_CHECK(Inside(e->Pos, -e->Radius), "an enemy left the arena");
    }
    for (const auto& b : w.Bullets)
        FUZZ_CHECK(Finite(b.Pos) && Finite(b.Vel) && Inside(b.Pos, -1.5f), "a bullet is not finite or outside");
    FUZZ_CHECK(std::isfinite(w.PlayTime) && std::isfinite(w.BombFlash), "a timer is not finite");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Orvex;
    static Core::Rng particleRng(7);
    static Game::SpringGrid grid({-45, -34}, {45, 34}, 1.5f);
    static Game::Particles particles(5000, particleRng);
    Fuzz::Bytes in(data, size);
    const uint32_t seed = in.Take<uint32_t>();
    const uint8_t mode = in.Take<uint8_t>();
    // The grid and the particles are costly under the sanitizers: only some inputs have them.
    const bool effects = (mode & 4) != 0;
    World w(seed, effects ? &grid : nullptr, effects ? &particles : nullptr);
    grid.Reset();
    w.StartGame((mode & 1) != 0);
    if (mode & 2) w.Director.Time = in.Float();
    int budget = effects ? 120 : 600; // steps per input, so the fuzzer keeps its pace
    while (budget > 0 && !in.Empty()) {
        const float dt = in.Float();
        Game::Controls c;
        c.Move = in.Vec();
        c.Aim = in.Vec();
        c.Bomb = in.Bit();
        // Steps repeat so that a few bytes reach the late game.
        const int repeat = 1 + in.Take<uint8_t>() % 64;
        for (int r = 0; r < repeat && budget > 0; ++r, --budget) {
            if (w.Lives < 1) w.Lives = 1; // keep the ship coming back, as long games are the point
            const auto start = std::chrono::steady_clock::now();
            w.Update(dt, c);
            const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            FUZZ_CHECK(took < 0.5, "one step took longer than half a second");
            Check(w);
        }
    }
    return 0;
}

// Plays one scripted, busy game and prints the world's StateHash at every simulated second,
// so that two builds (native and wasm) can be compared line by line. Exits 1 if the game did
// not show every enemy kind, an active black hole, a bomb and a lost ship.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/PortableMath.h"
#include "core/Rng.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"
#include "../game/Pilot.h"

namespace {

using namespace Orvex;

// One FNV-1a round on a whole 64-bit word rather than on single bytes. The product wraps modulo
// 2^64, and the order of calls affects the result.
uint64_t Mix(uint64_t h, uint64_t v) {
    h ^= v;
    return h * 1099511628211ull;
}

uint64_t Mix(uint64_t h, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // The cast picks the integer overload; a plain uint32_t would be ambiguous between uint64_t
    // and float. Hashing bits also tells 0.0 from -0.0.
    return Mix(h, static_cast<uint64_t>(bits));
}

/// FNV-1a over the bits of every grid point and live particle.
uint64_t EffectsHash(const Game::SpringGrid& grid, const Game::Particles& particles) {
    uint64_t h = 14695981039346656037ull;
    for (int i = 0; i < grid.PointCount(); ++i) {
        const Core::Vector3 p = grid.Position(i);
        h = Mix(Mix(Mix(h, p.x), p.y), p.z);
    }
    const auto& items = particles.Items();
    // Particles are hashed in storage order, so the same particles in different slots give another
    // hash.
    for (int i = 0; i < particles.Count(); ++i) {
        h = Mix(Mix(Mix(h, items[i].pos.x), items[i].pos.y), items[i].life);
    }
    return h;
}

/// The digest of tests/core/PortableMathTest.cpp's sweep of the portable functions.
uint64_t MathHash() {
    uint64_t h = 14695981039346656037ull;
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    auto of = [](uint32_t b) {
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    };
    auto mix = [&](float f) { h = (h ^ bits(f)) * 1099511628211ull; };
    // Read as floats, these patterns run from 2^-31 up to 2^33, with about 2049 samples for each
    // power of two. Changing the bounds, the stride or the order of the calls below changes the
    // digest.
    for (uint32_t b = 0x30000000u; b < 0x50000000u; b += 4093) {
        const float x = of(b);
        mix(Core::Sin(x));
        mix(Core::Cos(-x));
        // x is positive here, so subtracting 1 is what makes the second argument negative for
        // small values and takes the angle past a quarter turn.
        mix(Core::Atan2(x, of(b ^ 0x00b00000u) - 1.0f));
        mix(Core::Exp(of(b & 0x80ffffffu) * 0.5f - 1.0f));
        mix(Core::Pow(x * 1e-3f, of(b ^ 0x0a000000u)));
    }
    return h;
}

/// The game of tests/game/DeterminismTest.cpp's pinned hash: seed 2026, no grid or particles, 180 s.
uint64_t PinnedGameHash() {
    Game::World w(2026, nullptr, nullptr);
    w.StartGame(false);
    for (int i = 0; i < 60 * 180; ++i) {
        // Restarting before the update keeps all 10800 steps in play. The step index passed to the
        // pilot runs on across restarts.
        if (w.GameOver) w.StartGame(false);
        w.Update(Game::Testing::PilotStep, Game::Testing::Pilot(w, i));
    }
    return w.StateHash();
}

} // namespace

int main(int argc, char** argv) {
    int seconds = 360;
    if (argc > 1) seconds = std::atoi(argv[1]);
    // atoi gives 0 for text that is not a number, so such an argument runs one second.
    if (seconds < 1) seconds = 1;

    // Printed ahead of the game, so a difference between builds in the math functions shows up
    // before any game state depends on them.
    std::printf("math=%" PRIu64 "\n", MathHash());
    std::printf("pinned=%" PRIu64 "\n", PinnedGameHash());

    // The particles get a generator separate from the world's, whose state is printed below as
    // rng=. The grid and particles are declared before the world that points to them, so they are
    // destroyed after it.
    Core::Rng particleRng(5);
    Game::Particles particles(5000, particleRng);
    Game::SpringGrid grid({-45, -34}, {45, 34}, 1.5f);
    Game::World world(2026, &grid, &particles);
    int bombs = 0, deaths = 0, games = 0;
    world.OnSound = [&](Game::Sfx s, Core::Vector2) {
        if (s == Game::Sfx::Bomb) ++bombs;
        if (s == Game::Sfx::PlayerDie) ++deaths;
    };
    world.StartGame(false);
    // Indexed by the enemy's Kind, which must therefore stay within 0 to EnemyKindCount - 1.
    bool seen[Game::EnemyKindCount] = {};
    bool activeHole = false;
    int peakEnemies = 0;

    const int stepsPerSecond = 60;
    for (int step = 0; step < seconds * stepsPerSecond; ++step) {
        if (world.GameOver) {
            world.StartGame(false);
            ++games;
        }
        world.Update(Game::Testing::PilotStep, Game::Testing::Pilot(world, step));
        // Looks at the list after each update, so a kind counts even while inactive; only the
        // black hole must also be Active.
        for (const Game::Enemy* e : world.Enemies) {
            seen[static_cast<int>(e->Kind)] = true;
            if (e->Kind == Game::EnemyKind::BlackHole && e->Active) activeHole = true;
        }
        if (world.EnemyCount() > peakEnemies) peakEnemies = world.EnemyCount();
        // Step 59 ends the first second and prints t=1. Separate fields narrow down a mismatch: if
        // only effects differs, the grid or particles diverged.
        if ((step + 1) % stepsPerSecond == 0) {
            std::printf("t=%d hash=%" PRIu64 " rng=%" PRIu32 " score=%" PRId64 " effects=%" PRIu64 "\n",
                        (step + 1) / stepsPerSecond, world.StateHash(), world.Rng.State(), world.Score,
                        EffectsHash(grid, particles));
        }
    }

    int kinds = 0;
    for (bool s : seen) kinds += s ? 1 : 0;
    std::printf("kinds=%d active-black-hole=%d bombs=%d deaths=%d restarts=%d peak-enemies=%d\n", kinds,
                activeHole ? 1 : 0, bombs, deaths, games, peakEnemies);
    // Two builds agreeing on a quiet game would show little, so a short run can fail here even
    // when its hashes match. The message goes to stderr, apart from the hash lines on stdout.
    if (kinds < Game::EnemyKindCount || !activeHole || bombs == 0 || deaths == 0) {
        std::fprintf(stderr, "crossbuild: the scripted game is not busy enough to prove anything\n");
        return 1;
    }
    return 0;
}

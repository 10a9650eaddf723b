// orvex_soak: a bot plays game after game through the real application on the headless
// platform and checks, every frame, what must always hold. Deterministic for a seed.
//
//   orvex_soak [--minutes N | --seconds N] [--seed S] [--report-every SECONDS]
//
// Exits 0 when every check held for the whole run, 1 on the first broken one (the frame,
// the game and what broke are printed), 2 on bad arguments.
#include "../tests/support/CountingAllocator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "game/EnemyKind.h"
#include "game/Particles.h"
#include "game/World.h"
#include "platform/headless/HeadlessPlatform.h"

namespace Orvex::Soak {
namespace {

using App::GameApp;
using Core::Vector2;
using Platform::Key;
using State = GameApp::State;

struct Options {
    double seconds = 15;
    uint32_t seed = 1;
    double reportEvery = 60;
};

bool ParseOptions(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        auto value = [&](double& out) {
            if (i + 1 >= argc) return false;
            char* end = nullptr;
            out = std::strtod(argv[++i], &end);
            return end && *end == '\0' && std::isfinite(out) && out >= 0;
        };
        double v = 0;
        if (a == "--minutes" && value(v)) o.seconds = v * 60;
        else if (a == "--seconds" && value(v)) o.seconds = v;
        else if (a == "--seed" && value(v)) o.seed = static_cast<uint32_t>(v);
        else if (a == "--report-every" && value(v) && v > 0) o.reportEvery = v;
        else return false;
    }
    return true;
}

/// Resident memory in KiB, from /proc (0 where there is none).
long ResidentKiB() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? resident * 4 : 0;
}

bool Finite(Vector2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

bool Inside(Vector2 p, float margin) {
    constexpr float slack = 1e-3f;
    const Core::Rect a = Game::World::Arena;
    return p.x >= a.XMin() + margin - slack && p.x <= a.XMax() - margin + slack &&
           p.y >= a.YMin() + margin - slack && p.y <= a.YMax() - margin + slack;
}

/// The top ten of every score the bot has seen end, the way the table must hold them.
std::vector<int64_t> ExpectedTable(std::vector<int64_t> all) {
    std::sort(all.begin(), all.end(), std::greater<>());
    if (all.size() > static_cast<size_t>(App::HighScores::MaxEntries)) all.resize(App::HighScores::MaxEntries);
    return all;
}

class Bot {
public:
    explicit Bot(uint32_t seed) : rng(seed) {}

    /// Writes this frame's keys from the app's state.
    void Steer(const GameApp& app, Platform::KeyboardState& keys) {
        keys = {};
        const float t = app.StateTime();
        switch (app.CurrentState()) {
            case State::Title:
                giveUpAt = 20 + Chance(200);
                if (t > 0.6f + Chance(0.5f)) Press(keys, Key::Enter);
                break;
            case State::GameOver:
                if (t > 1.8f + Chance(1.0f)) Press(keys, Key::Enter);
                break;
            case State::Paused:
                if (t > 0.3f + pauseHold) Press(keys, quitNext ? Key::Q : Key::P);
                break;
            case State::Playing: Play(app, keys); break;
            case State::Options:
                if (t > 0.3f) Press(keys, Key::Escape); // the bot never opens them; leave if it ever does
                break;
            case State::Replay:
                if (t > 1) Press(keys, Key::Escape);
                break;
        }
    }

private:
    std::mt19937 rng;
    int sinceBomb = 0;
    float giveUpAt = 60; // seconds into a game after which the bot stops dodging
    float pauseHold = 0;
    bool quitNext = false;

    float Chance(float scale) { return std::uniform_real_distribution<float>(0, scale)(rng); }

    static void Press(Platform::KeyboardState& keys, Key k) {
        keys[k].Pressed = keys[k].Held = true;
        keys.AnyPressed = true;
    }

    static void Hold(Platform::KeyboardState& keys, Vector2 dir, Key right, Key left, Key up, Key down) {
        if (dir.x > 0.38f) keys[right].Held = true;
        if (dir.x < -0.38f) keys[left].Held = true;
        if (dir.y > 0.38f) keys[up].Held = true;
        if (dir.y < -0.38f) keys[down].Held = true;
    }

    void Play(const GameApp& app, Platform::KeyboardState& keys) {
        const Game::World& w = app.World();
        ++sinceBomb;
        // Now and then a pause: mostly resumed, sometimes left for the title.
        const uint32_t roll = rng() % 100000u;
        if (app.StateTime() > 1 && roll < 40) {
            pauseHold = Chance(1.5f);
            quitNext = roll < 4;
            Press(keys, Key::P);
            return;
        }
        const Game::Enemy* nearest = nullptr;
        float best = 1e30f;
        int crowd = 0;
        Vector2 away;
        for (const Game::Enemy* e : w.Enemies) {
            if (e->Dead) continue;
            const Vector2 d = e->Pos - w.PlayerPos;
            const float dist = d.Magnitude();
            if (dist < best) best = dist, nearest = e;
            if (dist < 10) {
                ++crowd;
                away -= d / std::max(dist * dist, 0.25f);
            }
        }
        // Drift towards the middle, away from what is close, with some wandering; late in
        // a game, into the nearest enemy, so that games end.
        const bool reckless = w.PlayTime > giveUpAt && nearest;
        Vector2 move = reckless ? nearest->Pos - w.PlayerPos : -w.PlayerPos * 0.02f + away * 6.0f;
        move += Vector2(Chance(2) - 1, Chance(2) - 1) * 0.5f;
        Hold(keys, move.Normalized(), Key::D, Key::A, Key::W, Key::S);
        if (nearest) Hold(keys, (nearest->Pos - w.PlayerPos).Normalized(), Key::Right, Key::Left, Key::Up, Key::Down);
        if (!reckless && crowd >= 6 && w.Bombs > 0 && sinceBomb > 90) {
            Press(keys, Key::LeftShift);
            sinceBomb = 0;
        }
    }
};

struct Totals {
    long frames = 0;
    long games = 0;
    long quits = 0;
    long pauses = 0;
    double gameSeconds = 0;
    int64_t bestScore = 0;
};

class Soak {
public:
    static constexpr int MaxEnemies = 1024;

    explicit Soak(const Options& o) : options(o), bot(o.seed) {
        platform.InputState.Keys.emplace();
        platform.SystemState.Now = o.seed; // the app seeds its world from the clock
        platform.AudioState.Calls.reserve(1 << 16);
        app.emplace(platform);
        // The world keeps every enemy object and list at the largest load it has seen, so a
        // new record allocates by design: meet the highest load the checks allow up front.
        Game::World& w = app->World();
        for (int i = 0; i < MaxEnemies; ++i)
            w.Spawn(static_cast<Game::EnemyKind>(i % Game::EnemyKindCount), {0, 0}, 1);
        w.Update(0, {});
        w.StartGame(true);
    }

    int Run() {
        using Clock = std::chrono::steady_clock;
        const auto start = Clock::now();
        auto elapsed = [&] { return std::chrono::duration<double>(Clock::now() - start).count(); };
        double nextReport = options.reportEvery;
        const long warmUpFrames = 60L * 120;
        // However short the run, it goes on past the warm-up so that allocations are checked too.
        while (elapsed() < options.seconds || totals.frames < 2 * warmUpFrames) {
            if (!Step(totals.frames >= warmUpFrames)) return 1;
            if (totals.frames == warmUpFrames) rssStart = ResidentKiB();
            if (totals.frames % 600 == 0 && elapsed() >= nextReport) {
                Report("progress", elapsed());
                nextReport += options.reportEvery;
            }
        }
        rssEnd = ResidentKiB();
        if (rssStart == 0) rssStart = rssEnd;
        Report("done", elapsed());
        // Memory must not creep: a few MiB of slack for the allocator's own bookkeeping.
        if (rssEnd > rssStart + 8 * 1024) {
            Fail("resident memory grew from " + std::to_string(rssStart) + " KiB to " + std::to_string(rssEnd) +
                 " KiB");
            return 1;
        }
        std::printf("soak: every check held\n");
        return 0;
    }

private:
    Options options;
    Platform::Headless::HeadlessPlatform platform;
    std::optional<GameApp> app;
    Bot bot;
    Totals totals;
    std::vector<int64_t> submitted; // every score the app should have entered
    int64_t lastScore = 0;
    long rssStart = 0, rssEnd = 0;
    bool failed = false;
    std::vector<const Game::Enemy*> seen; // scratch of the duplicate check

    bool Fail(const std::string& what) {
        std::printf("soak: FAILED at frame %ld, game %ld: %s\n", totals.frames, totals.games, what.c_str());
        failed = true;
        return false;
    }

    void Report(const char* tag, double wall) const {
        std::printf("soak %s: %.0f s wall, %ld frames, %.2f h game time, %ld games over, %ld quit to the title, "
                    "%ld pauses, best %lld, rss %ld KiB -> %ld KiB\n",
                    tag, wall, totals.frames, totals.gameSeconds / 3600, totals.games, totals.quits, totals.pauses,
                    static_cast<long long>(totals.bestScore), rssStart, ResidentKiB());
        std::fflush(stdout);
    }

    bool Step(bool countAllocations) {
        Platform::KeyboardState& keys = *platform.InputState.Keys;
        bot.Steer(*app, keys);
        const State before = app->CurrentState();
        const int64_t scoreBefore = app->World().Score;

        Testing::Allocations = 0;
        Testing::CountAllocations = countAllocations;
        app->Tick(platform.BeginFrame());
        platform.EndFrame();
        Testing::CountAllocations = false;
        // The headless recorder logs every sound; it is the test's, not the game's.
        if (platform.AudioState.Calls.size() > (1u << 15)) platform.AudioState.Calls.clear();

        ++totals.frames;
        totals.gameSeconds += platform.FrameDelta;
        const State after = app->CurrentState();
        // Only a frame that ends a game may allocate: the table is serialised and stored.
        const bool ended = before == State::Playing && after == State::GameOver;
        const bool quit = before == State::Paused && after == State::Title;
        if (Testing::Allocations > 0 && !ended && !quit) {
            return Fail(std::to_string(Testing::Allocations) + " allocations in an ordinary frame (state " +
                        std::to_string(static_cast<int>(before)) + " -> " + std::to_string(static_cast<int>(after)) +
                        ")");
        }
        if (before != State::Paused && after == State::Paused) ++totals.pauses;
        if (ended || quit) {
            if (ended) ++totals.games;
            else ++totals.quits;
            // Quitting resets the world at once; a game over leaves its final score showing.
            const int64_t final = ended ? app->World().Score : scoreBefore;
            submitted.push_back(final);
            totals.bestScore = std::max(totals.bestScore, final);
            if (!CheckTable()) return false;
        }
        if (before == State::Title && after == State::Playing) lastScore = 0;
        return CheckWorld(after);
    }

    bool CheckWorld(State s) {
        const Game::World& w = app->World();
        if (s == State::Playing || s == State::Paused) {
            if (w.Score < lastScore) return Fail("the score fell from " + std::to_string(lastScore));
            lastScore = w.Score;
        }
        if (!Finite(w.PlayerPos) || !Finite(w.PlayerVel) || !std::isfinite(w.PlayerAngle))
            return Fail("the ship is not finite");
        if (!Inside(w.PlayerPos, 0.9f)) return Fail("the ship left the arena");
        if (w.Lives < 0 || w.Lives > 9 || w.Bombs < 0 || w.Bombs > 9)
            return Fail("lives " + std::to_string(w.Lives) + ", bombs " + std::to_string(w.Bombs));
        if (w.Multiplier < 1 || w.Multiplier > 10) return Fail("multiplier " + std::to_string(w.Multiplier));
        if (w.EnemyCount() > MaxEnemies) return Fail(std::to_string(w.EnemyCount()) + " enemies");
        // Every enemy object is in one place at a time: never twice in play.
        seen.assign(w.Enemies.begin(), w.Enemies.end());
        std::sort(seen.begin(), seen.end());
        if (std::adjacent_find(seen.begin(), seen.end()) != seen.end()) return Fail("an enemy is in play twice");
        for (const Game::Enemy* e : w.Enemies) {
            if (!Finite(e->Pos) || !Finite(e->Vel) || !std::isfinite(e->Radius)) return Fail("an enemy is not finite");
            // Separation may push a body past a wall for one step (the next bounce puts it back),
            // never its centre farther out than its radius.
            if (!Inside(e->Pos, -e->Radius))
                return Fail("an enemy of kind " + std::to_string(static_cast<int>(e->Kind)) + " left the arena at " +
                            std::to_string(e->Pos.x) + ", " + std::to_string(e->Pos.y));
        }
        // A volley fired at the wall starts up to a ship's length outside; the next step removes it.
        for (const Game::World::Bullet& b : w.Bullets)
            if (!Finite(b.Pos) || !Finite(b.Vel) || !Inside(b.Pos, -1.5f))
                return Fail("a bullet is not finite or outside");
        if (w.Particles && (w.Particles->Count() < 0 || w.Particles->Count() > w.Particles->Capacity()))
            return Fail("particle count " + std::to_string(w.Particles->Count()));
        return true;
    }

    bool CheckTable() {
        const std::vector<int64_t>& table = app->Scores();
        if (table.size() > static_cast<size_t>(App::HighScores::MaxEntries)) return Fail("more than ten scores");
        if (!std::is_sorted(table.begin(), table.end(), std::greater<>())) return Fail("the table is not sorted");
        std::vector<int64_t> positive;
        for (int64_t s : submitted)
            if (s > 0) positive.push_back(s);
        if (table != ExpectedTable(positive)) return Fail("the table lost a score");
        if (App::HighScores::Load(platform.StoreState) != table) return Fail("the stored table differs");
        // The bot's copy only needs the best ten too.
        submitted = ExpectedTable(positive);
        return true;
    }
};

} // namespace
} // namespace Orvex::Soak

int main(int argc, char** argv) {
    Orvex::Soak::Options options;
    if (!Orvex::Soak::ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: orvex_soak [--minutes N | --seconds N] [--seed S] [--report-every SECONDS]\n");
        return 2;
    }
    std::printf("soak: seed %u, %.0f s\n", options.seed, options.seconds);
    Orvex::Soak::Soak soak(options);
    return soak.Run();
}

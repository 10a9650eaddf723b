#include "LoadHolder.h"

#include <algorithm>
#include <array>

namespace Orvex::Bench {

using Core::Vector2;
using Game::EnemyKind;
using Platform::Key;

namespace {

constexpr float Clearance = 7; // enemies nearer the ship than this are moved away, so it stays in play

} // namespace

void LoadHolder::PressStart(int frame) {
    keys = {};
    keys[Key::Enter].Held = frame >= 60 && frame % 2 == 0;
}

void LoadHolder::MakeLate() {
    Game::World& w = app.World();
    w.Director.Time = 160;
    w.PlayTime = 160;
}

// Circling, firing ahead, as the allocation test's player does; no bombs, they would empty the arena.
void LoadHolder::Steer(int frame) {
    keys = {};
    const int phase = (frame / 40) % 4;
    const Key moves[] = {Key::W, Key::D, Key::S, Key::A};
    const Key aims[] = {Key::Right, Key::Down, Key::Left, Key::Up};
    keys[moves[phase]].Held = true;
    keys[aims[phase]].Held = true;
}

Vector2 LoadHolder::AwayFrom(Vector2 p) {
    for (;;) {
        const Vector2 q{rng.Range(-43.0f, 43.0f), rng.Range(-32.0f, 32.0f)};
        if ((q - p).SqrMagnitude() > 20.0f * 20.0f) return q;
    }
}

void LoadHolder::KeepClear(Game::World& w) {
    const Vector2 ship = w.PlayerPos;
    for (Game::Enemy* e : w.Enemies) {
        bool near = (e->Pos - ship).SqrMagnitude() < Clearance * Clearance;
        const bool snake = e->Kind == EnemyKind::Snake && e->Tail;
        if (snake)
            for (Vector2 p : *e->Tail) near = near || (p - ship).SqrMagnitude() < Clearance * Clearance;
        if (!near) continue;
        const Vector2 shift = AwayFrom(ship) - e->Pos;
        e->Pos = e->Pos + shift;
        if (snake)
            for (Vector2& p : *e->Tail) p = Game::World::ClampToArena(p + shift, 0.5f);
    }
}

void LoadHolder::TopUpEnemies(Game::World& w) {
    // Counted with the queue: enemies spawned last frame join only after this frame's enemy step.
    std::array<int, Game::EnemyKindCount> count = w.CountEach();
    int living = 0;
    for (int c : count) living += c;
    for (Game::Enemy* e : w.Enemies)
        if (!e->Dead && e->Kind == EnemyKind::BlackHole) e->Active = true;
    auto add = [&](EnemyKind k) {
        Game::Enemy& e = w.Spawn(k, AwayFrom(w.PlayerPos), 0);
        if (k == EnemyKind::BlackHole) e.Active = true;
        ++count[static_cast<int>(k)];
        ++living;
    };
    while (count[static_cast<int>(EnemyKind::BlackHole)] < load.BlackHoles) add(EnemyKind::BlackHole);
    while (count[static_cast<int>(EnemyKind::Snake)] < load.Snakes) add(EnemyKind::Snake);
    // The rest round-robin over the other kinds, the rarest first.
    while (living < load.Enemies) {
        EnemyKind rarest = EnemyKind::Wanderer;
        for (int k = 0; k < Game::EnemyKindCount; ++k) {
            const auto kind = static_cast<EnemyKind>(k);
            if (kind == EnemyKind::BlackHole || kind == EnemyKind::Snake) continue;
            if (count[k] < count[static_cast<int>(rarest)]) rarest = kind;
        }
        add(rarest);
    }
}

void LoadHolder::TopUpBullets(Game::World& w) {
    while (static_cast<int>(w.Bullets.size()) < load.Bullets)
        w.Bullets.push_back({{rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)}, rng.OnUnitCircle() * 80.0f, 1.0f});
}

void LoadHolder::TopUpParticles(Game::World& w) {
    Game::Particles* pool = w.Particles;
    if (!pool) return;
    const int target = std::min(load.Particles, pool->Capacity());
    while (pool->Count() < target) {
        const Vector2 p{rng.Range(-44.0f, 44.0f), rng.Range(-33.0f, 33.0f)};
        const float life = rng.Range(0.5f, 2.5f);
        // One draw after another: the operands of * may be worked out in either order.
        const Vector2 heading = rng.OnUnitCircle();
        const float speed = rng.Range(2.0f, 60.0f);
        pool->Add(p, heading * speed, {1, 0.6f, 0.2f, 1}, life, 0.12f, 0.985f);
    }
}

} // namespace Orvex::Bench

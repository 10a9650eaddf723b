// Enemy behaviours, separation and the black holes' gravity field.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Lanes.h"
#include "core/MathX.h"
#include "core/Noise.h"
#include "core/PortableMath.h"
#include "game/EnemyKinds.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;
namespace MathX = Core::MathX;
namespace Lanes = Core::Lanes;

namespace {
constexpr int BurstAt = 14;
constexpr int ProtosPerBurst = 10;
constexpr float GruntSpeedUp = 4;     // most a grunt's top speed grows, one unit/s per minute of play
constexpr float DodgeAccel = 160;     // a weaver's swerve from bullets, units/s²
constexpr float DodgeTopSpeed = 17;   // a swerving weaver may exceed its chasing speed up to this

float ClampedRate(float rate, float dt) { return std::clamp(1.0f - Core::Exp(-rate * dt), 0.0f, 1.0f); }

// A bullet's part in a weaver's swerve: sideways from bullets closing in within `reach`.
void AddDodge(Vector2 pos, const World::Bullet& b, float reach, Vector2& dodge) {
    const Vector2 rel = pos - b.Pos;
    if (rel.SqrMagnitude() > reach * reach) return;
    if (Vector2::Dot(b.Vel, rel) <= 0) return;
    const Vector2 side = Vector2{-b.Vel.y, b.Vel.x}.Normalized();
    const float s = Vector2::Dot(rel, side) < 0 ? -1.0f : 1.0f;
    dodge = dodge + side * s * (1.0f - rel.Magnitude() / reach);
}
} // namespace

inline void World::TrackPrey(size_t i) {
    const Enemy& e = *Enemies[i];
    const bool edible = !e.Dead && !(e.SpawnLeft > 0) && e.Kind != EnemyKind::BlackHole;
    prey.X[i] = e.Pos.x;
    prey.Y[i] = e.Pos.y;
    prey.Half[i] = e.Radius * 0.5f;
    prey.Edible[i] = edible ? -1 : 0;
    prey.Known = std::max(prey.Known, i + 1);
}

void World::UpdateEnemies(float dt) {
    // The factors depend on the step alone, so each is worked out once rather than per enemy.
    step.ChaserDamping = Core::Pow(0.985f, dt * 60.0f);
    step.HoleDamping = Core::Pow(0.97f, dt * 60.0f);
    step.RepulsarRate = ClampedRate(3, dt);
    step.MayflyRate = ClampedRate(5, dt);
    step.Target = Target(); // the ship neither moves nor falls during the enemy step
    // Bullets stand still during the enemy step: the first weaver files them by cell.
    bulletsFiled = false;
    // The holes' pulls, flattened; a hole changes them only in its own update, after which they
    // are taken again.
    auto takePulls = [this] {
        pulls.clear();
        for (const Enemy* h : blackHoles)
            if (GravityField::Pulls(*h)) pulls.push_back(GravityField::PullOf(*h));
    };
    takePulls();
    // Awake holes swallow: they sweep a copy of what they test, kept up to date as the walk goes
    // and completed by the first of them with the enemies still to move.
    const bool swallowing = !pulls.empty();
    if (swallowing) prey.Resize(Enemies.size());
    // Spawns during this walk are queued, so the length cannot change under it. Between two holes
    // the enemies move independently of one another: each steers, then they all fall, move and
    // bounce, four at a time, before the next hole (which swallows, and changes the pulls).
    moving.clear();
    size_t tracked = 0;
    auto finishMoves = [&](size_t upTo) {
        MoveAll(dt);
        if (swallowing)
            for (; tracked < upTo; ++tracked) TrackPrey(tracked);
    };
    const size_t n = Enemies.size();
    for (size_t i = 0; i < n; ++i) {
        FetchAhead(Enemies, i);
        Enemy& e = *Enemies[i];
        if (e.Kind != EnemyKind::BlackHole) {
            if (Steer(e, dt)) moving.push_back(&e);
            continue;
        }
        finishMoves(i);
        if (Steer(e, dt)) Move(e, dt, false);
        takePulls();
        if (swallowing) TrackPrey(i);
        tracked = i + 1;
    }
    finishMoves(n);
}

bool World::Steer(Enemy& e, float dt) {
    if (e.Dead) return false;
    e.Age += dt;
    if (e.HitFlash > 0) e.HitFlash -= dt;
    if (Freeze) {
        e.SpawnLeft = 0;
        return false;
    }
    if (e.SpawnLeft > 0) {
        e.SpawnLeft -= dt;
        if (e.Kind == EnemyKind::Snake && e.Tail) e.Tail->fill(e.Pos);
        return false;
    }
    switch (e.Kind) {
        case EnemyKind::Wanderer: UpdateWanderer(e, dt); break;
        case EnemyKind::Grunt: UpdateGrunt(e, dt); break;
        case EnemyKind::Weaver: UpdateWeaver(e, dt); break;
        case EnemyKind::Square: UpdateSquare(e, dt); break;
        case EnemyKind::MiniSquare: UpdateMini(e, dt); break;
        case EnemyKind::Snake: UpdateSnake(e, dt); break;
        case EnemyKind::BlackHole: UpdateBlackHole(e, dt); break;
        case EnemyKind::Repulsar: UpdateRepulsar(e, dt); break;
        case EnemyKind::Mayfly: UpdateMayfly(e, dt); break;
        case EnemyKind::Proto: UpdateChaser(e, dt, KindInfo(EnemyKind::Proto)); break;
    }
    return true;
}

void World::Move(Enemy& e, float dt, bool pulled) {
    if (pulled) {
        Vector2 g{0, 0};
        for (const GravityField::Pull& h : pulls) GravityField::AddPull(h, e.Pos, g);
        e.Vel = e.Vel + g * dt * 0.6f;
    }
    e.Pos = e.Pos + e.Vel * dt;
    BounceOffWalls(e);
}

void World::MoveAll(float dt) {
    const size_t n = moving.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) MoveFour({moving[i], moving[i + 1], moving[i + 2], moving[i + 3]}, dt);
    for (; i < n; ++i) Move(*moving[i], dt, true);
    moving.clear();
}

void World::MoveFour(Enemy* const (&e)[4], float dt) {
    // Move and BounceOffWalls, one enemy a lane. Position and velocity lie side by side: one load
    // of each enemy's four, then rows into columns.
    static_assert(offsetof(Enemy, Vel) == offsetof(Enemy, Pos) + 2 * sizeof(float));
    using Lanes::F4, Lanes::I4, Lanes::Select;
    F4 c[4];
    Lanes::Transpose(Lanes::Load(&e[0]->Pos.x), Lanes::Load(&e[1]->Pos.x), Lanes::Load(&e[2]->Pos.x),
                     Lanes::Load(&e[3]->Pos.x), c);
    F4 px = c[0], py = c[1], vx = c[2], vy = c[3];
    float x[4], y[4], g[2][4];
    Lanes::Store(x, px);
    Lanes::Store(y, py);
    PullsAtFour(pulls, x, y, g[0], g[1]);
    const F4 gx = Lanes::Load(g[0]), gy = Lanes::Load(g[1]);
    vx = vx + gx * dt * 0.6f;
    vy = vy + gy * dt * 0.6f;
    px = px + vx * dt;
    py = py + vy * dt;
    const F4 r{e[0]->Radius, e[1]->Radius, e[2]->Radius, e[3]->Radius};
    const I4 sign = Lanes::I4{} + INT32_MIN;
    auto bounce = [&](F4& p, F4& v, float lo, float hi) {
        const F4 low = lo + r, high = hi - r;
        const I4 below = p < low, above = ~below & (p > high);
        const F4 magnitude = (F4)((I4)v & ~sign);
        p = Select(below, low, Select(above, high, p));
        v = Select(below, magnitude, Select(above, (F4)((I4)magnitude | sign), v));
    };
    bounce(px, vx, Arena.XMin(), Arena.XMax());
    bounce(py, vy, Arena.YMin(), Arena.YMax());
    Lanes::Transpose(px, py, vx, vy, c);
    for (int l = 0; l < 4; ++l) Lanes::Store(&e[l]->Pos.x, c[l]);
}

void World::UpdateChaser(Enemy& e, float dt, const EnemyInfo& kind) {
    UpdateChaser(e, dt, kind.Accel, kind.TopSpeed);
}

void World::UpdateChaser(Enemy& e, float dt, float accel, float maxSpeed) {
    e.Vel = e.Vel + (step.Target - e.Pos).Normalized() * accel * dt;
    if (e.Vel.SqrMagnitude() > maxSpeed * maxSpeed) e.Vel = e.Vel.Normalized() * maxSpeed;
    // Damping after the limit: a chaser settles just below its top speed.
    e.Vel = e.Vel * step.ChaserDamping;
}

void World::UpdateGrunt(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Grunt);
    UpdateChaser(e, dt, k.Accel, k.TopSpeed + std::min(PlayTime / 60.0f, GruntSpeedUp));
}

void World::UpdateWanderer(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Wanderer);
    float h = MathX::ToAngle(e.Vel);
    const float n = Core::Noise(e.Phase, e.Age * 0.6f);
    h = h + (n - 0.5f) * dt * 9.0f;
    e.Vel = MathX::FromAngle(h) * k.TopSpeed;
    e.Angle = e.Angle + k.Turn * dt;
}

void World::UpdateWeaver(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Weaver);
    UpdateChaser(e, dt, k);
    if (!bulletsFiled) {
        bulletCells.File(Bullets.size(), [this](size_t i) { return Bullets[i].Pos; });
        bulletsFiled = true;
    }
    // Only bullets within the reach add anything, in list order.
    Vector2 dodge{0, 0};
    if (std::isfinite(e.Pos.x) && std::isfinite(e.Pos.y))
        bulletCells.ForNear(e.Pos, [&](size_t i) { AddDodge(e.Pos, Bullets[i], DodgeReach, dodge); });
    else
        for (const Bullet& b : Bullets) AddDodge(e.Pos, b, DodgeReach, dodge);
    if (!dodge.IsZero()) e.Vel = e.Vel + dodge.Normalized() * DodgeAccel * dt;
    if (e.Vel.SqrMagnitude() > DodgeTopSpeed * DodgeTopSpeed) e.Vel = e.Vel.Normalized() * DodgeTopSpeed;
    e.Angle = e.Angle + k.Turn * dt;
}

void World::UpdateSquare(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Square);
    UpdateChaser(e, dt, k);
    e.Angle = e.Angle + k.Turn * dt;
}

void World::UpdateMini(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::MiniSquare);
    const Vector2 n = (step.Target - e.Pos).Normalized();
    const Vector2 perp{-n.y, n.x};
    const float w = Core::Sin(e.Age * 4.0f + e.Phase);
    e.Vel = e.Vel + (n * 0.8f + perp * w * 1.4f) * k.Accel * dt;
    if (e.Vel.SqrMagnitude() > k.TopSpeed * k.TopSpeed) e.Vel = e.Vel.Normalized() * k.TopSpeed;
    e.Angle = e.Angle + k.Turn * dt;
}

void World::UpdateSnake(Enemy& e, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Snake);
    const float a = MathX::ToAngle(step.Target - e.Pos);
    const float w = Core::Sin(e.Age * 3.2f + e.Phase);
    e.Angle = MathX::TurnToward(e.Angle, a + w * 1.1f, k.Turn * dt);
    e.Vel = MathX::FromAngle(e.Angle) * k.TopSpeed;
    if (!e.Tail) return;
    // Each point follows the one before it (the head's position before this step's move).
    auto& tail = *e.Tail;
    for (int i = 0; i < Enemy::TailLength; ++i) {
        const Vector2 prev = i == 0 ? e.Pos : tail[static_cast<size_t>(i - 1)];
        const Vector2 d = tail[static_cast<size_t>(i)] - prev;
        const float len = d.Magnitude();
        if (len > 0.75f) tail[static_cast<size_t>(i)] = prev + d / len * 0.75f;
    }
}

void World::UpdateRepulsar(Enemy& e, float dt) {
    const EnemyInfo& kind = KindInfo(EnemyKind::Repulsar);
    const float a = MathX::ToAngle(step.Target - e.Pos);
    e.Angle = MathX::TurnToward(e.Angle, a, kind.Turn * dt);
    e.Vel = e.Vel + (MathX::FromAngle(e.Angle) * kind.TopSpeed - e.Vel) * step.RepulsarRate;
}

void World::UpdateMayfly(Enemy& e, float /*dt*/) {
    const Vector2 n = (step.Target - e.Pos).Normalized();
    const float j = Core::Noise(e.Phase, e.Age * 2.5f);
    const Vector2 d = MathX::Rotate(n, (j - 0.5f) * 2.0f * 2.2f);
    e.Vel = e.Vel + (d * KindInfo(EnemyKind::Mayfly).TopSpeed - e.Vel) * step.MayflyRate;
    e.Angle = MathX::ToAngle(e.Vel);
}

void World::UpdateBlackHole(Enemy& e, float dt) {
    e.Vel = e.Vel * step.HoleDamping;
    if (!e.Active) {
        // Asleep: creeps towards the ship, pulls and swallows nothing.
        e.Vel = e.Vel + (step.Target - e.Pos).Normalized() * KindInfo(EnemyKind::BlackHole).Accel * dt;
        return;
    }

    if (Grid) {
        const float force = (Core::Sin(e.Age * 9.0f) * 0.08f + 1.0f) * 2.2f *
                            (static_cast<float>(e.Absorbed) * 0.06f + 1.0f);
        Grid->ImplosiveForce(force, e.Pos, 16);
    }

    // The radius grows at once, so enemies tested later in this pass see the larger hole. It only
    // grows, so a group of four that none of them reaches now is passed over exactly; the others
    // are tested one by one. The copy leaves out the hole itself, as every hole.
    auto swallow = [&](size_t j) {
        const float reach = e.Radius + prey.Half[j];
        const float dx = prey.X[j] - e.Pos.x, dy = prey.Y[j] - e.Pos.y;
        if (!prey.Edible[j] || dx * dx + dy * dy >= reach * reach) return;
        Enemy& o = *Enemies[j];
        o.Dead = true;
        prey.Edible[j] = 0;
        e.Absorbed += 1;
        e.Radius = KindInfo(EnemyKind::BlackHole).Radius + 0.07f * static_cast<float>(std::min(e.Absorbed, 20));
        e.Hp += 2;
        if (Particles) Particles->Burst(o.Pos, Palette::For(o.Kind), 10, 14, 0.5f, 0.12f);
    };
    for (size_t k = prey.Known; k < Enemies.size(); ++k) {
        FetchAhead(Enemies, k, 16);
        TrackPrey(k);
    }
    const size_t n = prey.Known;
    size_t j = 0;
    for (; j + 4 <= n; j += 4) {
        const Lanes::F4 reach = e.Radius + Lanes::Load(prey.Half.data() + j);
        const Lanes::F4 dx = Lanes::Load(prey.X.data() + j) - e.Pos.x, dy = Lanes::Load(prey.Y.data() + j) - e.Pos.y;
        Lanes::I4 edible;
        std::memcpy(&edible, prey.Edible.data() + j, sizeof edible);
        if (Lanes::Bits(edible & ~(dx * dx + dy * dy >= reach * reach)) == 0) continue;
        for (size_t k = j; k < j + 4; ++k) swallow(k);
    }
    for (; j < n; ++j) swallow(j);

    // The swirl's draws are taken only when there are particles to show them.
    if (Particles && Rng.Value() < 0.6f) {
        const Vector2 d = Rng.OnUnitCircle();
        const float r = e.Radius + 2.5f;
        const float t = Rng.Value();
        Particles->Add(e.Pos + d * r, Vector2{-d.y, d.x} * 12.0f,
                       Color::Lerp(Palette::BlackHole, {1, 0.6f, 0.2f, 1}, t), 0.8f, 0.1f, 0.995f);
    }

    if (e.Absorbed >= BurstAt) {
        e.Dead = true;
        for (int i = 0; i < ProtosPerBurst; ++i) {
            const float a = static_cast<float>(i) * MathX::Pi * 2.0f / static_cast<float>(ProtosPerBurst);
            Enemy& p = Spawn(EnemyKind::Proto, e.Pos + MathX::FromAngle(a) * 1.5f,
                             KindInfo(EnemyKind::Proto).SpawnSeconds);
            p.Vel = MathX::FromAngle(a) * 20.0f;
        }
        Explode(e.Pos, Palette::BlackHole, KindInfo(EnemyKind::BlackHole).Blast);
        Sound(Sfx::BigExplode, e.Pos);
    }
}

void World::BounceOffWalls(Enemy& e) {
    const float r = e.Radius;
    if (e.Pos.x < Arena.XMin() + r) {
        e.Pos.x = Arena.XMin() + r;
        e.Vel.x = std::fabs(e.Vel.x);
    } else if (e.Pos.x > Arena.XMax() - r) {
        e.Pos.x = Arena.XMax() - r;
        e.Vel.x = -std::fabs(e.Vel.x);
    }
    if (e.Pos.y < Arena.YMin() + r) {
        e.Pos.y = Arena.YMin() + r;
        e.Vel.y = std::fabs(e.Vel.y);
    } else if (e.Pos.y > Arena.YMax() - r) {
        e.Pos.y = Arena.YMax() - r;
        e.Vel.y = -std::fabs(e.Vel.y);
    }
}

void World::Separate() {
    // Pairs with a dead, spawning or black-hole member never move, so walking only the
    // members that take part (in list order) gives the same result for fewer pairs.
    // Every enemy is written at the next place and kept by moving on, without a branch to guess.
    const size_t all = Enemies.size();
    sepEnemies.resize(all);
    sepX.resize(all);
    sepY.resize(all);
    sepRadius.resize(all);
    size_t n = 0;
    for (Enemy* e : Enemies) {
        sepEnemies[n] = e;
        sepX[n] = e->Pos.x;
        sepY[n] = e->Pos.y;
        sepRadius[n] = e->Radius;
        n += size_t{!e->Dead} & size_t{!(e->SpawnLeft > 0)} & size_t{e->Kind != EnemyKind::BlackHole};
    }
    separator.Separate(sepX.data(), sepY.data(), sepRadius.data(), n);
    for (size_t i = 0; i < n; ++i) sepEnemies[i]->Pos = {sepX[i], sepY[i]};
}

} // namespace Orvex::Game

// Enemy behaviours, separation and the black holes' gravity field.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/Lanes.h"
#include "core/MathX.h"
#include "core/Noise.h"
#include "core/PortableMath.h"
#include "core/PortableMathLanes.h"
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

} // namespace

inline void World::TrackPrey(size_t i) {
    const Enemy& e = *Enemies[i];
    // Bitwise, not short-circuit: spawning and edible enemies come mixed.
    const int alive = !e.Dead, spawned = !(e.SpawnLeft > 0), food = e.Kind != EnemyKind::BlackHole;
    const bool edible = (alive & spawned & food) != 0;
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
    // the enemies move independently of one another: each starts its step and waits in the group
    // of its kind (or of the spawn-in), then the groups steer, fall, move and bounce four at a
    // time, before the next hole (which swallows, and changes the pulls).
    const size_t n = Enemies.size();
    for (size_t i = 0; i < n; ++i) {
        FetchAhead(Enemies, i);
        Enemy& e = *Enemies[i];
        if (e.Kind != EnemyKind::BlackHole) {
            waiting[StartStep(e, dt)].push_back(static_cast<uint32_t>(i));
            continue;
        }
        FinishRun(dt, swallowing);
        if (Steer(e, dt)) Move(e, dt, false);
        takePulls();
        if (swallowing) TrackPrey(i);
    }
    FinishRun(dt, swallowing);
}

size_t World::StartStep(Enemy& e, float dt) {
    if (e.Dead) return StillGroup;
    e.Age += dt;
    if (e.HitFlash > 0) e.HitFlash -= dt;
    if (Freeze) {
        e.SpawnLeft = 0;
        return StillGroup;
    }
    return GroupOf(e.Kind, e.SpawnLeft > 0);
}

void World::SpawnIn(Enemy& e, float dt) {
    e.SpawnLeft -= dt;
    if (e.Kind == EnemyKind::Snake && e.Tail) e.Tail->fill(e.Pos);
}

bool World::Steer(Enemy& e, float dt) {
    const size_t group = StartStep(e, dt);
    if (group == StillGroup) return false;
    if (group == SpawningGroup) {
        SpawnIn(e, dt);
        return false;
    }
    SteerKind(e, dt);
    return true;
}

void World::SteerKind(Enemy& e, float dt) {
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
}

size_t World::GroupOf(EnemyKind k, bool spawning) {
    // Looked up rather than branched on: spawning and steering enemies come mixed.
    static constexpr auto Groups = [] {
        std::array<std::array<uint8_t, EnemyKindCount>, 2> g{};
        g[0].fill(OtherGroup);
        for (size_t h = 0; h < HunterGroups; ++h) g[0][static_cast<size_t>(HunterKinds[h])] = static_cast<uint8_t>(h);
        g[0][static_cast<size_t>(EnemyKind::Wanderer)] = WandererGroup;
        g[0][static_cast<size_t>(EnemyKind::Repulsar)] = RepulsarGroup;
        g[0][static_cast<size_t>(EnemyKind::Mayfly)] = MayflyGroup;
        g[1].fill(SpawningGroup);
        return g;
    }();
    const auto i = static_cast<size_t>(k);
    if (i >= static_cast<size_t>(EnemyKindCount)) return spawning ? SpawningGroup : OtherGroup;
    return Groups[static_cast<size_t>(spawning)][i];
}

// Four enemies, one a lane: what the four-at-a-time steps read and write.
struct World::FourEnemies {
    Enemy* const (&E)[4];
    Lanes::F4 Px, Py, Vx, Vy, Angle;
    Lanes::F4 Radius; ///< taken by MoveFour
    explicit FourEnemies(Enemy* const (&e)[4]) : E(e) {
        // Position and velocity lie side by side: one load of each enemy's four, then rows into columns.
        static_assert(offsetof(Enemy, Vel) == offsetof(Enemy, Pos) + 2 * sizeof(float));
        Lanes::F4 c[4];
        Lanes::Transpose(Lanes::Load(&e[0]->Pos.x), Lanes::Load(&e[1]->Pos.x), Lanes::Load(&e[2]->Pos.x),
                         Lanes::Load(&e[3]->Pos.x), c);
        Px = c[0], Py = c[1], Vx = c[2], Vy = c[3];
        TakeAngles();
    }
    void TakeAngles() { Angle = Lanes::F4{E[0]->Angle, E[1]->Angle, E[2]->Angle, E[3]->Angle}; }
    /// Velocity and heading written back, for a step that goes on one by one.
    void StoreSteering() const {
        for (int l = 0; l < 4; ++l) {
            E[l]->Vel = {Vx[l], Vy[l]};
            E[l]->Angle = Angle[l];
        }
    }
    /// Velocity and heading taken again after that.
    void TakeSteering() {
        Vx = Lanes::F4{E[0]->Vel.x, E[1]->Vel.x, E[2]->Vel.x, E[3]->Vel.x};
        Vy = Lanes::F4{E[0]->Vel.y, E[1]->Vel.y, E[2]->Vel.y, E[3]->Vel.y};
        TakeAngles();
    }
    /// Everything written back.
    void Store() const {
        Lanes::F4 c[4];
        Lanes::Transpose(Px, Py, Vx, Vy, c);
        for (int l = 0; l < 4; ++l) {
            Lanes::Store(&E[l]->Pos.x, c[l]);
            E[l]->Angle = Angle[l];
        }
    }
    /// Core::Noise(Phase, Age * ageScale) of each.
    Lanes::F4 Noise(float ageScale) const {
        const Lanes::F4 phase{E[0]->Phase, E[1]->Phase, E[2]->Phase, E[3]->Phase};
        const Lanes::F4 age{E[0]->Age, E[1]->Age, E[2]->Age, E[3]->Age};
        return Core::Noise4(phase, age * ageScale);
    }
};

// What four hunters' steering reads of their kinds' rows, one a lane: -1 for true in the masks.
struct World::HunterLanes {
    Lanes::F4 Accel, TopSpeed, TurnStep;
    Lanes::I4 Waves, Turns;
    bool AnyWaves, AnyWeaver;
    /// Four of one kind.
    HunterLanes(const EnemyStep::HunterRow& r, EnemyKind k)
        : Accel(Lanes::Splat(r.Accel)), TopSpeed(Lanes::Splat(r.TopSpeed)), TurnStep(Lanes::Splat(r.TurnStep)),
          Waves(Lanes::I4{} + r.Waves), Turns(Lanes::I4{} + r.Turns), AnyWaves(r.Waves != 0),
          AnyWeaver(k == EnemyKind::Weaver) {}
    /// Four of any kinds.
    HunterLanes(const EnemyStep& step, Enemy* const (&e)[4]) {
        const EnemyStep::HunterRow* r[4];
        for (int l = 0; l < 4; ++l) r[l] = &step.Hunters[static_cast<size_t>(e[l]->Kind)];
        Accel = Lanes::F4{r[0]->Accel, r[1]->Accel, r[2]->Accel, r[3]->Accel};
        TopSpeed = Lanes::F4{r[0]->TopSpeed, r[1]->TopSpeed, r[2]->TopSpeed, r[3]->TopSpeed};
        TurnStep = Lanes::F4{r[0]->TurnStep, r[1]->TurnStep, r[2]->TurnStep, r[3]->TurnStep};
        Waves = Lanes::I4{r[0]->Waves, r[1]->Waves, r[2]->Waves, r[3]->Waves};
        Turns = Lanes::I4{r[0]->Turns, r[1]->Turns, r[2]->Turns, r[3]->Turns};
        AnyWaves = Lanes::Any(Waves);
        AnyWeaver = false;
        for (const Enemy* h : e) AnyWeaver = AnyWeaver || h->Kind == EnemyKind::Weaver;
    }
};

void World::TrackMovedFour(const FourEnemies& f, const uint32_t* at) {
    // TrackPrey of four that steered and moved, from their lanes: such enemies are alive, spawned
    // and no holes, so all four are edible.
    const Lanes::F4 half = f.Radius * 0.5f;
    for (int l = 0; l < 4; ++l) {
        const uint32_t i = at[l];
        prey.X[i] = f.Px[l];
        prey.Y[i] = f.Py[l];
        prey.Half[i] = half[l];
        prey.Edible[i] = -1;
    }
    prey.Known = std::max(prey.Known, size_t{std::max(std::max(at[0], at[1]), std::max(at[2], at[3]))} + 1);
}

void World::FinishRun(float dt, bool track) {
    // Four at a time, group by group, so that each loop runs one kind's code, and each four moves
    // at once. The hunters left over from fours of one kind go on in fours of mixed kinds; the few
    // left over then steer one by one and move later.
    auto at = [this](uint32_t i) -> Enemy& { return *Enemies[i]; };
    auto inFours = [&](const std::vector<uint32_t>& g, auto steer, auto leftOver) {
        const size_t n = g.size();
        size_t i = 0;
        for (; i + 4 <= n; i += 4) {
            Enemy* const e[4] = {&at(g[i]), &at(g[i + 1]), &at(g[i + 2]), &at(g[i + 3])};
            FourEnemies f(e);
            steer(f);
            MoveFour(f, dt);
            f.Store();
            if (track) TrackMovedFour(f, &g[i]);
        }
        for (; i < n; ++i) leftOver(g[i]);
    };
    auto oneByOne = [&](uint32_t i) {
        SteerKind(at(i), dt);
        moving.push_back(i);
    };
    auto hunters = [&](FourEnemies& f, const HunterLanes& k) {
        SteerHuntersFour(f, k, dt);
        if (!k.AnyWeaver) return;
        f.StoreSteering();
        for (Enemy* h : f.E)
            if (h->Kind == EnemyKind::Weaver) Dodge(*h, dt);
        f.TakeSteering();
    };
    TakeHunterRows(dt);
    for (size_t g = 0; g < HunterGroups; ++g) {
        const EnemyKind kind = HunterKinds[g];
        const HunterLanes k(step.Hunters[static_cast<size_t>(kind)], kind);
        inFours(waiting[g], [&](FourEnemies& f) { hunters(f, k); }, [&](uint32_t i) { mixedHunters.push_back(i); });
    }
    inFours(mixedHunters, [&](FourEnemies& f) { hunters(f, HunterLanes(step, f.E)); }, oneByOne);
    mixedHunters.clear();
    inFours(waiting[WandererGroup], [&](FourEnemies& f) { SteerWanderersFour(f, dt); }, oneByOne);
    inFours(waiting[RepulsarGroup], [&](FourEnemies& f) { SteerRepulsarsFour(f, dt); }, oneByOne);
    inFours(waiting[MayflyGroup], [&](FourEnemies& f) { SteerMayfliesFour(f); }, oneByOne);
    for (uint32_t i : waiting[OtherGroup]) oneByOne(i);
    for (uint32_t i : waiting[SpawningGroup]) SpawnIn(at(i), dt);
    // Those that do not move are where the holes will find them.
    if (track)
        for (size_t g : {SpawningGroup, StillGroup})
            for (uint32_t i : waiting[g]) TrackPrey(i);
    for (std::vector<uint32_t>& group : waiting) group.clear();
    MoveAll(dt, track);
}

void World::SteerWanderersFour(FourEnemies& f, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Wanderer);
    const Lanes::F4 h = Core::Atan2x4(f.Vy, f.Vx) + (f.Noise(0.6f) - 0.5f) * dt * 9.0f;
    const Core::SineCosine4 sc = Core::SinCos4(h);
    f.Vx = sc.Cos * k.TopSpeed;
    f.Vy = sc.Sin * k.TopSpeed;
    f.Angle = f.Angle + k.Turn * dt;
}

void World::SteerRepulsarsFour(FourEnemies& f, float dt) {
    const EnemyInfo& k = KindInfo(EnemyKind::Repulsar);
    const Lanes::F4 a = Core::Atan2x4(step.Target.y - f.Py, step.Target.x - f.Px);
    f.Angle = TurnToward4(f.Angle, a, k.Turn * dt);
    const Core::SineCosine4 sc = Core::SinCos4(f.Angle);
    f.Vx = f.Vx + (sc.Cos * k.TopSpeed - f.Vx) * step.RepulsarRate;
    f.Vy = f.Vy + (sc.Sin * k.TopSpeed - f.Vy) * step.RepulsarRate;
}

void World::SteerMayfliesFour(FourEnemies& f) {
    using Lanes::Select;
    const float top = KindInfo(EnemyKind::Mayfly).TopSpeed;
    const Lanes::F4 dx = step.Target.x - f.Px, dy = step.Target.y - f.Py;
    const Lanes::F4 m = Lanes::Sqrt(dx * dx + dy * dy);
    const Lanes::I4 long_ = m > 1e-5f;
    const Lanes::F4 nx = Select(long_, dx / m, Lanes::Splat(0.0f)), ny = Select(long_, dy / m, Lanes::Splat(0.0f));
    const Core::SineCosine4 sc = Core::SinCos4((f.Noise(2.5f) - 0.5f) * 2.0f * 2.2f);
    const Lanes::F4 rx = nx * sc.Cos - ny * sc.Sin, ry = nx * sc.Sin + ny * sc.Cos;
    f.Vx = f.Vx + (rx * top - f.Vx) * step.MayflyRate;
    f.Vy = f.Vy + (ry * top - f.Vy) * step.MayflyRate;
    f.Angle = Core::Atan2x4(f.Vy, f.Vx);
}

void World::TakeHunterRows(float dt) {
    auto row = [&](EnemyKind k, float top, bool waves, bool turns) {
        const EnemyInfo& info = KindInfo(k);
        step.Hunters[static_cast<size_t>(k)] = {info.Accel, top, info.Turn * dt, waves ? -1 : 0, turns ? -1 : 0};
    };
    const EnemyInfo& grunt = KindInfo(EnemyKind::Grunt);
    row(EnemyKind::Grunt, grunt.TopSpeed + std::min(PlayTime / 60.0f, GruntSpeedUp), false, false);
    row(EnemyKind::Weaver, KindInfo(EnemyKind::Weaver).TopSpeed, false, false); // turns as it dodges
    row(EnemyKind::Square, KindInfo(EnemyKind::Square).TopSpeed, false, true);
    row(EnemyKind::MiniSquare, KindInfo(EnemyKind::MiniSquare).TopSpeed, true, true);
    row(EnemyKind::Proto, KindInfo(EnemyKind::Proto).TopSpeed, false, false);
}

void World::SteerHuntersFour(FourEnemies& f, const HunterLanes& k, float dt) {
    // UpdateChaser, or UpdateMini's weave, one hunter a lane with its kind's row.
    using Lanes::F4, Lanes::I4, Lanes::Select;
    Enemy* const (&e)[4] = f.E;
    const F4 zero = Lanes::Splat(0.0f);
    // Normalized, as Vector2 has it: zero at a length of 0.00001 or less.
    auto normalized = [&](F4 x, F4 y, F4 length, F4& nx, F4& ny) {
        const I4 long_ = length > 1e-5f;
        nx = Select(long_, x / length, zero);
        ny = Select(long_, y / length, zero);
    };
    const F4 dx = step.Target.x - f.Px, dy = step.Target.y - f.Py;
    F4 nx, ny;
    normalized(dx, dy, Lanes::Sqrt(dx * dx + dy * dy), nx, ny);
    F4 ax = nx, ay = ny;
    if (k.AnyWaves) {
        const F4 age{e[0]->Age, e[1]->Age, e[2]->Age, e[3]->Age};
        const F4 phase{e[0]->Phase, e[1]->Phase, e[2]->Phase, e[3]->Phase};
        const F4 w = Core::SinCos4(age * 4.0f + phase).Sin;
        ax = Select(k.Waves, nx * 0.8f + -ny * w * 1.4f, nx);
        ay = Select(k.Waves, ny * 0.8f + nx * w * 1.4f, ny);
    }
    F4 vx = f.Vx + ax * k.Accel * dt;
    F4 vy = f.Vy + ay * k.Accel * dt;
    const F4 sq = vx * vx + vy * vy;
    const I4 over = sq > k.TopSpeed * k.TopSpeed;
    F4 ux, uy;
    normalized(vx, vy, Lanes::Sqrt(sq), ux, uy);
    vx = Select(over, ux * k.TopSpeed, vx);
    vy = Select(over, uy * k.TopSpeed, vy);
    // Damping after the limit, for the chasers: the weave has none.
    f.Vx = Select(k.Waves, vx, vx * step.ChaserDamping);
    f.Vy = Select(k.Waves, vy, vy * step.ChaserDamping);
    f.Angle = Select(k.Turns, f.Angle + k.TurnStep, f.Angle);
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

void World::MoveAll(float dt, bool track) {
    const size_t n = moving.size();
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        Enemy* const e[4] = {Enemies[moving[i]], Enemies[moving[i + 1]], Enemies[moving[i + 2]], Enemies[moving[i + 3]]};
        FourEnemies f(e);
        MoveFour(f, dt);
        f.Store();
        if (track) TrackMovedFour(f, &moving[i]);
    }
    for (; i < n; ++i) {
        Move(*Enemies[moving[i]], dt, true);
        if (track) TrackPrey(moving[i]);
    }
    moving.clear();
}

void World::MoveFour(FourEnemies& f, float dt) {
    // Move and BounceOffWalls, one enemy a lane.
    using Lanes::F4, Lanes::I4, Lanes::Select;
    float x[4], y[4], g[2][4];
    Lanes::Store(x, f.Px);
    Lanes::Store(y, f.Py);
    PullsAtFour(pulls, x, y, g[0], g[1]);
    const F4 gx = Lanes::Load(g[0]), gy = Lanes::Load(g[1]);
    f.Vx = f.Vx + gx * dt * 0.6f;
    f.Vy = f.Vy + gy * dt * 0.6f;
    f.Px = f.Px + f.Vx * dt;
    f.Py = f.Py + f.Vy * dt;
    const F4 r = f.Radius = F4{f.E[0]->Radius, f.E[1]->Radius, f.E[2]->Radius, f.E[3]->Radius};
    const I4 sign = Lanes::I4{} + INT32_MIN;
    auto bounce = [&](F4& p, F4& v, float lo, float hi) {
        const F4 low = lo + r, high = hi - r;
        const I4 below = p < low, above = ~below & (p > high);
        const F4 magnitude = (F4)((I4)v & ~sign);
        p = Select(below, low, Select(above, high, p));
        v = Select(below, magnitude, Select(above, (F4)((I4)magnitude | sign), v));
    };
    bounce(f.Px, f.Vx, Arena.XMin(), Arena.XMax());
    bounce(f.Py, f.Vy, Arena.YMin(), Arena.YMax());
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
    UpdateChaser(e, dt, KindInfo(EnemyKind::Weaver));
    Dodge(e, dt);
}

void World::Dodge(Enemy& e, float dt) {
    if (!bulletsFiled) {
        bulletCells.File(Bullets.size(), [this](size_t i) { return Bullets[i].Pos; });
        bulletsFiled = true;
    }
    // Only bullets within the reach add anything, in list order.
    Vector2 dodge{0, 0};
    if (std::isfinite(e.Pos.x) && std::isfinite(e.Pos.y))
        dodge = DodgeOf(e.Pos, std::span<const Bullet>(Bullets), bulletCells.Near(e.Pos), DodgeReach);
    else
        for (const Bullet& b : Bullets) AddDodge(e.Pos, b, DodgeReach, dodge);
    if (!dodge.IsZero()) e.Vel = e.Vel + dodge.Normalized() * DodgeAccel * dt;
    if (e.Vel.SqrMagnitude() > DodgeTopSpeed * DodgeTopSpeed) e.Vel = e.Vel.Normalized() * DodgeTopSpeed;
    e.Angle = e.Angle + KindInfo(EnemyKind::Weaver).Turn * dt;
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
    // members that take part (in list order) gives the same result for fewer pairs. The bullet
    // pass comes next and changes no enemy before it, so its lists are filled by the same walk
    // and take the moved positions here.
    const size_t n = GatherEnemies();
    separator.Separate(sepX.data(), sepY.data(), sepRadius.data(), n);
    constexpr size_t Ahead = 16; // nothing but a store per enemy: fetch far ahead
    for (size_t i = 0; i < n; ++i) {
        if (i + Ahead < n) __builtin_prefetch(Enemies[sepIndex[i + Ahead]], 1);
        const uint32_t k = sepIndex[i];
        Enemies[k]->Pos = {sepX[i], sepY[i]};
        hitX[k] = sepX[i];
        hitY[k] = sepY[i];
    }
}

} // namespace Orvex::Game

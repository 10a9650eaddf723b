/*
 * Turns play time into calls of World::Spawn. A normal step advances Time, waits out any calm,
 * stops while the arena is full, then counts down one timer for single spawns and one for events;
 * the demo uses the first timer alone and leaves Time still. SpawnOne and Swarm spawn enemies and
 * raise the kind's sound, while rings and walls call Spawn directly and announce once at the end.
 */
#include "game/Director.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/MathX.h"
#include "game/EnemyKinds.h"
#include "game/World.h"

namespace Orvex::Game {

using Core::Vector2;
namespace MathX = Core::MathX;

namespace {
constexpr float Never = std::numeric_limits<float>::max();
constexpr int EnemyCap = 260;
constexpr int DemoCap = 27;
constexpr float SpawnTime = DirectedSpawnSeconds;
constexpr float SafeDistanceSq = 196.0f;

// Truncation held to 0..EnemyCap, so no length of play (or NaN) asks for more than an arena's worth.
int Floor(float x) { return x >= 0 ? (x < EnemyCap ? static_cast<int>(x) : EnemyCap) : 0; }
} // namespace

Director::Director(World& w) : world(w) {}

Core::Rng& Director::Rng() { return world.Rng; }

float Director::Ramp() const { return std::clamp(Time / 240.0f, 0.0f, 1.0f); }

void Director::Reset() {
    singleTimer = 1.2f;
    eventTimer = 12.0f;
    calm = 0;
    Time = 0;
}

// Time is kept, so the difficulty survives a death. The event timer is only ever lengthened: 3 s
// left becomes 6, 9 s stays 9.
void Director::AfterDeath() {
    calm = 2.0f;
    singleTimer = 0.5f;
    eventTimer = std::max(eventTimer, 6.0f);
}

void Director::Update(float dt) {
    if (world.Demo) {
        UpdateDemo(dt);
        return;
    }
    // Runs on through calm and a full arena, so the difficulty rises even while nothing spawns.
    Time += dt;
    if (calm > 0) {
        calm -= dt;
        return;
    }
    // A full arena freezes both timers; one step may still carry the count past the cap.
    if (world.EnemyCount() >= EnemyCap) return;

    singleTimer -= dt;
    if (singleTimer <= 0) {
        const float r = Ramp();
        // The mean gap falls from 1.1 s to 0.2 s, fastest early on because of the root: at Time 60
        // the ramp is 0.25, its root 0.5 and the mean 0.65 s, spread by the draw over 0.455 to
        // 0.845 s.
        singleTimer = (1.1f + (0.2f - 1.1f) * std::min(std::sqrt(r), 1.0f)) * Rng().Range(0.7f, 1.3f);
        int n = 1;
        if (Rng().Value() < r) ++n;
        if (Rng().Value() < r * 0.5f) ++n;
        for (int i = 0; i < n; ++i) {
            EnemyKind k = PickKind();
            if (k == EnemyKind::Mayfly) {
                const Vector2 p = RandomSafePoint();
                const int c = 6 + static_cast<int>(Rng().NextUInt() % 6u);
                Swarm(EnemyKind::Mayfly, p, c);
                continue;
            }
            const EnemyInfo& info = KindInfo(k);
            // Tested for each pick: with six snakes alive a seventh becomes a Grunt. The
            // replacement is not tested in turn; the kinds named as OverCap have no cap.
            if (info.SingleCap > 0 && world.CountOf(k) >= info.SingleCap) k = info.OverCap;
            SpawnOne(k, RandomSafePoint());
        }
    }

    eventTimer -= dt;
    if (eventTimer <= 0) {
        eventTimer = (11.0f - 6.5f * Ramp()) * Rng().Range(0.8f, 1.2f);
        RunEvent();
    }
}

float Director::UnlockTime(EnemyKind k) {
    const EnemyInfo* info = FindKind(k);
    return info && info->Weight ? info->UnlockTime : Never;
}

float Director::Weight(EnemyKind k, float t) {
    const EnemyInfo* info = FindKind(k);
    if (!info || !info->Weight || t < info->UnlockTime) return 0;
    return info->Weight(t);
}

// Lays the weights end to end and walks them until the drawn length is used up. At Time 10
// Wanderer weighs about 9.42 and Grunt 8; a draw of 0.6 gives 10.45, Wanderer leaves 1.03 and
// Grunt takes it below zero, so Grunt is picked. A locked kind weighs 0 and leaves x as it was.
EnemyKind Director::PickKind() {
    float s = 0;
    for (int i = 0; i < EnemyKindCount; ++i) s += Weight(static_cast<EnemyKind>(i), Time);
    float x = s * Rng().Value();
    for (int i = 0; i < EnemyKindCount; ++i) {
        const auto k = static_cast<EnemyKind>(i);
        x -= Weight(k, Time);
        if (x <= 0) return k;
    }
    // Reached when rounding leaves x just above zero after the last kind.
    return EnemyKind::Wanderer;
}

void Director::RunEvent() {
    const float t = Time;
    const Core::Rect a = World::Arena;
    const Vector2 player = world.PlayerPos;
    // A case that returns is done; one that breaks, like the sixth draw, ends in DefaultSwarm.
    switch (Rng().NextUInt() % 6u) {
        case 0: {
            EnemyKind kind = EnemyKind::Grunt;
            if (t >= 30) kind = Rng().Value() < 0.5f ? EnemyKind::Weaver : EnemyKind::Grunt;
            if (t > 60 && Rng().Value() < 0.3f) kind = EnemyKind::Square;
            const Vector2 corners[4] = {{a.XMin() + 3, a.YMin() + 3},
                                        {a.XMax() - 3, a.YMin() + 3},
                                        {a.XMin() + 3, a.YMax() - 3},
                                        {a.XMax() - 3, a.YMax() - 3}};
            const int n = std::min(Floor(t / 40.0f), 6) + 2;
            for (Vector2 c : corners)
                if (Vector2::Distance(c, player) > 9.8f) Swarm(kind, c, n);
            return;
        }
        case 1: {
            if (t < 20) break;
            EnemyKind kind = EnemyKind::Grunt;
            if (t > 90) kind = Rng().Value() < 0.4f ? EnemyKind::Weaver : EnemyKind::Grunt;
            const int c = std::min(Floor(t / 25.0f), 12) + 8;
            for (int i = 0; i < c; ++i) {
                const float ang = static_cast<float>(i) * MathX::Pi * 2.0f / static_cast<float>(c);
                world.Spawn(kind, player + MathX::FromAngle(ang) * 15.0f, SpawnTime);
            }
            Announce(kind);
            return;
        }
        case 2: {
            EnemyKind kind;
            if (t > 45 && Rng().Value() < 0.4f) kind = EnemyKind::Square;
            else kind = t > 28 ? EnemyKind::Weaver : EnemyKind::Wanderer;
            const int edge = FarthestEdge();
            const int c = std::min(Floor(t / 20.0f), 14) + 10;
            for (int i = 0; i < c; ++i) {
                // The middle of slice i of c, which keeps half a slice free at both ends: with 10
                // enemies 0.05, 0.15 and so on up to 0.95.
                const float m = std::clamp((static_cast<float>(i) + 0.5f) / static_cast<float>(c), 0.0f, 1.0f);
                Vector2 p;
                switch (edge) {
                    case 0: p = {a.XMin() + 2, a.YMin() + m * a.height}; break;
                    case 1: p = {a.XMax() - 2, a.YMin() + m * a.height}; break;
                    case 2: p = {a.XMin() + m * a.width, a.YMin() + 2}; break;
                    default: p = {a.XMin() + m * a.width, a.YMax() - 2}; break;
                }
                world.Spawn(kind, p, SpawnTime);
            }
            Announce(kind);
            return;
        }
        case 3: {
            const Vector2 p = RandomSafePoint();
            // 24 mayflies at 125 s, at most 38; the grunts need no cap, as their branch ends
            // before 125 s with 10.
            if (t >= 125) Swarm(EnemyKind::Mayfly, p, std::min(Floor(t / 20.0f), 20) + 18);
            else Swarm(EnemyKind::Grunt, p, Floor(t / 30.0f) + 6);
            return;
        }
        case 4: {
            // At most two holes alive leaves room for this pair within the 4 that single spawns
            // allow. Otherwise snakes follow from 85 s on, and DefaultSwarm before that.
            if (t >= 65 && world.CountOf(EnemyKind::BlackHole) <= 2 && Rng().Value() < 0.5f) {
                for (int i = 0; i < 2; ++i) SpawnOne(EnemyKind::BlackHole, RandomSafePoint());
                return;
            }
            if (t >= 85) {
                // Events ignore the cap of six snakes that single spawns respect.
                const int n = Floor(t / 120.0f) + 2;
                for (int i = 0; i < n; ++i) SpawnOne(EnemyKind::Snake, RandomSafePoint());
                return;
            }
            break;
        }
        default: break;
    }
    DefaultSwarm(t);
}

void Director::DefaultSwarm(float t) {
    EnemyKind kind = EnemyKind::Wanderer;
    // The list runs by rising unlock time and the last unlocked kind wins, so its order matters:
    // at 50 s Square replaces Grunt and Weaver, in a swarm of 5.
    for (EnemyKind k : {EnemyKind::Grunt, EnemyKind::Weaver, EnemyKind::Square, EnemyKind::Repulsar})
        if (UnlockTime(k) <= t) kind = k;
    const Vector2 p = RandomSafePoint();
    Swarm(kind, p, Floor(t / 30.0f) + 4);
}

int Director::FarthestEdge() const {
    const Core::Rect a = World::Arena;
    const Vector2 p = world.PlayerPos;
    const float d[4] = {p.x - a.XMin(), a.XMax() - p.x, p.y - a.YMin(), a.YMax() - p.y};
    int best = 0;
    for (int i = 1; i < 4; ++i)
        if (d[i] > d[best]) best = i;
    return best;
}

void Director::SpawnOne(EnemyKind kind, Vector2 p) {
    world.Spawn(kind, p, SpawnTime);
    Announce(kind);
}

void Director::Swarm(EnemyKind kind, Vector2 center, int n) {
    // Callers choose only the centre for its distance from the ship; 38 enemies spread up to 7.7
    // around it.
    const float radius = 2.0f + 0.15f * static_cast<float>(n);
    for (int i = 0; i < n; ++i) {
        const Vector2 d = Rng().InsideUnitCircle();
        world.Spawn(kind, center + d * radius, SpawnTime);
    }
    Announce(kind);
}

void Director::Announce(EnemyKind kind) {
    const EnemyInfo* info = FindKind(kind);
    // Played at the ship, not at the spawn point; a kind without a sound stays silent.
    if (info && info->SpawnSound && world.OnSound) world.OnSound(*info->SpawnSound, world.PlayerPos);
}

Vector2 Director::RandomPoint(float margin) {
    const Core::Rect a = World::Arena;
    const float x = Rng().Range(a.XMin() + margin, a.XMax() - margin);
    const float y = Rng().Range(a.YMin() + margin, a.YMax() - margin);
    return {x, y};
}

Vector2 Director::RandomSafePoint() {
    const Vector2 player = world.PlayerPos;
    for (int i = 0; i < 20; ++i) {
        const Vector2 p = RandomPoint(3);
        if ((p - player).SqrMagnitude() >= SafeDistanceSq) return p;
    }
    return FallbackPoint(player);
}

Vector2 Director::FallbackPoint(Vector2 player) {
    // Mirroring through the origin fails near the centre: a ship at (0.5, 0) would get a point
    // just 1 away, hence the fixed one.
    const Vector2 p = player.SqrMagnitude() < 1 ? Vector2{31.5f, 0} : -player;
    return World::ClampToArena(p, 3);
}

void Director::UpdateDemo(float dt) {
    singleTimer -= dt;
    if (singleTimer > 0) return;
    // The timer stays below zero, so the next spawn comes as soon as there is room.
    if (world.EnemyCount() > DemoCap) return;
    singleTimer = 0.6f;
    static constexpr EnemyKind kinds[4] = {EnemyKind::Wanderer, EnemyKind::Wanderer, EnemyKind::Square,
                                           EnemyKind::Wanderer};
    const EnemyKind k = kinds[Rng().NextUInt() % 4u];
    // Demo spawns skip both the distance test and the spawn sound.
    world.Spawn(k, RandomPoint(4), SpawnTime);
}

} // namespace Orvex::Game

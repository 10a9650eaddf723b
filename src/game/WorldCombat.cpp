// Hits, kills, score and bombs.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>

#include "core/MathX.h"
#include "core/Lanes.h"
#include "game/EnemyKinds.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/Tuning.h"
#include "game/World.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;
namespace MathX = Core::MathX;
namespace Lanes = Core::Lanes;

namespace {
constexpr float BulletReach = 0.35f;
constexpr float SnakeBodyReachSq = 0.81f;
constexpr float ShipReach = 0.63f;
constexpr float ShipBodyReachSq = (0.45f + 0.63f) * (0.45f + 0.63f);
static_assert(ShipBodyReachSq == 1.1663998f);
constexpr int AwardCap = 9;
// A third of a turn as this game has always rounded it (2π/3 is 2.0943951): the pieces'
// headings are part of every game.
constexpr float PieceStep = 2.094f;
constexpr int PointsPerSwallowed = 50;
constexpr Color White{1, 1, 1, 1};

// The box around the hittable enemies with a finite position, and their widest reach.
struct HitBox {
    float reachSq = 0, x0, y0, x1, y1;
    int live = 0;
};

// `reachSq` when `in`, else -1 (reaches nothing), picked by bits: whether an enemy is still
// spawning follows no pattern a branch could learn.
inline float ReachOr(bool in, float reachSq) {
    const uint32_t keep = 0u - static_cast<uint32_t>(in);
    const uint32_t bits = (__builtin_bit_cast(uint32_t, reachSq) & keep) | (__builtin_bit_cast(uint32_t, -1.0f) & ~keep);
    return __builtin_bit_cast(float, bits);
}

// The box the lists of enemies `xs`, `ys`, `reachSq` (negative: not hittable) give, four at a time.
// The edges are minima and maxima, so they come out the same in any order (a tie of +0 and -0
// may pick either, which puts every point in the same cell).
HitBox BoxOfHittable(const float* xs, const float* ys, const float* reachSq, size_t n) {
    constexpr float Far = std::numeric_limits<float>::infinity();
    const Lanes::I4 exponent{0x7f800000, 0x7f800000, 0x7f800000, 0x7f800000};
    Lanes::F4 reach = Lanes::Splat(0.0f), x0 = Lanes::Splat(Far), y0 = x0, x1 = -x0, y1 = -x0;
    Lanes::I4 live{};
    size_t k = 0;
    for (; k + 4 <= n; k += 4) {
        const Lanes::F4 x = Lanes::Load(xs + k), y = Lanes::Load(ys + k), r = Lanes::Load(reachSq + k);
        // Not finite: every exponent bit set.
        const Lanes::I4 in = (r >= 0.0f) & (((Lanes::I4)x & exponent) != exponent) & (((Lanes::I4)y & exponent) != exponent);
        reach = Lanes::Select(in & (reach < r), r, reach);
        x0 = Lanes::Select(in & (x < x0), x, x0);
        x1 = Lanes::Select(in & (x1 < x), x, x1);
        y0 = Lanes::Select(in & (y < y0), y, y0);
        y1 = Lanes::Select(in & (y1 < y), y, y1);
        live -= in;
    }
    HitBox box{reach[0], x0[0], y0[0], x1[0], y1[0], live[0]};
    for (int l = 1; l < 4; ++l) {
        box.reachSq = std::max(box.reachSq, reach[l]);
        box.x0 = std::min(box.x0, x0[l]);
        box.y0 = std::min(box.y0, y0[l]);
        box.x1 = std::max(box.x1, x1[l]);
        box.y1 = std::max(box.y1, y1[l]);
        box.live += live[l];
    }
    for (; k < n; ++k) {
        if (!(reachSq[k] >= 0 && std::isfinite(xs[k]) && std::isfinite(ys[k]))) continue;
        box.reachSq = std::max(box.reachSq, reachSq[k]);
        box.x0 = std::min(box.x0, xs[k]);
        box.x1 = std::max(box.x1, xs[k]);
        box.y0 = std::min(box.y0, ys[k]);
        box.y1 = std::max(box.y1, ys[k]);
        ++box.live;
    }
    return box;
}
} // namespace

size_t World::GatherEnemies() {
    const size_t count = Enemies.size();
    sepIndex.resize(count);
    sepX.resize(count);
    sepY.resize(count);
    sepRadius.resize(count);
    hitX.resize(count);
    hitY.resize(count);
    hitReachSq.resize(count);
    shipReachSq.resize(count);
    marks.resize(count);
    snakeBoxes.clear();
    uint32_t* __restrict sepAt = sepIndex.data();
    float* __restrict sx = sepX.data();
    float* __restrict sy = sepY.data();
    float* __restrict sr = sepRadius.data();
    float* __restrict xs = hitX.data();
    float* __restrict ys = hitY.data();
    float* __restrict hitReach = hitReachSq.data();
    float* __restrict shipReach = shipReachSq.data();
    uint8_t* __restrict mark = marks.data();
    // Each enemy is read once, with no branch on what it is but for the rare snake, four at a
    // time and then one by one: every one is written at the separation's next place, which moves
    // on only for a member.
    const std::span<Enemy* const> list(Enemies); // read once: the stores below cannot move it
    size_t n = 0, k = 0;
    static_assert(offsetof(Enemy, Kind) == 0 && offsetof(Enemy, Pos) == 4 && offsetof(Enemy, Radius) == 24 &&
                  offsetof(Enemy, SpawnLeft) == 28 && offsetof(Enemy, Hp) == 40 && offsetof(Enemy, Dead) == 44);
    for (; k + 4 <= count; k += 4) {
        for (size_t l = k; l < k + 4; ++l) FetchAhead(list, l, 8);
        const Enemy* const e[4] = {list[k], list[k + 1], list[k + 2], list[k + 3]};
        // Rows of each enemy's bytes, turned into columns: kind, x, y; radius, spawn-in; dead.
        auto rows = [&e](size_t at, Lanes::F4 (&c)[4]) {
            Lanes::F4 r[4];
            for (int l = 0; l < 4; ++l) std::memcpy(&r[l], reinterpret_cast<const char*>(e[l]) + at, sizeof r[l]);
            Lanes::Transpose(r[0], r[1], r[2], r[3], c);
        };
        Lanes::F4 head[4], size[4], flags[4];
        rows(0, head);
        rows(24, size);
        rows(40, flags);
        const Lanes::I4 kind = (Lanes::I4)head[0];
        const Lanes::F4 x = head[1], y = head[2], radius = size[0], spawnLeft = size[1];
        const Lanes::I4 dead = ((Lanes::I4)flags[1] & 0xff) != 0, hole = kind == static_cast<int32_t>(EnemyKind::BlackHole);
        const Lanes::I4 hittable = ~dead & (spawnLeft <= 0.0f), touches = ~dead & ~(spawnLeft > 0.0f);
        const Lanes::F4 r = radius + BulletReach, s = radius * 0.8f + ShipReach;
        const Lanes::F4 none = Lanes::Splat(-1.0f);
        Lanes::Store(xs + k, x);
        Lanes::Store(ys + k, y);
        Lanes::Store(hitReach + k, Lanes::Select(hittable, r * r, none));
        Lanes::Store(shipReach + k, Lanes::Select(touches, s * s, none));
        const Lanes::I4 m = (dead & MarkDead) | (hole & MarkHole);
        for (int l = 0; l < 4; ++l) mark[k + static_cast<size_t>(l)] = static_cast<uint8_t>(m[l]);
        // The members packed to the front by a table; n never passes k, so the four stay in the lists.
        const int members = Lanes::Bits(touches & ~hole);
        const Lanes::I4 lanes = Lanes::PackedLanes[members];
        for (int l = 0; l < 4; ++l) {
            const int from = lanes[l];
            sepAt[n + static_cast<size_t>(l)] = static_cast<uint32_t>(k) + static_cast<uint32_t>(from);
            sx[n + static_cast<size_t>(l)] = x[from];
            sy[n + static_cast<size_t>(l)] = y[from];
            sr[n + static_cast<size_t>(l)] = radius[from];
        }
        n += static_cast<size_t>(Lanes::LaneCount[members]);
        if (const int snakes = Lanes::Bits(touches & (kind == static_cast<int32_t>(EnemyKind::Snake))))
            for (int l = 0; l < 4; ++l)
                if ((snakes >> l & 1) && e[l]->Tail) snakeBoxes.push_back({k + static_cast<size_t>(l), 0, 0, 0, 0});
    }
    for (; k < count; ++k) {
        const Enemy& e = *list[k];
        const Vector2 at = e.Pos;
        const float radius = e.Radius;
        const bool dead = e.Dead, hole = e.Kind == EnemyKind::BlackHole;
        const bool hittable = !dead & (e.SpawnLeft <= 0);
        const bool touches = !dead & !(e.SpawnLeft > 0);
        sepAt[n] = static_cast<uint32_t>(k);
        sx[n] = at.x;
        sy[n] = at.y;
        sr[n] = radius;
        n += size_t{touches} & size_t{!hole};
        const float r = radius + BulletReach;
        const float s = radius * 0.8f + ShipReach;
        xs[k] = at.x;
        ys[k] = at.y;
        hitReach[k] = ReachOr(hittable, r * r);
        shipReach[k] = ReachOr(touches, s * s);
        mark[k] = MarkOf(dead, hole);
        // Snakes that can touch the ship have a box too (in Collide); only the hittable ones stop bullets.
        if ((touches & (e.Kind == EnemyKind::Snake)) && e.Tail) snakeBoxes.push_back({k, 0, 0, 0, 0});
    }
    hitsGathered = marksFresh = true;
    return n;
}

void World::Collide() {
    // Enemy positions and radii do not change during the bullet pass, and an enemy only stops
    // being hittable when a bullet kills it, so a snapshot answers "which enemy is first" exactly.
    // Separate makes it just before, in the same walk; called without that, the pass gathers its own.
    if (!hitsGathered) GatherEnemies();
    hitsGathered = false;
    const HitBox around = BoxOfHittable(hitX.data(), hitY.data(), hitReachSq.data(), hitX.size());
    const float reach = around.reachSq, x0 = around.x0, y0 = around.y0, x1 = around.x1, y1 = around.y1;
    const int live = around.live;
    for (SnakeBox& box : snakeBoxes) {
        const auto& tail = *Enemies[box.index]->Tail;
        box.xMin = box.xMax = tail.front().x;
        box.yMin = box.yMax = tail.front().y;
        for (Vector2 p : tail) {
            box.xMin = std::min(box.xMin, p.x);
            box.xMax = std::max(box.xMax, p.x);
            box.yMin = std::min(box.yMin, p.y);
            box.yMax = std::max(box.yMax, p.y);
        }
    }

    // With many enemies spread out, each bullet looks only in the cells around it: cells wider
    // than the farthest reach hold every enemy it can hit in the nine around it.
    const float cell = std::sqrt(reach) * 1.01f + 0.001f;
    hitGrid.Reserve(hitX.capacity()); // grows when the lists above do, never in steady play
    hitGridUsed = live >= 128 && cell < 1e6f && (x1 - x0) * (y1 - y0) >= 64 * cell * cell;
    if (hitGridUsed) {
        hitGrid.Reset(x0, y0, x1, y1, cell);
        hitGrid.Build(hitX.data(), hitY.data(), hitReachSq.data(), hitX.size());
    }

    // Bullets against enemies, from the last bullet down; the first enemy that takes a bullet ends its tests.
    // The bullets kept move up to the top of the list as they go (each to a place already passed)
    // and down once at the end, which keeps their order without an erase per eaten bullet.
    size_t kept = Bullets.size();
    holdingBlasts = true;
    for (size_t i = Bullets.size(); i-- > 0;) {
        if (!BulletEaten(Bullets[i])) Bullets[--kept] = Bullets[i];
    }
    holdingBlasts = false;
    ReleaseBlasts();
    Bullets.erase(Bullets.begin(), Bullets.begin() + static_cast<std::ptrdiff_t>(kept));

    // Enemies against the ship; bullets went first, so a kill on this step saves the ship. Any
    // touch ends the ship alike, so the order of the tests does not matter.
    if (!PlayerAlive || Freeze) return;
    if (TouchesShip()) KillPlayer();
}

bool World::BulletEaten(Bullet& b) {
    const Vector2 bp = b.Pos;
    const Vector2 bv = b.Vel;
    const size_t head = FirstHeadHit(bp);
    const size_t body = FirstBodyHit(bp, head);
    if (body < head) {
        // The body is bullet-proof: it eats the bullet and takes no harm.
        if (Particles) Particles->Burst(bp, Palette::SnakeBody, 4, 10, 0.3f, 0.12f);
        return true;
    }
    if (head >= hitX.size()) return false; // no hit (the lists hold this step's enemies only)
    Enemy& e = *Enemies[head];
    if (e.Kind == EnemyKind::Repulsar && Shielded(e, bp)) {
        const float r = e.Radius + BulletReach;
        const Vector2 n = (bp - e.Pos).Normalized();
        b.Pos = e.Pos + n * (r + 0.05f);
        b.Vel = bv + n * Vector2::Dot(bv, n) * -2.0f;
        if (Particles) Particles->Burst(b.Pos, Palette::Repulsar, 5, 15, 0.3f, 0.12f);
        Sound(Sfx::Deflect, b.Pos);
        return false;
    }
    HitEnemy(e, bv);
    if (e.Dead) {
        hitReachSq[head] = shipReachSq[head] = -1.0f;
        marks[head] |= MarkDead;
        if (hitGridUsed) hitGrid.Drop(static_cast<int>(head));
    }
    return true;
}

namespace {
// The lowest k with (x[k], y[k]) closer to p than √reachSq[k], or n: branch-free sweeps over
// blocks, then one by one from the first block with one in reach.
size_t FirstInReach(const float* x, const float* y, const float* reachSq, size_t n, Vector2 p) {
    constexpr size_t Block = 8;
    size_t k = 0;
    for (; k + Block <= n; k += Block) {
        Lanes::I4 any{};
        for (size_t j = k; j < k + Block; j += 4) {
            const Lanes::F4 dx = Lanes::Load(x + j) - p.x, dy = Lanes::Load(y + j) - p.y;
            any |= dx * dx + dy * dy < Lanes::Load(reachSq + j);
        }
        if (Lanes::Any(any)) break;
    }
    for (; k < n; ++k) {
        const float dx = x[k] - p.x, dy = y[k] - p.y;
        if (dx * dx + dy * dy < reachSq[k]) return k;
    }
    return n;
}
} // namespace

bool World::TouchesShip() const {
    const size_t n = hitX.size();
    if (FirstInReach(hitX.data(), hitY.data(), shipReachSq.data(), n, PlayerPos) < n) return true;
    for (const SnakeBox& box : snakeBoxes) {
        const Enemy& e = *Enemies[box.index];
        if (e.Dead) continue;
        for (Vector2 p : *e.Tail)
            if ((p - PlayerPos).SqrMagnitude() < ShipBodyReachSq) return true;
    }
    return false;
}

size_t World::FirstHeadHit(Vector2 bp) const {
    if (hitGridUsed) return FirstHeadHitNear(bp);
    // Enemies that cannot be hit have a negative reach.
    return FirstInReach(hitX.data(), hitY.data(), hitReachSq.data(), hitX.size(), bp);
}

// The lowest index that FirstHeadHit's sweep would find: enemies outside the nine cells around
// the bullet are out of reach. A position that is not finite hits nothing, as in the sweep.
size_t World::FirstHeadHitNear(Vector2 bp) const {
    const size_t n = hitX.size();
    if (!std::isfinite(bp.x) || !std::isfinite(bp.y)) return n;
    return static_cast<size_t>(hitGrid.FirstInReach(bp.x, bp.y, static_cast<int>(n)));
}

size_t World::FirstBodyHit(Vector2 bp, size_t before) const {
    // A snake's head is tested before its body, so a body only wins over a later head.
    for (const SnakeBox& box : snakeBoxes) {
        if (box.index >= before) break;
        if (bp.x < box.xMin - 1 || bp.x > box.xMax + 1 || bp.y < box.yMin - 1 || bp.y > box.yMax + 1) continue;
        if (hitReachSq[box.index] < 0) continue;
        for (Vector2 p : *Enemies[box.index]->Tail)
            if ((p - bp).SqrMagnitude() < SnakeBodyReachSq) return box.index;
    }
    return hitX.size();
}

bool World::Shielded(const Enemy& e, Vector2 hitPos) {
    return Vector2::Dot(MathX::FromAngle(e.Angle), (hitPos - e.Pos).Normalized()) > 0.2f;
}

void World::HitEnemy(Enemy& e, Vector2 bulletVel) {
    if (e.Kind == EnemyKind::BlackHole) {
        const Vector2 dir = bulletVel.Normalized();
        e.HitFlash = 0.06f;
        e.Vel = e.Vel + dir * 0.9f;
        if (!e.Active) {
            e.Active = true;
            Sound(Sfx::BlackHoleActivate, e.Pos);
        }
        e.Hp -= 1;
        if (Particles) Particles->Burst(e.Pos - dir * e.Radius, Palette::BlackHole, 4, 12, 0.35f, 0.12f);
        if (e.Hp >= 1) {
            Sound(Sfx::BlackHoleHit, e.Pos);
            return;
        }
    }
    KillEnemy(e, true);
}

void World::KillEnemy(Enemy& e, bool withScore) {
    if (e.Dead) return;
    e.Dead = true;
    const EnemyInfo* info = FindKind(e.Kind);
    const float blast = info ? info->Blast : 1.0f;
    Explode(e.Pos, Palette::For(e.Kind), blast);
    Sound(blast > 1 ? Sfx::BigExplode : Sfx::EnemyDie, e.Pos);
    if (e.Kind == EnemyKind::Square) {
        // Three pieces at 120-degree steps from the square's own orientation.
        for (int i = 0; i < 3; ++i) {
            const float a = static_cast<float>(i) * PieceStep + e.Angle;
            Enemy& m = Spawn(EnemyKind::MiniSquare, e.Pos + MathX::FromAngle(a) * 1.2f,
                             KindInfo(EnemyKind::MiniSquare).SpawnSeconds);
            m.Vel = MathX::FromAngle(a) * KindInfo(EnemyKind::MiniSquare).TopSpeed;
        }
    }
    if (e.Kind == EnemyKind::Snake && Particles && e.Tail)
        for (Vector2 p : *e.Tail) Particles->Burst(p, Palette::SnakeBody, 2, 10, 0.5f, 0.12f);
    if (withScore) AddKill(e);
}

void World::AddKill(const Enemy& e) {
    int base = Tuning::Points(e.Kind);
    if (e.Kind == EnemyKind::BlackHole) base += e.Absorbed * PointsPerSwallowed;
    AddScore(base);
    // The kill is scored at the multiplier that stood before it.
    Kills += 1;
    const int m = Tuning::MultiplierForKills(Kills);
    if (m > Multiplier) {
        Multiplier = m;
        Sound(Sfx::Multiplier, PlayerPos);
    }
}

void World::AddScore(int basePoints) {
    if (Demo) return;
    Score += static_cast<int64_t>(Multiplier) * basePoints;
    // One award and one event per threshold passed, even at the cap.
    while (Score >= NextLifeAt) {
        NextLifeAt += 75000;
        if (Lives < AwardCap) Lives += 1;
        Sound(Sfx::ExtraLife, PlayerPos);
    }
    while (Score >= NextBombAt) {
        NextBombAt += 100000;
        if (Bombs < AwardCap) Bombs += 1;
        Sound(Sfx::ExtraBomb, PlayerPos);
    }
}

void World::Explode(Vector2 pos, Color c, float scale) {
    if (Particles) {
        const Color light = c + (White - c) * 0.6f;
        const int n = static_cast<int>(std::nearbyint(scale * 36.0f));
        Particles->Burst(pos, c, light, n, std::sqrt(scale) * 34.0f, scale * 0.2f + 0.9f, 0.13f, scale > 1);
    }
    if (!Grid) return;
    const Blast blast{scale * 4.0f, scale * 7.0f, pos};
    if (!holdingBlasts) {
        Grid->ExplosiveForce(blast.force, blast.at, blast.radius, 0);
        return;
    }
    if (heldBlasts.size() == heldBlasts.capacity()) ReleaseBlasts();
    heldBlasts.push_back(blast);
}

void World::ReleaseBlasts() {
    for (const Blast& b : heldBlasts) Grid->ExplosiveForce(b.force, b.at, b.radius, 0);
    heldBlasts.clear();
}

void World::DetonateBomb() {
    Bombs -= 1;
    BombFlash = BombFlashSeconds;
    BombOrigin = PlayerPos;
    Sound(Sfx::Bomb, PlayerPos);
    if (Grid) Grid->ExplosiveForce(14, PlayerPos, 50, -6);
    ClearEnemies(false);
    if (Particles) {
        for (int i = 0; i < 260; ++i) {
            const Vector2 d = Rng.OnUnitCircle();
            const float speed = Rng.Range(30.0f, 70.0f);
            const float t = Rng.Value();
            const float life = Rng.Range(0.8f, 1.6f);
            Particles->Add(PlayerPos + d * 2.0f, d * speed, White + (Color{0.5f, 0.8f, 1, 1} - White) * t, life,
                           0.18f, 0.975f);
        }
    }
}

void World::ClearEnemies(bool quiet) {
    marksFresh = false;
    for (Enemy* e : Enemies) {
        if (e->Dead) continue;
        e->Dead = true;
        if (e->SpawnLeft <= 0 && !quiet) Explode(e->Pos, Palette::For(e->Kind), 0.6f);
    }
    // Queued enemies never enter play; their objects are kept aside rather than pooled.
    spare.insert(spare.end(), spawnQueue.begin(), spawnQueue.end());
    spawnQueue.clear();
}

} // namespace Orvex::Game

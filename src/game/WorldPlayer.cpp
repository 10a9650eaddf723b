// The ship, its weapon and its bullets.
#include <algorithm>
#include <cmath>

#include "core/MathX.h"
#include "core/PortableMath.h"
#include "game/Palette.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/World.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;
using Core::Vector3;
namespace MathX = Core::MathX;

namespace {
constexpr float TopSpeed = 25.0f;
constexpr float Response = 18.0f;
constexpr float TurnRate = 14.0f;
constexpr float WallMargin = 0.9f;
constexpr float ShipGravityShare = 0.22f;
constexpr float BulletSpeed = 72.0f;
constexpr float BulletLife = 2.5f;
constexpr Color White{1, 1, 1, 1};

// A control vector with a NaN or infinite part counts as released. Huge ones are scaled
// down first, so their squared length cannot overflow and they still point somewhere.
Vector2 Tamed(Vector2 v) {
    if (!std::isfinite(v.x) || !std::isfinite(v.y)) return {};
    if (!std::isfinite(v.SqrMagnitude())) v = v / std::max(std::abs(v.x), std::abs(v.y));
    return v;
}
} // namespace

void World::UpdatePlayer(float dt, const Controls& input) {
    Vector2 m = Tamed(input.Move);
    if (m.SqrMagnitude() > 1) m = m / m.Magnitude();
    const Vector2 aim = Tamed(input.Aim);

    const float k = std::clamp(1.0f - Core::Exp(-Response * dt), 0.0f, 1.0f);
    PlayerVel = PlayerVel + (m * TopSpeed - PlayerVel) * k;

    // The field moves the ship directly and never enters its velocity.
    const Vector2 g = GravityAt(PlayerPos);
    PlayerPos = PlayerPos + (g * ShipGravityShare + PlayerVel) * dt;
    PlayerPos = ClampToArena(PlayerPos, WallMargin);

    if (m.SqrMagnitude() > 0.01f)
        PlayerAngle = MathX::TurnToward(PlayerAngle, MathX::ToAngle(m), TurnRate * dt);

    const float s = PlayerVel.Magnitude();
    if (s > 2 && Particles) {
        const Vector2 f = MathX::FromAngle(PlayerAngle);
        const Vector2 side{f.y, -f.x};
        const int n = s > 12 ? 2 : 1;
        for (int i = 0; i < n; ++i) {
            const float a = Rng.Range(8.0f, 18.0f);
            const float b = Rng.Range(-3.0f, 3.0f);
            const float t = Rng.Value();
            const float life = Rng.Range(0.15f, 0.35f);
            Particles->Add(PlayerPos - f * 0.9f, side * b - f * a + PlayerVel * 0.2f,
                           Color::Lerp({1, 0.5f, 0.1f, 1}, {1, 0.9f, 0.4f, 1}, t), life, 0.14f, 0.9f);
        }
        if (Grid) Grid->DirectedForce({PlayerVel.x * 0.0012f, PlayerVel.y * 0.0012f, 0}, PlayerPos, 3);
    }

    // Assigned on firing, so an idle trigger lets the cooldown run down and the next volley comes at once.
    fireCooldown -= dt;
    if (aim.SqrMagnitude() > 0.04f && fireCooldown <= 0) Fire(aim.Normalized());

    if (input.Bomb && Bombs >= 1) DetonateBomb();
}

void World::Fire(Vector2 dir) {
    const float a = MathX::ToAngle(dir);
    const Vector2 muzzle = PlayerPos + dir;
    auto side = [dir](float w) { return Vector2{-dir.y * w, dir.x * w}; };
    auto jitter = [this] { return Rng.Range(-0.012f, 0.012f); };

    switch (Weapon()) {
        case WeaponKind::Double:
            fireCooldown = 0.105f;
            AddBullet(muzzle + side(0.35f), a + jitter());
            AddBullet(muzzle - side(0.35f), a + jitter());
            break;
        case WeaponKind::Spread:
            fireCooldown = 0.12f;
            for (int i = -1; i <= 1; ++i) AddBullet(muzzle, a + static_cast<float>(i) * 0.1f + jitter());
            break;
        case WeaponKind::Rapid:
            fireCooldown = 0.07f;
            AddBullet(muzzle + side(0.3f), a + jitter());
            AddBullet(muzzle - side(0.3f), a + jitter());
            break;
        case WeaponKind::SpreadRear: {
            fireCooldown = 0.11f;
            for (int i = -1; i <= 1; ++i) AddBullet(muzzle, a + static_cast<float>(i) * 0.1f + jitter());
            const Vector2 rear = PlayerPos - dir;
            AddBullet(rear + side(0.35f), a + MathX::Pi + jitter());
            AddBullet(rear - side(0.35f), a + MathX::Pi + jitter());
            break;
        }
        case WeaponKind::Wide:
            fireCooldown = 0.12f;
            for (int i = -2; i <= 2; ++i) AddBullet(muzzle, a + static_cast<float>(i) * 0.11f + jitter());
            break;
    }
    Sound(Sfx::Fire, PlayerPos);
}

void World::AddBullet(Vector2 pos, float angle) {
    Bullets.push_back({pos, MathX::FromAngle(angle) * BulletSpeed, BulletLife});
}

void World::UpdateBullets(float dt) {
    // From the last bullet down; the ones kept move up to places already passed, then down once
    // at the end, so the list keeps its order without an erase per spent bullet.
    size_t kept = Bullets.size();
    for (size_t i = Bullets.size(); i-- > 0;) {
        Bullet b = Bullets[i];
        // The field turns bullets but never changes their speed.
        const Vector2 g = GravityAt(b.Pos);
        if (!g.IsZero()) {
            const float speed = b.Vel.Magnitude();
            const Vector2 v = b.Vel + g * dt * 5.0f;
            b.Vel = v.Normalized() * speed;
        }
        b.Pos = b.Pos + b.Vel * dt;

        const bool inside = b.Pos.x >= Arena.XMin() && b.Pos.x < Arena.XMax() && b.Pos.y >= Arena.YMin() &&
                            b.Pos.y < Arena.YMax();
        if (inside) {
            b.Life -= dt;
            if (b.Life <= 0) continue;
            if (Grid) Grid->DirectedForce({b.Vel.x * 0.00035f, b.Vel.y * 0.00035f, 0}, b.Pos, 2);
            Bullets[--kept] = b;
            continue;
        }
        // Walls come before life, so a bullet leaving on its last step still sparks.
        const Vector2 p = ClampToArena(b.Pos, 0.05f);
        if (Particles) Particles->Burst(p, Palette::Bullet, Color{0.6f, 0.8f, 1, 1}, 7, 22, 0.45f, 0.1f);
        if (Grid) Grid->ExplosiveForce(1, p, 3, 0);
    }
    Bullets.erase(Bullets.begin(), Bullets.begin() + static_cast<std::ptrdiff_t>(kept));
}

void World::Respawn() {
    PlayerAlive = true;
    PlayerPos = {0, 0};
    PlayerAngle = MathX::Pi / 2;
    PlayerVel = {0, 0};
    Director.AfterDeath();
    Sound(Sfx::Respawn, PlayerPos);
    if (Grid) Grid->ExplosiveForce(-3, PlayerPos, 12, 0);
    if (Particles) {
        // A ring 8 to 14 units out rushing in to the new ship.
        for (int i = 0; i < 120; ++i) {
            const Vector2 d = Rng.OnUnitCircle();
            const float r = Rng.Range(8.0f, 14.0f);
            const float t = Rng.Value();
            Particles->Add(PlayerPos + d * r, -d * r * 2.4f, Color::Lerp(White, {0.5f, 0.8f, 1, 1}, t), 0.42f,
                           0.14f, 1);
        }
    }
}

void World::KillPlayer() {
    PlayerAlive = false;
    RespawnTimer = 2.2f;
    Lives -= 1;
    Kills = 0;
    Multiplier = 1;
    Bullets.clear();
    Sound(Sfx::PlayerDie, PlayerPos);
    ClearEnemies(false);
    if (Particles) {
        for (int i = 0; i < 600; ++i) {
            const Vector2 d = Rng.OnUnitCircle();
            const float h = Rng.Value();
            const Color c = MathX::Hsv(h, 0.5f, 1);
            const float w = Rng.Value();
            const Color color = w < 0.4f ? White : c;
            const float speed = Rng.Range(5.0f, 75.0f);
            const float life = Rng.Range(1.0f, 2.6f);
            Particles->Add(PlayerPos, d * speed, color, life, 0.16f, 0.985f);
        }
    }
    if (Grid) Grid->ExplosiveForce(12, PlayerPos, 40, -6);
}

} // namespace Orvex::Game

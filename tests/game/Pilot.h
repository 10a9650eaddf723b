#pragma once
// A scripted pilot for long games: shoots the nearest enemy, backs away from it when it comes
// close, otherwise drifts on a Lissajous path, and bombs every 30 s. It lives for minutes and
// meets every kind.

#include <cmath>

#include "core/PortableMath.h"
#include "game/World.h"

namespace Orvex::Game::Testing {

inline constexpr float PilotStep = 1.0f / 60.0f;

inline Controls Pilot(const World& w, int step) {
    const float t = static_cast<float>(step) * PilotStep;
    Controls c;
    c.Move = {Core::Cos(t * 0.7f), Core::Sin(t * 1.1f)}; // portable: the same script on every build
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

} // namespace Orvex::Game::Testing

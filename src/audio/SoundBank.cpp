#include "audio/SoundBank.h"

#include <cmath>

namespace Orvex::Audio {

namespace {

using Game::Sfx;
using W = Synth::Wave;

/// A pitched layer; vibrato and filter default to off.
Synth::Layer T(W wave, float start, float length, float f0, float f1, float volume, float attack, float decay,
               float duty, float cutoff0 = 0, float cutoff1 = 0, float vibratoHz = 0, float vibratoDepth = 0) {
    return {wave, start, length, f0, f1, volume, attack, decay, vibratoHz, vibratoDepth, duty, cutoff0, cutoff1};
}

/// A noise layer, exactly what NoiseBurst renders.
Synth::Layer N(float length, float volume, float attack, float decay, float cutoff0, float cutoff1) {
    return {W::Noise, 0, length, 1, 1, volume, attack, decay, 0, 0, 0.5f, cutoff0, cutoff1};
}

struct Shape {
    float Seconds;
    float EchoDelay = 0, EchoFeedback = 0; ///< no echo when EchoDelay is 0
    float Peak;
};

constexpr Shape Shapes[Game::SfxCount] = {
    {0.09f, 0, 0, 0.5f},       // Fire
    {0.45f, 0, 0, 0.75f},      // EnemyDie
    {1.4f, 0, 0, 0.9f},        // BigExplode
    {2.6f, 0.17f, 0.35f, 0.95f}, // PlayerDie
    {2.2f, 0.21f, 0.3f, 0.95f},  // Bomb
    {0, 0.11f, 0.4f, 0.6f},    // ExtraLife (an arpeggio sets its own length)
    {0, 0.11f, 0.4f, 0.6f},    // ExtraBomb
    {0.35f, 0.08f, 0.3f, 0.6f},  // Multiplier
    {0.5f, 0, 0, 0.45f},       // SpawnWanderer
    {0.3f, 0, 0, 0.45f},       // SpawnGrunt
    {0.4f, 0, 0, 0.4f},        // SpawnWeaver
    {0.4f, 0, 0, 0.4f},        // SpawnSquare
    {0.7f, 0, 0, 0.45f},       // SpawnSnake
    {1.0f, 0, 0, 0.6f},        // SpawnBlackHole
    {0.5f, 0, 0, 0.45f},       // SpawnRepulsar
    {0.6f, 0, 0, 0.35f},       // SpawnMayfly
    {0.1f, 0, 0, 0.5f},        // BlackHoleHit
    {0.7f, 0, 0, 0.7f},        // BlackHoleActivate
    {0.15f, 0, 0, 0.35f},      // Deflect
    {0.8f, 0.1f, 0.3f, 0.55f}, // Respawn
    {1.2f, 0, 0, 0.6f},        // GameStart
    {2.0f, 0.24f, 0.35f, 0.6f},  // GameOver
};

constexpr float ExtraLifeNotes[] = {72, 76, 79, 84, 88};
constexpr float ExtraBombNotes[] = {67, 71, 74, 79, 83};
constexpr float RepulsarNotes[] = {55, 58, 62};
constexpr float GameStartNotes[] = {57, 64, 69, 72, 76};
constexpr float GameOverNotes[] = {76, 72, 69, 64, 60, 57, 52, 45};

void AddLayers(Synth& s, std::span<float> b, Sfx sfx) {
    auto add = [&](const Synth::Layer& l) { s.Tone(b, l); };
    switch (sfx) {
    case Sfx::Fire:
        add(T(W::Square, 0, 0.09f, 1500, 380, 0.35f, 0.001f, 0.05f, 0.3f, 5000, 1200));
        add(N(0.03f, 0.15f, 0.002f, -1, 6000, 2000));
        break;
    case Sfx::EnemyDie:
        add(N(0.45f, 0.9f, 0.001f, 0.18f, 5000, 300));
        add(T(W::Square, 0, 0.3f, 420, 60, 0.4f, 0.001f, 0.12f, 0.4f, 3000, 400));
        break;
    case Sfx::BigExplode:
        add(N(1.4f, 1.2f, 0.002f, 0.6f, 4000, 120));
        add(T(W::Sine, 0, 1.2f, 130, 28, 1, 0.002f, 0.6f, 0.5f));
        break;
    case Sfx::PlayerDie:
        add(N(2.6f, 1.4f, 0.002f, 1.1f, 6000, 90));
        add(T(W::Saw, 0, 2.2f, 520, 35, 0.6f, 0.002f, 1, 0.5f, 4000, 200));
        add(T(W::Sine, 0, 2.4f, 90, 25, 1, 0.005f, 1.2f, 0.5f));
        break;
    case Sfx::Bomb:
        add(T(W::Sine, 0, 2, 70, 22, 1.4f, 0.003f, 1, 0.5f));
        add(N(2.2f, 0.5f, 0.25f, 0.9f, 300, 7000));
        add(N(1.5f, 0.9f, 0.002f, 0.7f, 3000, 100));
        break;
    case Sfx::Multiplier:
        add(T(W::Sine, 0, 0.12f, 880, 880, 0.5f, 0.002f, 0.1f, 0.5f));
        add(T(W::Sine, 0.1f, 0.25f, 1320, 1320, 0.5f, 0.002f, 0.2f, 0.5f));
        break;
    case Sfx::SpawnWanderer:
        add(T(W::Sine, 0, 0.5f, 300, 600, 0.6f, 0.05f, 0.4f, 0.5f, 0, 0, 14, 0.15f));
        break;
    case Sfx::SpawnGrunt:
        add(T(W::Square, 0, 0.3f, 180, 720, 0.4f, 0.01f, 0.25f, 0.25f, 1500, 5000));
        break;
    case Sfx::SpawnWeaver:
        for (int k = 0; k < 5; ++k) {
            const float fk = static_cast<float>(k);
            add(T(W::Triangle, 0.06f * fk, 0.08f, 900 + 120 * fk, 1100 + 120 * fk, 0.5f, 0.002f, 0.06f, 0.5f));
        }
        break;
    case Sfx::SpawnSquare:
        add(T(W::Square, 0, 0.15f, 330, 330, 0.4f, 0.005f, 0.12f, 0.5f, 2500, 2500));
        add(T(W::Square, 0.15f, 0.2f, 495, 495, 0.4f, 0.005f, 0.15f, 0.5f, 2500, 2500));
        break;
    case Sfx::SpawnSnake:
        add(N(0.7f, 0.6f, 0.15f, 0.5f, 2000, 7000));
        add(T(W::Saw, 0, 0.7f, 110, 160, 0.3f, 0.1f, 0.5f, 0.5f, 800, 1600, 6, 0.05f));
        break;
    case Sfx::SpawnBlackHole:
        add(T(W::Sine, 0, 1, 45, 90, 1, 0.3f, 0.7f, 0.5f));
        add(T(W::Saw, 0, 1, 90, 180, 0.3f, 0.3f, 0.7f, 0.5f, 300, 900));
        break;
    case Sfx::SpawnRepulsar:
        for (float n : RepulsarNotes)
            add(T(W::Saw, 0, 0.5f, Synth::Midi(n), Synth::Midi(n - 5), 0.25f, 0.02f, 0.35f, 0.5f, 3000, 600));
        break;
    case Sfx::SpawnMayfly:
        add(T(W::Square, 0, 0.6f, 140, 170, 0.4f, 0.05f, 0.5f, 0.3f, 1200, 1800, 25, 0.08f));
        break;
    case Sfx::BlackHoleHit:
        add(T(W::Sine, 0, 0.1f, 180, 70, 0.9f, 0.001f, 0.06f, 0.5f));
        add(N(0.03f, 0.3f, 0.002f, -1, 3000, 800));
        break;
    case Sfx::BlackHoleActivate:
        add(T(W::Sine, 0, 0.7f, 60, 220, 1, 0.01f, 0.5f, 0.5f));
        add(N(0.7f, 0.4f, 0.05f, 0.4f, 400, 3000));
        break;
    case Sfx::Deflect:
        add(T(W::Sine, 0, 0.15f, 2100, 2000, 0.5f, 0.001f, 0.06f, 0.5f));
        add(T(W::Sine, 0, 0.15f, 3150, 3000, 0.3f, 0.001f, 0.05f, 0.5f));
        break;
    case Sfx::Respawn:
        add(T(W::Saw, 0, 0.8f, 150, 1200, 0.5f, 0.05f, 0.6f, 0.5f, 500, 6000));
        add(T(W::Sine, 0, 0.8f, 300, 2400, 0.3f, 0.05f, 0.6f, 0.5f));
        break;
    case Sfx::GameStart:
        for (float n : GameStartNotes)
            add(T(W::Saw, 0, 1.2f, Synth::Midi(n), Synth::Midi(n), 0.2f, 0.3f, 0.8f, 0.5f, 400, 5000, 5, 0.004f));
        break;
    case Sfx::GameOver:
        for (int k = 0; k < 8; ++k) {
            const float f = Synth::Midi(GameOverNotes[k]);
            add(T(W::Square, 0.16f * static_cast<float>(k), 0.6f, f, f, 0.3f, 0.005f, 0.4f, 0.4f, 2500, 800));
        }
        break;
    default: break;
    }
}

} // namespace

std::vector<float> SoundBank::Arpeggio(Synth& s, std::span<const float> notes, float step, Synth::Wave wave) {
    std::vector<float> buf = Synth::Buffer(static_cast<float>(notes.size()) * step + 0.6f);
    for (size_t i = 0; i < notes.size(); ++i) {
        const float f = Synth::Midi(notes[i]);
        s.Tone(buf, static_cast<float>(i) * step, 0.25f, wave, f, f, 0.45f, 0.003f, 0.18f, 0, 0, 0.35f, 0, 0);
    }
    Synth::Echo(buf, 0.11f, 0.4f);
    Synth::Finish(buf, 0.6f);
    return buf;
}

std::vector<float> SoundBank::Render(Synth& s, Game::Sfx sfx) {
    const int index = static_cast<int>(sfx);
    if (index < 0 || index >= Game::SfxCount) return {};
    if (sfx == Sfx::ExtraLife) return Arpeggio(s, ExtraLifeNotes, 0.075f, W::Square);
    if (sfx == Sfx::ExtraBomb) return Arpeggio(s, ExtraBombNotes, 0.075f, W::Triangle);
    const Shape& shape = Shapes[index];
    std::vector<float> buf = Synth::Buffer(shape.Seconds);
    AddLayers(s, buf, sfx);
    if (shape.EchoDelay > 0) Synth::Echo(buf, shape.EchoDelay, shape.EchoFeedback);
    Synth::Finish(buf, shape.Peak);
    return buf;
}

SoundBank::Buffers SoundBank::Build() {
    Synth s;
    Buffers out;
    for (int i = 0; i < Game::SfxCount; ++i) out[static_cast<size_t>(i)] = Render(s, static_cast<Sfx>(i));
    return out;
}

std::vector<float> SoundBank::Hum() {
    std::vector<float> buf(Synth::SampleRate, 0.0f);
    constexpr float TwoPi = 6.28318530717958647692f;
    auto sin = [](float x) { return static_cast<float>(std::sin(static_cast<double>(x))); };
    for (size_t i = 0; i < buf.size(); ++i) {
        const float t = TwoPi * static_cast<float>(i) / static_cast<float>(Synth::SampleRate);
        buf[i] = 0.6f * (0.75f + 0.25f * sin(4 * t)) *
                 (0.7f * sin(55 * t) + 0.25f * sin(110 * t) + 0.1f * sin(166 * t));
    }
    return buf;
}

} // namespace Orvex::Audio

/*
 * Synthesises the sound effects and the hum as sample buffers. Render looks up an effect's length,
 * echo and peak in Shapes, lets AddLayers mix its tones into an empty buffer, then applies echo
 * and the final level; the two pickup jingles go through Arpeggio instead. The caller's Synth
 * carries its noise state from one effect to the next, so the order of rendering is part of the
 * result. Build fixes that order, and Hum stands apart, computed directly from sines.
 */
#include "audio/SoundBank.h"

#include <cmath>

namespace Orvex::Audio {

namespace {

using Game::Sfx;
using W = Synth::Wave;

/// The buffer, echo and loudness of one effect; its tones come from AddLayers.
struct Shape {
    float Seconds = 0;                     ///< buffer length
    float EchoDelay = 0, EchoFeedback = 0; ///< no echo when EchoDelay is 0
    float Peak = 1;                        ///< loudest sample after Finish
};

// Indexed by the numeric value of Sfx, so the rows must stay in enum order. A new effect inserted
// in the enum needs its row at the same position, or the effects after it take the wrong length
// and peak.
constexpr Shape Shapes[Game::SfxCount] = {
    {.Seconds = 0.09f, .Peak = 0.5f},                                            // Fire
    {.Seconds = 0.45f, .Peak = 0.75f},                                           // EnemyDie
    {.Seconds = 1.4f, .Peak = 0.9f},                                             // BigExplode
    {.Seconds = 2.6f, .EchoDelay = 0.17f, .EchoFeedback = 0.35f, .Peak = 0.95f}, // PlayerDie
    {.Seconds = 2.2f, .EchoDelay = 0.21f, .EchoFeedback = 0.3f, .Peak = 0.95f},  // Bomb
    {.EchoDelay = 0.11f, .EchoFeedback = 0.4f, .Peak = 0.6f},                    // ExtraLife (arpeggio: own length)
    {.EchoDelay = 0.11f, .EchoFeedback = 0.4f, .Peak = 0.6f},                    // ExtraBomb
    {.Seconds = 0.35f, .EchoDelay = 0.08f, .EchoFeedback = 0.3f, .Peak = 0.6f},  // Multiplier
    {.Seconds = 0.5f, .Peak = 0.45f},                                            // SpawnWanderer
    {.Seconds = 0.3f, .Peak = 0.45f},                                            // SpawnGrunt
    {.Seconds = 0.4f, .Peak = 0.4f},                                             // SpawnWeaver
    {.Seconds = 0.4f, .Peak = 0.4f},                                             // SpawnSquare
    {.Seconds = 0.7f, .Peak = 0.45f},                                            // SpawnSnake
    {.Seconds = 1.0f, .Peak = 0.6f},                                             // SpawnBlackHole
    {.Seconds = 0.5f, .Peak = 0.45f},                                            // SpawnRepulsar
    {.Seconds = 0.6f, .Peak = 0.35f},                                            // SpawnMayfly
    {.Seconds = 0.1f, .Peak = 0.5f},                                             // BlackHoleHit
    {.Seconds = 0.7f, .Peak = 0.7f},                                             // BlackHoleActivate
    {.Seconds = 0.15f, .Peak = 0.35f},                                           // Deflect
    {.Seconds = 0.8f, .EchoDelay = 0.1f, .EchoFeedback = 0.3f, .Peak = 0.55f},   // Respawn
    {.Seconds = 1.2f, .Peak = 0.6f},                                             // GameStart
    {.Seconds = 2.0f, .EchoDelay = 0.24f, .EchoFeedback = 0.35f, .Peak = 0.6f},  // GameOver
};

constexpr float ExtraLifeNotes[] = {72, 76, 79, 84, 88};
constexpr float ExtraBombNotes[] = {67, 71, 74, 79, 83};
constexpr float RepulsarNotes[] = {55, 58, 62};
constexpr float GameStartNotes[] = {57, 64, 69, 72, 76};
// The GameOver loop in AddLayers runs to a fixed 8, which must match the number of notes here.
constexpr float GameOverNotes[] = {76, 72, 69, 64, 60, 57, 52, 45};

// Mixes the tones of one effect into b. Fields left out of a layer keep the defaults of
// Synth::Layer, so a tone without Start begins at 0. Swapping two noise layers, or adding one,
// changes the noise drawn by the layers and effects that follow.
void AddLayers(Synth& s, std::span<float> b, Sfx sfx) {
    auto add = [&](const Synth::Layer& l) { s.Tone(b, l); };
    switch (sfx) {
    case Sfx::Fire:
        // The square lasts the full 0.09 s of the buffer, with a 0.03 s noise burst over its
        // beginning.
        add({.Shape = W::Square, .Length = 0.09f, .F0 = 1500, .F1 = 380, .Volume = 0.35f, .Attack = 0.001f,
             .Decay = 0.05f, .Duty = 0.3f, .Cutoff0 = 5000, .Cutoff1 = 1200});
        add({.Shape = W::Noise, .Length = 0.03f, .Volume = 0.15f, .Attack = 0.002f, .Cutoff0 = 6000,
             .Cutoff1 = 2000});
        break;
    case Sfx::EnemyDie:
        // The noise spans the whole 0.45 s buffer, and the square beneath it ends at 0.3 s.
        add({.Shape = W::Noise, .Length = 0.45f, .Volume = 0.9f, .Attack = 0.001f, .Decay = 0.18f, .Cutoff0 = 5000,
             .Cutoff1 = 300});
        add({.Shape = W::Square, .Length = 0.3f, .F0 = 420, .F1 = 60, .Volume = 0.4f, .Attack = 0.001f,
             .Decay = 0.12f, .Duty = 0.4f, .Cutoff0 = 3000, .Cutoff1 = 400});
        break;
    case Sfx::BigExplode:
        add({.Shape = W::Noise, .Length = 1.4f, .Volume = 1.2f, .Attack = 0.002f, .Decay = 0.6f, .Cutoff0 = 4000,
             .Cutoff1 = 120});
        add({.Shape = W::Sine, .Length = 1.2f, .F0 = 130, .F1 = 28, .Volume = 1, .Attack = 0.002f, .Decay = 0.6f});
        break;
    case Sfx::PlayerDie:
        // Three layers start together and end at 2.6, 2.2 and 2.4 s. The echo is added later, over
        // their sum.
        add({.Shape = W::Noise, .Length = 2.6f, .Volume = 1.4f, .Attack = 0.002f, .Decay = 1.1f, .Cutoff0 = 6000,
             .Cutoff1 = 90});
        add({.Shape = W::Saw, .Length = 2.2f, .F0 = 520, .F1 = 35, .Volume = 0.6f, .Attack = 0.002f, .Decay = 1,
             .Cutoff0 = 4000, .Cutoff1 = 200});
        add({.Shape = W::Sine, .Length = 2.4f, .F0 = 90, .F1 = 25, .Volume = 1, .Attack = 0.005f, .Decay = 1.2f});
        break;
    case Sfx::Bomb:
        add({.Shape = W::Sine, .Length = 2, .F0 = 70, .F1 = 22, .Volume = 1.4f, .Attack = 0.003f, .Decay = 1});
        // The two noise layers run opposite ways: this one has a slow 0.25 s attack and its cutoff
        // goes from 300 to 7000, while the next starts almost at once and goes from 3000 to 100.
        add({.Shape = W::Noise, .Length = 2.2f, .Volume = 0.5f, .Attack = 0.25f, .Decay = 0.9f, .Cutoff0 = 300,
             .Cutoff1 = 7000});
        add({.Shape = W::Noise, .Length = 1.5f, .Volume = 0.9f, .Attack = 0.002f, .Decay = 0.7f, .Cutoff0 = 3000,
             .Cutoff1 = 100});
        break;
    case Sfx::Multiplier:
        add({.Shape = W::Sine, .Length = 0.12f, .F0 = 880, .F1 = 880, .Volume = 0.5f, .Attack = 0.002f,
             .Decay = 0.1f});
        // Starts 0.02 s before the first tone ends and finishes at 0.35 s, exactly the buffer's
        // length. The frequency is 1.5 times the first, a fifth higher.
        add({.Shape = W::Sine, .Start = 0.1f, .Length = 0.25f, .F0 = 1320, .F1 = 1320, .Volume = 0.5f,
             .Attack = 0.002f, .Decay = 0.2f});
        break;
    case Sfx::SpawnWanderer:
        add({.Shape = W::Sine, .Length = 0.5f, .F0 = 300, .F1 = 600, .Volume = 0.6f, .Attack = 0.05f,
             .Decay = 0.4f, .VibratoHz = 14, .VibratoDepth = 0.15f});
        break;
    case Sfx::SpawnGrunt:
        add({.Shape = W::Square, .Length = 0.3f, .F0 = 180, .F1 = 720, .Volume = 0.4f, .Attack = 0.01f,
             .Decay = 0.25f, .Duty = 0.25f, .Cutoff0 = 1500, .Cutoff1 = 5000});
        break;
    case Sfx::SpawnWeaver:
        // Five short chirps, 0.06 s apart and 0.08 s long, so neighbours overlap by 0.02 s. The
        // last, k = 4, uses 1380 and 1580 Hz and runs from 0.24 to 0.32 s, inside the 0.4 s
        // buffer.
        for (int k = 0; k < 5; ++k) {
            const float fk = static_cast<float>(k);
            add({.Shape = W::Triangle, .Start = 0.06f * fk, .Length = 0.08f, .F0 = 900 + 120 * fk,
                 .F1 = 1100 + 120 * fk, .Volume = 0.5f, .Attack = 0.002f, .Decay = 0.06f});
        }
        break;
    case Sfx::SpawnSquare:
        add({.Shape = W::Square, .Length = 0.15f, .F0 = 330, .F1 = 330, .Volume = 0.4f, .Attack = 0.005f,
             .Decay = 0.12f, .Cutoff0 = 2500, .Cutoff1 = 2500});
        // Follows the first tone without a gap, a fifth higher (495 / 330 = 1.5), and ends at 0.35
        // s of the 0.4 s buffer.
        add({.Shape = W::Square, .Start = 0.15f, .Length = 0.2f, .F0 = 495, .F1 = 495, .Volume = 0.4f,
             .Attack = 0.005f, .Decay = 0.15f, .Cutoff0 = 2500, .Cutoff1 = 2500});
        break;
    case Sfx::SpawnSnake:
        add({.Shape = W::Noise, .Length = 0.7f, .Volume = 0.6f, .Attack = 0.15f, .Decay = 0.5f, .Cutoff0 = 2000,
             .Cutoff1 = 7000});
        add({.Shape = W::Saw, .Length = 0.7f, .F0 = 110, .F1 = 160, .Volume = 0.3f, .Attack = 0.1f, .Decay = 0.5f,
             .VibratoHz = 6, .VibratoDepth = 0.05f, .Cutoff0 = 800, .Cutoff1 = 1600});
        break;
    case Sfx::SpawnBlackHole:
        add({.Shape = W::Sine, .Length = 1, .F0 = 45, .F1 = 90, .Volume = 1, .Attack = 0.3f, .Decay = 0.7f});
        // The saw has twice the frequencies of the sine at both ends, so it stays an octave above
        // it.
        add({.Shape = W::Saw, .Length = 1, .F0 = 90, .F1 = 180, .Volume = 0.3f, .Attack = 0.3f, .Decay = 0.7f,
             .Cutoff0 = 300, .Cutoff1 = 900});
        break;
    case Sfx::SpawnRepulsar:
        // The three notes sound together as a chord, and each has its second frequency five
        // semitones lower: 55 to 50, 58 to 53, 62 to 57.
        for (float n : RepulsarNotes)
            add({.Shape = W::Saw, .Length = 0.5f, .F0 = Synth::Midi(n), .F1 = Synth::Midi(n - 5), .Volume = 0.25f,
                 .Attack = 0.02f, .Decay = 0.35f, .Cutoff0 = 3000, .Cutoff1 = 600});
        break;
    case Sfx::SpawnMayfly:
        add({.Shape = W::Square, .Length = 0.6f, .F0 = 140, .F1 = 170, .Volume = 0.4f, .Attack = 0.05f,
             .Decay = 0.5f, .VibratoHz = 25, .VibratoDepth = 0.08f, .Duty = 0.3f, .Cutoff0 = 1200, .Cutoff1 = 1800});
        break;
    case Sfx::BlackHoleHit:
        add({.Shape = W::Sine, .Length = 0.1f, .F0 = 180, .F1 = 70, .Volume = 0.9f, .Attack = 0.001f,
             .Decay = 0.06f});
        add({.Shape = W::Noise, .Length = 0.03f, .Volume = 0.3f, .Attack = 0.002f, .Cutoff0 = 3000,
             .Cutoff1 = 800});
        break;
    case Sfx::BlackHoleActivate:
        add({.Shape = W::Sine, .Length = 0.7f, .F0 = 60, .F1 = 220, .Volume = 1, .Attack = 0.01f, .Decay = 0.5f});
        add({.Shape = W::Noise, .Length = 0.7f, .Volume = 0.4f, .Attack = 0.05f, .Decay = 0.4f, .Cutoff0 = 400,
             .Cutoff1 = 3000});
        break;
    case Sfx::Deflect:
        add({.Shape = W::Sine, .Length = 0.15f, .F0 = 2100, .F1 = 2000, .Volume = 0.5f, .Attack = 0.001f,
             .Decay = 0.06f});
        // Both frequencies are 1.5 times those of the first sine, so the pair keeps the interval
        // of a fifth.
        add({.Shape = W::Sine, .Length = 0.15f, .F0 = 3150, .F1 = 3000, .Volume = 0.3f, .Attack = 0.001f,
             .Decay = 0.05f});
        break;
    case Sfx::Respawn:
        add({.Shape = W::Saw, .Length = 0.8f, .F0 = 150, .F1 = 1200, .Volume = 0.5f, .Attack = 0.05f,
             .Decay = 0.6f, .Cutoff0 = 500, .Cutoff1 = 6000});
        // Doubles both frequencies of the saw, keeping the sine an octave above it.
        add({.Shape = W::Sine, .Length = 0.8f, .F0 = 300, .F1 = 2400, .Volume = 0.3f, .Attack = 0.05f,
             .Decay = 0.6f});
        break;
    case Sfx::GameStart:
        // No Start is set, so the five notes swell together as one chord rather than as an
        // arpeggio.
        for (float n : GameStartNotes)
            add({.Shape = W::Saw, .Length = 1.2f, .F0 = Synth::Midi(n), .F1 = Synth::Midi(n), .Volume = 0.2f,
                 .Attack = 0.3f, .Decay = 0.8f, .VibratoHz = 5, .VibratoDepth = 0.004f, .Cutoff0 = 400,
                 .Cutoff1 = 5000});
        break;
    case Sfx::GameOver:
        // Notes start 0.16 s apart but last 0.6 s, so up to four sound at once. The last runs from
        // 1.12 to 1.72 s, which leaves 0.28 s of the 2 s buffer for the 0.24 s echo.
        for (int k = 0; k < 8; ++k) {
            const float f = Synth::Midi(GameOverNotes[k]);
            add({.Shape = W::Square, .Start = 0.16f * static_cast<float>(k), .Length = 0.6f, .F0 = f, .F1 = f,
                 .Volume = 0.3f, .Attack = 0.005f, .Decay = 0.4f, .Duty = 0.4f, .Cutoff0 = 2500, .Cutoff1 = 800});
        }
        break;
    // ExtraLife and ExtraBomb have no case because Render hands them to Arpeggio first. Another
    // effect without a case would get no tones.
    default: break;
    }
}

} // namespace

std::vector<float> SoundBank::Arpeggio(Synth& s, std::span<const float> notes, float step, Synth::Wave wave) {
    // The extra 0.6 s holds the end of the last note and its echoes. Five notes at a step of 0.075
    // give 0.975 s; the last note starts at 0.3 s and ends at 0.55 s.
    std::vector<float> buf = Synth::Buffer(static_cast<float>(notes.size()) * step + 0.6f);
    for (size_t i = 0; i < notes.size(); ++i) {
        const float f = Synth::Midi(notes[i]);
        s.Tone(buf, {.Shape = wave, .Start = static_cast<float>(i) * step, .Length = 0.25f, .F0 = f, .F1 = f,
                     .Volume = 0.45f, .Attack = 0.003f, .Decay = 0.18f, .Duty = 0.35f});
    }
    Synth::Echo(buf, 0.11f, 0.4f);
    // Finish comes after the echo, so the peak of 0.6 applies to the mix with its repeats.
    Synth::Finish(buf, 0.6f);
    return buf;
}

std::vector<float> SoundBank::Render(Synth& s, Game::Sfx sfx) {
    const int index = static_cast<int>(sfx);
    // A value outside the enum's range gives an empty buffer and leaves the Synth untouched.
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
    // One Synth serves the whole bank. The threadless BankBuilder must render in this same order
    // to get the same samples.
    Synth s;
    Buffers out;
    for (int i = 0; i < Game::SfxCount; ++i) out[static_cast<size_t>(i)] = Render(s, static_cast<Sfx>(i));
    return out;
}

std::vector<float> SoundBank::Hum() {
    // One second is enough for a seamless loop, because 4, 55, 110 and 166 Hz all complete whole
    // cycles in it: the sample after the last would equal the first.
    std::vector<float> buf(Synth::SampleRate, 0.0f);
    auto sin = [](float x) { return static_cast<float>(std::sin(static_cast<double>(x))); };
    for (size_t i = 0; i < buf.size(); ++i) {
        const float t = Synth::TwoPi * static_cast<float>(i) / static_cast<float>(Synth::SampleRate);
        // The first bracket swings between 0.5 and 1 four times a second. The three sines add up
        // to at most 1.05, so the result stays within 0.63 and needs no Finish.
        buf[i] = 0.6f * (0.75f + 0.25f * sin(4 * t)) *
                 (0.7f * sin(55 * t) + 0.25f * sin(110 * t) + 0.1f * sin(166 * t));
    }
    return buf;
}

} // namespace Orvex::Audio

#pragma once
// The synthesiser behind every sound the game makes.
//
// Policy: output is bit-for-bit reproducible. Every Synth starts from the same
// noise state, all arithmetic is single precision in a fixed order, and the
// transcendental functions are evaluated in double and rounded once to float,
// so the same calls in the same order give the same samples on every run and
// every build. Buffers are mono float at SampleRate; tones mix by adding and
// nothing is clipped until Finish.

#include <cstdint>
#include <span>
#include <vector>

#include "core/MathX.h"

namespace Orvex::Audio {

class Synth {
public:
    static constexpr int SampleRate = 22050;
    /// One turn in radians, for phases in cycles.
    static constexpr float TwoPi = 2 * Core::MathX::Pi;
    static constexpr uint32_t NoiseSeed = 22222;
    /// Samples at the end of every tone that fade linearly towards zero.
    static constexpr int EndFade = 87;

    enum class Wave : int32_t { Sine = 0, Square = 1, Saw = 2, Triangle = 3, Noise = 4 };

    /// All the arguments of one Tone call, for recipes kept as tables.
    struct Layer {
        Wave Shape = Wave::Sine;
        float Start = 0, Length = 0;    ///< seconds
        float F0 = 1, F1 = 1;           ///< Hz, both > 0
        float Volume = 0;
        float Attack = 0;               ///< seconds
        float Decay = -1;               ///< seconds; negative means the tone's length
        float VibratoHz = 0, VibratoDepth = 0;
        float Duty = 0.5f;              ///< fraction of the cycle (Square)
        float Cutoff0 = 0, Cutoff1 = 0; ///< Hz; Cutoff0 <= 0 leaves the tone unfiltered
    };

    /// A zero-filled buffer of ceil(seconds * SampleRate) samples; empty for seconds <= 0.
    static std::vector<float> Buffer(float seconds);
    /// Next white-noise value in [-1, 1); advances the shared noise state.
    float Noise();

    /// Adds one tone into buf starting at `start` s for `length` s, cut off at the buffer's end.
    /// Pitch glides exponentially f0 -> f1 Hz, the low-pass (when cutoff0 > 0) cutoff0 -> cutoff1 Hz;
    /// linear attack over `attack` s, exponential decay to e^-3 every `decay` s (< 0: `length`).
    void Tone(std::span<float> buf, float start, float length, Wave wave, float f0, float f1, float volume,
              float attack, float decay, float vibratoHz, float vibratoDepth, float duty, float cutoff0,
              float cutoff1);
    /// Tone with every argument taken from `layer`.
    void Tone(std::span<float> buf, const Layer& layer);
    /// White noise through the swept low-pass (unfiltered when cutoff0 <= 0), same envelope as Tone.
    void NoiseBurst(std::span<float> buf, float start, float length, float cutoff0, float cutoff1, float volume,
                    float attack, float decay);

    /// Feedback comb in place: repeats every `delay` s (at least one sample), each repeat times `feedback`.
    /// Does nothing when the delay is not shorter than the buffer.
    static void Echo(std::span<float> buf, float delay, float feedback);
    /// tanh on every sample, then scales so the loudest has magnitude `peak` (unless all stay below 1e-4).
    static void Finish(std::span<float> buf, float peak);
    /// Frequency in Hz of a note number; 69 is 440 Hz, 12 notes an octave, fractions allowed.
    static float Midi(float note);

    /// One oscillator sample for `phase` in cycles (only its fractional part counts); Noise draws noise.
    float Osc(Wave w, float phase, float duty);

    /// x / SampleRate, bit-identical to the float division but cheaper.
    static float DivideByRate(float x);

    /// The current noise state, for checks on reproducibility.
    uint32_t NoiseState() const { return noiseState; }

private:
    struct Run;
    uint32_t noiseState = NoiseSeed;
};

} // namespace Orvex::Audio

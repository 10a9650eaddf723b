#include "audio/Synth.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Audio {

namespace {

constexpr float Rate = static_cast<float>(Synth::SampleRate);

// Evaluated in double and rounded once, so results do not depend on the float
// variants of the maths library.
float Sin(float x) { return static_cast<float>(std::sin(static_cast<double>(x))); }
float Pow(float x, float y) { return static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))); }
float Exp(float x) { return static_cast<float>(std::exp(static_cast<double>(x))); }

// x / 22050 in float, without a float division. The double product is within
// 2^-51 (relative) of the true quotient, while a float quotient of x by 22050
// never lies closer than 2^-38 to a rounding midpoint (22050 has the odd factor
// 11025), so rounding the product gives exactly the float quotient.
float DivRate(float x) { return static_cast<float>(static_cast<double>(x) * (1.0 / 22050.0)); }

} // namespace

std::vector<float> Synth::Buffer(float seconds) {
    float n = std::ceil(seconds * Rate);
    return std::vector<float>(n > 0 ? static_cast<size_t>(n) : 0, 0.0f);
}

float Synth::Noise() {
    uint32_t x = noiseState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    noiseState = x;
    return static_cast<float>(x & 0xFFFFFFu) * (1.0f / 8388608.0f) - 1.0f;
}

float Synth::Osc(Wave w, float phase, float duty) {
    float p = phase - std::floor(phase);
    switch (w) {
    case Wave::Sine: return Sin(TwoPi * p);
    case Wave::Square: return p < duty ? 1.0f : -1.0f;
    case Wave::Saw: return 2.0f * p - 1.0f;
    case Wave::Triangle: return p < 0.5f ? 4.0f * p - 1.0f : 3.0f - 4.0f * p;
    default: return Noise();
    }
}

// One tone being rendered: its set-up and running values.
struct Synth::Run {
    int n = 0, s = 0, count = 0; ///< samples, first index, samples that fit in the buffer
    int attackSamples = 1;
    Wave wave = Wave::Sine;
    bool filtered = false, vibrato = false;
    float pitchRatio = 1, cutoffRatio = 1, decayFactor = 1;
    float volume = 0, duty = 0.5f, vibratoHz = 0, vibratoDepth = 0;
    float f = 0, phase = 0, y = 0, c = 0, level = 1;
    int i = 0;

    Run(const Layer& l, size_t size) {
        n = static_cast<int>(l.Length * Rate);
        s = static_cast<int>(l.Start * Rate);
        const float steps = static_cast<float>(std::max(n, 1));
        // Glides are per-sample ratios so the inner loop only multiplies.
        pitchRatio = Pow(l.F1 / l.F0, 1.0f / steps);
        filtered = l.Cutoff0 > 0;
        if (filtered) cutoffRatio = Pow(l.Cutoff1 / l.Cutoff0, 1.0f / steps);
        const float decayTime = l.Decay >= 0 ? l.Decay : l.Length;
        decayFactor = Exp(-3.0f / (decayTime * Rate));
        attackSamples = static_cast<int>(l.Attack * Rate);
        if (attackSamples < 2) attackSamples = 1;
        vibrato = l.VibratoHz > 0;
        wave = l.Shape;
        volume = l.Volume;
        duty = l.Duty;
        vibratoHz = l.VibratoHz;
        vibratoDepth = l.VibratoDepth;
        f = l.F0;
        c = l.Cutoff0;
        // A tone never wraps or grows the buffer.
        if (s >= 0 && n > 0 && static_cast<size_t>(s) < size)
            count = static_cast<int>(std::min(static_cast<size_t>(n), size - static_cast<size_t>(s)));
    }

    /// The next sample's contribution; call exactly `count` times.
    float Next(Synth& synth) {
        const float fi =
            vibrato ? f * (1.0f + vibratoDepth * Sin(DivRate(TwoPi * vibratoHz * static_cast<float>(i)))) : f;
        phase += DivRate(fi);
        if (phase > 1.0f) phase -= 1.0f;
        float env;
        if (i < attackSamples) {
            env = static_cast<float>(i) / static_cast<float>(attackSamples);
        } else {
            env = level;
            level *= decayFactor;
        }
        const int left = n - i;
        const float g = left <= EndFade ? env * static_cast<float>(left) / 88.0f : env;
        float x = synth.Osc(wave, phase, duty);
        if (filtered) {
            const float alpha = std::min(DivRate(TwoPi * c), 1.0f);
            y += alpha * (x - y);
            x = y;
            c *= cutoffRatio;
        }
        f *= pitchRatio;
        ++i;
        return g * x * volume;
    }
};

float Synth::DivideByRate(float x) { return DivRate(x); }

void Synth::Tone(std::span<float> buf, float start, float length, Wave wave, float f0, float f1, float volume,
                 float attack, float decay, float vibratoHz, float vibratoDepth, float duty, float cutoff0,
                 float cutoff1) {
    Tone(buf, Layer{wave, start, length, f0, f1, volume, attack, decay, vibratoHz, vibratoDepth, duty, cutoff0,
                    cutoff1});
}

void Synth::Tone(std::span<float> buf, const Layer& layer) {
    Run run(layer, buf.size());
    float* out = buf.data() + run.s;
    for (int k = 0; k < run.count; ++k) out[k] += run.Next(*this);
}

void Synth::NoiseBurst(std::span<float> buf, float start, float length, float cutoff0, float cutoff1, float volume,
                       float attack, float decay) {
    Tone(buf, start, length, Wave::Noise, 1, 1, volume, attack, decay, 0, 0, 0.5f, cutoff0, cutoff1);
}

void Synth::Echo(std::span<float> buf, float delay, float feedback) {
    const size_t d = static_cast<size_t>(std::max(static_cast<int>(delay * Rate), 1));
    if (d >= buf.size()) return;
    for (size_t i = 0; i + d < buf.size(); ++i) buf[i + d] += feedback * buf[i];
}

void Synth::Finish(std::span<float> buf, float peak) {
    float m = 0;
    for (float& x : buf) {
        x = static_cast<float>(std::tanh(static_cast<double>(x)));
        m = std::max(m, std::fabs(x));
    }
    if (buf.empty() || !(m > 1e-4f)) return;
    // In double so the loudest sample lands on `peak` exactly, not an ulp off.
    const double k = static_cast<double>(peak) / static_cast<double>(m);
    for (float& x : buf) x = static_cast<float>(static_cast<double>(x) * k);
}

float Synth::Midi(float note) { return 440.0f * Pow(2.0f, (note - 69.0f) / 12.0f); }

} // namespace Orvex::Audio

/*
 * Describes a bar as a list of tones and mixes the bars into one piece, step by step. BarLayers
 * depends on nothing but the bar number, so Routine can call it in the constructor to find the
 * distinct pitched tones and size their storage, and again in Step to mix the same tones. Add
 * takes pitched tones from that cache and renders noise in place. ClipUpTo follows behind the
 * mixing, and the last Step fades the end and moves the buffer to the caller.
 */
#include "audio/Music.h"

#include <algorithm>
#include <cmath>

namespace Orvex::Audio {

namespace {

using W = Synth::Wave;

constexpr int Roots[4] = {45, 41, 48, 43};
constexpr int Chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {55, 60, 64}, {55, 59, 62}};
constexpr int BassPattern[16] = {0, 0, 12, 0, 0, 12, 0, 7, 0, 0, 12, 0, 0, 12, 7, 12};
// These are indexes into a row of Chords and must stay within 0..2, whereas BassPattern holds
// semitones added to the root.
constexpr int ArpPattern[16] = {0, 1, 2, 1, 2, 0, 1, 2, 0, 2, 1, 2, 1, 0, 2, 1};
constexpr int Melody[8] = {76, 74, 72, 74, 76, 79, 76, 72};
constexpr int FadeSamples = 110;
constexpr float Rate = static_cast<float>(Synth::SampleRate);

/// The last FadeSamples samples fall linearly to exactly 0 at the end.
void Fade(std::span<float> buf) {
    // A buffer shorter than the fade is ramped over its whole length. The last sample is
    // multiplied by 0, the one 55 before it by 0.5.
    const size_t fade = std::min(buf.size(), static_cast<size_t>(FadeSamples));
    for (size_t j = 0; j < fade; ++j)
        buf[buf.size() - 1 - j] *= static_cast<float>(j) / static_cast<float>(FadeSamples);
}

float Midi(int note) { return Synth::Midi(static_cast<float>(note)); }

} // namespace

void Music::BarLayers(int a, Bar& out) {
    out.Count = 0;
    auto add = [&](const Synth::Layer& l) {
        // A layer beyond MaxLayers is dropped silently, so a new tone needs a larger limit. Bars 8
        // to 15 fill it exactly: 10 drum tones, 48 in the sixteenth loop, 6 pad saws and 4 lead
        // notes.
        if (out.Count < MaxLayers) out.Layers[static_cast<size_t>(out.Count++)] = l;
    };
    const float beat = Beat, bar = BarLength, sixteenth = Sixteenth;

    const float c = BarStart(a);
    // A chord lasts two bars and the four chords repeat after eight. Bar 5 gives 5 / 2 = 2, the
    // chord on root 48.
    const int h = (a / 2) % 4;
    const bool full = a >= 2, late = a >= 8;

    for (int k = 0; k < 4; ++k) {
        const float t = c + beat * static_cast<float>(k);
        add({.Shape = W::Sine, .Start = t, .Length = 0.28f, .F0 = 150, .F1 = 42, .Volume = 1.1f, .Attack = 0.001f,
             .Decay = 0.16f});
        if (full) add({.Shape = W::Noise, .Start = t + 0.5f * beat, .Length = 0.09f, .Volume = 0.18f,
                       .Attack = 0.001f, .Decay = 0.06f, .Cutoff0 = 9000, .Cutoff1 = 7000});
        if (full && (k == 1 || k == 3)) add({.Shape = W::Noise, .Start = t, .Length = 0.16f, .Volume = 0.3f,
                                             .Attack = 0.002f, .Decay = 0.08f, .Cutoff0 = 3000, .Cutoff1 = 1500});
    }
    for (int i = 0; i < 16; ++i) {
        const float u = c + sixteenth * static_cast<float>(i);
        add({.Shape = W::Noise, .Start = u, .Length = 0.03f, .Volume = i % 2 == 0 ? 0.05f : 0.09f,
             .Attack = 0.0005f, .Decay = 0.02f, .Cutoff0 = 10000, .Cutoff1 = 9000});
        // In bars 0 and 1 the bass plays on steps 0, 4, 8 and 12 alone, where BassPattern is 0, so
        // just the root is heard.
        if (!full && i % 4 != 0) continue;
        const float bass = Midi(Roots[h] + BassPattern[i] - 12);
        add({.Shape = W::Saw, .Start = u, .Length = 0.95f * sixteenth, .F0 = bass, .F1 = bass, .Volume = 0.35f,
             .Attack = 0.002f, .Decay = 0.12f, .Cutoff0 = 1400, .Cutoff1 = 300});
        if (full) {
            const float arp = Midi(Chords[h][ArpPattern[i]] + 12);
            add({.Shape = W::Square, .Start = u, .Length = 0.9f * sixteenth, .F0 = arp, .F1 = arp,
                 .Volume = late ? 0.12f : 0.08f, .Attack = 0.002f, .Decay = 0.08f, .Duty = 0.25f,
                 .Cutoff0 = late ? 4000.0f : 2200.0f, .Cutoff1 = 1200});
        }
    }
    for (int n : Chords[h]) {
        // Two slightly detuned saws beat slowly against each other.
        for (float detune : {0.997f, 1.003f}) {
            const float f = Midi(n) * detune;
            add({.Shape = W::Saw, .Start = c, .Length = bar, .F0 = f, .F1 = f, .Volume = 0.05f, .Attack = 0.3f,
                 .Decay = 2 * bar, .Cutoff0 = 900, .Cutoff1 = 1500});
        }
    }
    if (late) {
        for (int j = 0; j < 4; ++j) {
            // Even bars take the first half of Melody and odd bars the second. Bar 9 starts at 36
            // % 8 = 4 and plays 76, 79, 76, 72.
            const float f = Midi(Melody[(j + 4 * a) % 8]);
            add({.Shape = W::Triangle, .Start = c + beat * static_cast<float>(j), .Length = 0.9f * beat, .F0 = f,
                 .F1 = f, .Volume = 0.12f, .Attack = 0.01f, .Decay = beat, .VibratoHz = 5, .VibratoDepth = 0.006f});
        }
    }
}

float Music::SoftClip(float x) { return 0.8f * static_cast<float>(std::tanh(static_cast<double>(0.9f * x))); }

// Does to a whole mix what Routine spreads over its steps, with the clip before the fade in both.
void Music::FinishPiece(std::span<float> buf) {
    for (float& x : buf) x = SoftClip(x);
    Fade(buf);
}

// Everything is allocated here rather than in the steps: zero-filling megabytes costs
// milliseconds that a frame cannot spare. The distinct pitched tones of all 16 bars are
// known in advance, so their room is laid out now too.
Music::Routine::Routine(std::vector<float>& out) : result(&out), buf(Synth::Buffer(Seconds)) {
    size_t total = 0;
    for (int a = 0; a < Bars; ++a) {
        BarLayers(a, layers);
        for (int i = 0; i < layers.Count; ++i) {
            const Synth::Layer& l = layers.Layers[static_cast<size_t>(i)];
            // Find ignores the start time, so a tone repeated in later bars gets one slot. Noise
            // gets none.
            if (l.Shape == W::Noise || Find(l)) continue;
            const size_t n = static_cast<size_t>(std::max(static_cast<int>(l.Length * Rate), 0));
            cache.push_back({l, total, n, false});
            total += n;
        }
    }
    tones.assign(total, 0.0f);
}

bool Music::Routine::Step() {
    if (done) return false;
    // barIndex starts at -1, so the first call mixes bar 0 and the seventeenth falls through to
    // the finish.
    if (barIndex + 1 < Bars) {
        ++barIndex;
        BarLayers(barIndex, layers);
        for (int i = 0; i < layers.Count; ++i) Add(layers.Layers[static_cast<size_t>(i)]);
        // Every later layer starts at or after the next bar's start, so what lies before it is final.
        ClipUpTo(static_cast<size_t>(static_cast<int>(BarStart(barIndex + 1) * Rate)));
        return true;
    }
    ClipUpTo(buf.size());
    Fade(buf);
    std::vector<Cached>().swap(cache);
    std::vector<float>().swap(tones);
    *result = std::move(buf);
    // buf has been moved away, so later calls must return at the top.
    done = true;
    return false;
}

// The clipped mark moves only forward, so no sample is shaped twice. A second pass would change
// the sound: 1 becomes about 0.57, and clipping that again gives about 0.38.
void Music::Routine::ClipUpTo(size_t end) {
    end = std::min(end, buf.size());
    for (; clipped < end; ++clipped) buf[clipped] = SoftClip(buf[clipped]);
}

void Music::Routine::Add(const Synth::Layer& layer) {
    // The pointer stays valid because the cache is not grown after the constructor. A pitched tone
    // missing from it would simply be rendered in place.
    Cached* c = layer.Shape == W::Noise ? nullptr : Find(layer);
    if (!c) {
        s.Tone(buf, layer); // noise draws on the shared generator: always in place, in order
        return;
    }
    const std::span<float> samples(tones.data() + c->Offset, c->Count);
    if (!c->Rendered) {
        // Rendered at time 0 into silence: each sample is exactly the tone's own contribution.
        Synth::Layer at0 = layer;
        at0.Start = 0;
        s.Tone(samples, at0);
        c->Rendered = true;
    }
    const int start = static_cast<int>(layer.Start * Rate);
    if (start < 0 || static_cast<size_t>(start) >= buf.size()) return;
    // A tone that runs past the end of the piece is cut there, not wrapped round to the start.
    const size_t count = std::min(samples.size(), buf.size() - static_cast<size_t>(start));
    float* out = buf.data() + start;
    for (size_t k = 0; k < count; ++k) out[k] += samples[k];
}

// Exact float comparison works because BarLayers derives recurring tones from the same constants
// in the same way. A new Layer field that affects the sound must be compared here too, or
// different tones would share one set of samples.
Music::Routine::Cached* Music::Routine::Find(const Synth::Layer& l) {
    for (Cached& c : cache) {
        const Synth::Layer& k = c.Key;
        if (k.Shape == l.Shape && k.Length == l.Length && k.F0 == l.F0 && k.F1 == l.F1 && k.Volume == l.Volume &&
            k.Attack == l.Attack && k.Decay == l.Decay && k.VibratoHz == l.VibratoHz &&
            k.VibratoDepth == l.VibratoDepth && k.Duty == l.Duty && k.Cutoff0 == l.Cutoff0 && k.Cutoff1 == l.Cutoff1)
            return &c;
    }
    return nullptr;
}

} // namespace Orvex::Audio

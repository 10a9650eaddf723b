#pragma once
// The game's one music track: a 16-bar loop (A minor, F, C, G at 132 per
// minute, about 29 s), rendered one bar per frame.
//
// Policy: rendering is spread over 17 calls of Routine::Step, one per frame,
// so no frame pays for the whole piece. The buffer is only handed over in the
// last step; until then the caller's slot is untouched.

#include <array>
#include <cstdint>
#include <vector>

#include "audio/Synth.h"

namespace Orvex::Audio {

struct Music {
    static constexpr int Bars = 16;
    /// The most tones one bar adds (bars 8 to 15).
    static constexpr int MaxLayers = 68;

    /// The tones of one bar, in the order they are mixed (which fixes the noise order).
    struct Bar {
        std::array<Synth::Layer, MaxLayers> Layers{};
        int Count = 0;
    };

    /// The stepwise renderer: call Step once per frame until it returns false.
    /// The samples are exactly those of mixing every bar's layers in order with one Synth and
    /// then finishing the whole piece; the work is only arranged to fit a frame:
    /// - a pitched tone that recurs (every kick, most pad, bass, arpeggio and lead notes) is
    ///   rendered once and added again, since its samples never depend on where it starts;
    /// - samples that no later bar can reach are soft-clipped in the step that completes them.
    class Routine {
    public:
        /// Allocates the piece; renders into `result` once finished. `result` must outlive the routine.
        explicit Routine(std::vector<float>& result);
        /// Steps 1-16 render bars 0-15; step 17 soft-clips, fades, fills the result and ends.
        /// Returns true while more steps remain; false once finished (further calls do nothing).
        bool Step();
        /// True after the finishing step.
        bool Done() const { return done; }
        /// Bars rendered so far, 0..16.
        int BarsRendered() const { return barIndex + 1; }

    private:
        /// A recurring pitched tone: its samples live in `tones` from Offset, rendered on first use.
        struct Cached {
            Synth::Layer Key; ///< Start is ignored
            size_t Offset = 0, Count = 0;
            bool Rendered = false;
        };
        void Add(const Synth::Layer& layer);
        Cached* Find(const Synth::Layer& layer);
        void ClipUpTo(size_t end);

        std::vector<float>* result;
        Synth s;
        std::vector<float> buf;
        Bar layers;
        std::vector<Cached> cache;
        std::vector<float> tones;
        size_t clipped = 0; ///< samples [0, clipped) are soft-clipped already
        int barIndex = -1;
        bool done = false;
    };

    static constexpr float Beat = 60.0f / 132.0f;     ///< 0.45454547 s
    static constexpr float BarLength = Beat * 4.0f;   ///< 1.8181819 s
    static constexpr float Sixteenth = Beat / 4.0f;   ///< 0.11363637 s
    static constexpr float Seconds = 29.09091f;       ///< exactly 16 bars: 641455 samples

    /// Starts a render that fills `result` when done; `result` must outlive the routine.
    static Routine Render(std::vector<float>& result) { return Routine(result); }
    /// The tones of bar `a` (0..15); the start times are absolute seconds within the piece.
    static void BarLayers(int a, Bar& out);
    /// Soft clip 0.8 tanh(0.9 x) and a linear fade over the last 110 samples, in place.
    static void FinishPiece(std::span<float> buf);
    /// The soft clip alone, 0.8 tanh(0.9 x) with the tanh in double.
    static float SoftClip(float x);
    /// Start of bar `a` in seconds, as its layers compute it.
    static float BarStart(int a) { return BarLength * static_cast<float>(a); }
};

} // namespace Orvex::Audio

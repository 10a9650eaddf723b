#pragma once
// The recipes of every sound effect and of the black-hole hum.
//
// Policy: the effects are rendered in Sfx order from one shared Synth, so all
// noise is drawn in one fixed sequence and every build gives the same samples.
// Reordering or inserting a layer changes every noisy effect after it.

#include <array>
#include <vector>

#include "audio/Synth.h"
#include "game/Sfx.h"

namespace Orvex::Audio {

struct SoundBank {
    /// One mono 22050 Hz buffer per effect, indexed by the Sfx value.
    using Buffers = std::array<std::vector<float>, Game::SfxCount>;

    /// Renders all 22 effects from a fresh Synth; about 18 s of audio in one go.
    static Buffers Build();
    /// Exactly one second (22050 samples) of the 55 Hz drone; loops without a seam.
    static std::vector<float> Hum();
    /// Renders one effect on `synth` exactly as Build does at that point of the noise sequence.
    static std::vector<float> Render(Synth& synth, Game::Sfx sfx);

private:
    static std::vector<float> Arpeggio(Synth& s, std::span<const float> notes, float step, Synth::Wave wave);
};

} // namespace Orvex::Audio

#pragma once
// Renders the sound bank (every effect and the hum) off the frame: on a worker thread where
// there are threads, else one effect per Poll, so no single frame waits for all of it.
//
// Policy: the samples are exactly SoundBank::Build's and SoundBank::Hum's, whichever way
// they are made. The results belong to the caller once Poll has returned true.

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audio/SoundBank.h"
#include "audio/Synth.h"

#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
#define ORVEX_AUDIO_NO_THREADS 1
#endif

namespace Orvex::Audio {

class BankBuilder {
public:
    /// Starts at once (the worker begins rendering before the constructor returns).
    BankBuilder();
    /// Waits for the worker, if any.
    ~BankBuilder();
    BankBuilder(const BankBuilder&) = delete;
    BankBuilder& operator=(const BankBuilder&) = delete;

    /// Once per frame: true when everything is rendered. Without threads renders the next piece first.
    bool Poll();
    /// Blocks (or renders the rest at once) until everything is rendered.
    void Finish();

    /// Valid once Poll or Finish has said so.
    SoundBank::Buffers& Effects() { return effects; }
    std::vector<float>& Hum() { return hum; }

private:
    SoundBank::Buffers effects;
    std::vector<float> hum;
    std::atomic<bool> done{false};
#ifdef ORVEX_AUDIO_NO_THREADS
    Synth synth;
    int nextEffect = 0;
    void RenderNext();
#else
    std::thread worker;
#endif
};

} // namespace Orvex::Audio

/*
 * Renders the effects and then the hum in one of two ways: without threads a Poll does one piece,
 * otherwise a worker does everything and Poll checks a flag. The buffers may be read only after
 * done is seen or the worker is joined.
 */
#include "audio/BankBuilder.h"

namespace Orvex::Audio {

#ifdef ORVEX_AUDIO_NO_THREADS

BankBuilder::BankBuilder() = default;
BankBuilder::~BankBuilder() = default;

// The effects in Sfx order on one Synth, as SoundBank::Build draws its noise; the hum last.
void BankBuilder::RenderNext() {
    if (nextEffect < Game::SfxCount) {
        effects[static_cast<size_t>(nextEffect)] = SoundBank::Render(synth, static_cast<Game::Sfx>(nextEffect));
        ++nextEffect;
        return;
    }
    hum = SoundBank::Hum();
    done.store(true);
}

bool BankBuilder::Poll() {
    if (!done.load()) RenderNext();
    return done.load();
}

void BankBuilder::Finish() {
    while (!done.load()) RenderNext();
}

#else

// The worker is the last member, so the buffers and done exist before the thread writes to them.
BankBuilder::BankBuilder()
    : worker([this] {
          effects = SoundBank::Build();
          hum = SoundBank::Hum();
          done.store(true, std::memory_order_release);
      }) {}

BankBuilder::~BankBuilder() {
    if (worker.joinable()) worker.join();
}

bool BankBuilder::Poll() {
    // Pairs with the worker's release store: a true flag means both buffers are visible here.
    if (!done.load(std::memory_order_acquire)) return false;
    if (worker.joinable()) worker.join();
    return true;
}

void BankBuilder::Finish() {
    if (worker.joinable()) worker.join();
}

#endif

} // namespace Orvex::Audio

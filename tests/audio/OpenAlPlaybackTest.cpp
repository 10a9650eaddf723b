// The manager through real OpenAL Soft, rendered by its loopback device: what
// a player would hear, sample by sample, without a sound card.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "audio/AudioManager.h"
#include "audio/SoundBank.h"
#include "platform/headless/HeadlessPlatform.h"
#include "platform/openal/OpenAlAudio.h"

namespace Orvex::Audio {
namespace {

using Game::Sfx;
constexpr int Rate = 44100;
constexpr int FrameSamples = Rate / 60;

struct Stats {
    float Peak = 0;
    double Rms = 0;
};

Stats Measure(const std::vector<float>& mono, size_t from = 0, size_t to = SIZE_MAX) {
    Stats s;
    to = std::min(to, mono.size());
    double sum = 0;
    for (size_t i = from; i < to; ++i) {
        s.Peak = std::max(s.Peak, std::fabs(mono[i]));
        sum += double(mono[i]) * mono[i];
    }
    s.Rms = to > from ? std::sqrt(sum / double(to - from)) : 0;
    return s;
}

// The frequency below which half the power of a block lies, by a plain DFT. The block holds
// the whole sound (silence on both sides), so no window is needed and playing it k times
// faster moves this frequency up exactly k times. Unlike a mean it hardly moves with the
// faint noise near the top of the band.
double MedianFrequency(const std::vector<float>& x) {
    const size_t n = x.size();
    const double pi = 3.14159265358979323846;
    std::vector<double> power(n / 2, 0.0);
    double total = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        // Rotate a unit phasor instead of calling cos and sin per term.
        const double c = std::cos(2 * pi * double(k) / double(n)), s = std::sin(2 * pi * double(k) / double(n));
        double pr = 1, pim = 0, re = 0, im = 0;
        for (size_t i = 0; i < n; ++i) {
            re += x[i] * pr;
            im -= x[i] * pim;
            const double t = pr * c - pim * s;
            pim = pr * s + pim * c;
            pr = t;
        }
        power[k] = re * re + im * im;
        total += power[k];
    }
    double below = 0;
    for (size_t k = 1; k < n / 2; ++k) {
        below += power[k];
        if (below >= total / 2) return double(k) * Rate / double(n);
    }
    return 0;
}

class OpenAlPlayback : public ::testing::Test {
protected:
    void SetUp() override {
        audio = Platform::OpenAl::OpenAlAudio::OpenLoopback(Rate);
        if (!audio) GTEST_SKIP() << "OpenAL Soft's loopback device is not available here";
        manager = std::make_unique<AudioManager>(*audio, system);
        system.LastFrame = 1.0f / 60.0f;
    }

    // Renders `frames` stereo frames and returns the left channel.
    std::vector<float> Render(int frames) {
        std::vector<float> stereo(static_cast<size_t>(frames) * 2);
        audio->RenderLoopback(stereo.data(), frames);
        std::vector<float> left(static_cast<size_t>(frames));
        for (size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
        return left;
    }

    std::unique_ptr<Platform::OpenAl::OpenAlAudio> audio;
    Platform::Headless::HeadlessSystem system;
    std::unique_ptr<AudioManager> manager;
};

TEST_F(OpenAlPlayback, FireIsHeardForItsLength) {
    EXPECT_EQ(Measure(Render(Rate / 20)).Peak, 0.0f) << "nothing plays by itself";
    manager->Play(Sfx::Fire);
    const std::vector<float> out = Render(Rate / 5);
    // About 0.09 s of signal (a little more or less with the random pitch), then silence.
    const Stats during = Measure(out, 0, Rate / 12);
    const Stats after = Measure(out, Rate * 3 / 20);
    EXPECT_GT(during.Peak, 0.02f);
    EXPECT_LT(during.Peak, 0.5f * 0.22f * 1.2f);
    EXPECT_EQ(after.Peak, 0.0f);

    // Its loudness is the clip's at the effect's volume, give or take the pan law.
    const std::vector<float> clip = SoundBank::Build()[0];
    double sum = 0;
    for (float x : clip) sum += double(x) * x;
    const double clipRms = std::sqrt(sum / double(clip.size())) * 0.22;
    const Stats body = Measure(out, 0, static_cast<size_t>(Rate * 0.085));
    EXPECT_GT(body.Rms, clipRms * 0.4);
    EXPECT_LT(body.Rms, clipRms * 1.1);
}

TEST_F(OpenAlPlayback, RaisedPitchMovesTheSpectrumUp) {
    // The manager's pitch is random by design, so drive one source directly with the same clip.
    const std::vector<float> fire = SoundBank::Build()[0];
    const Platform::ClipId clip = audio->CreateClip("Fire", fire, 22050);
    const Platform::SourceId source = audio->CreateSource();
    audio->SetClip(source, clip);
    auto centroidAt = [&](float pitch) {
        audio->SetPitch(source, pitch);
        audio->Play(source);
        // The whole sound, so a faster sweep is compared with the same sweep.
        std::vector<float> out = Render(Rate * 3 / 20);
        EXPECT_EQ(Measure(Render(Rate / 10)).Peak, 0.0f) << "over before the next one";
        return MedianFrequency(out);
    };
    const double normal = centroidAt(1.0f);
    const double raised = centroidAt(1.5f);
    EXPECT_GT(normal, 300.0);
    EXPECT_NEAR(raised / normal, 1.5, 0.1) << normal << " Hz -> " << raised << " Hz";
}

TEST_F(OpenAlPlayback, MutedIsSilentAndUnmutingRestoresSound) {
    manager->SetMuted(true);
    manager->Play(Sfx::BigExplode);
    EXPECT_LT(Measure(Render(Rate / 10)).Peak, 1e-6f);
    manager->SetMuted(false);
    EXPECT_GT(Measure(Render(Rate / 10)).Peak, 0.05f) << "the voice kept playing, only the listener was silent";
}

TEST_F(OpenAlPlayback, HumFadesInAndOutWithSetHum) {
    // Each frame's loudness over the clip's own loudness in the same stretch of the loop is the
    // voice's gain, up to the constant of the pan law.
    const std::vector<float> hum = SoundBank::Hum();
    auto clipRms = [&](int frame) {
        const size_t from = size_t(frame) * FrameSamples / 2 % hum.size();
        std::vector<float> part(FrameSamples / 2);
        for (size_t i = 0; i < part.size(); ++i) part[i] = hum[(from + i) % hum.size()];
        return Measure(part).Rms;
    };
    std::vector<double> gain;
    for (int f = 0; f < 60; ++f) {
        manager->SetHum(f < 30 ? 1.0f : 0.0f);
        gain.push_back(Measure(Render(FrameSamples)).Rms / clipRms(f));
    }
    const double full = gain[29]; // the level reached, 0.5
    ASSERT_GT(full, 0.0);
    for (int f = 22; f < 30; ++f) EXPECT_NEAR(gain[size_t(f)] / full, 1.0, 0.03) << "frame " << f;
    // Up by 0.025 a frame for 20 frames, then down the same way; stopped after 20 frames.
    for (int f = 3; f < 20; ++f) EXPECT_NEAR(gain[size_t(f)] / full, (f + 1) / 20.0, 0.06) << "frame " << f;
    for (int k = 3; k < 19; ++k)
        EXPECT_NEAR(gain[size_t(30 + k)] / full, 1.0 - (k + 1) / 20.0, 0.06) << "frame " << 30 + k;
    for (int f = 51; f < 60; ++f) EXPECT_LT(gain[size_t(f)], 1e-5) << "frame " << f;
}

} // namespace
} // namespace Orvex::Audio

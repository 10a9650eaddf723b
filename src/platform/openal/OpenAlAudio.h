#pragma once
// Audio on OpenAL Soft: clips are AL buffers, sources are AL sources, the
// listener's gain is the global volume.
//
// Policy: a failed device is not an error the game sees. When no output device
// opens, Available() is false, one line goes to stderr, and every call keeps
// working as a no-op that still hands out ids and remembers volumes.

#include <memory>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Platform::OpenAl {

class OpenAlAudio final : public IAudio {
public:
    /// The default output device; never null. Without a device, Available() is false.
    static std::unique_ptr<OpenAlAudio> OpenDefault();
    /// A loopback device (stereo float32 at `sampleRate` Hz) rendered by RenderLoopback;
    /// null when the loopback extension is missing or refuses the format.
    static std::unique_ptr<OpenAlAudio> OpenLoopback(int sampleRate);
    /// No device at all, on purpose (tools): Available() is false, nothing is printed.
    static std::unique_ptr<OpenAlAudio> Silent();

    ~OpenAlAudio() override;
    OpenAlAudio(const OpenAlAudio&) = delete;
    OpenAlAudio& operator=(const OpenAlAudio&) = delete;

    /// Loopback only: renders `frames` stereo frames (2 * frames floats, L R L R ...).
    /// Writes silence on a non-loopback device.
    void RenderLoopback(float* interleavedStereo, int frames);
    /// True when this is a loopback device.
    bool IsLoopback() const { return loopback; }

    bool Available() const override { return context != nullptr; }
    /// Mono float clip; sampleRate <= 0 means 22050 Hz.
    ClipId CreateClip(std::string_view name, std::span<const float> samples, int sampleRate) override;
    SourceId CreateSource() override;
    /// Stops the source before switching its clip; clip 0 detaches it.
    void SetClip(SourceId source, ClipId clip) override;
    /// Linear gain, clamped to >= 0.
    void SetVolume(SourceId source, float volume) override;
    /// Playback rate factor, clamped to 0.01..8.
    void SetPitch(SourceId source, float pitch) override;
    void SetLooping(SourceId source, bool looping) override;
    void Play(SourceId source) override;
    void Stop(SourceId source) override;
    bool IsPlaying(SourceId source) const override;
    float Volume(SourceId source) const override;
    /// Linear gain, clamped to >= 0; 0 silences everything.
    void SetListenerVolume(float volume) override;
    float ListenerVolume() const override { return listenerVolume; }

private:
    struct Source {
        unsigned Handle = 0; ///< AL source name, 0 without a device
        float Volume = 1;
    };

    // AL handles stay opaque here: their struct names differ between OpenAL versions.
    OpenAlAudio(void* device, void* context, bool loopback);
    const Source* Find(SourceId id) const;
    bool Use() const;             ///< makes this device's context current; false without one
    bool Check(const char* what); ///< reports the first AL error, once

    void* device = nullptr;  ///< ALCdevice*
    void* context = nullptr; ///< ALCcontext*
    bool loopback = false;
    bool floatClips = false;
    bool errorReported = false;
    float listenerVolume = 1;
    std::vector<unsigned> clips; ///< ClipId n is clips[n - 1]; 0 without a device
    std::vector<Source> sources; ///< SourceId n is sources[n - 1]
};

} // namespace Orvex::Platform::OpenAl

#pragma once
// Audio on OpenAL Soft: clips are AL buffers, the listener's gain is the global volume.
// A source is played through an AL source bound to its clip once, when that AL source was
// made: OpenAL Soft allocates on every buffer change, so switching a source's clip takes a
// free AL source already holding the clip (made on first need, then kept) instead of
// rebinding one. After the first plays of each clip, playback allocates nothing.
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

    /// AL sources made so far (each bound to one clip for good); for tests.
    int AlSourceCount() const { return static_cast<int>(voices.size()); }

private:
    struct Source {
        int Voice = -1; ///< index into voices while a clip is set, else -1
        float Volume = 1, Pitch = 1;
        bool Looping = false;
    };
    /// An AL source bound to one clip, lent to at most one Source at a time.
    struct Voice {
        unsigned Handle = 0;
        ClipId Clip = 0;
        SourceId Holder = 0; ///< 0: free
    };

    // AL handles stay opaque here: their struct names differ between OpenAL versions.
    OpenAlAudio(void* device, void* context, bool loopback);
    const Source* Find(SourceId id) const;
    /// The AL source a playing `s` uses, 0 when it has no clip (or no device).
    unsigned Handle(const Source& s) const { return s.Voice < 0 ? 0 : voices[static_cast<size_t>(s.Voice)].Handle; }
    /// A free AL source holding `clip`'s buffer, made when there is none; -1 when AL refuses.
    int TakeVoice(ClipId clip, SourceId holder);
    void Apply(const Source& s);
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
    std::vector<Voice> voices;
};

} // namespace Orvex::Platform::OpenAl

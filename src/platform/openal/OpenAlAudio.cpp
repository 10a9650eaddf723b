/*
 * Plays mono clips through OpenAL, or does nothing audible when there is no context. A source
 * keeps its own volume, pitch and looping, and borrows a voice, the actual AL source, while it has
 * a clip. SetClip stops and frees the old voice, gets another from TakeVoice and copies the
 * source's settings onto it with Apply; the setters, Play and Stop then act on that voice. Use has
 * to come before AL calls, because the current context is shared by the whole process.
 */
#include "platform/openal/OpenAlAudio.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Orvex::Platform::OpenAl {

namespace {

constexpr int DefaultRate = 22050;
constexpr size_t VoiceReserve = 256; // OpenAL Soft's default source limit

// Both lookups pass a null device because this runs before one is open; a null result makes
// OpenLoopback give up.
LPALCLOOPBACKOPENDEVICESOFT LoopbackOpen() {
    if (!alcIsExtensionPresent(nullptr, "ALC_SOFT_loopback")) return nullptr;
    return reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
}

} // namespace

static ALCdevice* Dev(void* p) { return static_cast<ALCdevice*>(p); }
static ALCcontext* Ctx(void* p) { return static_cast<ALCcontext*>(p); }

OpenAlAudio::OpenAlAudio(void* dev, void* ctx, bool isLoopback) : device(dev), context(ctx), loopback(isLoopback) {
    // Without a context this is the silent object: no AL call is made here, and Use keeps
    // returning false.
    if (!context) return;
    alcMakeContextCurrent(Ctx(context));
    floatClips = alIsExtensionPresent("AL_EXT_float32") == AL_TRUE;
    alListenerf(AL_GAIN, 1.0f);
    alGetError();
    voices.reserve(VoiceReserve);
}

// Teardown goes from user to used: AL refuses to delete a buffer still attached to a source, and a
// device does not close while it has a context. The context is made current for the deletions and
// released before it is destroyed.
OpenAlAudio::~OpenAlAudio() {
    if (context) {
        alcMakeContextCurrent(Ctx(context));
        for (const Voice& v : voices) {
            alSourceStop(v.Handle);
            alDeleteSources(1, &v.Handle);
        }
        for (unsigned b : clips)
            if (b) alDeleteBuffers(1, &b);
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(Ctx(context));
    }
    if (device) alcCloseDevice(Dev(device));
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::OpenDefault() {
    ALCdevice* dev = alcOpenDevice(nullptr);
    ALCcontext* ctx = dev ? alcCreateContext(dev, nullptr) : nullptr;
    if (!ctx || alcMakeContextCurrent(ctx) != ALC_TRUE) {
        std::fprintf(stderr, "orvex: no audio output device, running silent\n");
        if (ctx) alcDestroyContext(ctx);
        if (dev) alcCloseDevice(dev);
        return Silent();
    }
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(dev, ctx, false));
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::Silent() {
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(nullptr, nullptr, false));
}

std::unique_ptr<OpenAlAudio> OpenAlAudio::OpenLoopback(int sampleRate) {
    LPALCLOOPBACKOPENDEVICESOFT open = LoopbackOpen();
    if (!open || sampleRate <= 0) return nullptr;
    ALCdevice* dev = open(nullptr);
    if (!dev) return nullptr;
    auto supported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
        alcGetProcAddress(dev, "alcIsRenderFormatSupportedSOFT"));
    if (!supported || !supported(dev, sampleRate, ALC_STEREO_SOFT, ALC_FLOAT_SOFT)) {
        alcCloseDevice(dev);
        return nullptr;
    }
    // HRTF off: loopback output must be the plain stereo mix, identical run after run.
    const ALCint attrs[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                            ALC_FREQUENCY, sampleRate, ALC_HRTF_SOFT, ALC_FALSE, 0};
    ALCcontext* ctx = alcCreateContext(dev, attrs);
    if (!ctx) {
        alcCloseDevice(dev);
        return nullptr;
    }
    return std::unique_ptr<OpenAlAudio>(new OpenAlAudio(dev, ctx, true));
}

void OpenAlAudio::RenderLoopback(float* out, int frames) {
    if (!out || frames <= 0) return;
    if (!loopback || !Use()) {
        std::memset(out, 0, sizeof(float) * 2 * static_cast<size_t>(frames));
        return;
    }
    auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(Dev(device), "alcRenderSamplesSOFT"));
    if (render) render(Dev(device), out, frames);
}

bool OpenAlAudio::Use() const {
    if (!context) return false;
    // Several devices may be open (a game and a test's loopback): AL calls go to the current one.
    if (alcGetCurrentContext() != Ctx(context)) alcMakeContextCurrent(Ctx(context));
    return true;
}

bool OpenAlAudio::Check(const char* what) {
    // alGetError also clears the error, so a failure is seen by one Check only. Later failures
    // still return false but print nothing, since errorReported stays set.
    ALenum err = alGetError();
    if (err == AL_NO_ERROR) return true;
    if (!errorReported) {
        std::fprintf(stderr, "orvex: audio: %s failed (AL error 0x%x); carrying on\n", what, err);
        errorReported = true;
    }
    return false;
}

const OpenAlAudio::Source* OpenAlAudio::Find(SourceId id) const {
    return id == 0 || id > sources.size() ? nullptr : &sources[id - 1];
}

ClipId OpenAlAudio::CreateClip(std::string_view, std::span<const float> samples, int sampleRate) {
    unsigned buffer = 0;
    if (Use()) {
        alGenBuffers(1, &buffer);
        if (!Check("creating a clip")) buffer = 0;
    }
    if (buffer) {
        const int rate = sampleRate > 0 ? sampleRate : DefaultRate;
        // An empty clip still gets one silent sample: a buffer without data cannot be queued everywhere.
        static const float silence[1] = {0};
        std::span<const float> data = samples.empty() ? std::span<const float>(silence) : samples;
        if (floatClips) {
            alBufferData(buffer, AL_FORMAT_MONO_FLOAT32, data.data(), static_cast<ALsizei>(data.size_bytes()),
                         rate);
        } else {
            std::vector<int16_t> pcm(data.size());
            for (size_t i = 0; i < data.size(); ++i) {
                // NaN and infinities become silence and the rest is clamped, so the product fits
                // 16 bits: 0.5 gives 16383.5, rounded to 16384, and -2 gives -32767.
                float v = std::isfinite(data[i]) ? std::clamp(data[i], -1.0f, 1.0f) : 0.0f;
                pcm[i] = static_cast<int16_t>(std::lround(v * 32767.0f));
            }
            alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(pcm.size() * 2), rate);
        }
        if (!Check("filling a clip")) {
            alDeleteBuffers(1, &buffer);
            buffer = 0;
        }
    }
    // Pushed even when it is 0, so that ids keep matching positions; SetClip treats such a clip as
    // unknown.
    clips.push_back(buffer);
    return static_cast<ClipId>(clips.size());
}

SourceId OpenAlAudio::CreateSource() {
    sources.push_back(Source{});
    return static_cast<SourceId>(sources.size());
}

// Prefers a free voice already holding the clip, then a new AL source, then a free voice rebound
// to the clip. With voices A (held), B (free), A (free), asking for A gives index 2; asking for C
// adds index 3, or rebinds index 1 when AL makes no more sources. The clip must have a buffer,
// which SetClip checks, since clips is indexed here without a test.
int OpenAlAudio::TakeVoice(ClipId clip, SourceId holder) {
    int spare = -1;
    for (size_t i = 0; i < voices.size(); ++i) {
        if (voices[i].Holder != 0) continue;
        if (voices[i].Clip == clip) {
            voices[i].Holder = holder;
            return static_cast<int>(i);
        }
        if (spare < 0) spare = static_cast<int>(i);
    }
    const ALint buffer = static_cast<ALint>(clips[clip - 1]);
    unsigned handle = 0;
    alGenSources(1, &handle);
    if (alGetError() == AL_NO_ERROR && handle) {
        // Non-positional: every source sits on the listener.
        alSourcei(handle, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(handle, AL_POSITION, 0, 0, 0);
        alSourcef(handle, AL_ROLLOFF_FACTOR, 0);
        alSourcei(handle, AL_BUFFER, buffer);
        if (!Check("setting up a source")) {
            alDeleteSources(1, &handle);
            return -1;
        }
        // Voices are appended and not removed before the destructor, so the indices kept in
        // Source::Voice stay right.
        voices.push_back({handle, clip, holder});
        return static_cast<int>(voices.size() - 1);
    }
    // Out of AL sources: rebind a free one after all.
    if (spare < 0) {
        Check("creating a source");
        return -1;
    }
    Voice& v = voices[static_cast<size_t>(spare)];
    // AL takes a new buffer only on a source that is neither playing nor paused; SetClip stops a
    // voice before freeing it.
    alSourcei(v.Handle, AL_BUFFER, buffer);
    if (!Check("setting a clip")) return -1;
    // Changed only after AL took the buffer, so a failed rebind leaves the voice free and listed
    // under its old clip.
    v.Clip = clip;
    v.Holder = holder;
    return spare;
}

// A reused voice still carries its last holder's settings, and the setters merely remember values
// while a source has no clip, so all three are written here. Does nothing when TakeVoice returned
// -1.
void OpenAlAudio::Apply(const Source& s) {
    const unsigned h = Handle(s);
    if (!h) return;
    alSourcef(h, AL_GAIN, s.Volume);
    alSourcef(h, AL_PITCH, s.Pitch);
    alSourcei(h, AL_LOOPING, s.Looping ? AL_TRUE : AL_FALSE);
}

void OpenAlAudio::SetClip(SourceId id, ClipId clip) {
    if (id == 0 || id > sources.size() || !Use()) return;
    Source& s = sources[id - 1];
    const bool known = clip != 0 && clip <= clips.size() && clips[clip - 1] != 0;
    if (s.Voice >= 0) {
        Voice& v = voices[static_cast<size_t>(s.Voice)];
        alSourceStop(v.Handle);
        if (known && v.Clip == clip) { // the same clip again: just stopped, as on a rebind
            Check("setting a clip");
            return;
        }
        v.Holder = 0;
        s.Voice = -1;
    }
    if (!known) return;
    // This may grow voices, so a Voice reference taken earlier must not be used afterwards; s
    // points into sources, which TakeVoice leaves alone.
    s.Voice = TakeVoice(clip, id);
    Apply(s);
    Check("setting a clip");
}

void OpenAlAudio::SetVolume(SourceId id, float volume) {
    if (id == 0 || id > sources.size()) return;
    Source& s = sources[id - 1];
    // Stored before the voice is looked up, so a volume set without a clip waits for SetClip to
    // apply it. NaN and infinities count as 0.
    s.Volume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
    const unsigned h = Handle(s);
    if (!h || !Use()) return;
    alSourcef(h, AL_GAIN, s.Volume);
    Check("setting a volume");
}

void OpenAlAudio::SetPitch(SourceId id, float pitch) {
    if (id == 0 || id > sources.size()) return;
    Source& s = sources[id - 1];
    // 20 becomes 8 and -1 becomes 0.01, as AL needs a pitch above zero; NaN and infinities give
    // the normal rate.
    s.Pitch = std::isfinite(pitch) ? std::clamp(pitch, 0.01f, 8.0f) : 1.0f;
    const unsigned h = Handle(s);
    if (!h || !Use()) return;
    alSourcef(h, AL_PITCH, s.Pitch);
    Check("setting a pitch");
}

void OpenAlAudio::SetLooping(SourceId id, bool looping) {
    if (id == 0 || id > sources.size()) return;
    Source& s = sources[id - 1];
    s.Looping = looping;
    const unsigned h = Handle(s);
    if (!h || !Use()) return;
    alSourcei(h, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    Check("setting looping");
}

void OpenAlAudio::Play(SourceId id) {
    const Source* s = Find(id);
    if (!s || !Handle(*s) || !Use()) return;
    // Rewinding first makes the sound start at its first sample, whatever state the source was in.
    alSourceRewind(Handle(*s));
    alSourcePlay(Handle(*s));
    Check("playing a source");
}

void OpenAlAudio::Stop(SourceId id) {
    const Source* s = Find(id);
    if (!s || !Handle(*s) || !Use()) return;
    alSourceStop(Handle(*s));
    Check("stopping a source");
}

bool OpenAlAudio::IsPlaying(SourceId id) const {
    const Source* s = Find(id);
    if (!s || !Handle(*s) || !Use()) return false;
    // Stays in place if the query fails, which then reads as not playing.
    ALint state = AL_STOPPED;
    alGetSourcei(Handle(*s), AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

float OpenAlAudio::Volume(SourceId id) const {
    const Source* s = Find(id);
    return s ? s->Volume : 0.0f;
}

void OpenAlAudio::SetListenerVolume(float volume) {
    listenerVolume = std::isfinite(volume) ? std::max(0.0f, volume) : 0.0f;
    if (!Use()) return;
    alListenerf(AL_GAIN, listenerVolume);
    Check("setting the listener volume");
}

} // namespace Orvex::Platform::OpenAl

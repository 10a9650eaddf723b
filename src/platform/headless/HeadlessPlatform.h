#pragma once
// A platform without a window, GPU or sound card, for tests and tools.
//
// Everything a test might want to script is a public field: the clock, the
// screen, the devices of the next frame. Everything the game asks of the
// platform is recorded: mesh contents, draw submissions, audio calls, the store.
// Graphics keeps the GL backend's contract: draws it would reject are not recorded.

#include <cstddef>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "platform/codec/Deflate.h"
#include "platform/headless/HeadlessBlobStore.h"

namespace Orvex::Platform::Headless {

class HeadlessSystem final : public ISystem {
public:
    double Now = 0;       ///< seconds since start
    float LastFrame = 0;  ///< what FrameTime returns
    int Width = 1280, Height = 720;
    std::optional<Rect> Safe; ///< defaults to the whole screen
    bool Mobile = false, Android = false;
    std::string Launch;
    std::optional<std::string> Build;
    bool KeepAwake = false, Vsync = false, Quit = false;
    int TargetFrameRate = 0;
    bool FullscreenAllowed = true, IsFullscreen = false, ReducedMotion = false;

    double RealTime() const override { return Now; }
    float FrameTime() const override { return LastFrame; }
    uint32_t Ticks() const override { return static_cast<uint32_t>(static_cast<uint64_t>(Now * 1000.0)); }
    int ScreenWidth() const override { return Width; }
    int ScreenHeight() const override { return Height; }
    Rect SafeArea() const override { return Safe ? *Safe : Rect(0, 0, float(Width), float(Height)); }
    bool IsMobile() const override { return Mobile; }
    bool IsAndroid() const override { return Android; }
    std::string_view LaunchAddress() const override { return Launch; }
    void SetKeepAwake(bool on) override { KeepAwake = on; }
    void SetVsync(bool on) override { Vsync = on; }
    void SetTargetFrameRate(int fps) override { TargetFrameRate = fps; }
    void RequestQuit() override { Quit = true; }
    bool QuitRequested() const override { return Quit; }
    std::optional<std::string_view> BuildInfo() const override {
        if (!Build) return std::nullopt;
        return std::string_view(*Build);
    }
    bool CanFullscreen() const override { return FullscreenAllowed; }
    bool Fullscreen() const override { return IsFullscreen; }
    void SetFullscreen(bool on) override { IsFullscreen = FullscreenAllowed && on; }
    bool PrefersReducedMotion() const override { return ReducedMotion; }
};

/// operator new alone promises only 8-byte alignment on some targets (wasm32); WriteVertices promises 16.
template <class T>
struct Aligned16 {
    using value_type = T;
    static constexpr std::align_val_t Align{16};
    Aligned16() = default;
    template <class U>
    Aligned16(const Aligned16<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), Align)); }
    void deallocate(T* p, size_t) { ::operator delete(p, Align); }
    template <class U>
    bool operator==(const Aligned16<U>&) const { return true; }
};

class HeadlessGraphics final : public IGraphics {
public:
    struct Mesh {
        std::string Name;
        VertexLayout Layout{};
        int VertexCapacity = 0;
        std::vector<uint32_t> Indices;
        /// VertexCapacity * Stride bytes: what WriteVertices hands out
        std::vector<unsigned char, Aligned16<unsigned char>> Vertices;
        int VertexCount = 0;                 ///< vertices made the contents by the last CommitMesh
        int IndexCount = 0;                  ///< drawn index range; 0 while a write is open
        int Uploads = 0;                     ///< CommitMesh calls
        bool Writing = false;                ///< WriteVertices was called since the last CommitMesh
        bool Alive = true;
    };
    struct Draw {
        MeshId Mesh;
        MaterialId Material;
        const Camera* Cam;
        int Layer;
        int IndexCount; ///< the range at the time of the draw
    };

    std::vector<Mesh> Meshes;            ///< MeshId n is Meshes[n - 1]
    std::vector<std::string> Materials;  ///< MaterialId n is Materials[n - 1]
    std::vector<const Camera*> Cameras;
    std::vector<Draw> Pending;           ///< this frame's draws: live mesh, known material
    std::vector<Draw> LastFrame;         ///< the draws of the last presented frame
    int FramesPresented = 0;
    int ScreenWidth = 1280, ScreenHeight = 720;

    MaterialId CreateMaterial(std::string_view shaderName) override;
    MeshId CreateMesh(std::string_view name, const VertexLayout& layout, int vertexCapacity,
                      std::span<const uint32_t> indices) override;
    std::span<std::byte> WriteVertices(MeshId mesh) override;
    void CommitMesh(MeshId mesh, int vertexCount, int indexCount) override;
    void DrawMesh(MeshId mesh, MaterialId material, const Camera& camera, int layer) override;
    void DestroyMesh(MeshId mesh) override;
    void AddCamera(const Camera& camera) override;
    void RemoveCamera(const Camera& camera) override;
    Vector2 WorldToScreen(const Camera& camera, Vector3 world) const override;

    /// Moves Pending to LastFrame.
    void Present();
    Mesh* Find(MeshId id);
    const Mesh* Find(MeshId id) const;
};

class HeadlessAudio final : public IAudio {
public:
    struct Clip {
        std::string Name;
        std::vector<float> Samples;
        int SampleRate = 0;
    };
    struct Source {
        ClipId Clip = 0;
        float Volume = 1, Pitch = 1;
        bool Looping = false, Playing = false;
        double PlayedFor = 0; ///< seconds since the last Play
        int Plays = 0;
    };
    enum class Op { Play, Stop };
    struct Call {
        Op What;
        SourceId Source;
        ClipId Clip;
        float Volume, Pitch;
    };

    /// Calls keeps at most this many: a long run must not grow without bound.
    static constexpr size_t MaxCalls = 1024;

    bool DeviceAvailable = true;
    float Listener = 1;
    std::vector<Clip> Clips;     ///< ClipId n is Clips[n - 1]
    std::vector<Source> Sources; ///< SourceId n is Sources[n - 1]
    /// The latest Play and Stop calls, in order; when full, the older half is dropped.
    std::vector<Call> Calls;
    size_t DroppedCalls = 0; ///< calls dropped from the front of Calls so far

    HeadlessAudio() { Calls.reserve(MaxCalls); }

    /// Lets time pass: non-looping sources stop once their clip has played out.
    void Advance(double seconds);

    bool Available() const override { return DeviceAvailable; }
    ClipId CreateClip(std::string_view name, std::span<const float> samples, int sampleRate) override;
    SourceId CreateSource() override;
    void SetClip(SourceId source, ClipId clip) override;
    void SetVolume(SourceId source, float volume) override;
    void SetPitch(SourceId source, float pitch) override;
    void SetLooping(SourceId source, bool looping) override;
    void Play(SourceId source) override;
    void Stop(SourceId source) override;
    bool IsPlaying(SourceId source) const override;
    float Volume(SourceId source) const override;
    void SetListenerVolume(float volume) override { Listener = volume; }
    float ListenerVolume() const override { return Listener; }

    Source* Find(SourceId id);
    const Source* Find(SourceId id) const;

private:
    void Record(const Call& c);
};

class HeadlessStore final : public IStore {
public:
    std::map<std::string, std::string, std::less<>> Values;
    std::map<std::string, std::string, std::less<>> Flushed; ///< what the last good Flush wrote
    bool FailWrites = false;
    int Flushes = 0;

    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;
    void Remove(std::string_view key) override;
    bool Flush() override;
    bool Update(std::string_view key, const Merge& merge) override;
};

class HeadlessInput final : public IInput {
public:
    struct RumbleCall {
        float Low, High, Seconds;
    };
    /// Rumble keeps at most this many calls, dropping the oldest.
    static constexpr size_t MaxRumbles = 64;

    std::optional<KeyboardState> Keys;
    std::optional<MouseState> Pointer;
    std::optional<GamepadState> Pad;
    std::optional<TouchscreenState> Touches;
    bool PadRumbles = false;           ///< the scripted pad has motors (only while Pad is set)
    std::vector<RumbleCall> Rumbles;   ///< calls that reached a pad able to rumble, oldest first

    HeadlessInput() { Rumbles.reserve(MaxRumbles); }

    const KeyboardState* Keyboard() const override { return Keys ? &*Keys : nullptr; }
    const MouseState* Mouse() const override { return Pointer ? &*Pointer : nullptr; }
    const GamepadState* Gamepad() const override { return Pad ? &*Pad : nullptr; }
    const TouchscreenState* Touchscreen() const override { return Touches ? &*Touches : nullptr; }
    bool CanRumble() const override { return Pad && PadRumbles; }
    void Rumble(float low, float high, float seconds) override {
        if (!CanRumble()) return;
        if (Rumbles.size() >= MaxRumbles) Rumbles.erase(Rumbles.begin());
        Rumbles.push_back({low, high, seconds});
    }
};

class HeadlessPlatform final : public IPlatform {
public:
    HeadlessSystem SystemState;
    HeadlessGraphics GraphicsState;
    HeadlessAudio AudioState;
    HeadlessStore StoreState;
    HeadlessInput InputState;
    HeadlessBlobStore BlobState;
    Platform::Codec::PortableCodec CodecState;

    float FrameDelta = 1.0f / 60.0f; ///< how far each BeginFrame moves the clock
    FrameEvents NextEvents;          ///< returned, then cleared, by the next BeginFrame

    FrameEvents BeginFrame() override;
    void EndFrame() override;

    ISystem& System() override { return SystemState; }
    IGraphics& Graphics() override { return GraphicsState; }
    IAudio& Audio() override { return AudioState; }
    IStore& Store() override { return StoreState; }
    IInput& Input() override { return InputState; }
    IBlobStore& Blobs() override { return BlobState; }
    const ICodec& Codec() override { return CodecState; }
};

} // namespace Orvex::Platform::Headless

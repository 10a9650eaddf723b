#pragma once
// What the game needs from the machine, and nothing more.
//
// Policy:
// - Nothing above this folder includes SDL, GL, AL or Emscripten headers. A
//   backend (sdl/, web/, headless/) implements these interfaces; sdl/ and web/
//   share the GL renderer (gl/), the OpenAL audio (openal/) and the device
//   bookkeeping beside this header (InputTracker.h, TouchTracker.h, FrameClock.h).
// - Every call is safe at any time. A backend whose device failed to open (no
//   sound card, no store folder) keeps answering: calls become no-ops and
//   queries return neutral values. It says what failed once, on stderr.
// - Pixels have their origin at the bottom-left corner with y up, in drawable
//   (HiDPI) pixels. Backends convert once; the game never flips y.
// - Device snapshots describe exactly one frame. "Pressed" means the button
//   went down during the frame, even if it also came back up in it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/Color.h"
#include "core/Rect.h"
#include "core/Vector.h"

namespace Orvex::Platform {

using Core::Color;
using Core::Rect;
using Core::Vector2;
using Core::Vector3;

// ---------------------------------------------------------------- system

class ISystem {
public:
    virtual ~ISystem() = default;
    /// Seconds since start, unscaled, monotonic.
    virtual double RealTime() const = 0;
    /// Seconds between the start of the previous frame and this one, unscaled. 0 on the first frame.
    virtual float FrameTime() const = 0;
    /// Milliseconds since start, wrapping at 2^32.
    virtual uint32_t Ticks() const = 0;
    /// Drawable size in pixels; either may be 0 (minimised).
    virtual int ScreenWidth() const = 0;
    virtual int ScreenHeight() const = 0;
    /// The part of the screen free of notches and system bars, in pixels.
    virtual Rect SafeArea() const = 0;
    /// Phone or tablet.
    virtual bool IsMobile() const = 0;
    virtual bool IsAndroid() const = 0;
    /// Web: the page URL. Desktop: the command-line arguments joined by spaces.
    virtual std::string_view LaunchAddress() const = 0;
    virtual void SetKeepAwake(bool on) = 0;
    virtual void SetVsync(bool on) = 0;
    /// Frames per second to cap at; 0 for the platform's own pacing.
    virtual void SetTargetFrameRate(int fps) = 0;
    virtual void RequestQuit() = 0;
    virtual bool QuitRequested() const = 0;
    /// The "BuildInfo" text resource, if the build provided one.
    virtual std::optional<std::string_view> BuildInfo() const = 0;
    /// Whether the game may switch fullscreen itself (a desktop window; a browser that allows it).
    virtual bool CanFullscreen() const = 0;
    virtual bool Fullscreen() const = 0;
    /// Asks for fullscreen on or off. A browser may refuse it, or grant it a moment later.
    virtual void SetFullscreen(bool on) = 0;
    /// The user asked the system for less motion (the browser's prefers-reduced-motion; the
    /// desktop's --reduced-motion switch). Read at start.
    virtual bool PrefersReducedMotion() const = 0;
};

// ---------------------------------------------------------------- graphics

/// Plain orthographic camera looking along +z at the z = 0 plane.
struct Camera {
    float OrthoHalfHeight = 5;
    Vector3 Position{0, 0, -10};
    /// Width over height; the backend keeps it equal to the screen's.
    float Aspect = 1;
    bool ClearColor = true;  ///< else keep what earlier cameras drew
    Color Background{0, 0, 0, 1};
    bool ClearDepth = true;
    /// Cameras draw in increasing depth order.
    float Depth = 0;
    /// The clipped depth range in front of Position; the game draws at z = 0, inside it.
    float Near = 0.1f, Far = 100;
};

using MaterialId = uint32_t; ///< 0 is "none"
using MeshId = uint32_t;     ///< 0 is "none"

struct VertexAttribute {
    int Components; ///< float32 components
    int Offset;     ///< bytes from the vertex start
};

/// One interleaved stream of float attributes: position, colour, first texcoord.
struct VertexLayout {
    std::array<VertexAttribute, 3> Attributes;
    int Stride; ///< bytes
};

class IGraphics {
public:
    virtual ~IGraphics() = default;
    /// A material from a named shader ("OrvexLine"). 0 when the shader is unknown or fails.
    virtual MaterialId CreateMaterial(std::string_view shaderName) = 0;
    /// A dynamic mesh for up to `vertexCapacity` vertices; `indices` are written once, now.
    virtual MeshId CreateMesh(std::string_view name, const VertexLayout& layout, int vertexCapacity,
                              std::span<const uint32_t> indices) = 0;
    /// Storage to write the mesh's next upload into, in place: vertexCapacity × layout.Stride bytes,
    /// 16-byte aligned. Valid until this mesh's next CommitMesh or DestroyMesh; asking again before
    /// then returns the same storage. Whatever the mesh held before is gone: it draws nothing until
    /// the next CommitMesh. Empty for an unknown or destroyed mesh.
    virtual std::span<std::byte> WriteVertices(MeshId mesh) = 0;
    /// Makes vertices [0, vertexCount) written through WriteVertices the mesh's contents and sets the
    /// drawn index range to [0, indexCount). Sizes are clamped to capacity; with no WriteVertices since
    /// the last commit the vertices stay as they were and only the index range changes. No validation.
    virtual void CommitMesh(MeshId mesh, int vertexCount, int indexCount) = 0;
    /// Draws the mesh this frame only, identity transform, through `camera` only. A draw of an
    /// unknown or destroyed mesh, or with a material that is 0 or unknown, is dropped at once.
    /// The camera must stay alive until the frame is presented, or be removed before it goes.
    virtual void DrawMesh(MeshId mesh, MaterialId material, const Camera& camera, int layer) = 0;
    virtual void DestroyMesh(MeshId mesh) = 0;
    /// Registers a camera to be cleared and drawn every frame, in depth order, even with no meshes.
    virtual void AddCamera(const Camera& camera) = 0;
    /// Unregisters the camera and drops its draws of this frame.
    virtual void RemoveCamera(const Camera& camera) = 0;
    /// Screen pixels (origin bottom-left) of a world point seen through `camera`.
    virtual Vector2 WorldToScreen(const Camera& camera, Vector3 world) const = 0;
};

// ---------------------------------------------------------------- audio

using ClipId = uint32_t;   ///< 0 is "none"
using SourceId = uint32_t; ///< 0 is "none"

class IAudio {
public:
    virtual ~IAudio() = default;
    /// False when no output device could be opened; everything still works silently. The game
    /// plays the same either way; tools and tests read it to tell a silent run from a failed one.
    virtual bool Available() const = 0;
    /// A fully loaded mono clip. Never 0, even without a device.
    virtual ClipId CreateClip(std::string_view name, std::span<const float> samples, int sampleRate) = 0;
    virtual SourceId CreateSource() = 0;
    virtual void SetClip(SourceId source, ClipId clip) = 0;
    virtual void SetVolume(SourceId source, float volume) = 0;
    virtual void SetPitch(SourceId source, float pitch) = 0;
    virtual void SetLooping(SourceId source, bool looping) = 0;
    /// Starts from the beginning, cutting off what the source was playing.
    virtual void Play(SourceId source) = 0;
    virtual void Stop(SourceId source) = 0;
    virtual bool IsPlaying(SourceId source) const = 0;
    virtual float Volume(SourceId source) const = 0;
    /// The listener's global volume: 0 silences every source without changing its own volume.
    virtual void SetListenerVolume(float volume) = 0;
    virtual float ListenerVolume() const = 0;
};

// ---------------------------------------------------------------- store

/// Persistent text key-value store, possibly shared with other running copies
/// of the game. Set changes memory only; Flush makes it durable by re-reading
/// what is stored now, laying this run's changed keys over it and replacing the
/// old contents atomically, so a failed or interrupted write leaves what was
/// stored before and another copy's keys survive. Only "nothing stored yet"
/// reads as empty: a store that cannot be read is left alone for the run.
class IStore {
public:
    /// Gets the value stored now under the key (nullopt: none) and returns the value to store.
    using Merge = std::function<std::string(const std::optional<std::string>& stored)>;

    virtual ~IStore() = default;
    virtual std::optional<std::string> Get(std::string_view key) const = 0;
    virtual void Set(std::string_view key, std::string_view value) = 0;
    virtual void Remove(std::string_view key) = 0;
    /// False when the write failed; the in-memory table is kept either way.
    virtual bool Flush() = 0;
    /// Read-merge-write of one key as a single step against other writers, then a Flush.
    /// `merge` runs at most once, and never when the stored value cannot be read. False
    /// when nothing was written; the key then keeps its in-memory value.
    virtual bool Update(std::string_view key, const Merge& merge) = 0;
};

// ---------------------------------------------------------------- replay files

/// Named binary files kept beside the store (desktop: files in its folder; web:
/// localStorage items of their own, never the store's). A Write replaces the
/// whole file or nothing: a failed or interrupted one leaves the old bytes.
/// Names are 1..64 characters of [a-z0-9.-], not starting with '.'; others are refused.
class IBlobStore {
public:
    enum class WriteResult {
        Ok,
        Full,   ///< no room (disk full, quota): removing other files may help
        Failed, ///< anything else
    };
    virtual ~IBlobStore() = default;
    virtual WriteResult Write(std::string_view name, std::span<const uint8_t> bytes) = 0;
    /// The file's bytes; nullopt when absent, unreadable or longer than `maxBytes`.
    virtual std::optional<std::vector<uint8_t>> Read(std::string_view name, size_t maxBytes) const = 0;
    /// True when the file is gone afterwards (absent counts).
    virtual bool Remove(std::string_view name) = 0;
    /// Names of the files there now, in no particular order.
    virtual std::vector<std::string> List() const = 0;
    /// True when the files take room from the IStore's (one browser quota), so removing one
    /// may let a store write that failed for room succeed.
    virtual bool SharesRoomWithStore() const = 0;
};

/// zlib-format (RFC 1950) compression. Every backend reads what any other writes.
class ICodec {
public:
    virtual ~ICodec() = default;
    virtual std::vector<uint8_t> Compress(std::span<const uint8_t> raw) const = 0;
    /// nullopt when damaged, cut short, or longer than `maxBytes` once inflated.
    virtual std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> packed, size_t maxBytes) const = 0;
};

// ---------------------------------------------------------------- devices

enum class Key : uint8_t {
    W, A, S, D, Up, Down, Left, Right,
    Space, LeftShift, RightShift, Enter, KeypadEnter, Escape,
    P, Q, M,
    // Only for rebinding: the rest of the letters, the digits and the control keys.
    B, C, E, F, G, H, I, J, K, L, N, O, R, T, U, V, X, Y, Z,
    Digit0, Digit1, Digit2, Digit3, Digit4, Digit5, Digit6, Digit7, Digit8, Digit9,
    LeftControl, RightControl,
    Count
};

struct ButtonState {
    bool Held = false;
    bool Pressed = false; ///< went down this frame
};

struct KeyboardState {
    std::array<ButtonState, static_cast<size_t>(Key::Count)> Keys{};
    /// Any key at all (not only the named ones) went down this frame.
    bool AnyPressed = false;

    const ButtonState& operator[](Key k) const { return Keys[static_cast<size_t>(k)]; }
    ButtonState& operator[](Key k) { return Keys[static_cast<size_t>(k)]; }
};

struct MouseState {
    Vector2 Position; ///< pixels, origin bottom-left
    ButtonState Left, Right;
};

enum class PadButton : uint8_t {
    South, East, West, North, Start, Select,
    LeftShoulder, RightShoulder, LeftTrigger, RightTrigger,
    Count
};

struct GamepadState {
    Vector2 LeftStick, RightStick; ///< -1..1 each axis, y up
    Vector2 Dpad;                  ///< each axis -1, 0 or 1, y up
    std::array<ButtonState, static_cast<size_t>(PadButton::Count)> Buttons{};

    const ButtonState& operator[](PadButton b) const { return Buttons[static_cast<size_t>(b)]; }
    ButtonState& operator[](PadButton b) { return Buttons[static_cast<size_t>(b)]; }
};

enum class TouchPhase : uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int32_t Id = 0;   ///< stable while the finger is down
    TouchPhase Phase = TouchPhase::Began;
    Vector2 Position; ///< pixels, origin bottom-left
};

struct TouchscreenState {
    static constexpr int MaxTouches = 16;
    std::array<Touch, MaxTouches> Touches{};
    int Count = 0; ///< fingers that ended this frame are still listed, with their phase

    std::span<const Touch> Active() const { return {Touches.data(), static_cast<size_t>(Count)}; }
};

/// This frame's devices; a null pointer means "not present this frame".
class IInput {
public:
    virtual ~IInput() = default;
    virtual const KeyboardState* Keyboard() const = 0;
    virtual const MouseState* Mouse() const = 0;
    virtual const GamepadState* Gamepad() const = 0;
    virtual const TouchscreenState* Touchscreen() const = 0;
    /// Whether a connected gamepad can rumble. False when there is none.
    virtual bool CanRumble() const = 0;
    /// Rumbles the gamepads for `seconds`: `low` and `high` are the strengths (0..1) of the
    /// heavy and the light motor. Replaces a rumble still running; a no-op without one that can.
    virtual void Rumble(float low, float high, float seconds) = 0;
};

// ---------------------------------------------------------------- the frame

/// What happened to the application between two frames.
struct FrameEvents {
    bool FocusLost = false; ///< the window lost input focus
    bool Paused = false;    ///< minimised or sent to the background
    bool Quit = false;      ///< the window was closed or a quit was requested
    bool GamepadLost = false; ///< the pad used last (or the only one) was unplugged
};

class IPlatform {
public:
    virtual ~IPlatform() = default;
    /// Polls events, advances the clock and builds this frame's device snapshots.
    virtual FrameEvents BeginFrame() = 0;
    /// Draws the registered cameras in depth order and presents.
    virtual void EndFrame() = 0;

    virtual ISystem& System() = 0;
    virtual IGraphics& Graphics() = 0;
    virtual IAudio& Audio() = 0;
    virtual IStore& Store() = 0;
    virtual IInput& Input() = 0;
    virtual IBlobStore& Blobs() = 0;
    virtual const ICodec& Codec() = 0;
};

} // namespace Orvex::Platform

/*
 * Runs the game on SDL: it opens a window with a GL context, turns each frame's events into input
 * snapshots and frame flags, presents the picture and holds the frame rate. Create fills an Impl
 * that owns the devices, and the accessors hand out references into it, valid while the platform
 * lives. BeginFrame starts the clock that EndFrame later waits against. SetVsync, the probe in
 * BeginFrame and the cap in EndFrame work together through state kept in SdlSystem.
 */
#include "platform/sdl/SdlPlatform.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "platform/FrameClock.h"
#include "platform/codec/ZlibCodec.h"
#include "platform/gl/Gl.h"
#include "platform/gl/GlGraphics.h"
#include "platform/gl/Resources.h"
#include "platform/openal/OpenAlAudio.h"
#include "platform/sdl/SdlInput.h"
#include "platform/store/FileBlobStore.h"
#include "platform/store/FileStore.h"

namespace Orvex::Platform::Sdl {

namespace {

constexpr uint32_t Subsystems = SDL_INIT_VIDEO | SDL_INIT_EVENTS;

// Holds the window handle, clock and pacing state behind ISystem. It does not own the window;
// Impl's destructor destroys it.
class SdlSystem final : public ISystem {
public:
    /// Cap when the display's rate is unknown and vsync does not pace the frames.
    static constexpr int UnknownRefreshCap = 240;
    /// Frames measured after vsync is turned on, to see whether it really waits.
    static constexpr int VsyncProbeFrames = 60;

    SDL_Window* Window = nullptr;
    std::string Launch;
    bool Offscreen = false;
    bool ReducedMotion = false;
    bool Quit = false;
    int TargetFps = 0;
    int FallbackFps = 0; ///< a cap of our own while vsync is wanted but does not pace; 0 none
    int ProbeLeft = 0;   ///< frames still to measure for VsyncProbeFrames
    double ProbeStart = -1;
    uint64_t Start = 0;
    FrameClock Clock;
    int DrawableWidth = 0, DrawableHeight = 0;
    std::string Platform = SDL_GetPlatform();

    double RealTime() const override {
        return static_cast<double>(SDL_GetPerformanceCounter() - Start) /
               static_cast<double>(SDL_GetPerformanceFrequency());
    }
    float FrameTime() const override { return Clock.Delta(); }
    // Goes through 64 bits because converting a double too large for uint32_t is undefined. The
    // second cast wraps instead, back to 0 after 2^32 ms, about 49.7 days.
    uint32_t Ticks() const override { return static_cast<uint32_t>(static_cast<uint64_t>(RealTime() * 1000.0)); }
    int ScreenWidth() const override { return DrawableWidth; }
    int ScreenHeight() const override { return DrawableHeight; }
    // SDL2 has no safe-area query on the desktop: the whole drawable is safe.
    Rect SafeArea() const override {
        return {0, 0, static_cast<float>(DrawableWidth), static_cast<float>(DrawableHeight)};
    }
    bool IsMobile() const override { return Platform == "Android" || Platform == "iOS"; }
    bool IsAndroid() const override { return Platform == "Android"; }
    std::string_view LaunchAddress() const override { return Launch; }
    void SetKeepAwake(bool on) override { on ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver(); }
    // Chooses how frames are paced. The old cap and probe are cleared first, so a change at run
    // time leaves no stale cap behind. SDL applies the interval to the current GL context, so one
    // must exist.
    void SetVsync(bool on) override {
        if (Offscreen) return; // tools and tests render as fast as they can
        FallbackFps = 0;
        ProbeLeft = 0;
        if (!on) {
            SDL_GL_SetSwapInterval(0);
            return;
        }
        const char* driver = SDL_GetCurrentVideoDriver();
        const bool noDisplay = driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
        if (noDisplay) {
            FallbackFps = RefreshRate(); // nothing to wait for
        } else if (SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0) {
            // Some drivers accept the interval and never wait: measure.
            ProbeLeft = VsyncProbeFrames;
            ProbeStart = -1;
        } else {
            FallbackFps = RefreshRate();
        }
    }
    void SetTargetFrameRate(int fps) override { TargetFps = std::max(0, fps); }
    void RequestQuit() override { Quit = true; }
    bool QuitRequested() const override { return Quit; }
    std::optional<std::string_view> BuildInfo() const override { return Gl::Resources::BuildInfo(); }
    bool CanFullscreen() const override { return Window != nullptr; }
    bool Fullscreen() const override {
        // The desktop flag includes the plain fullscreen bit, so either kind of fullscreen passes
        // this nonzero test.
        return Window && (SDL_GetWindowFlags(Window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    }
    void SetFullscreen(bool on) override {
        if (Window && on != Fullscreen()) SDL_SetWindowFullscreen(Window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }
    bool PrefersReducedMotion() const override { return ReducedMotion; }

    /// The display's refresh rate in Hz, or UnknownRefreshCap when it does not say.
    int RefreshRate() const {
        SDL_DisplayMode m;
        if (Window && SDL_GetWindowDisplayMode(Window, &m) == 0 && m.refresh_rate > 0) return m.refresh_rate;
        return UnknownRefreshCap;
    }
    /// Called once per frame, at its start: finishes the vsync probe.
    void MeasureVsync(double frameStart) {
        if (ProbeLeft <= 0) return;
        if (ProbeStart < 0) {
            // The first call only marks the start, so the 60 calls after it span 60 whole frames.
            ProbeStart = frameStart;
            return;
        }
        if (--ProbeLeft > 0) return;
        // Frames half again as fast as the display can show mean nothing waits for it.
        const int rate = RefreshRate();
        const double elapsed = frameStart - ProbeStart;
        // At 60 Hz the limit is 60 / (1.5 * 60) = 0.67 s. If 60 frames took 0.5 s they ran at 120
        // per second, so the cap becomes 60; if they took 1.0 s, no cap is set.
        if (elapsed < VsyncProbeFrames / (1.5 * rate)) FallbackFps = rate;
    }
    /// Frames per second EndFrame holds to; 0 for none.
    int FrameCap() const { return TargetFps > 0 ? TargetFps : FallbackFps; }
};

} // namespace

// Everything the platform owns, built step by step in Create. Graphics is null until a context
// exists, so UpdateSize and the frame methods need that step done; the destructor copes with a
// half-built Impl.
struct SdlPlatform::Impl {
    SdlOptions Options;
    bool Gles = false;
    bool Controllers = false;
    SDL_GLContext Context = nullptr;
    SdlSystem System;
    std::unique_ptr<Gl::GlGraphics> Graphics;
    SdlInput Input;
    std::unique_ptr<OpenAl::OpenAlAudio> Audio;
    std::unique_ptr<Store::FileStore> Store;
    std::unique_ptr<Store::FileBlobStore> Blobs;
    Platform::Codec::ZlibCodec Zlib;
    PixelMapping Map;

    // Tools may hold two platforms at once; GL calls must reach this one's context.
    void MakeCurrent() {
        if (SDL_GL_GetCurrentContext() != Context) SDL_GL_MakeCurrent(System.Window, Context);
    }

    // Hands one reading of the sizes to input mapping, ISystem and the renderer, so all three
    // agree. On a HiDPI screen a 1280x720 window may have a 2560x1440 drawable, hence both sizes.
    void UpdateSize() {
        SDL_GetWindowSize(System.Window, &Map.WindowWidth, &Map.WindowHeight);
        SDL_GL_GetDrawableSize(System.Window, &Map.DrawableWidth, &Map.DrawableHeight);
        System.DrawableWidth = Map.DrawableWidth;
        System.DrawableHeight = Map.DrawableHeight;
        Graphics->SetDrawableSize(Map.DrawableWidth, Map.DrawableHeight);
    }

    void ToggleFullscreen() { System.SetFullscreen(!System.Fullscreen()); }

    // Takes things down in dependency order: pads before the controller subsystem, and GL objects
    // while their context still exists and is current. Graphics is reset by hand because members
    // are otherwise destroyed after this body. When Create got no context, Context and Window are
    // null and their steps are skipped.
    ~Impl() {
        Input.CloseAll();
        if (Context) {
            SDL_GL_MakeCurrent(System.Window, Context);
            Graphics.reset();
            SDL_GL_DeleteContext(Context);
        }
        if (System.Window) SDL_DestroyWindow(System.Window);
        if (Controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        SDL_QuitSubSystem(Subsystems);
    }
};

namespace {

struct ContextKind {
    int Profile, Major, Minor;
    bool Gles;
    const char* Name;
};

// Desktop GL first; GLES 3.0 runs the same shader on machines without desktop GL 3.3.
constexpr ContextKind Kinds[] = {
    {SDL_GL_CONTEXT_PROFILE_CORE, 3, 3, false, "OpenGL 3.3 core"},
    {SDL_GL_CONTEXT_PROFILE_ES, 3, 0, true, "OpenGL ES 3.0"},
};

// With no display SDL falls back to a driver that shows nothing, and the game would
// run unseen. Only a driver the user asked for by name may do that.
bool WithoutDisplay() {
    if (std::getenv("SDL_VIDEODRIVER")) return false;
    const char* d = SDL_GetCurrentVideoDriver();
    const std::string_view driver = d ? d : "";
    return driver == "offscreen" || driver == "dummy";
}

// Tries each context kind in turn and stores the first that works in p. A failed try appends its
// reason to why and frees its window and context, so on false p holds neither.
bool OpenWindow(SdlPlatform::Impl& p, std::string& why) {
    const SdlOptions& o = p.Options;
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= o.Offscreen ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    for (const ContextKind& k : Kinds) {
        // The attributes must be set before the window is created, because they decide its pixel
        // format; the reset drops those of the previous try.
        SDL_GL_ResetAttributes();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, k.Profile);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, k.Major);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, k.Minor);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 16);
        SDL_Window* w = SDL_CreateWindow(o.Title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                         std::max(1, o.Width), std::max(1, o.Height), flags);
        if (!w) {
            why += std::string(k.Name) + ": no window (" + SDL_GetError() + "). ";
            continue;
        }
        SDL_GLContext c = SDL_GL_CreateContext(w);
        if (c && SDL_GL_MakeCurrent(w, c) == 0) {
            const int version = epoxy_gl_version();
            const bool es = !epoxy_is_desktop_gl();
            // epoxy reports version 3.3 as 33, so 3 * 10 + 3 = 33 is the least accepted for core,
            // and 46 passes too. The es test rejects the wrong family whatever its number.
            if (es == k.Gles && version >= k.Major * 10 + k.Minor) {
                p.System.Window = w;
                p.Context = c;
                p.Gles = k.Gles;
                return true;
            }
            why += std::string(k.Name) + ": got version " + std::to_string(version / 10) + "." +
                   std::to_string(version % 10) + ". ";
        } else {
            why += std::string(k.Name) + ": " + SDL_GetError() + ". ";
        }
        if (c) SDL_GL_DeleteContext(c);
        SDL_DestroyWindow(w);
    }
    return false;
}

} // namespace

SdlPlatform::SdlPlatform(std::unique_ptr<Impl> i) : impl(std::move(i)) {}
SdlPlatform::~SdlPlatform() = default;

// Builds the devices in the order they need each other: window and context, renderer, sizes, then
// vsync. Only video, a display and a context are required; missing controllers or a missing save
// folder do not stop it.
std::unique_ptr<SdlPlatform> SdlPlatform::Create(const SdlOptions& options, std::string* error) {
    auto fail = [error](const std::string& why) {
        if (error) *error = why;
        return nullptr;
    };
    if (SDL_InitSubSystem(Subsystems) != 0) return fail(std::string("SDL cannot start video: ") + SDL_GetError());
    if (!options.Offscreen && WithoutDisplay()) {
        // Copied because SDL's string need not outlive the video subsystem, which is stopped next.
        // No Impl exists yet to do the stopping.
        const std::string driver = SDL_GetCurrentVideoDriver();
        SDL_QuitSubSystem(Subsystems);
        return fail("No display was found (SDL fell back to its \"" + driver +
                    "\" video driver, which shows nothing). Set SDL_VIDEODRIVER to run without a display anyway.");
    }
    // From here on an early return destroys the Impl, and its destructor stops the subsystems.
    auto p = std::make_unique<Impl>();
    p->Options = options;
    p->System.Start = SDL_GetPerformanceCounter();
    p->System.Launch = options.LaunchAddress;
    p->System.Offscreen = options.Offscreen;
    p->System.ReducedMotion = options.ReducedMotion;
    // Pads are optional: a machine without joystick support still plays.
    p->Controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;

    std::string why;
    if (!OpenWindow(*p, why)) return fail("No OpenGL 3.3 context could be created. " + why);
    p->Graphics = std::make_unique<Gl::GlGraphics>(p->Gles);
    p->UpdateSize();
    p->System.SetVsync(true);
    p->System.SetKeepAwake(true);

    p->Audio = options.Audio ? OpenAl::OpenAlAudio::OpenDefault() : OpenAl::OpenAlAudio::Silent();

    char* pref = SDL_GetPrefPath(options.StoreOrg.c_str(), options.StoreApp.c_str());
    if (!pref) std::fprintf(stderr, "orvex: no folder for saved data (%s); scores last this run only\n", SDL_GetError());
    p->Store = std::make_unique<Store::FileStore>(pref ? pref : "", "store.txt");
    p->Blobs = std::make_unique<Store::FileBlobStore>(pref ? pref : "", ReplayExtension);
    SDL_free(pref);

    return std::unique_ptr<SdlPlatform>(new SdlPlatform(std::move(p)));
}

// Drains SDL's queue between Input.BeginFrame and EndEvents. That order matters: pressed flags
// must be cleared before new events set them, and PadLost is read after the stream has ended. Quit
// and pause are only reported; acting on them is left to the caller.
FrameEvents SdlPlatform::BeginFrame() {
    Impl& p = *impl;
    FrameEvents ev;
    p.System.Clock.Start(p.System.RealTime());
    p.System.MeasureVsync(p.System.Clock.FrameStart());

    p.MakeCurrent();
    p.Input.BeginFrame();
    p.UpdateSize();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        switch (e.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: ev.Quit = true; break;
        case SDL_APP_WILLENTERBACKGROUND: ev.Paused = true; break;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
            case SDL_WINDOWEVENT_CLOSE: ev.Quit = true; break;
            case SDL_WINDOWEVENT_FOCUS_LOST:
                ev.FocusLost = true;
                p.Input.LoseFocus();
                break;
            case SDL_WINDOWEVENT_MINIMIZED: ev.Paused = true; break;
            case SDL_WINDOWEVENT_SIZE_CHANGED:
            case SDL_WINDOWEVENT_RESIZED: p.UpdateSize(); break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
            if (!e.key.repeat && (e.key.keysym.sym == SDLK_F11 ||
                                  (e.key.keysym.sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT)))) {
                p.ToggleFullscreen(); // not a game key: Alt+Enter must not also confirm
                break;
            }
            p.Input.Handle(e, p.Map);
            break;
        default: p.Input.Handle(e, p.Map); break;
        }
    }
    p.Input.EndEvents();
    ev.GamepadLost = p.Input.PadLost();
    if (p.System.Quit) ev.Quit = true;
    return ev;
}

// Presents the frame, then drops its draws so the next one starts empty. The wait is measured from
// the start of the frame, so time spent drawing and swapping counts towards it.
void SdlPlatform::EndFrame() {
    Impl& p = *impl;
    p.MakeCurrent();
    p.Graphics->Render();
    SDL_GL_SwapWindow(p.System.Window);
    p.Graphics->DropFrame();
    if (const int cap = p.System.FrameCap(); cap > 0 && p.System.Clock.FrameStart() >= 0) {
        // At a cap of 50 a frame lasts 20 ms. If 12.6 ms have gone, wait is 7.4 ms and the delay
        // 7, cut to whole milliseconds. A late frame gives a negative wait and no delay.
        const double next = p.System.Clock.FrameStart() + 1.0 / cap;
        const double wait = next - p.System.RealTime();
        if (wait > 0) SDL_Delay(static_cast<uint32_t>(wait * 1000.0));
    }
}

// Reads the back buffer instead of swapping. Both the early exit and the normal path drop the
// frame's draws, so a failed capture leaves none for the next frame. On false, ignore what rgba
// holds.
bool SdlPlatform::Capture(std::vector<uint8_t>& rgba, int& width, int& height) {
    Impl& p = *impl;
    p.MakeCurrent();
    p.UpdateSize();
    width = p.Map.DrawableWidth;
    height = p.Map.DrawableHeight;
    if (width <= 0 || height <= 0) {
        p.Graphics->DropFrame();
        return false;
    }
    // Empties old errors first, so the check after reading judges only this capture.
    while (glGetError() != GL_NO_ERROR) {
    }
    p.Graphics->Render();
    const size_t row = static_cast<size_t>(width) * 4;
    rgba.resize(row * static_cast<size_t>(height));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    p.Graphics->DropFrame();
    if (glGetError() != GL_NO_ERROR) return false;
    // GL's rows run bottom to top; images run top to bottom.
    std::vector<uint8_t> tmp(row);
    // Swaps rows from both ends inwards: with height 5, rows 0 and 4, then 1 and 3, while row 2
    // stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* a = rgba.data() + static_cast<size_t>(y) * row;
        uint8_t* b = rgba.data() + static_cast<size_t>(height - 1 - y) * row;
        std::memcpy(tmp.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, tmp.data(), row);
    }
    return true;
}

std::string SdlPlatform::ContextDescription() const {
    const int v = epoxy_gl_version();
    return std::to_string(v / 10) + "." + std::to_string(v % 10) + (impl->Gles ? " es" : " core");
}

std::string SdlPlatform::StorePath() const { return impl->Store->Path(); }

int SdlPlatform::FrameCap() const { return impl->System.FrameCap(); }

ISystem& SdlPlatform::System() { return impl->System; }
IGraphics& SdlPlatform::Graphics() { return *impl->Graphics; }
IAudio& SdlPlatform::Audio() { return *impl->Audio; }
IStore& SdlPlatform::Store() { return *impl->Store; }
IInput& SdlPlatform::Input() { return impl->Input; }
IBlobStore& SdlPlatform::Blobs() { return *impl->Blobs; }
const ICodec& SdlPlatform::Codec() { return impl->Zlib; }

std::string StoreFolder(const SdlOptions& options) {
    // Uses the same names as Create, so both find the same folder. SDL_free accepts the null of a
    // failure.
    char* pref = SDL_GetPrefPath(options.StoreOrg.c_str(), options.StoreApp.c_str());
    std::string folder = pref ? pref : "";
    SDL_free(pref);
    return folder;
}

void ShowError(const std::string& title, const std::string& message) {
    std::fprintf(stderr, "orvex: %s\n", message.c_str());
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), message.c_str(), nullptr);
}

} // namespace Orvex::Platform::Sdl

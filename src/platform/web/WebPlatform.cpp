#include "platform/web/WebPlatform.h"

#include <AL/alc.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/FrameClock.h"
#include "platform/gl/Gl.h"
#include "platform/gl/GlGraphics.h"
#include "platform/gl/Resources.h"
#include "platform/openal/OpenAlAudio.h"
#include "platform/web/WebInput.h"
#include "platform/codec/Deflate.h"
#include "platform/web/WebBlobStore.h"
#include "platform/web/WebStore.h"

namespace {

constexpr const char* Canvas = "#canvas";

// Left, top, width, height of the canvas in CSS pixels.
EM_JS(void, orvex_canvas_rect, (double* out), {
    var c = document.getElementById('canvas');
    var r = c ? c.getBoundingClientRect() : {left : 0, top : 0, width : 0, height : 0};
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
});

// The CSS safe-area insets (top, right, bottom, left) in CSS pixels, read from a hidden probe.
EM_JS(void, orvex_safe_insets, (double* out), {
    var p = document.getElementById('orvex-safe-probe');
    if (!p) {
        p = document.createElement('div');
        p.id = 'orvex-safe-probe';
        p.style.cssText = 'position:fixed;left:0;top:0;width:0;height:0;visibility:hidden;pointer-events:none;' +
                          'padding:env(safe-area-inset-top,0px) env(safe-area-inset-right,0px) ' +
                          'env(safe-area-inset-bottom,0px) env(safe-area-inset-left,0px)';
        document.body.appendChild(p);
    }
    var s = getComputedStyle(p);
    HEAPF64[(out >> 3) + 0] = parseFloat(s.paddingTop) || 0;
    HEAPF64[(out >> 3) + 1] = parseFloat(s.paddingRight) || 0;
    HEAPF64[(out >> 3) + 2] = parseFloat(s.paddingBottom) || 0;
    HEAPF64[(out >> 3) + 3] = parseFloat(s.paddingLeft) || 0;
});

// Phones and tablets: the user agent says so, or the main pointer is a finger.
// iPadOS reports a desktop user agent but has touch points.
EM_JS(int, orvex_is_mobile, (), {
    try {
        if (navigator.userAgentData && navigator.userAgentData.mobile) return 1;
    } catch (e) {
    }
    var ua = navigator.userAgent || "";
    if (/Android|iPhone|iPad|iPod|Mobile|Silk|Kindle/i.test(ua)) return 1;
    if (/Macintosh/.test(ua) && navigator.maxTouchPoints > 1) return 1;
    try {
        if (navigator.maxTouchPoints > 0 && window.matchMedia('(pointer: coarse)').matches) return 1;
    } catch (e) {
    }
    return 0;
});

EM_JS(int, orvex_has_touch, (), { return ('ontouchstart' in window) || navigator.maxTouchPoints > 0 ? 1 : 0; });

EM_JS(char*, orvex_location, (), {
    var s = String(window.location.href || "");
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(s, p, n);
    return p;
});

// The screen wake lock, where the browser has one; it is dropped whenever the page is
// hidden, so it is asked for again when the page comes back.
EM_JS(void, orvex_keep_awake, (int on), {
    var w = window;
    w.orvexWakeWanted = !!on;
    if (!w.orvexWakeHooked) {
        w.orvexWakeHooked = true;
        document.addEventListener('visibilitychange', function() {
            if (document.visibilityState === 'visible' && w.orvexWakeWanted && !w.orvexWakeLock) w.orvexWake();
        });
        w.orvexWake = function() {
            try {
                if (!navigator.wakeLock) return;
                navigator.wakeLock.request('screen').then(function(l) {
                    w.orvexWakeLock = l;
                    l.addEventListener('release', function() { w.orvexWakeLock = null; });
                }, function() {});
            } catch (e) {
            }
        };
    }
    if (on && !w.orvexWakeLock) w.orvexWake();
    if (!on && w.orvexWakeLock) {
        w.orvexWakeLock.release();
        w.orvexWakeLock = null;
    }
});

// The Fullscreen API, with the prefixed names older Safari still uses. A refused request is
// no error: the option just stays off.
EM_JS(int, orvex_can_fullscreen, (), {
    return (document.fullscreenEnabled || document.webkitFullscreenEnabled) ? 1 : 0;
});

EM_JS(int, orvex_is_fullscreen, (), {
    return (document.fullscreenElement || document.webkitFullscreenElement) ? 1 : 0;
});

EM_JS(void, orvex_set_fullscreen, (int on), {
    var d = document, e = d.documentElement;
    var quiet = function(p) { if (p && p.catch) p.catch(function() {}); };
    try {
        var full = d.fullscreenElement || d.webkitFullscreenElement;
        if (on && !full) quiet(e.requestFullscreen ? e.requestFullscreen() : e.webkitRequestFullscreen());
        else if (!on && full) quiet(d.exitFullscreen ? d.exitFullscreen() : d.webkitExitFullscreen());
    } catch (err) {
    }
});

EM_JS(int, orvex_prefers_reduced_motion, (), {
    try {
        return window.matchMedia('(prefers-reduced-motion: reduce)').matches ? 1 : 0;
    } catch (e) {
        return 0;
    }
});

// Right-clicks are the bomb button, not the browser's menu.
EM_JS(void, orvex_block_context_menu, (), {
    var c = document.getElementById('canvas');
    if (c) c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
});

// Pads with a vibration actuator that plays 'dual-rumble' (Chromium's Gamepad API).
EM_JS(int, orvex_can_rumble, (), {
    try {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (var i = 0; i < pads.length; i++) {
            var a = pads[i] && pads[i].connected && pads[i].vibrationActuator;
            if (!a || typeof a.playEffect !== 'function') continue;
            if (a.type === 'dual-rumble' || (a.effects && a.effects.indexOf('dual-rumble') >= 0)) return 1;
        }
    } catch (e) {
    }
    return 0;
});

EM_JS(void, orvex_rumble_js, (double low, double high, double ms), {
    try {
        var pads = navigator.getGamepads ? navigator.getGamepads() : [];
        for (var i = 0; i < pads.length; i++) {
            var a = pads[i] && pads[i].connected && pads[i].vibrationActuator;
            if (!a || typeof a.playEffect !== 'function') continue;
            var p = a.playEffect('dual-rumble',
                                 {startDelay : 0, duration : ms, strongMagnitude : low, weakMagnitude : high});
            if (p && p.catch) p.catch(function() {});
        }
    } catch (e) {
    }
});

// pagehide: the last moment a closing or navigating page is sure to run code.
EM_JS(void, orvex_listen_page_hide, (), {
    window.addEventListener('pagehide', function() { _orvex_web_page_hide(); });
});

EM_JS(void, orvex_show_error, (const char* message), {
    var m = UTF8ToString(message);
    var d = document.getElementById('orvex-error');
    if (!d) {
        d = document.createElement('div');
        d.id = 'orvex-error';
        d.style.cssText = 'position:fixed;left:0;right:0;top:40%;color:#ccc;font:16px sans-serif;text-align:center;' +
                          'padding:1em;white-space:pre-wrap';
        document.body.appendChild(d);
    }
    d.textContent = m;
});

} // namespace

namespace Orvex::Platform::Web {

namespace {

void Rumble(float low, float high, float seconds) {
    auto unit = [](float v) { return std::isfinite(v) ? std::clamp(static_cast<double>(v), 0.0, 1.0) : 0.0; };
    const double ms = std::isfinite(seconds) ? std::clamp(static_cast<double>(seconds), 0.0, 5.0) * 1000.0 : 0.0;
    orvex_rumble_js(unit(low), unit(high), ms);
}

struct PageHide {
    void (*Fn)(void*) = nullptr;
    void* User = nullptr;
};

// The page's one pagehide listener calls back into whatever OnPageHide set last.
PageHide& PageHideHandler() {
    static PageHide handler;
    return handler;
}

class WebSystem final : public ISystem {
public:
    std::string Launch;
    bool Mobile = false;
    bool Quit = false;
    int TargetFps = 0;
    FrameClock Clock;
    int Width = 0, Height = 0;
    Rect Safe;

    // performance.now(): milliseconds since the page began loading, which varies
    // from load to load and so seeds a different game each time.
    double RealTime() const override { return emscripten_get_now() / 1000.0; }
    float FrameTime() const override { return Clock.Delta(); }
    uint32_t Ticks() const override { return static_cast<uint32_t>(static_cast<uint64_t>(emscripten_get_now())); }
    int ScreenWidth() const override { return Width; }
    int ScreenHeight() const override { return Height; }
    Rect SafeArea() const override { return Safe; }
    bool IsMobile() const override { return Mobile; }
    // A page cannot close its tab, and the browser paces frames itself: what the game
    // does differently on Android applies to the native app, not to a browser on Android.
    bool IsAndroid() const override { return false; }
    std::string_view LaunchAddress() const override { return Launch; }
    void SetKeepAwake(bool on) override { orvex_keep_awake(on ? 1 : 0); }
    void SetVsync(bool) override {} // requestAnimationFrame is always in step with the display
    void SetTargetFrameRate(int fps) override { TargetFps = std::max(0, fps); }
    void RequestQuit() override { Quit = true; }
    bool QuitRequested() const override { return Quit; }
    std::optional<std::string_view> BuildInfo() const override { return Gl::Resources::BuildInfo(); }
    bool CanFullscreen() const override { return orvex_can_fullscreen() != 0; }
    bool Fullscreen() const override { return orvex_is_fullscreen() != 0; }
    void SetFullscreen(bool on) override { orvex_set_fullscreen(on ? 1 : 0); }
    bool PrefersReducedMotion() const override { return orvex_prefers_reduced_motion() != 0; }
};

} // namespace

struct WebPlatform::Impl {
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE Context = 0;
    std::string Version;
    WebSystem System;
    std::unique_ptr<Gl::GlGraphics> Graphics;
    std::unique_ptr<OpenAl::OpenAlAudio> Audio;
    WebStore Store;
    WebBlobStore Blobs;
    Platform::Codec::PortableCodec Deflate;
    WebInput Input;
    std::array<PadSample, 4> Pads{};
    int PadCount = 0;
    bool FocusLost = false, Hidden = false;
    double Left = 0, Top = 0, CssWidth = 1, CssHeight = 1;
    int framesSinceInsets = 0;
    PadPresence Presence;
    bool PadLost = false;
    bool NonStandardSaid = false;

    Vector2 ToPixels(double clientX, double clientY) const {
        const double sx = System.Width / std::max(1.0, CssWidth);
        const double sy = System.Height / std::max(1.0, CssHeight);
        return {static_cast<float>((clientX - Left) * sx),
                static_cast<float>(System.Height - (clientY - Top) * sy)};
    }

    void UpdateSize() {
        double r[4];
        orvex_canvas_rect(r);
        const double dpr = std::max(0.25, emscripten_get_device_pixel_ratio());
        Left = r[0];
        Top = r[1];
        CssWidth = r[2];
        CssHeight = r[3];
        const int w = std::max(0, static_cast<int>(std::lround(r[2] * dpr)));
        const int h = std::max(0, static_cast<int>(std::lround(r[3] * dpr)));
        const bool resized = w != System.Width || h != System.Height;
        if (resized) {
            if (w > 0 && h > 0) emscripten_set_canvas_element_size(Canvas, w, h);
            System.Width = w;
            System.Height = h;
            Graphics->SetDrawableSize(w, h);
        }
        // Insets change with rotation (a resize) but also when system bars come and go.
        if (resized || ++framesSinceInsets >= 30) UpdateSafeArea(dpr);
    }

    void UpdateSafeArea(double dpr) {
        framesSinceInsets = 0;
        double in[4];
        orvex_safe_insets(in);
        const float k = static_cast<float>(dpr);
        const float top = static_cast<float>(in[0]) * k, right = static_cast<float>(in[1]) * k;
        const float bottom = static_cast<float>(in[2]) * k, left = static_cast<float>(in[3]) * k;
        const float fw = static_cast<float>(System.Width), fh = static_cast<float>(System.Height);
        const bool fits = left >= 0 && right >= 0 && top >= 0 && bottom >= 0 && left + right < fw && top + bottom < fh;
        System.Safe = fits ? Rect{left, bottom, fw - left - right, fh - top - bottom} : Rect{0, 0, fw, fh};
    }

    void SamplePads() {
        PadCount = 0;
        if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
        const int n = emscripten_get_num_gamepads();
        uint32_t connected = 0;
        int used = -1;
        for (int i = 0; i < n && PadCount < static_cast<int>(Pads.size()); ++i) {
            EmscriptenGamepadEvent g;
            if (emscripten_get_gamepad_status(i, &g) != EMSCRIPTEN_RESULT_SUCCESS || !g.connected) continue;
            if (i < PadPresence::Slots) connected |= 1u << i;
            if (std::strcmp(g.mapping, "standard") != 0 && !NonStandardSaid) {
                NonStandardSaid = true;
                std::fprintf(stderr,
                             "orvex: the gamepad \"%s\" has no standard layout; its buttons are read by number\n", g.id);
            }
            PadSample& p = Pads[static_cast<size_t>(PadCount++)];
            p = {};
            bool active = false;
            for (int a = 0; a < std::min<int>(g.numAxes, 4); ++a) {
                p.Axes[static_cast<size_t>(a)] = static_cast<float>(g.axis[a]);
                active = active || std::abs(g.axis[a]) > 0.5;
            }
            for (int b = 0; b < std::min<int>(g.numButtons, 17); ++b) {
                const double v = g.digitalButton[b] ? std::max(1.0, g.analogButton[b]) : g.analogButton[b];
                p.Buttons[static_cast<size_t>(b)] = static_cast<float>(std::clamp(v, 0.0, 1.0));
                active = active || v > 0.5;
            }
            if (active) used = i;
        }
        PadLost = Presence.Update(connected, used) || PadLost;
        Input.SetRumble(Rumble, PadCount > 0 && orvex_can_rumble() != 0);
    }
};

namespace {

using Impl = WebPlatform::Impl;

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto& p = *static_cast<Impl*>(user);
    const auto key = MapDomKey(e->code, e->key);
    p.Input.QueueKey(key, type == EMSCRIPTEN_EVENT_KEYDOWN, e->repeat);
    // Game keys must not scroll the page; shortcuts with modifiers stay the browser's.
    return key && !e->ctrlKey && !e->metaKey && !e->altKey;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto& p = *static_cast<Impl*>(user);
    const Vector2 at = p.ToPixels(e->clientX, e->clientY);
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) p.Input.QueueMouseMove(at);
    else p.Input.QueueMouseButton(e->button, type == EMSCRIPTEN_EVENT_MOUSEDOWN, at);
    // The default action stays: an embedding frame must still take focus on a click.
    return EM_FALSE;
}

EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto& p = *static_cast<Impl*>(user);
    TouchPhase phase = TouchPhase::Moved;
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) phase = TouchPhase::Began;
    else if (type == EMSCRIPTEN_EVENT_TOUCHEND) phase = TouchPhase::Ended;
    else if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) phase = TouchPhase::Canceled;
    // touches[] also lists fingers that are merely held; only the changed ones are news.
    for (int i = 0; i < std::min(e->numTouches, 32); ++i) {
        const EmscriptenTouchPoint& t = e->touches[i];
        if (t.isChanged) p.Input.QueueTouch(t.identifier, phase, p.ToPixels(t.clientX, t.clientY));
    }
    return EM_TRUE; // no synthetic mouse events, no scrolling or zooming
}

EM_BOOL OnBlur(int, const EmscriptenFocusEvent*, void* user) {
    auto& p = *static_cast<Impl*>(user);
    p.FocusLost = true;
    p.Input.QueueFocusLost();
    return EM_FALSE;
}

// A hidden page keeps its AudioContext running: the music would go on in a background tab.
void PauseAudio(bool pause) {
    using Fn = void (*)(ALCdevice*);
    ALCcontext* ctx = alcGetCurrentContext();
    ALCdevice* dev = ctx ? alcGetContextsDevice(ctx) : nullptr;
    if (!dev || !alcIsExtensionPresent(dev, "ALC_SOFT_pause_device")) return;
    auto fn = reinterpret_cast<Fn>(alcGetProcAddress(dev, pause ? "alcDevicePauseSOFT" : "alcDeviceResumeSOFT"));
    if (fn) fn(dev);
}

EM_BOOL OnVisibility(int, const EmscriptenVisibilityChangeEvent* e, void* user) {
    auto& p = *static_cast<Impl*>(user);
    if (e->hidden) p.Hidden = true;
    PauseAudio(e->hidden);
    return EM_FALSE;
}

// The game keeps running while the context is gone; only drawing waits for it.
EM_BOOL OnContextLost(int, const void*, void* user) {
    auto& p = *static_cast<Impl*>(user);
    p.Graphics->LoseContext();
    std::fprintf(stderr, "orvex: the WebGL context was lost; drawing resumes when the browser restores it\n");
    return EM_TRUE; // without preventDefault the browser never restores it
}

EM_BOOL OnContextRestored(int, const void*, void* user) {
    auto& p = *static_cast<Impl*>(user);
    emscripten_webgl_make_context_current(p.Context);
    if (p.Graphics->RestoreContext()) std::fprintf(stderr, "orvex: the WebGL context is back\n");
    else std::fprintf(stderr, "orvex: the WebGL context is back, but the line shader no longer builds\n");
    return EM_TRUE;
}

void Listen(Impl& p) {
    const char* win = EMSCRIPTEN_EVENT_TARGET_WINDOW;
    emscripten_set_keydown_callback(win, &p, EM_TRUE, OnKey);
    emscripten_set_keyup_callback(win, &p, EM_TRUE, OnKey);
    emscripten_set_mousedown_callback(Canvas, &p, EM_TRUE, OnMouse);
    // Moves and releases anywhere count, so a drag that leaves the canvas still ends.
    emscripten_set_mouseup_callback(win, &p, EM_TRUE, OnMouse);
    emscripten_set_mousemove_callback(win, &p, EM_TRUE, OnMouse);
    emscripten_set_touchstart_callback(Canvas, &p, EM_TRUE, OnTouch);
    emscripten_set_touchmove_callback(Canvas, &p, EM_TRUE, OnTouch);
    emscripten_set_touchend_callback(Canvas, &p, EM_TRUE, OnTouch);
    emscripten_set_touchcancel_callback(Canvas, &p, EM_TRUE, OnTouch);
    emscripten_set_blur_callback(win, &p, EM_TRUE, OnBlur);
    emscripten_set_visibilitychange_callback(&p, EM_TRUE, OnVisibility);
    emscripten_set_webglcontextlost_callback(Canvas, &p, EM_TRUE, OnContextLost);
    emscripten_set_webglcontextrestored_callback(Canvas, &p, EM_TRUE, OnContextRestored);
    orvex_block_context_menu();
}

bool OpenContext(Impl& p, std::string& why) {
    EmscriptenWebGLContextAttributes a;
    emscripten_webgl_init_context_attributes(&a);
    a.alpha = EM_FALSE; // the page behind must never show through the additive glow
    a.depth = EM_FALSE; // lines are drawn without a depth test
    a.stencil = EM_FALSE;
    a.antialias = EM_FALSE; // the line shader smooths its own edges
    a.premultipliedAlpha = EM_TRUE;
    a.preserveDrawingBuffer = EM_FALSE;
    a.powerPreference = EM_WEBGL_POWER_PREFERENCE_HIGH_PERFORMANCE;
    a.majorVersion = 2;
    a.minorVersion = 0;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE c = emscripten_webgl_create_context(Canvas, &a);
    if (c <= 0) {
        why = "This browser offers no WebGL 2.";
        return false;
    }
    emscripten_webgl_make_context_current(c);
    const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    p.Version = v ? v : "";
    // A WebGL 1 context would accept the calls but fail the ES 3.00 shaders.
    if (p.Version.rfind("OpenGL ES 3.", 0) != 0) {
        why = "WebGL 2 is needed, but the browser gave \"" + p.Version + "\".";
        emscripten_webgl_destroy_context(c);
        return false;
    }
    p.Context = c;
    return true;
}

} // namespace

WebPlatform::WebPlatform(std::unique_ptr<Impl> i) : impl(std::move(i)) {}

WebPlatform::~WebPlatform() {
    if (!impl) return;
    impl->Graphics.reset();
    if (impl->Context > 0) emscripten_webgl_destroy_context(impl->Context);
}

std::unique_ptr<WebPlatform> WebPlatform::Create(std::string* error) {
    auto p = std::make_unique<Impl>();
    std::string why;
    if (!OpenContext(*p, why)) {
        if (error) *error = why;
        return nullptr;
    }
    p->Graphics = std::make_unique<Gl::GlGraphics>(true);
    if (char* href = orvex_location()) {
        p->System.Launch = href;
        std::free(href);
    }
    p->System.Mobile = orvex_is_mobile() != 0;
    p->Input.SetTouchSupported(orvex_has_touch() != 0);
    p->UpdateSize();
    p->Audio = OpenAl::OpenAlAudio::OpenDefault();
    Listen(*p);
    return std::unique_ptr<WebPlatform>(new WebPlatform(std::move(p)));
}

FrameEvents WebPlatform::BeginFrame() {
    Impl& p = *impl;
    FrameEvents ev;
    p.System.Clock.Start(p.System.RealTime());

    // The lost event comes a task later than the loss; this frame's calls must not wait for it.
    if (!p.Graphics->ContextLost() && emscripten_is_webgl_context_lost(p.Context)) p.Graphics->LoseContext();
    p.UpdateSize();
    p.SamplePads();
    p.Input.BeginFrame(std::span<const PadSample>(p.Pads.data(), static_cast<size_t>(p.PadCount)));
    ev.FocusLost = p.FocusLost;
    ev.Paused = p.Hidden;
    ev.GamepadLost = p.PadLost;
    p.FocusLost = p.Hidden = p.PadLost = false;
    ev.Quit = p.System.Quit;
    return ev;
}

void WebPlatform::EndFrame() {
    Impl& p = *impl;
    p.Graphics->Render();
    p.Graphics->DropFrame(); // the browser presents when this frame's callback returns
}

const std::string& WebPlatform::GlVersion() const { return impl->Version; }
ISystem& WebPlatform::System() { return impl->System; }
IGraphics& WebPlatform::Graphics() { return *impl->Graphics; }
IAudio& WebPlatform::Audio() { return *impl->Audio; }
IStore& WebPlatform::Store() { return impl->Store; }
IInput& WebPlatform::Input() { return impl->Input; }
IBlobStore& WebPlatform::Blobs() { return impl->Blobs; }
const ICodec& WebPlatform::Codec() { return impl->Deflate; }

namespace {

struct Loop {
    bool (*Frame)(void*);
    void* User;
};

void StepLoop(void* arg) {
    const Loop& l = *static_cast<const Loop*>(arg);
    if (!l.Frame(l.User)) emscripten_cancel_main_loop();
}

} // namespace

void RunEveryFrame(bool (*frame)(void*), void* user) {
    static Loop loop; // the browser calls back after main has returned
    loop = {frame, user};
    // 0 fps: requestAnimationFrame's pace; no simulated infinite loop, so main returns.
    emscripten_set_main_loop_arg(StepLoop, &loop, 0, 0);
}

void OnPageHide(void (*fn)(void*), void* user) {
    static bool listening = false;
    PageHideHandler() = {fn, user};
    if (!listening) orvex_listen_page_hide();
    listening = true;
}

void ShowError(const std::string& message) {
    std::fprintf(stderr, "orvex: %s\n", message.c_str());
    orvex_show_error(message.c_str());
}

} // namespace Orvex::Platform::Web

extern "C" EMSCRIPTEN_KEEPALIVE void orvex_web_page_hide() {
    const auto& h = Orvex::Platform::Web::PageHideHandler();
    if (h.Fn) h.Fn(h.User);
}

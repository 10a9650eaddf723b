#pragma once
// The browser platform: WebGL 2 on the page's <canvas id="canvas">,
// Emscripten's OpenAL, localStorage, and device snapshots built from html5.h
// events and the Gamepad API.
//
// Policy: the canvas's drawing buffer follows its CSS size times
// devicePixelRatio, and every position is in those drawable pixels with the
// origin at the bottom-left. Focus loss and a hidden page reach the game as
// FrameEvents. A lost WebGL context stops the drawing, not the frames; when the
// browser restores it, every GL object is rebuilt under the same ids. This header
// includes no Emscripten, GL or AL headers.

#include <memory>
#include <string>

#include "platform/Platform.h"

namespace Orvex::Platform::Web {

class WebPlatform final : public IPlatform {
public:
    /// Null, with the reason in `error`, when no WebGL 2 context can be made on "#canvas".
    static std::unique_ptr<WebPlatform> Create(std::string* error);
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    FrameEvents BeginFrame() override;
    void EndFrame() override;

    /// GL_VERSION of the context, e.g. "OpenGL ES 3.0 (WebGL 2.0)".
    const std::string& GlVersion() const;

    ISystem& System() override;
    IGraphics& Graphics() override;
    IAudio& Audio() override;
    IStore& Store() override;
    IInput& Input() override;
    IBlobStore& Blobs() override;
    const ICodec& Codec() override;

    struct Impl;

private:
    explicit WebPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

/// Hands the page's frame loop to the browser: `frame(user)` runs once per animation
/// frame, from when main returns, until it returns false. Call once.
void RunEveryFrame(bool (*frame)(void*), void* user);

/// Calls `fn(user)` when the page is hidden for good or closed (`pagehide`): the last moment
/// to save anything. It may not be followed by another frame. Calling again replaces it.
void OnPageHide(void (*fn)(void*), void* user);

/// Shows a message in the page (and on the console) when the game cannot start.
void ShowError(const std::string& message);

} // namespace Orvex::Platform::Web

#pragma once
// The desktop platform: an SDL2 window with an OpenGL 3.3 core context
// (libepoxy), OpenAL Soft audio, a file store in SDL's preferences folder, and
// device snapshots built from SDL's event stream.
//
// Policy: everything is in drawable pixels with the origin at the bottom-left
// (HiDPI and the y flip are handled here, once). A missing sound device or
// store folder is reported once on stderr and the game carries on without it.
// This header includes no SDL, GL or AL headers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Platform::Sdl {

struct SdlOptions {
    int Width = 1280, Height = 720; ///< window size in screen points
    bool Offscreen = false;         ///< hidden window for tools and tests, no vsync
    std::string LaunchAddress;      ///< what ISystem::LaunchAddress returns
    std::string Title = "Orvex";
    bool ReducedMotion = false;     ///< what ISystem::PrefersReducedMotion returns
    bool Audio = true;              ///< false: no sound device is opened (tools); audio stays a safe no-op
    std::string StoreOrg = "orvex", StoreApp = "Orvex"; ///< SDL_GetPrefPath's folder names
};

class SdlPlatform final : public IPlatform {
public:
    /// Opens the window and its GL 3.3 core context (GLES 3.0 as a fallback).
    /// Null, with the reason in `error`, when no such context can be made, or when a
    /// visible window is wanted but there is no display (SDL fell back to its offscreen
    /// or dummy driver without SDL_VIDEODRIVER naming it).
    static std::unique_ptr<SdlPlatform> Create(const SdlOptions& options, std::string* error);
    ~SdlPlatform() override;
    SdlPlatform(const SdlPlatform&) = delete;
    SdlPlatform& operator=(const SdlPlatform&) = delete;

    FrameEvents BeginFrame() override;
    void EndFrame() override;

    /// Draws the cameras and this frame's meshes as EndFrame would, reads the image back as
    /// RGBA8 rows top to bottom, then drops the frame's draws without presenting.
    bool Capture(std::vector<uint8_t>& rgba, int& width, int& height);
    /// "3.3 core" or "3.0 es": the context that was made.
    std::string ContextDescription() const;
    /// Full path of the store file; empty when there is no folder to save into.
    std::string StorePath() const;
    /// Frames per second EndFrame waits for: the target frame rate if set, else the display's
    /// refresh rate (240 when unknown) while vsync is wanted but does not pace; 0 for none.
    int FrameCap() const;

    ISystem& System() override;
    IGraphics& Graphics() override;
    IAudio& Audio() override;
    IStore& Store() override;
    IInput& Input() override;
    IBlobStore& Blobs() override;
    const ICodec& Codec() override;

    struct Impl;

private:
    explicit SdlPlatform(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl;
};

/// Replay files sit beside the store file with this extension.
inline constexpr const char* ReplayExtension = ".orvr";

/// The folder the store and the replays are kept in, made if missing; empty when there is
/// none. Needs no window.
std::string StoreFolder(const SdlOptions& options);

/// Shows an error in SDL's message box (and on stderr); works without a window.
void ShowError(const std::string& title, const std::string& message);

} // namespace Orvex::Platform::Sdl

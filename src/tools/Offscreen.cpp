/*
 * Reads the picture tools' arguments and turns a caller's lines into pixels. Render brings up a
 * silent offscreen SDL platform, builds the line material, begins a frame and sets up a camera
 * from the actual screen size. The caller's fill then adds lines to a batch, which is submitted
 * and captured while the platform is still alive. The platform lasts for one call, so nothing
 * carries over between pictures.
 */
#include "tools/Offscreen.h"

#include <charconv>
#include <cstdio>

#include "platform/sdl/SdlPlatform.h"
#include "tools/PngFile.h"

namespace Orvex::Tools::Offscreen {

bool ParseSize(std::string_view s, int& w, int& h) {
    const size_t x = s.find('x');
    if (x == std::string_view::npos) return false;
    // w and h are written before the range is checked, so after a false result they may hold
    // rejected values.
    const auto a = std::from_chars(s.data(), s.data() + x, w);
    const auto b = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    // Both numbers must use up all their text: "1280x720" passes, "1280x720p" does not.
    return a.ec == std::errc() && a.ptr == s.data() + x && b.ec == std::errc() && b.ptr == s.data() + s.size() &&
           w >= 16 && h >= 16 && w <= 8192 && h <= 8192;
}

std::optional<Args> ParseArgs(std::span<const std::string_view> args, size_t positional, const char* usage) {
    Args out;
    for (size_t i = 0; i < args.size(); ++i) {
        // A "--size" with nothing after it fails this test and, as it starts with "--", ends up
        // reported as unexpected.
        if (args[i] == "--size" && i + 1 < args.size()) {
            if (!ParseSize(args[++i], out.Width, out.Height)) {
                std::fprintf(stderr, "orvex: --size wants WIDTHxHEIGHT, 16 to 8192 each\n");
                return std::nullopt;
            }
        } else if (out.Positional.size() < positional && !args[i].starts_with("--")) {
            // Stores views, not copies, so the argument text must outlive the returned Args.
            out.Positional.push_back(args[i]);
        } else {
            std::fprintf(stderr, "orvex: unexpected argument \"%.*s\"\n", static_cast<int>(args[i].size()),
                         args[i].data());
            return std::nullopt;
        }
    }
    if (out.Positional.size() < positional) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return std::nullopt;
    }
    return out;
}

Outcome Render(std::string_view title, int width, int height, int lines, HalfHeightFor halfHeight,
               const FillFn& fill, std::vector<uint8_t>& rgba, int& outWidth, int& outHeight, std::string* error) {
    using namespace Platform;
    Sdl::SdlOptions options;
    options.Width = width;
    options.Height = height;
    options.Offscreen = true;
    options.Audio = false;
    options.Title = std::string(title);
    auto platform = Sdl::SdlPlatform::Create(options, error);
    if (!platform) return Outcome::NoContext;
    IGraphics& gfx = platform->Graphics();
    const MaterialId material = gfx.CreateMaterial("OrvexLine");
    if (material == 0) {
        if (error) *error = "the line shader \"OrvexLine\" did not build";
        return Outcome::Failed;
    }
    platform->BeginFrame();
    // The size is asked for again because it may differ from the one requested. The aspect below
    // falls back to 1 when either edge is 0, which avoids a division by zero.
    const int w = platform->System().ScreenWidth(), h = platform->System().ScreenHeight();
    Camera cam;
    cam.Aspect = (w > 0 && h > 0) ? static_cast<float>(w) / static_cast<float>(h) : 1.0f;
    cam.OrthoHalfHeight = halfHeight(cam.Aspect);
    cam.Position = {0, 0, -10};
    cam.ClearColor = true;
    cam.Background = {0, 0, 0, 1};
    gfx.AddCamera(cam);
    bool ok = false;
    {
        // The inner scope destroys the batch before the camera is removed and the platform goes.
        Render::LineBatch batch(gfx, material, lines);
        // A half-height of 10 at aspect 1.6 gives a half-width of 16, so fill sees a view from
        // (-16, -10), 32 wide and 20 high.
        const float hh = cam.OrthoHalfHeight, hw = hh * cam.Aspect;
        fill(batch, Core::Rect{-hw, -hh, 2 * hw, 2 * hh});
        batch.Submit(cam, 0);
        // Capture has to follow Submit, or the lines would not be in the picture.
        ok = platform->Capture(rgba, outWidth, outHeight);
    }
    gfx.RemoveCamera(cam);
    if (!ok) {
        if (error) *error = "reading the picture back failed";
        return Outcome::Failed;
    }
    return Outcome::Ok;
}

int WritePicture(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    return WritePng(path, rgba, width, height, 4);
}

} // namespace Orvex::Tools::Offscreen

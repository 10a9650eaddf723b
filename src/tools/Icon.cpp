// `orvex --icon SIZE FILE.png [--maskable]`.

#include "tools/Icon.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

#include "core/Color.h"
#include "core/Vector.h"
#include "game/Palette.h"
#include "game/Shapes.h"
#include "tools/Tools.h"
#include "tools/PngFile.h"

namespace Orvex::Tools {

namespace Icon {

namespace {

using Core::Color;
using Core::Vector2;

/// Distance from p to the segment a..b.
float SegmentDistance(Vector2 p, Vector2 a, Vector2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len2 = dx * dx + dy * dy;
    float t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = p.x - (a.x + dx * t), ey = p.y - (a.y + dy * t);
    return std::sqrt(ex * ex + ey * ey);
}

/// A glowing line's light at distance d (pixels): a solid anti-aliased core and a soft halo.
float Light(float d, float halfWidth, float glow) {
    const float core = std::clamp(halfWidth + 0.5f - d, 0.0f, 1.0f);
    const float halo = std::exp(-(d * d) / (glow * glow));
    return core + 0.55f * halo;
}

uint8_t Byte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

} // namespace

std::vector<uint8_t> Draw(int size, bool maskable) {
    if (size < MinSize || size > MaxSize) return {};
    const float s = static_cast<float>(size);
    // The outline's bounding circle is about 1.49 units around (0.15, 0); its glow reaches a
    // little further, so the maskable one stays inside the 0.4 * size safe radius.
    const float radius = (maskable ? 0.27f : 0.34f) * s;
    const float unit = radius / 1.49f;
    const float halfWidth = std::max(0.6f, s / 150.0f);
    const float glow = s / 30.0f;
    const float angle = 0.7853982f; // pointing up and right
    const float c = std::cos(angle), sn = std::sin(angle);

    // The ship's outline, closed, in pixels (y grows downward).
    const auto& ship = Game::Shapes::Ship;
    std::vector<Vector2> pts;
    for (const Vector2& v : ship) {
        const float x = v.x - 0.15f, y = v.y;
        pts.push_back({s * 0.5f + (x * c - y * sn) * unit, s * 0.5f - (x * sn + y * c) * unit});
    }

    const Color line = Game::Palette::Ship;
    const Color halo = Game::Palette::Hud;
    const Color grid = Game::Palette::GridMajor;
    const float cell = s / 8.0f;
    std::vector<uint8_t> rgba(static_cast<size_t>(size) * static_cast<size_t>(size) * 4);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            const Vector2 p{static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f};
            float d = 1e9f;
            for (size_t i = 0; i < pts.size(); ++i) {
                d = std::min(d, SegmentDistance(p, pts[i], pts[(i + 1) % pts.size()]));
            }
            const float core = std::clamp(halfWidth + 0.5f - d, 0.0f, 1.0f);
            const float light = Light(d, halfWidth, glow) - core;
            // The arena grid, faint, as the game draws it behind everything.
            const float gx = std::fabs(std::remainder(p.x - s * 0.5f, cell));
            const float gy = std::fabs(std::remainder(p.y - s * 0.5f, cell));
            const float g = std::clamp(1.0f - std::min(gx, gy), 0.0f, 1.0f) * 0.8f;
            const Color px = line * core + halo * light + grid * g;
            uint8_t* o = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(size) + static_cast<size_t>(x)) * 4];
            o[0] = Byte(px.r);
            o[1] = Byte(px.g);
            o[2] = Byte(px.b);
            o[3] = 255;
        }
    }
    return rgba;
}

} // namespace Icon

int RunIcon(std::span<const std::string_view> args) {
    const char* usage = "usage: orvex --icon SIZE FILE.png [--maskable]\n";
    bool maskable = false;
    std::vector<std::string_view> positional;
    for (std::string_view a : args) {
        if (a == "--maskable") {
            maskable = true;
        } else {
            positional.push_back(a);
        }
    }
    int size = 0;
    if (positional.size() != 2 || positional[1].empty() ||
        std::from_chars(positional[0].data(), positional[0].data() + positional[0].size(), size).ptr !=
            positional[0].data() + positional[0].size()) {
        std::fputs(usage, stderr);
        return 2;
    }
    const std::vector<uint8_t> rgba = Icon::Draw(size, maskable);
    if (rgba.empty()) {
        std::fprintf(stderr, "orvex: icon size must be %d to %d pixels\n", Icon::MinSize, Icon::MaxSize);
        return 2;
    }
    const std::string path(positional[1]);
    // Opaque, so written as RGB: a quarter fewer bytes to download.
    std::vector<uint8_t> rgb;
    rgb.reserve(rgba.size() / 4 * 3);
    for (size_t i = 0; i < rgba.size(); i += 4) rgb.insert(rgb.end(), {rgba[i], rgba[i + 1], rgba[i + 2]});
    return WritePng(path, rgb, size, size, 3);
}

} // namespace Orvex::Tools

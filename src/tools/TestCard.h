#pragma once
// The test card: every glyph, every outline, circles, arcs, rects and reference lines, drawn
// through the real line shader. The geometry below is what a picture test looks for.
//
// Card units: the screen is at least 100 units high and 178 wide, origin at the centre, y up.

#include <cstdint>
#include <string>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "render/LineBatch.h"
#include "tools/Offscreen.h"

namespace Orvex::Tools::TestCard {

/// Camera half-height in card units for a screen of `aspect` (width / height, > 0).
float HalfHeightFor(float aspect);

/// A horizontal reference line: start, end, width and colour (drawn at `Brightness`).
struct Reference {
    Core::Vector2 A, B;
    float Width;
    Core::Color Color;
    float Brightness;
};
/// The thick line at full brightness, and its copy at the paused world's brightness.
inline constexpr Reference ThickBright{{-80, -30}, {-10, -30}, 1.2f, {1, 1, 1, 1}, 1.0f};
inline constexpr Reference ThickDim{{10, -30}, {80, -30}, 1.2f, {1, 1, 1, 1}, 0.45f};

/// A capital "I" whose stem runs from StemBase up by GlyphHeight, in GlyphColor.
inline constexpr float GlyphHeight = 8;
inline constexpr Core::Vector2 GlyphOrigin{-84, -47};
inline constexpr Core::Vector2 StemBase{GlyphOrigin.x + GlyphHeight / 6 * 2, GlyphOrigin.y};
inline constexpr Core::Color GlyphColor{0.35f, 1.0f, 0.35f, 1.0f};

/// Adds the whole card to `batch` (about 2500 lines). Leaves Brightness at 1.
void Fill(Render::LineBatch& batch);

using Outcome = Offscreen::Outcome;

/// Renders the card offscreen at about `width` × `height` pixels into RGBA8 rows, top to bottom,
/// and reports the size actually rendered; `error` says why when the outcome is not Ok.
Outcome Render(int width, int height, std::vector<uint8_t>& rgba, int& outWidth, int& outHeight, std::string* error);

} // namespace Orvex::Tools::TestCard

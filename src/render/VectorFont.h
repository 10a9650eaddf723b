#pragma once
// The built-in stroke font: every glyph is a few polylines in a 4 × 6 cell (y up from the
// baseline), drawn as capped glowing lines. Cells advance by 5.6 units; a string of height h
// draws at h / 6 batch units per cell unit. Glyphs are parsed once, on the first draw; drawing
// allocates nothing.
//
// Text is UTF-8. Each character counts as one cell (two for characters outside the basic
// plane, as in UTF-16); only the characters of the table have strokes, lower-case letters
// draw as capitals except "x", and everything else is an empty cell.

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/Color.h"
#include "core/Vector.h"
#include "render/LineBatch.h"

namespace Orvex::Render {

struct VectorFont {
    /// An open polyline through its points; a single point is a dot.
    using Stroke = std::vector<Core::Vector2>;
    /// A parsed glyph: its strokes in written order.
    using Strokes = std::vector<Stroke>;

    /// The glyph table: character and its text, strokes split by ";", points by single spaces, "x,y".
    static const std::array<std::pair<char, std::string_view>, 54> Source;

    /// Width of `text` at `height` (batch units): 0 when empty, else (height/6)·((n−1)·5.6 + 4).
    static float Measure(std::string_view text, float height);
    /// Draws `text` with its baseline at pos.y and its left end at pos.x − align·Measure; align 0 is
    /// left, 0.5 centred, 1 right. A negative `width` selects 0.09·height.
    static void Draw(LineBatch& batch, std::string_view text, Core::Vector2 pos, float height, Core::Color color,
                     float align = 0, float width = -1);
    /// Parses one glyph text; nothing when any stroke or point is malformed.
    static std::optional<Strokes> Parse(std::string_view text);
    /// Number of cells `text` occupies (see the policy above).
    static int Cells(std::string_view text);

private:
    static const Strokes* Glyph(char c);
};

} // namespace Orvex::Render

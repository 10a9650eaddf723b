/*
 * Turns text into line segments for LineBatch. Each glyph is a short string of points in a cell 4
 * units wide and 6 high; the first glyph lookup parses the whole table once, and later lookups
 * only read the result. Draw sizes the text with Measure, builds one pen, then scales each glyph's
 * strokes into a shared run that LineBatch writes out in groups. Cells and Draw must step over
 * bytes in the same way, or aligned text would no longer match its measured width.
 */
#include "render/VectorFont.h"

#include <memory>

namespace Orvex::Render {

using Core::Color;
using Core::Vector2;

// Strokes are separated by semicolons, points by one space, and x from y by a comma, with y
// pointing up from the baseline. Points may leave the cell: the comma's tail goes down to y = -1.
// Lowercase x has its own entry; other lowercase letters borrow the capital's.
const std::array<std::pair<char, std::string_view>, 54> VectorFont::Source{{
    {'A', "0,0 0,4 2,6 4,4 4,0; 0,3 4,3"},
    {'B', "0,0 0,6 3,6 4,5 4,4 3,3 0,3; 3,3 4,2 4,1 3,0 0,0"},
    {'C', "4,6 0,6 0,0 4,0"},
    {'D', "0,0 0,6 2.5,6 4,4.5 4,1.5 2.5,0 0,0"},
    {'E', "4,6 0,6 0,0 4,0; 0,3 3,3"},
    {'F', "4,6 0,6 0,0; 0,3 3,3"},
    {'G', "4,5 4,6 0,6 0,0 4,0 4,3 2,3"},
    {'H', "0,6 0,0; 4,6 4,0; 0,3 4,3"},
    {'I', "0,6 4,6; 2,6 2,0; 0,0 4,0"},
    {'J', "4,6 4,0 0,0 0,2"},
    {'K', "0,6 0,0; 4,6 0,3 4,0"},
    {'L', "0,6 0,0 4,0"},
    {'M', "0,0 0,6 2,3 4,6 4,0"},
    {'N', "0,0 0,6 4,0 4,6"},
    {'O', "0,0 0,6 4,6 4,0 0,0"},
    {'P', "0,0 0,6 4,6 4,3 0,3"},
    {'Q', "0,0 0,6 4,6 4,1 3,0 0,0; 2.5,1.5 4,0"},
    {'R', "0,0 0,6 4,6 4,3 0,3 4,0"},
    {'S', "4,6 0,6 0,3 4,3 4,0 0,0"},
    {'T', "0,6 4,6; 2,6 2,0"},
    {'U', "0,6 0,0 4,0 4,6"},
    {'V', "0,6 2,0 4,6"},
    {'W', "0,6 1,0 2,3 3,0 4,6"},
    {'X', "0,6 4,0; 0,0 4,6"},
    {'Y', "0,6 2,3 4,6; 2,3 2,0"},
    {'Z', "0,6 4,6 0,0 4,0"},
    {'0', "0.5,0 0,0.5 0,5.5 0.5,6 3.5,6 4,5.5 4,0.5 3.5,0 0.5,0"},
    {'1', "1,5 2,6 2,0; 1,0 3,0"},
    {'2', "0,6 4,6 4,3 0,3 0,0 4,0"},
    {'3', "0,6 4,6 4,0 0,0; 1,3 4,3"},
    {'4', "0,6 0,3 4,3; 4,6 4,0"},
    {'5', "4,6 0,6 0,3 4,3 4,0 0,0"},
    {'6', "4,6 0,6 0,0 4,0 4,3 0,3"},
    {'7', "0,6 4,6 4,0"},
    {'8', "0,0 0,6 4,6 4,0 0,0; 0,3 4,3"},
    {'9', "4,3 0,3 0,6 4,6 4,0 0,0"},
    {'.', "1.6,0 2.4,0 2.4,0.8 1.6,0.8 1.6,0"},
    {',', "2.4,0.8 2.4,0 1.6,-1"},
    {':', "2,1 2,1.6; 2,4 2,4.6"},
    {'!', "2,6 2,2; 2,0.6 2,0"},
    {'?', "0,5 1,6 4,6 4,4 2,3 2,2; 2,0.6 2,0"},
    {'-', "0.5,3 3.5,3"},
    {'+', "0.5,3 3.5,3; 2,1.5 2,4.5"},
    {'=', "0.5,2 3.5,2; 0.5,4 3.5,4"},
    {'/', "0,0 4,6"},
    {'\'', "2,6 2,4.5"},
    {'(', "3,6 1.5,4.5 1.5,1.5 3,0"},
    {')', "1,6 2.5,4.5 2.5,1.5 1,0"},
    {'%', "0,0 4,6; 0,6 1,6 1,5 0,5 0,6; 3,1 4,1 4,0 3,0 3,1"},
    {'*', "0.5,3 3.5,3; 1,1.5 3,4.5; 1,4.5 3,1.5"},
    {'<', "4,6 0,3 4,0"},
    {'>', "0,6 4,3 0,0"},
    {'#', "1,0 1,6; 3,0 3,6; 0,2 4,2; 0,4 4,4"},
    {'x', "0.5,4 3.5,0; 0.5,0 3.5,4"},
}};

namespace {

// Distance between the left edges of neighbouring cells, so the gap between two glyphs is 5.6 - 4
// = 1.6 units.
constexpr float Advance = 5.6f;
constexpr float CellWidth = 4.0f;
constexpr float CellHeight = 6.0f;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    return s;
}

// A plain decimal ("-1.5", "4"): the whole text or nothing. Hand-written because not every
// standard library we build with has floating-point from_chars.
bool ParseFloat(std::string_view s, float& out) {
    size_t i = 0;
    const bool negative = i < s.size() && s[i] == '-';
    if (negative) ++i;
    // Digits gather as one whole number and are divided once at the end, which avoids adding up
    // rounded fractions: "-1.5" gives value 15 and scale 10, hence -1.5.
    double value = 0, scale = 1;
    bool digits = false, fraction = false;
    for (; i < s.size(); ++i) {
        const char ch = s[i];
        if (ch >= '0' && ch <= '9') {
            if (fraction) scale *= 10;
            value = value * 10 + (ch - '0');
            digits = true;
        } else if (ch == '.' && !fraction) {
            fraction = true;
        } else {
            return false;
        }
    }
    // Rejects empty text, "-" and "."; `out` is written only on success.
    if (!digits) return false;
    out = static_cast<float>((negative ? -value : value) / scale);
    return true;
}

// Splits at the first comma; a second one lands in the y text, where ParseFloat rejects it.
bool ParsePoint(std::string_view s, Vector2& out) {
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    return ParseFloat(s.substr(0, comma), out.x) && ParseFloat(s.substr(comma + 1), out.y);
}

bool ParseStroke(std::string_view s, VectorFont::Stroke& out) {
    // Removes the space that follows a semicolon in the table, which would otherwise read as an
    // empty first point.
    s = Trim(s);
    if (s.empty()) return false;
    for (;;) {
        const size_t space = s.find(' ');
        Vector2 p;
        // With no space left, substr takes the whole remainder, the last point. Two spaces in a
        // row yield an empty point and fail the stroke.
        if (!ParsePoint(s.substr(0, space), p)) return false;
        out.push_back(p);
        if (space == std::string_view::npos) return true;
        s.remove_prefix(space + 1);
    }
}

using Table = std::array<std::optional<VectorFont::Strokes>, 128>;

// Built on first use; a glyph that fails to parse stays absent and draws as an empty cell.
std::unique_ptr<Table> Build() {
    auto table = std::make_unique<Table>();
    for (const auto& [c, text] : VectorFont::Source)
        (*table)[static_cast<unsigned char>(c) & 0x7f] = VectorFont::Parse(text);
    return table;
}

} // namespace

// All or nothing: one bad stroke discards the glyph. Empty text or a trailing semicolon counts as
// a bad stroke, so every stroke returned has at least one point.
std::optional<VectorFont::Strokes> VectorFont::Parse(std::string_view text) {
    Strokes strokes;
    for (;;) {
        const size_t semi = text.find(';');
        Stroke stroke;
        if (!ParseStroke(text.substr(0, semi), stroke)) return std::nullopt;
        strokes.push_back(std::move(stroke));
        if (semi == std::string_view::npos) return strokes;
        text.remove_prefix(semi + 1);
    }
}

// The returned pointer refers to the static table, which is not changed after it is built, so
// callers may keep it. Null means there is nothing to draw.
const VectorFont::Strokes* VectorFont::Glyph(char c) {
    static const std::unique_ptr<Table> glyphs = Build();
    const auto code = static_cast<unsigned char>(c);
    if (code >= 128) return nullptr;
    // The exact character is tried before the capital, which is what lets x differ from X.
    if (const auto& g = (*glyphs)[code]) return &*g;
    if (code >= 'a' && code <= 'z') {
        if (const auto& g = (*glyphs)[code - 'a' + 'A']) return &*g;
    }
    return nullptr;
}

int VectorFont::Cells(std::string_view text) {
    int n = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) == 0x80) continue;  // continuation byte of the same character
        n += (b >= 0xF0) ? 2 : 1;          // outside the basic plane: a surrogate pair
    }
    return n;
}

float VectorFont::Measure(std::string_view text, float height) {
    const int n = Cells(text);
    if (n == 0) return 0;
    // The last cell adds its width but no gap: three cells at height 6 measure 2 · 5.6 + 4 = 15.2.
    return (height / CellHeight) * (static_cast<float>(n - 1) * Advance + CellWidth);
}

void VectorFont::Draw(LineBatch& batch, std::string_view text, Vector2 pos, float height, Color color, float align,
                      float width) {
    if (text.empty()) return;
    const float m = Measure(text, height);
    const float u = height / CellHeight;
    // A negative width asks for the default, 9% of the text height.
    const float w = width >= 0 ? width : 0.09f * height;
    // `align` is the fraction of the text lying left of pos.x: 0 starts there, 0.5 centres, 1 ends
    // there.
    const float left = pos.x - m * align;
    const LineBatch::Pen pen = batch.MakePen(color, w, true);
    // One run for the whole text, so short strokes still fill the four-wide groups.
    LineBatch::Run run;
    int cell = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b & 0xC0) == 0x80) continue;
        if (const Strokes* glyph = Glyph(ch)) {
            const float x0 = left + u * (Advance * static_cast<float>(cell));
            const float y0 = pos.y;
            for (const Stroke& s : *glyph) {
                // A single point is a zero-length line: a dot.
                const int n = static_cast<int>(s.size());
                // Path adds nothing for fewer than two points, so a lone point is passed as two
                // that both read index 0.
                batch.Path(pen, run, n == 1 ? 2 : n, [&](int i) {
                    const Vector2 p = s[static_cast<size_t>(n == 1 ? 0 : i)];
                    return Vector2{x0 + u * p.x, y0 + u * p.y};
                });
            }
        }
        // Advances even when no glyph was found, leaving a blank cell for spaces and unknown
        // characters.
        cell += (b >= 0xF0) ? 2 : 1;
    }
    // Path flushes only full runs of 64 segments; without this the remainder would never reach the
    // batch.
    batch.Finish(pen, run);
}

} // namespace Orvex::Render

#pragma once
// The only drawing interface: glowing line segments, each one quad of four vertices, drawn as
// one mesh with one draw call per frame.
//
// The vertices are written straight into the mesh's own storage (on desktop GL, the mapped
// vertex buffer), so a frame's upload costs no copy. Per frame: Clear, add lines, Submit; lines
// added after Submit and before the next Clear are dropped, since their storage has gone.
//
// Policy: nothing here allocates after construction. When the batch is full, further lines of
// the frame are dropped silently; the lines added first always survive. Brightness and Glow
// act at the moment a line is added, so set them before adding the lines they are meant for.

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>

#include "core/Color.h"
#include "core/Lanes.h"
#include "core/PortableMath.h"
#include "core/Vector.h"
#include "platform/Platform.h"

namespace Orvex::Render {

class LineBatch {
public:
    /// One quad corner: eleven packed floats, the layout the line shader reads.
    struct Vertex {
        Core::Vector3 pos;   ///< camera coordinates; z is always 0
        Core::Color color;   ///< rgb scaled by Brightness when added; alpha unscaled
        Core::Vector4 uv;    ///< x along the segment and y across it (units of h), z length/h, w 1/Glow
    };

    /// Position 3 floats, colour 4 floats, first texcoord 4 floats, one interleaved 44-byte stream.
    static constexpr Platform::VertexLayout Layout{{{{3, 0}, {4, 12}, {4, 28}}}, 44};

    /// Quad width over nominal line width, applied to lines added from now on; default 4, must be > 0.
    float Glow = 4;
    /// Multiplier on r, g, b (never alpha) of lines added from now on; default 1.
    float Brightness = 1;

    /// Creates the mesh "LineBatch" for `capacity` lines (negative counts as 0) and writes its
    /// index pattern once. `gfx` must outlive the batch; `material` stays owned by the caller.
    LineBatch(Platform::IGraphics& gfx, Platform::MaterialId material, int capacity);
    ~LineBatch();
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    /// Forgets the frame's lines and starts a new frame.
    void Clear() {
        count = 0;
        submitted = false;
        verts = nullptr;  // asked for again at the frame's first line, in case it moved
        room = 0;
    }

    /// One segment a→b of nominal `width` (camera units). `caps` extends the quad by h past both
    /// ends so the shader rounds them; a zero-length capped line is a dot.
    void Line(Core::Vector2 a, Core::Vector2 b, Core::Color c, float width, bool caps = true);
    /// One line with its own colour and width, for Lines.
    struct Stroke {
        Core::Vector2 A, B;
        Core::Color C;
        float Width = 0;
    };
    /// Each stroke exactly as Line(A, B, C, Width, caps) adds it, in order, built four at a time.
    void Lines(std::span<const Stroke> strokes, bool caps = true);
    /// Up to four strokes given as columns: stroke k from (ax[k], ay[k]) to (bx[k], by[k]) with
    /// width[k] and colour rgba[k], the first `lanes` (1..4) of them, exactly as Lines adds them.
    void Columns(Core::Lanes::F4 ax, Core::Lanes::F4 ay, Core::Lanes::F4 bx, Core::Lanes::F4 by,
                 Core::Lanes::F4 width, const Core::Lanes::F4 (&rgba)[4], int lanes, bool caps = true);
    /// Open polyline through `pts`: the quads of Line for each neighbouring pair, in order, built
    /// four at a time.
    void Strip(std::span<const Core::Vector2> pts, Core::Color c, float width, bool caps = true);
    /// Lines from[k]→to[k] in order of k, over the shorter of the two spans, four at a time.
    void Segments(std::span<const Core::Vector2> from, std::span<const Core::Vector2> to, Core::Color c, float width,
                  bool caps = true);
    /// A rotation as Shape applies it: the cosine and sine of its angle.
    struct Turn {
        float Cos = 1, Sin = 0;
        /// Core::SinCos of `angle` (radians, ccw), the same bits on every build; work it out once for
        /// shapes that share it.
        static Turn Of(float angle) {
            const Core::SineCosine sc = Core::SinCos(angle);
            return {sc.Cos, sc.Sin};
        }
    };
    /// Capped polyline through `pts` scaled, rotated by `angle` (radians, ccw) and moved to `pos`.
    /// `closed` adds the last→first line when there are at least 3 points.
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, float scale, Core::Color c,
               float width, bool closed);
    /// As above with separate scales along the outline's own x and y axes (applied before rotating).
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, Core::Vector2 scale,
               Core::Color c, float width, bool closed);
    /// The same two with the rotation given as its cosine and sine: Turn::Of(angle) draws what `angle` does.
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, Turn turn, float scale, Core::Color c,
               float width, bool closed);
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, Turn turn, Core::Vector2 scale, Core::Color c,
               float width, bool closed);
    /// Gathers a crowd of small outlines, circles and arcs and writes them in sweeps (below).
    class Outlines;
    /// Closed regular polygon of `segments` lines, corner k at angle phase + 2πk/segments; none if ≤ 0.
    void Circle(Core::Vector2 center, float radius, Core::Color c, float width, int segments, float phase = 0);
    /// Open arc of `segments` lines from angle `from` to `to` (radians, either order); none if ≤ 0.
    void Arc(Core::Vector2 center, float radius, float from, float to, Core::Color c, float width, int segments);
    /// Four lines counter-clockwise from (min.x, min.y): bottom, right, top, left.
    void Rect(Core::Vector2 min, Core::Vector2 max, Core::Color c, float width);

    /// Hands the 4·Count() written vertices and the range of Count()·6 indices to the mesh, then
    /// draws once through `cam` on `layer` if any line was added. `cam` must live until the frame
    /// is presented.
    void Submit(const Platform::Camera& cam, int layer);
    /// Destroys the mesh and frees the vertices; afterwards every call is a no-op. Idempotent.
    void Dispose();

    /// Lines added since the last Clear, 0..Capacity().
    int Count() const { return count; }
    /// Maximum lines per frame; 0 after Dispose.
    int Capacity() const { return capacity; }
    /// The 4·Count() vertices written this frame; empty after Submit (they belong to the mesh then).
    std::span<const Vertex> Vertices() const {
        return verts ? std::span<const Vertex>{verts, static_cast<size_t>(count) * 4} : std::span<const Vertex>{};
    }
    /// The batch's mesh; 0 after Dispose.
    Platform::MeshId Mesh() const { return mesh; }

private:
    friend struct VectorFont;

    // A line's colour, widths and cap style, worked out once for every segment of a call.
    struct Pen {
        Core::Lanes::F4 Rgba;  // Brightness applied
        float H = 0, InvH = 0, InvGlow = 0;
        bool Caps = true;
    };
    // Segments on their way into the batch, a stack-sized run at a time, all with one pen. Each
    // is stored whole (a.x a.y b.x b.y) so that reading it back is one load of one earlier store.
    static constexpr int RunSegments = 64;
    struct Run {
        Core::Lanes::F4 Rows[RunSegments + 3];  // room to pad the last group of four
        int N = 0;
    };
    // The half-width and reciprocals worked out for one width and Glow, kept for the next calls.
    struct Widths {
        float Width = std::numeric_limits<float>::quiet_NaN(), Glow = 0, H = 0, InvH = 0, InvGlow = 0;
    };

    // The cosine and sine, in double, of the last corner-to-corner angle of a circle or an arc:
    // the same polygon's step is the same every frame.
    struct Step {
        float Angle = std::numeric_limits<float>::quiet_NaN();
        double C = 1, S = 0;
        const Step& For(float angle);
    };

    // Each width keeps its own slot, picked by four bits of the float near the top of its
    // mantissa, so that a crowd that cycles through a handful of pens finds every one worked out
    // already: two divisions and a hard-to-predict branch saved per call. Another width or Glow in
    // the slot is simply worked out again.
    static constexpr int WidthSlots = 16;
    static int WidthSlot(float width) {
        uint32_t bits;
        std::memcpy(&bits, &width, sizeof bits);
        return static_cast<int>((bits >> 16) & (WidthSlots - 1));
    }
    const Widths& UseWidth(float width) {
        Widths& w = widths[WidthSlot(width)];
        if (width != w.Width || Glow != w.Glow) [[unlikely]]
            NewWidth(w, width);
        return w;
    }
    void NewWidth(Widths& w, float width);
    Pen MakePen(Core::Color c, float width, bool caps) {
        const Widths& w = UseWidth(width);
        return {ColourLanes(c) * Core::Lanes::F4{Brightness, Brightness, Brightness, 1.0f}, w.H, w.InvH, w.InvGlow, caps};
    }
    // A colour as four lanes, joined from the two halves it arrives in: built through memory, GCC
    // would store them and load them back as one, which stalls on every call.
    static Core::Lanes::F4 ColourLanes(Core::Color c) {
        using F2 = float __attribute__((vector_size(8)));
        const F2 lo{c.r, c.g}, hi{c.b, c.a};
        return __builtin_shufflevector(lo, hi, 0, 1, 2, 3);
    }
    // Takes the mesh's vertex storage for this frame; false when no line fits.
    bool Reserve();
    // True when another line fits, taking the storage first if need be.
    bool HasRoom() { return count < room || Reserve(); }
    [[gnu::noinline]] void ReserveThenLine(Core::Vector2 a, Core::Vector2 b, Core::Color c, float width, bool caps);
    void WriteLine(Core::Vector2 a, Core::Vector2 b, Core::Color c, float width, bool caps);
    // Writes the run's segments into the batch, four at a time, and empties the run.
    void Flush(const Pen& pen, Run& run);
    void Add(const Pen& pen, Run& run, Core::Vector2 a, Core::Vector2 b) {
        run.Rows[run.N] = Core::Lanes::F4{a.x, a.y, b.x, b.y};
        if (++run.N == RunSegments) Flush(pen, run);
    }
    // Segments point(0)→point(1)→...→point(n − 1), added to the run.
    template <class PointAt>
    void Path(const Pen& pen, Run& run, int n, PointAt point) {
        if (n < 2) return;
        Core::Vector2 prev = point(0);
        for (int i = 1; i < n; ++i) {
            const Core::Vector2 p = point(i);
            Add(pen, run, prev, p);
            prev = p;
        }
    }
    void Finish(const Pen& pen, Run& run) {
        if (run.N > 0) Flush(pen, run);
    }
    // One polyline point(0)→...→point(n − 1) with `pen`. Inlined so that each caller's point
    // function is compiled into its own loop.
    template <class PointAt>
    [[gnu::always_inline]] void Polyline(const Pen& pen, int n, PointAt point) {
        Run run;
        Path(pen, run, n, point);
        Finish(pen, run);
    }
    // An outline's points placed four at a time by place(x, y, X, Y) (columns of outline points in,
    // columns of placed points out), closed as Shape says; each group of four strokes is built
    // straight from the columns.
    template <class Place>
    void Outline(const Pen& pen, std::span<const Core::Vector2> pts, bool closed, const Place& place);

    Platform::IGraphics& gfx;
    Platform::MeshId mesh = 0;
    Platform::MaterialId material = 0;
    int capacity = 0;
    // Where this frame's vertices go: the mesh's own storage, asked for at the frame's first line
    // and handed back by Submit. Null, with room 0, while none is held.
    Vertex* verts = nullptr;
    int room = 0;
    int count = 0;
    bool submitted = false;
    Widths widths[WidthSlots];
    Step circleStep, arcStep;
};

/// Gathers outlines, circles and arcs and writes them a few hundred lines at a time, so that the
/// square roots and divisions of neighbouring lines overlap: the way to draw a crowd of small
/// shapes. Each call writes exactly what the batch's call of the same name would, in call order,
/// once the gatherer flushes (when full, on Flush, at destruction); add nothing to the batch
/// directly while anything is gathered.
class LineBatch::Outlines {
public:
    explicit Outlines(LineBatch& b) : batch(b) {}
    Outlines(const Outlines&) = delete;
    Outlines& operator=(const Outlines&) = delete;
    ~Outlines() { Flush(); }

    /// As the batch's Shape, Circle and Arc; the angle forms turn by Turn::Of(angle).
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, Turn turn, float scale, Core::Color c, float width,
               bool closed);
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, Turn turn, Core::Vector2 scale,
               Core::Color c, float width, bool closed);
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, float scale, Core::Color c,
               float width, bool closed) {
        Shape(pts, pos, Turn::Of(angle), scale, c, width, closed);
    }
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, Core::Vector2 scale,
               Core::Color c, float width, bool closed) {
        Shape(pts, pos, Turn::Of(angle), scale, c, width, closed);
    }
    /// The same for outlines of a fixed number of points (3, 4, 6 or 8), with the groups laid out
    /// when compiled: no test or loop on the count per call.
    template <size_t N>
    void Shape(const std::array<Core::Vector2, N>& pts, Core::Vector2 pos, Turn turn, float scale, Core::Color c,
               float width, bool closed);
    template <size_t N>
    void Shape(const std::array<Core::Vector2, N>& pts, Core::Vector2 pos, Turn turn, Core::Vector2 scale,
               Core::Color c, float width, bool closed);
    template <size_t N, class Scale>
    void Shape(const std::array<Core::Vector2, N>& pts, Core::Vector2 pos, float angle, Scale scale, Core::Color c,
               float width, bool closed) {
        Shape(pts, pos, Turn::Of(angle), scale, c, width, closed);
    }
    void Circle(Core::Vector2 center, float radius, Core::Color c, float width, int segments, float phase = 0);
    void Arc(Core::Vector2 center, float radius, float from, float to, Core::Color c, float width, int segments);

    /// Writes what was gathered, as much as the batch has room for.
    void Flush();

private:
    // Up to four lines of one pen as columns: line k from (AX[k], AY[k]) to (BX[k], BY[k]), k < Lanes.
    struct Group {
        Core::Lanes::F4 AX, AY, BX, BY, Rgba;
        float H, InvH, InvGlow;
        int Lanes;
    };
    static constexpr int Capacity = 64;
    void Add(const Pen& pen, Core::Lanes::F4 ax, Core::Lanes::F4 ay, Core::Lanes::F4 bx, Core::Lanes::F4 by,
             int lanes) {
        groups[held] = {ax, ay, bx, by, pen.Rgba, pen.H, pen.InvH, pen.InvGlow, lanes};
        if (++held == Capacity) Flush();
    }
    // Lines point(0)→point(1)→...→point(lines), asking for each point once, in order.
    template <class PointAt>
    void Polygon(const Pen& pen, int lines, PointAt point);
    // The outline through `pts` as place(x, y, X, Y) puts its points, closed as Shape says.
    template <class Place>
    void Outline(std::span<const Core::Vector2> pts, const Place& place, Core::Color c, float width, bool closed);
    template <int N, class Place>
    void FixedOutline(const Core::Vector2* pts, const Place& place, Core::Color c, float width, bool closed);

    LineBatch& batch;
    int held = 0;  // groups gathered
    Group groups[Capacity];
};

static_assert(sizeof(LineBatch::Vertex) == 44, "the shader reads 11 packed floats per vertex");

} // namespace Orvex::Render

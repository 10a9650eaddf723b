#pragma once
// The only drawing interface: glowing line segments, each one quad of four vertices in a
// fixed-capacity array, uploaded and drawn as one mesh with one draw call per frame.
//
// Policy: nothing here allocates after construction. When the batch is full, further lines of
// the frame are dropped silently; the lines added first always survive. Brightness and Glow
// act at the moment a line is added, so set them before adding the lines they are meant for.

#include <span>
#include <vector>

#include "core/Color.h"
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

    /// Forgets the frame's lines; the vertex contents stay but are ignored.
    void Clear() { count = 0; }

    /// One segment a→b of nominal `width` (camera units). `caps` extends the quad by h past both
    /// ends so the shader rounds them; a zero-length capped line is a dot.
    void Line(Core::Vector2 a, Core::Vector2 b, Core::Color c, float width, bool caps = true);
    /// Capped polyline through `pts` scaled, rotated by `angle` (radians, ccw) and moved to `pos`.
    /// `closed` adds the last→first line when there are at least 3 points.
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, float scale, Core::Color c,
               float width, bool closed);
    /// As above with separate scales along the outline's own x and y axes (applied before rotating).
    void Shape(std::span<const Core::Vector2> pts, Core::Vector2 pos, float angle, Core::Vector2 scale,
               Core::Color c, float width, bool closed);
    /// Closed regular polygon of `segments` lines, corner k at angle phase + 2πk/segments; none if ≤ 0.
    void Circle(Core::Vector2 center, float radius, Core::Color c, float width, int segments, float phase = 0);
    /// Open arc of `segments` lines from angle `from` to `to` (radians, either order); none if ≤ 0.
    void Arc(Core::Vector2 center, float radius, float from, float to, Core::Color c, float width, int segments);
    /// Four lines counter-clockwise from (min.x, min.y): bottom, right, top, left.
    void Rect(Core::Vector2 min, Core::Vector2 max, Core::Color c, float width);

    /// Uploads the 4·Count() used vertices and the range of Count()·6 indices, then draws once
    /// through `cam` on `layer` if any line was added. `cam` must live until the frame is presented.
    void Submit(const Platform::Camera& cam, int layer);
    /// Destroys the mesh and frees the vertices; afterwards every call is a no-op. Idempotent.
    void Dispose();

    /// Lines added since the last Clear, 0..Capacity().
    int Count() const { return count; }
    /// Maximum lines per frame; 0 after Dispose.
    int Capacity() const { return capacity; }
    /// The 4·Count() vertices written this frame.
    std::span<const Vertex> Vertices() const { return {verts.data(), static_cast<size_t>(count) * 4}; }
    /// The batch's mesh; 0 after Dispose.
    Platform::MeshId Mesh() const { return mesh; }

private:
    friend struct VectorFont;

    // A line's colour, widths and cap style, worked out once for every segment of a call. The
    // colour is kept as the four 16-byte runs that every quad repeats.
    struct Pen {
        alignas(16) float Chunks[16];  // r g b a | 0 r g b | g b a uStart | b a uStart 1
        float H = 0, InvH = 0, InvGlow = 0;
        bool Caps = true;
    };
    // Polyline points on their way into the batch, in stack-sized runs.
    static constexpr int RunPoints = 64;
    struct Run {
        alignas(16) float X[RunPoints + 4];
        alignas(16) float Y[RunPoints + 4];
        int N = 0;
    };

    Pen MakePen(Core::Color c, float width, bool caps) const;
    // Lines through the run's points in order, four at a time; the last point starts the next run.
    void Flush(const Pen& pen, Run& run);
    // Lines through point(0) ... point(n - 1) in order.
    template <class PointAt>
    void Path(const Pen& pen, int n, PointAt point) {
        Run run;
        for (int i = 0; i < n; ++i) {
            const Core::Vector2 p = point(i);
            run.X[run.N] = p.x;
            run.Y[run.N] = p.y;
            if (++run.N == RunPoints + 1) Flush(pen, run);
        }
        if (run.N >= 2) Flush(pen, run);
    }

    Platform::IGraphics& gfx;
    Platform::MeshId mesh = 0;
    Platform::MaterialId material = 0;
    int capacity = 0;
    std::vector<Vertex> verts;
    int count = 0;
};

static_assert(sizeof(LineBatch::Vertex) == 44, "the shader reads 11 packed floats per vertex");

} // namespace Orvex::Render

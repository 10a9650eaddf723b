#include "render/LineBatch.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "core/MathX.h"

#if defined(__SSE__)
#include <xmmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

namespace Orvex::Render {

using Core::Color;
using Core::Vector2;

static_assert(offsetof(LineBatch::Vertex, color) == 12 && offsetof(LineBatch::Vertex, uv) == 28,
              "the vertex layout must match LineBatch::Layout");

namespace {
// Six 32-bit indices per quad must stay addressable by an int count.
constexpr int MaxCapacity = std::numeric_limits<int32_t>::max() / 6;

int ClampCapacity(int capacity) { return capacity < 0 ? 0 : (capacity > MaxCapacity ? MaxCapacity : capacity); }
} // namespace

LineBatch::LineBatch(Platform::IGraphics& gfx_, Platform::MaterialId material_, int capacity_)
    : gfx(gfx_), material(material_), capacity(ClampCapacity(capacity_)),
      verts(static_cast<size_t>(capacity) * 4) {
    // The index pattern never changes, so it is built here once and thrown away after upload.
    std::vector<uint32_t> indices(static_cast<size_t>(capacity) * 6);
    for (size_t k = 0; k < static_cast<size_t>(capacity); ++k) {
        const auto q = static_cast<uint32_t>(k * 4);
        uint32_t* i = &indices[k * 6];
        i[0] = q;
        i[1] = q + 1;
        i[2] = q + 2;
        i[3] = q;
        i[4] = q + 2;
        i[5] = q + 3;
    }
    mesh = gfx.CreateMesh("LineBatch", Layout, capacity * 4, indices);
}

LineBatch::~LineBatch() { Dispose(); }

namespace {
// Sixteen-byte chunks: a quad is 176 bytes, exactly eleven of them. Both compilers we build with
// (GCC, Clang/Emscripten) lower these vector types to SSE or wasm SIMD, or to scalar code.
using F4 = float __attribute__((vector_size(16)));
using I4 = int32_t __attribute__((vector_size(16)));

inline F4 Load(const float* src) {
    F4 v;
    std::memcpy(&v, src, sizeof v);
    return v;
}
inline void Store(unsigned char* dst, F4 v) { std::memcpy(dst, &v, sizeof v); }
inline F4 Splat(float f) { return F4{f, f, f, f}; }
inline F4 Select(I4 mask, F4 a, F4 b) { return (F4)((mask & (I4)a) | (~mask & (I4)b)); }

inline F4 Sqrt(F4 v) {
#if defined(__SSE__)
    return (F4)_mm_sqrt_ps((__m128)v);
#elif defined(__wasm_simd128__)
    return (F4)wasm_f32x4_sqrt((v128_t)v);
#else
    return F4{std::sqrt(v[0]), std::sqrt(v[1]), std::sqrt(v[2]), std::sqrt(v[3])};
#endif
}

// Rows to columns: r0 = (a0 b0 c0 d0) and so on.
inline void Transpose(F4 a, F4 b, F4 c, F4 d, F4 (&r)[4]) {
    const F4 t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5), t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const F4 t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5), t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// One quad from its corners p01 = (Q0 Q1), p23 = (Q2 Q3), k = (L, 1/Glow, uEnd, -1) and the
// pen's colour runs c (rgba, 0rgb, gba uStart, ba uStart 1).
inline void StoreQuad(unsigned char* dst, const F4 (&c)[4], F4 p01, F4 p23, F4 k) {
    const F4 p3z = __builtin_shufflevector(p23, c[1], 2, 3, 4, 4);
    Store(dst + 0, __builtin_shufflevector(p01, c[1], 0, 1, 4, 5));    // Q0: x y 0 r
    Store(dst + 16, c[2]);                                              //     g b a uStart
    Store(dst + 32, __builtin_shufflevector(k, p01, 3, 0, 1, 6));       //     -1 L 1/Glow | Q1: x
    Store(dst + 48, __builtin_shufflevector(p01, c[1], 3, 4, 5, 6));    //     y 0 r g
    Store(dst + 64, c[3]);                                              //     b a uStart 1
    Store(dst + 80, __builtin_shufflevector(k, p23, 0, 1, 4, 5));       //     L 1/Glow | Q2: x y
    Store(dst + 96, c[1]);                                              //     0 r g b
    Store(dst + 112, __builtin_shufflevector(c[3], k, 1, 6, 3, 4));     //     a uEnd 1 L
    Store(dst + 128, __builtin_shufflevector(k, p3z, 1, 4, 5, 6));      //     1/Glow | Q3: x y 0
    Store(dst + 144, c[0]);                                             //     r g b a
    Store(dst + 160, __builtin_shufflevector(k, k, 2, 3, 0, 1));        //     uEnd -1 L 1/Glow
}

inline void LoadChunks(const float* chunks, F4 (&c)[4]) {
    for (int i = 0; i < 4; ++i) c[i] = Load(chunks + 4 * i);
}

// The colour runs of a quad, built in registers.
inline void MakeChunks(float r, float g, float b, float a, float uStart, F4 (&c)[4]) {
    const F4 rgba{r, g, b, a};
    c[0] = rgba;
    c[1] = __builtin_shufflevector(rgba, Splat(0.0f), 4, 0, 1, 2);
    c[2] = __builtin_shufflevector(rgba, Splat(uStart), 1, 2, 3, 4);
    c[3] = __builtin_shufflevector(rgba, F4{uStart, 1, 0, 0}, 2, 3, 4, 5);
}

struct Widths {
    float H = 0, InvH = 0, InvGlow = 0;
};

// A non-positive or NaN half-width gives a quad of no area; its uv is kept finite.
inline Widths MakeWidths(float width, float glow) {
    const float h = width * 0.5f * glow;
    if (h > 0 && std::isfinite(h)) return {h, 1.0f / h, 1.0f / glow};
    return {};
}

// One line a→b: the corners and uv of the quad, stored at dst.
inline void WriteLine(unsigned char* dst, const F4 (&c)[4], Widths w, bool caps, Vector2 a, Vector2 b) {
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float len = std::sqrt(dx * dx + dy * dy);
    float ux = 1, uy = 0;
    if (len > 1e-5f) {
        const float inv = 1.0f / len;
        ux = dx * inv;
        uy = dy * inv;
    }
    const float h = w.H;
    const float nx = -uy * h, ny = ux * h;  // left normal, scaled to the half-width
    const float lenH = len * w.InvH;
    const float ex = caps ? ux * h : 0.0f, ey = caps ? uy * h : 0.0f;
    const float uEnd = caps ? lenH + 1.0f : lenH;
    const float sx = a.x - ex, sy = a.y - ey, tx = b.x + ex, ty = b.y + ey;
    StoreQuad(dst, c, F4{sx - nx, sy - ny, sx + nx, sy + ny}, F4{tx + nx, ty + ny, tx - nx, ty - ny},
              F4{lenH, w.InvGlow, uEnd, -1.0f});
}
} // namespace

LineBatch::Pen LineBatch::MakePen(Color c, float width, bool caps) const {
    Pen pen;
    F4 chunks[4];
    MakeChunks(c.r * Brightness, c.g * Brightness, c.b * Brightness, c.a, caps ? -1.0f : 0.0f, chunks);
    for (int i = 0; i < 4; ++i) std::memcpy(pen.Chunks + 4 * i, &chunks[i], sizeof(F4));
    pen.Caps = caps;
    const Widths w = MakeWidths(width, Glow);
    pen.H = w.H;
    pen.InvH = w.InvH;
    pen.InvGlow = w.InvGlow;
    return pen;
}

void LineBatch::Flush(const Pen& pen, Run& run) {
    const int n = run.N;
    int segments = n - 1;
    if (segments > capacity - count) segments = capacity - count;
    // Pad so the last group of four reads defined points; the extra lanes are never stored.
    for (int i = n; i < n + 4 && i < RunPoints + 4; ++i) {
        run.X[i] = run.X[n - 1];
        run.Y[i] = run.Y[n - 1];
    }
    F4 c[4];
    LoadChunks(pen.Chunks, c);
    const F4 h = Splat(pen.H), invH = Splat(pen.InvH), g = Splat(pen.InvGlow), minus1 = Splat(-1.0f);
    const F4 capScale = Splat(pen.Caps ? 1.0f : 0.0f);
    unsigned char* dst = reinterpret_cast<unsigned char*>(verts.data() + static_cast<size_t>(count) * 4);

    int i = 0;
    for (; i + 2 < segments; i += 4) {
        // Gathered lane by lane: the points were just written one float at a time, and a
        // 16-byte load over four fresh 4-byte stores would stall on store forwarding.
        const float* x = run.X + i;
        const float* y = run.Y + i;
        const F4 ax{x[0], x[1], x[2], x[3]}, ay{y[0], y[1], y[2], y[3]};
        const F4 bx{x[1], x[2], x[3], x[4]}, by{y[1], y[2], y[3], y[4]};
        const F4 dx = bx - ax, dy = by - ay;
        const F4 len = Sqrt(dx * dx + dy * dy);
        const I4 isLong = len > Splat(1e-5f);
        const F4 inv = Splat(1.0f) / Select(isLong, len, Splat(1.0f));
        const F4 ux = Select(isLong, dx * inv, Splat(1.0f)), uy = Select(isLong, dy * inv, Splat(0.0f));
        const F4 nx = -uy * h, ny = ux * h;
        const F4 lenH = len * invH;
        const F4 ex = ux * h * capScale, ey = uy * h * capScale;
        const F4 uEnd = lenH + capScale;
        const F4 sx = ax - ex, sy = ay - ey, tx = bx + ex, ty = by + ey;
        F4 p01[4], p23[4], k[4];
        Transpose(sx - nx, sy - ny, sx + nx, sy + ny, p01);
        Transpose(tx + nx, ty + ny, tx - nx, ty - ny, p23);
        Transpose(lenH, g, uEnd, minus1, k);
        const int lanes = segments - i < 4 ? segments - i : 4;
        for (int j = 0; j < lanes; ++j) {
            StoreQuad(dst, c, p01[j], p23[j], k[j]);
            dst += 4 * sizeof(Vertex);
        }
    }
    // One or two leftover lines are cheaper one at a time than as a group of four.
    for (; i < segments; ++i) {
        WriteLine(dst, c, {pen.H, pen.InvH, pen.InvGlow}, pen.Caps, {run.X[i], run.Y[i]},
                  {run.X[i + 1], run.Y[i + 1]});
        dst += 4 * sizeof(Vertex);
    }
    count += segments;
    run.X[0] = run.X[n - 1];
    run.Y[0] = run.Y[n - 1];
    run.N = 1;
}

void LineBatch::Line(Vector2 a, Vector2 b, Color c, float width, bool caps) {
    if (count >= capacity) return;
    F4 chunks[4];
    MakeChunks(c.r * Brightness, c.g * Brightness, c.b * Brightness, c.a, caps ? -1.0f : 0.0f, chunks);
    WriteLine(reinterpret_cast<unsigned char*>(verts.data() + static_cast<size_t>(count) * 4), chunks,
              MakeWidths(width, Glow), caps, a, b);
    ++count;
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, float angle, float scale, Color c, float width,
                      bool closed) {
    if (pts.size() < 2 || count >= capacity) return;
    const Pen pen = MakePen(c, width, true);
    const float cs = std::cos(angle), sn = std::sin(angle);
    const int n = static_cast<int>(pts.size());
    Path(pen, closed && n >= 3 ? n + 1 : n, [&](int i) {
        const Vector2 p = pts[static_cast<size_t>(i < n ? i : 0)];
        return Vector2{pos.x + cs * scale * p.x - sn * scale * p.y, pos.y + sn * scale * p.x + cs * scale * p.y};
    });
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, float angle, Vector2 scale, Color c, float width,
                      bool closed) {
    if (pts.size() < 2 || count >= capacity) return;
    const Pen pen = MakePen(c, width, true);
    const float cs = std::cos(angle), sn = std::sin(angle);
    const int n = static_cast<int>(pts.size());
    Path(pen, closed && n >= 3 ? n + 1 : n, [&](int i) {
        const Vector2 p = pts[static_cast<size_t>(i < n ? i : 0)];
        const float x = scale.x * p.x, y = scale.y * p.y;
        return Vector2{pos.x + cs * x - sn * y, pos.y + sn * x + cs * y};
    });
}

namespace {
// Corners of a regular polygon or arc, stepped by rotation in double precision: one sine and
// cosine per call instead of per corner, and closer to the exact angles than float trig.
struct Turner {
    double C, S, StepC, StepS;
    Turner(float start, float step)
        : C(std::cos(double(start))), S(std::sin(double(start))), StepC(std::cos(double(step))),
          StepS(std::sin(double(step))) {}
    Vector2 Next(Vector2 center, float radius) {
        const Vector2 p{center.x + radius * static_cast<float>(C), center.y + radius * static_cast<float>(S)};
        const double c = C * StepC - S * StepS;
        S = C * StepS + S * StepC;
        C = c;
        return p;
    }
};
} // namespace

void LineBatch::Circle(Vector2 center, float radius, Color c, float width, int segments, float phase) {
    if (segments <= 0 || count >= capacity) return;
    const Pen pen = MakePen(c, width, true);
    Turner turn(phase, Core::MathX::Pi * 2.0f / static_cast<float>(segments));
    Vector2 first;
    Path(pen, segments + 1, [&](int k) {
        if (k == 0) return first = turn.Next(center, radius);
        return k == segments ? first : turn.Next(center, radius);  // closes exactly
    });
}

void LineBatch::Arc(Vector2 center, float radius, float from, float to, Color c, float width, int segments) {
    if (segments <= 0 || count >= capacity) return;
    const Pen pen = MakePen(c, width, true);
    Turner turn(from, (to - from) / static_cast<float>(segments));
    Path(pen, segments + 1, [&](int) { return turn.Next(center, radius); });
}

void LineBatch::Rect(Vector2 min, Vector2 max, Color c, float width) {
    if (count >= capacity) return;
    const Pen pen = MakePen(c, width, true);
    const Vector2 corners[5] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}, {min.x, min.y}};
    Path(pen, 5, [&](int i) { return corners[i]; });
}

void LineBatch::Submit(const Platform::Camera& cam, int layer) {
    if (mesh == 0) return;
    gfx.UpdateMesh(mesh, verts.data(), count * 4, count * 6);
    if (count > 0) gfx.DrawMesh(mesh, material, cam, layer);
}

void LineBatch::Dispose() {
    if (mesh != 0) gfx.DestroyMesh(mesh);
    mesh = 0;
    verts.clear();
    verts.shrink_to_fit();
    capacity = 0;
    count = 0;
}

} // namespace Orvex::Render

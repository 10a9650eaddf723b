#include "render/LineBatch.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "core/MathX.h"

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
    : gfx(gfx_), material(material_), capacity(ClampCapacity(capacity_)) {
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

bool LineBatch::Reserve() {
    if (verts || submitted || mesh == 0) return false;  // full, or waiting for the next Clear
    const std::span<std::byte> storage = gfx.WriteVertices(mesh);
    const size_t fits = storage.size() / (4 * sizeof(Vertex));
    verts = reinterpret_cast<Vertex*>(storage.data());
    room = static_cast<int>(fits < static_cast<size_t>(capacity) ? fits : static_cast<size_t>(capacity));
    return count < room;
}

LineBatch::~LineBatch() { Dispose(); }

namespace {
using Core::Lanes::F4;
using Core::Lanes::I4;
using Core::Lanes::Select;
using Core::Lanes::Splat;
using Core::Lanes::Sqrt;
using Core::Lanes::Store;
using Core::Lanes::Transpose;

// Four quads, one per lane: corners Q0..Q3 and the uv terms every corner shares.
struct Quads {
    F4 X[4], Y[4];
    F4 L, UStart, UEnd, InvGlow;
};

// The slow part of four quads: the lines' lengths and h / length (one when a line is too short
// to have a direction).
struct Reach {
    F4 Len, HOverLen;
};
inline Reach Reaches(F4 ax, F4 ay, F4 bx, F4 by, F4 h) {
    const F4 dx = bx - ax, dy = by - ay;
    const F4 len = Sqrt(dx * dx + dy * dy);
    const I4 isLong = len > Splat(1e-5f);
    // u·h in one division: h / len scales the direction straight to the half-width.
    return {len, h / Select(isLong, len, Splat(1.0f))};
}

// Four lines a→b at once with their half-widths h, 1/h, 1/Glow and cap flags (1 or 0), given
// their Reaches.
inline void BuildQuads(F4 ax, F4 ay, F4 bx, F4 by, F4 h, F4 invH, F4 invGlow, F4 caps, Reach r, Quads& q) {
    const F4 dx = bx - ax, dy = by - ay;
    const F4 len = r.Len, hOverLen = r.HOverLen;
    const I4 isLong = len > Splat(1e-5f);
    const F4 uxh = Select(isLong, dx * hOverLen, h), uyh = Select(isLong, dy * hOverLen, Splat(0.0f));
    const F4 nx = -uyh, ny = uxh;  // left normal, scaled to the half-width
    const F4 ex = uxh * caps, ey = uyh * caps;
    const F4 sx = ax - ex, sy = ay - ey, tx = bx + ex, ty = by + ey;
    q.X[0] = sx - nx, q.Y[0] = sy - ny;
    q.X[1] = sx + nx, q.Y[1] = sy + ny;
    q.X[2] = tx + nx, q.Y[2] = ty + ny;
    q.X[3] = tx - nx, q.Y[3] = ty - ny;
    q.L = len * invH;
    q.UStart = Splat(0.0f) - caps;
    q.UEnd = q.L + caps;
    q.InvGlow = invGlow;
}

inline void BuildQuads(F4 ax, F4 ay, F4 bx, F4 by, F4 h, F4 invH, F4 invGlow, F4 caps, Quads& q) {
    BuildQuads(ax, ay, bx, by, h, invH, invGlow, caps, Reaches(ax, ay, bx, by, h), q);
}

// Each vertex goes out as three overlapping 16-byte stores: x y 0 (r) at 0, r g b a at 12 and
// u v L 1/Glow at 28. That needs far fewer shuffles than packing eleven exact 16-byte chunks,
// and shuffles are what limits this loop; the r the first store writes is overwritten by the
// second. Lanes [0, lanes) go to dst[lane].
// Lane J's four corners, each position, colour and uv stored whole. J is a constant so that
// every register is picked at compile time (a picked-at-run-time one goes through memory).
template <int J>
inline void StoreLane(unsigned char* v, const F4 (&xy)[4][2], const F4 (&u)[4][2], const F4 (&lg)[2], F4 rgba) {
    constexpr int Pair = J >> 1;
    const F4 zero = Splat(0.0f);
    for (int c = 0; c < 4; ++c, v += sizeof(LineBatch::Vertex)) {
        F4 pos, uv;
        if constexpr (J & 1) {
            pos = __builtin_shufflevector(xy[c][Pair], zero, 2, 3, 4, 5);
            uv = __builtin_shufflevector(u[c][Pair], lg[Pair], 2, 3, 6, 7);
        } else {
            pos = __builtin_shufflevector(xy[c][Pair], zero, 0, 1, 4, 5);
            uv = __builtin_shufflevector(u[c][Pair], lg[Pair], 0, 1, 4, 5);
        }
        Store(v, pos);
        Store(v + 12, rgba);
        Store(v + 28, uv);
    }
}

inline void StoreQuads(unsigned char* const (&dst)[4], int lanes, const Quads& q, const F4 (&rgba)[4]) {
    const F4 minus = Splat(-1.0f), plus = Splat(1.0f);
    const F4 vSign[4] = {minus, plus, plus, minus};
    F4 xy[4][2], u[4][2];
    for (int c = 0; c < 4; ++c) {
        xy[c][0] = __builtin_shufflevector(q.X[c], q.Y[c], 0, 4, 1, 5);  // x y of lanes 0, 1
        xy[c][1] = __builtin_shufflevector(q.X[c], q.Y[c], 2, 6, 3, 7);  // lanes 2, 3
        const F4 uc = c < 2 ? q.UStart : q.UEnd;
        u[c][0] = __builtin_shufflevector(uc, vSign[c], 0, 4, 1, 5);
        u[c][1] = __builtin_shufflevector(uc, vSign[c], 2, 6, 3, 7);
    }
    const F4 lg[2] = {__builtin_shufflevector(q.L, q.InvGlow, 0, 4, 1, 5),
                      __builtin_shufflevector(q.L, q.InvGlow, 2, 6, 3, 7)};
    if (lanes > 0) StoreLane<0>(dst[0], xy, u, lg, rgba[0]);
    if (lanes > 1) StoreLane<1>(dst[1], xy, u, lg, rgba[1]);
    if (lanes > 2) StoreLane<2>(dst[2], xy, u, lg, rgba[2]);
    if (lanes > 3) StoreLane<3>(dst[3], xy, u, lg, rgba[3]);
}

// A non-positive or NaN half-width gives a quad of no area; its uv is kept finite. So does one
// too thin to see, whose reciprocal (times a line's length) would overflow, or a glow that small.
inline void MakeWidths(float width, float glow, float& h, float& invH, float& invGlow) {
    constexpr float Thinnest = 1e-20f;
    h = width * 0.5f * glow;
    if (h > Thinnest && std::isfinite(h)) {
        invH = 1.0f / h;
        invGlow = 1.0f / glow;
        if (std::isfinite(invH) && std::isfinite(invGlow)) return;
    }
    h = invH = invGlow = 0;
}

// Small structs arrive as pairs of 8-byte halves in two registers. Joining them as two-float
// vectors keeps them there; GCC otherwise spills them and reloads through memory, which puts
// a store-forwarding delay on every line's critical path.
using F2 = float __attribute__((vector_size(8)));
template <class A, class B>
inline F4 Join(const A& lo, const B& hi) {
    static_assert(sizeof(A) == 8 && sizeof(B) == 8);
    F2 l, h;
    std::memcpy(&l, &lo, 8);
    std::memcpy(&h, &hi, 8);
    return __builtin_shufflevector(l, h, 0, 1, 2, 3);
}
struct Half {
    float A, B;
};

inline F4 Brightened(Color c, float brightness) {
    return Join(Half{c.r, c.g}, Half{c.b, c.a}) * F4{brightness, brightness, brightness, 1.0f};
}
} // namespace

void LineBatch::NewWidth(Widths& w, float width) {
    w.Width = width;
    w.Glow = Glow;
    MakeWidths(width, Glow, w.H, w.InvH, w.InvGlow);
}

void LineBatch::Flush(const Pen& pen, Run& run) {
    const int n = run.N;
    run.N = 0;
    if (!HasRoom()) return;
    const int segments = n < room - count ? n : room - count;
    // Pad the last group of four with defined values; the extra lanes are never stored.
    for (int i = n; i % 4 != 0; ++i) run.Rows[i] = run.Rows[n - 1];
    const F4 h = Splat(pen.H), invH = Splat(pen.InvH), g = Splat(pen.InvGlow);
    const F4 caps = Splat(pen.Caps ? 1.0f : 0.0f);
    const F4 rgba[4] = {pen.Rgba, pen.Rgba, pen.Rgba, pen.Rgba};
    unsigned char* dst = reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4);
    constexpr size_t QuadBytes = 4 * sizeof(Vertex);
    // The columns, square roots and divisions of the whole run first, as in Outlines::Flush.
    F4 cols[RunSegments / 4][4];
    Reach reach[RunSegments / 4];
    for (int i = 0; i < segments; i += 4) {
        F4(&ends)[4] = cols[i / 4];
        Transpose(run.Rows[i], run.Rows[i + 1], run.Rows[i + 2], run.Rows[i + 3], ends);
        reach[i / 4] = Reaches(ends[0], ends[1], ends[2], ends[3], h);
    }
    for (int i = 0; i < segments; i += 4) {
        const F4(&ends)[4] = cols[i / 4];
        Quads q;
        BuildQuads(ends[0], ends[1], ends[2], ends[3], h, invH, g, caps, reach[i / 4], q);
        unsigned char* const to[4] = {dst, dst + QuadBytes, dst + 2 * QuadBytes, dst + 3 * QuadBytes};
        StoreQuads(to, segments - i < 4 ? segments - i : 4, q, rgba);
        dst += 4 * QuadBytes;
    }
    count += segments;
}

void LineBatch::Line(Vector2 a, Vector2 b, Color c, float width, bool caps) {
    // Taking the storage is a call; kept off this path so that it needs no stack frame.
    if (count >= room) [[unlikely]]
        return ReserveThenLine(a, b, c, width, caps);
    WriteLine(a, b, c, width, caps);
}

void LineBatch::ReserveThenLine(Vector2 a, Vector2 b, Color c, float width, bool caps) {
    if (Reserve()) WriteLine(a, b, c, width, caps);
}

inline void LineBatch::WriteLine(Vector2 a, Vector2 b, Color c, float width, bool caps) {
#if defined(__wasm_simd128__)
    // Emscripten 3.1.6's wasm SIMD back end never finishes compiling the pairwise version below;
    // one lane of the four-at-a-time path gives the same vertices.
    const Pen pen = MakePen(c, width, caps);
    Quads q;
    BuildQuads(Splat(a.x), Splat(a.y), Splat(b.x), Splat(b.y), Splat(pen.H), Splat(pen.InvH), Splat(pen.InvGlow),
               Splat(caps ? 1.0f : 0.0f), q);
    unsigned char* const v = reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4);
    unsigned char* const to[4] = {v, v, v, v};
    const F4 rgba[4] = {pen.Rgba, pen.Rgba, pen.Rgba, pen.Rgba};
    StoreQuads(to, 1, q, rgba);
    ++count;
#else
    // The same float operations as the four-at-a-time path, worked on (x, y, x, y) pairs so
    // both corners at an end come out of one vector operation. The length comes first: it is
    // the longest chain, and it needs nothing from the widths.
    const F4 ab = Join(a, b);
    const F4 aa = __builtin_shufflevector(ab, ab, 0, 1, 0, 1), bb = __builtin_shufflevector(ab, ab, 2, 3, 2, 3);
    const F4 d = bb - aa;
    const F4 dd = d * d;
    const float len = Sqrt(dd + __builtin_shufflevector(dd, dd, 1, 0, 3, 2))[0];
    const Widths& w = UseWidth(width);
    F4 uh = F4{w.H, 0, w.H, 0};  // ux·h uy·h ux·h uy·h
    if (len > 1e-5f) uh = d * Splat(w.H / len);
    const F4 e = caps ? uh : Splat(0.0f);
    // The normal n = (−uy·h, ux·h): Q0 = s − n, Q1 = s + n, Q2 = t + n, Q3 = t − n.
    const F4 sideways = (F4)((I4)__builtin_shufflevector(uh, uh, 1, 0, 1, 0) ^ I4{0, INT32_MIN, INT32_MIN, 0});
    const F4 p01 = (aa - e) + sideways, p23 = (bb + e) - sideways;
    const float l = len * w.InvH;
    const F4 k0{caps ? -1.0f : 0.0f, -1.0f, l, w.InvGlow}, k2{caps ? l + 1.0f : l, 1.0f, l, w.InvGlow};
    const I4 flipV{0, INT32_MIN, 0, 0};
    const F4 rgba = Brightened(c, Brightness), zero = Splat(0.0f);
    unsigned char* v = reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4);
    constexpr size_t V = sizeof(Vertex);
    Store(v, __builtin_shufflevector(p01, zero, 0, 1, 4, 5));
    Store(v + 12, rgba);
    Store(v + 28, k0);
    Store(v + V, __builtin_shufflevector(p01, zero, 2, 3, 4, 5));
    Store(v + V + 12, rgba);
    Store(v + V + 28, (F4)((I4)k0 ^ flipV));
    Store(v + 2 * V, __builtin_shufflevector(p23, zero, 0, 1, 4, 5));
    Store(v + 2 * V + 12, rgba);
    Store(v + 2 * V + 28, k2);
    Store(v + 3 * V, __builtin_shufflevector(p23, zero, 2, 3, 4, 5));
    Store(v + 3 * V + 12, rgba);
    Store(v + 3 * V + 28, (F4)((I4)k2 ^ flipV));
    ++count;
#endif
}

namespace {
// Four strokes from their columns (a.x, a.y, b.x, b.y), widths and brightened colours.
inline void WriteStrokes(unsigned char* dst, const F4 (&cols)[4], F4 width, const F4 (&rgba)[4], int lanes, F4 glow,
                         F4 caps) {
    const F4 half = Splat(0.5f), zero = Splat(0.0f);
    // MakeWidths per lane: a non-positive or non-finite half-width zeroes all three.
    F4 h = width * half * glow;
    const I4 valid = (h > zero) & ((h - h) == zero);
    h = Select(valid, h, zero);
    const F4 invH = Select(valid, 1.0f / h, zero), invGlow = Select(valid, 1.0f / glow, zero);
    Quads q;
    BuildQuads(cols[0], cols[1], cols[2], cols[3], h, invH, invGlow, caps, q);
    constexpr size_t QuadBytes = 4 * sizeof(LineBatch::Vertex);
    unsigned char* const to[4] = {dst, dst + QuadBytes, dst + 2 * QuadBytes, dst + 3 * QuadBytes};
    StoreQuads(to, lanes, q, rgba);
}
} // namespace

void LineBatch::Lines(std::span<const Stroke> strokes, bool caps) {
    if (strokes.empty() || !HasRoom()) return;
    const size_t fit = static_cast<size_t>(room - count);
    const int n = static_cast<int>(strokes.size() < fit ? strokes.size() : fit);
    const F4 glow = Splat(Glow), zero = Splat(0.0f);
    const F4 capsLanes = Splat(caps ? 1.0f : 0.0f);
    const F4 bright{Brightness, Brightness, Brightness, 1.0f};
    unsigned char* dst = reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4);
    for (int i = 0; i < n; i += 4) {
        const int lanes = n - i < 4 ? n - i : 4;
        F4 ends[4], width = zero, rgba[4];
        for (int j = 0; j < 4; ++j) {
            const Stroke& s = strokes[static_cast<size_t>(i + (j < lanes ? j : 0))];
            ends[j] = F4{s.A.x, s.A.y, s.B.x, s.B.y};
            width[j] = s.Width;
            rgba[j] = Join(Half{s.C.r, s.C.g}, Half{s.C.b, s.C.a}) * bright;
        }
        F4 cols[4];
        Transpose(ends[0], ends[1], ends[2], ends[3], cols);
        WriteStrokes(dst, cols, width, rgba, lanes, glow, capsLanes);
        dst += 4 * 4 * sizeof(Vertex);
    }
    count += n;
}

void LineBatch::Columns(F4 ax, F4 ay, F4 bx, F4 by, F4 width, const F4 (&rgba)[4], int lanes, bool caps) {
    if (lanes <= 0 || !HasRoom()) return;
    lanes = lanes < room - count ? (lanes < 4 ? lanes : 4) : room - count;
    const F4 bright{Brightness, Brightness, Brightness, 1.0f};
    const F4 cols[4] = {ax, ay, bx, by};
    const F4 lit[4] = {rgba[0] * bright, rgba[1] * bright, rgba[2] * bright, rgba[3] * bright};
    WriteStrokes(reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4), cols, width, lit, lanes,
                 Splat(Glow), Splat(caps ? 1.0f : 0.0f));
    count += lanes;
}

void LineBatch::Strip(std::span<const Vector2> pts, Color c, float width, bool caps) {
    if (pts.size() < 2 || !HasRoom()) return;
    const Pen pen = MakePen(c, width, caps);
    Polyline(pen, static_cast<int>(pts.size()), [&](int i) { return pts[static_cast<size_t>(i)]; });
}

void LineBatch::Segments(std::span<const Vector2> from, std::span<const Vector2> to, Color c, float width, bool caps) {
    const size_t n = from.size() < to.size() ? from.size() : to.size();
    if (n == 0 || !HasRoom()) return;
    const Pen pen = MakePen(c, width, caps);
    Run run;
    for (size_t k = 0; k < n; ++k) Add(pen, run, from[k], to[k]);
    Finish(pen, run);
}

namespace {
// Outline points first..first + 3 as columns of x and y; past the last of the n points each lane
// holds the first point, which is where a closed outline ends (other lanes are never stored).
inline void PointColumns(const Vector2* pts, int n, int first, F4& x, F4& y) {
    const int left = n - first;
    if (left >= 4) {
        const F4 lo = Core::Lanes::Load(&pts[first].x), hi = Core::Lanes::Load(&pts[first + 2].x);
        x = __builtin_shufflevector(lo, hi, 0, 2, 4, 6);
        y = __builtin_shufflevector(lo, hi, 1, 3, 5, 7);
        return;
    }
    const Vector2 start = pts[0];
    const Vector2 a = left >= 1 ? pts[first] : start, b = left >= 2 ? pts[first + 1] : start,
                  c = left >= 3 ? pts[first + 2] : start;
    x = F4{a.x, b.x, c.x, start.x};
    y = F4{a.y, b.y, c.y, start.y};
}

// (a1, a2, a3, b0): each lane's next point, the last one from the next group.
inline F4 Next(F4 a, F4 b) {
    const F4 t = __builtin_shufflevector(a, b, 3, 3, 4, 4);
    return __builtin_shufflevector(a, t, 1, 2, 4, 6);
}

// The first `strokes` strokes of an outline of n points, placed four points at a time by
// place(x, y, X, Y) and handed to emit(ax, ay, bx, by, lanes) as columns, lanes 1..4.
template <class Place, class Emit>
inline void OutlineGroups(const Vector2* pts, int n, int strokes, const Place& place, Emit emit) {
    F4 x, y, ax, ay;
    PointColumns(pts, n, 0, x, y);
    place(x, y, ax, ay);
    const F4 startX = ax, startY = ay;  // lane 0: the first point, placed
    for (int i = 0; i < strokes; i += 4) {
        const int lanes = strokes - i < 4 ? strokes - i : 4;
        // Stroke i + k runs from point i + k to point i + k + 1: only the fourth ends in the next group.
        F4 nx = ax, ny = ay;
        if (lanes == 4) {
            if (i + 4 < n) {
                PointColumns(pts, n, i + 4, x, y);
                place(x, y, nx, ny);
            } else {
                // Only the closing point is left, and it is the first one, placed already.
                nx = __builtin_shufflevector(startX, startX, 0, 0, 0, 0);
                ny = __builtin_shufflevector(startY, startY, 0, 0, 0, 0);
            }
        }
        emit(ax, ay, Next(ax, nx), Next(ay, ny), lanes);
        ax = nx;
        ay = ny;
    }
}

// Strokes of an outline of n points, closed as Shape says.
inline int OutlineStrokes(int n, bool closed) { return (closed && n >= 3 ? n + 1 : n) - 1; }

// Each lane places its point with the scalar operations, in their order: pos + cs·scale·x − sn·scale·y.
struct Placement {
    F4 PX, PY, Cs, Sn;
    Placement(Vector2 pos, LineBatch::Turn turn, float scale)
        : PX(Splat(pos.x)), PY(Splat(pos.y)), Cs(Splat(turn.Cos * scale)), Sn(Splat(turn.Sin * scale)) {}
    void operator()(F4 x, F4 y, F4& placedX, F4& placedY) const {
        placedX = PX + Cs * x - Sn * y;
        placedY = PY + Sn * x + Cs * y;
    }
};

// The same with the scales along the outline's own axes applied first.
struct AxesPlacement {
    F4 PX, PY, Cs, Sn, SX, SY;
    AxesPlacement(Vector2 pos, LineBatch::Turn turn, Vector2 scale)
        : PX(Splat(pos.x)), PY(Splat(pos.y)), Cs(Splat(turn.Cos)), Sn(Splat(turn.Sin)), SX(Splat(scale.x)),
          SY(Splat(scale.y)) {}
    void operator()(F4 x, F4 y, F4& placedX, F4& placedY) const {
        const F4 u = SX * x, v = SY * y;
        placedX = PX + Cs * u - Sn * v;
        placedY = PY + Sn * u + Cs * v;
    }
};
} // namespace

template <class Place>
void LineBatch::Outline(const Pen& pen, std::span<const Vector2> pts, bool closed, const Place& place) {
    const int n = static_cast<int>(pts.size());
    // Strokes past the batch's room would be dropped anyway.
    const int strokes = std::min(OutlineStrokes(n, closed), room - count);
    const F4 h = Splat(pen.H), invH = Splat(pen.InvH), g = Splat(pen.InvGlow);
    const F4 caps = Splat(pen.Caps ? 1.0f : 0.0f);
    const F4 rgba[4] = {pen.Rgba, pen.Rgba, pen.Rgba, pen.Rgba};
    unsigned char* dst = reinterpret_cast<unsigned char*>(verts + static_cast<size_t>(count) * 4);
    constexpr size_t QuadBytes = 4 * sizeof(Vertex);
    OutlineGroups(pts.data(), n, strokes, place, [&](F4 ax, F4 ay, F4 bx, F4 by, int lanes) {
        Quads q;
        BuildQuads(ax, ay, bx, by, h, invH, g, caps, q);
        unsigned char* const to[4] = {dst, dst + QuadBytes, dst + 2 * QuadBytes, dst + 3 * QuadBytes};
        StoreQuads(to, lanes, q, rgba);
        dst += 4 * QuadBytes;
    });
    count += strokes;
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, float angle, float scale, Color c, float width,
                      bool closed) {
    Shape(pts, pos, Turn::Of(angle), scale, c, width, closed);
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, float angle, Vector2 scale, Color c, float width,
                      bool closed) {
    Shape(pts, pos, Turn::Of(angle), scale, c, width, closed);
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, Turn turn, float scale, Color c, float width,
                      bool closed) {
    if (pts.size() < 2 || !HasRoom()) return;
    Outline(MakePen(c, width, true), pts, closed, Placement(pos, turn, scale));
}

void LineBatch::Shape(std::span<const Vector2> pts, Vector2 pos, Turn turn, Vector2 scale, Color c, float width,
                      bool closed) {
    if (pts.size() < 2 || !HasRoom()) return;
    Outline(MakePen(c, width, true), pts, closed, AxesPlacement(pos, turn, scale));
}

namespace {
// Corners of a regular polygon or arc, stepped by rotation in double precision: one sine and
// cosine per call instead of per corner, and closer to the exact angles than float trig.
struct Turner {
    double C, S, StepC, StepS;
    // stepC, stepS: the cosine and sine of the step angle, in double.
    Turner(float start, double stepC, double stepS) : StepC(stepC), StepS(stepS) {
        const Core::WideSineCosine t = Core::WideSinCos(start);
        C = t.Cos;
        S = t.Sin;
    }
    Vector2 Next(Vector2 center, float radius) {
        const Vector2 p{center.x + radius * static_cast<float>(C), center.y + radius * static_cast<float>(S)};
        const double c = C * StepC - S * StepS;
        S = C * StepS + S * StepC;
        C = c;
        return p;
    }
};
} // namespace

const LineBatch::Step& LineBatch::Step::For(float angle) {
    // Compared bit for bit: -0 and +0 have sines of opposite signs.
    if (std::memcmp(&angle, &Angle, sizeof angle) != 0) {
        Angle = angle;
        const Core::WideSineCosine t = Core::WideSinCos(angle);
        C = t.Cos;
        S = t.Sin;
    }
    return *this;
}

void LineBatch::Circle(Vector2 center, float radius, Color c, float width, int segments, float phase) {
    if (segments <= 0 || !HasRoom()) return;
    const Pen pen = MakePen(c, width, true);
    const Step& step = circleStep.For(Core::MathX::Pi * 2.0f / static_cast<float>(segments));
    Turner turn(phase, step.C, step.S);
    Vector2 first;
    // Corners past the batch's room would be dropped anyway; stop there (and never overflow the count).
    Polyline(pen, std::min(segments, room - count) + 1, [&](int k) {
        if (k == 0) return first = turn.Next(center, radius);
        return k == segments ? first : turn.Next(center, radius);  // closes exactly
    });
}

void LineBatch::Arc(Vector2 center, float radius, float from, float to, Color c, float width, int segments) {
    if (segments <= 0 || !HasRoom()) return;
    const Pen pen = MakePen(c, width, true);
    const Step& step = arcStep.For((to - from) / static_cast<float>(segments));
    Turner turn(from, step.C, step.S);
    Polyline(pen, std::min(segments, room - count) + 1, [&](int) { return turn.Next(center, radius); });
}

template <class Place>
void LineBatch::Outlines::Outline(std::span<const Vector2> pts, const Place& place, Color c, float width,
                                  bool closed) {
    if (pts.size() < 2) return;
    const Pen pen = batch.MakePen(c, width, true);
    const int n = static_cast<int>(pts.size());
    OutlineGroups(pts.data(), n, OutlineStrokes(n, closed), place,
                  [&](F4 ax, F4 ay, F4 bx, F4 by, int lanes) { Add(pen, ax, ay, bx, by, lanes); });
}

void LineBatch::Outlines::Shape(std::span<const Vector2> pts, Vector2 pos, Turn turn, float scale, Color c,
                                float width, bool closed) {
    Outline(pts, Placement(pos, turn, scale), c, width, closed);
}

void LineBatch::Outlines::Shape(std::span<const Vector2> pts, Vector2 pos, Turn turn, Vector2 scale, Color c,
                                float width, bool closed) {
    Outline(pts, AxesPlacement(pos, turn, scale), c, width, closed);
}

template <int N, class Place>
void LineBatch::Outlines::FixedOutline(const Vector2* pts, const Place& place, Color c, float width, bool closed) {
    static_assert(N >= 2);
    const Pen pen = batch.MakePen(c, width, true);
    // Each branch hands OutlineGroups constant counts, so its loop and tests fold away.
    const auto add = [&](F4 ax, F4 ay, F4 bx, F4 by, int lanes) { Add(pen, ax, ay, bx, by, lanes); };
    if (closed)
        OutlineGroups(pts, N, OutlineStrokes(N, true), place, add);
    else
        OutlineGroups(pts, N, OutlineStrokes(N, false), place, add);
}

template <size_t N>
void LineBatch::Outlines::Shape(const std::array<Vector2, N>& pts, Vector2 pos, Turn turn, float scale, Color c,
                                float width, bool closed) {
    FixedOutline<static_cast<int>(N)>(pts.data(), Placement(pos, turn, scale), c, width, closed);
}

template <size_t N>
void LineBatch::Outlines::Shape(const std::array<Vector2, N>& pts, Vector2 pos, Turn turn, Vector2 scale, Color c,
                                float width, bool closed) {
    FixedOutline<static_cast<int>(N)>(pts.data(), AxesPlacement(pos, turn, scale), c, width, closed);
}

// The counts of the game's outlines; another count needs its line here.
#define ORVEX_FIXED_OUTLINE(N)                                                                                      \
    template void LineBatch::Outlines::Shape<N>(const std::array<Vector2, N>&, Vector2, Turn, float, Color, float,  \
                                                bool);                                                              \
    template void LineBatch::Outlines::Shape<N>(const std::array<Vector2, N>&, Vector2, Turn, Vector2, Color, float, \
                                                bool);
ORVEX_FIXED_OUTLINE(3)
ORVEX_FIXED_OUTLINE(4)
ORVEX_FIXED_OUTLINE(6)
ORVEX_FIXED_OUTLINE(8)
#undef ORVEX_FIXED_OUTLINE

template <class PointAt>
void LineBatch::Outlines::Polygon(const Pen& pen, int lines, PointAt point) {
    // Corners go straight into columns: kept in an array indexed at run time, they would make
    // every corner a store and a reload that cannot be forwarded.
    const Vector2 first = point(0);
    F4 endX = Splat(first.x), endY = Splat(first.y);  // lane 3: where the next line starts
    for (int i = 0; i < lines; i += 4) {
        const int lanes = lines - i < 4 ? lines - i : 4;
        // Lanes past the last corner repeat it; they are never stored.
        const Vector2 p1 = point(i + 1);
        const Vector2 p2 = lanes > 1 ? point(i + 2) : p1;
        const Vector2 p3 = lanes > 2 ? point(i + 3) : p2;
        const Vector2 p4 = lanes > 3 ? point(i + 4) : p3;
        const F4 bx{p1.x, p2.x, p3.x, p4.x}, by{p1.y, p2.y, p3.y, p4.y};
        Add(pen, __builtin_shufflevector(endX, bx, 3, 4, 5, 6), __builtin_shufflevector(endY, by, 3, 4, 5, 6), bx,
            by, lanes);
        endX = bx;
        endY = by;
    }
}

void LineBatch::Outlines::Circle(Vector2 center, float radius, Color c, float width, int segments, float phase) {
    if (segments <= 0) return;
    const Pen pen = batch.MakePen(c, width, true);
    const Step& step = batch.circleStep.For(Core::MathX::Pi * 2.0f / static_cast<float>(segments));
    Turner turn(phase, step.C, step.S);
    Vector2 first;
    // Lines past the batch's capacity could never be written: the work stays bounded.
    Polygon(pen, std::min(segments, batch.Capacity()), [&](int k) {
        if (k == 0) return first = turn.Next(center, radius);
        return k == segments ? first : turn.Next(center, radius);  // closes exactly
    });
}

void LineBatch::Outlines::Arc(Vector2 center, float radius, float from, float to, Color c, float width,
                              int segments) {
    if (segments <= 0) return;
    const Pen pen = batch.MakePen(c, width, true);
    const Step& step = batch.arcStep.For((to - from) / static_cast<float>(segments));
    Turner turn(from, step.C, step.S);
    Polygon(pen, std::min(segments, batch.Capacity()), [&](int) { return turn.Next(center, radius); });
}

void LineBatch::Outlines::Flush() {
    const int gathered = held;
    held = 0;
    if (gathered == 0 || !batch.HasRoom()) return;
    const F4 caps = Splat(1.0f);
    constexpr size_t QuadBytes = 4 * sizeof(Vertex);
    unsigned char* dst = reinterpret_cast<unsigned char*>(batch.verts + static_cast<size_t>(batch.count) * 4);
    // The square roots and divisions first, in a loop of their own: nothing else waits on them
    // there, so they follow one another at the units' pace.
    Reach reach[Capacity];
    for (int i = 0; i < gathered; ++i) {
        const Group& g = groups[i];
        reach[i] = Reaches(g.AX, g.AY, g.BX, g.BY, Splat(g.H));
    }
    int left = batch.room - batch.count;
    for (int i = 0; i < gathered && left > 0; ++i) {
        const Group& g = groups[i];
        const int lanes = g.Lanes < left ? g.Lanes : left;
        Quads q;
        BuildQuads(g.AX, g.AY, g.BX, g.BY, Splat(g.H), Splat(g.InvH), Splat(g.InvGlow), caps, reach[i], q);
        unsigned char* const to[4] = {dst, dst + QuadBytes, dst + 2 * QuadBytes, dst + 3 * QuadBytes};
        const F4 rgba[4] = {g.Rgba, g.Rgba, g.Rgba, g.Rgba};
        StoreQuads(to, lanes, q, rgba);
        dst += static_cast<size_t>(lanes) * QuadBytes;
        left -= lanes;
        batch.count += lanes;
    }
}

void LineBatch::Rect(Vector2 min, Vector2 max, Color c, float width) {
    if (!HasRoom()) return;
    const Pen pen = MakePen(c, width, true);
    const Vector2 corners[5] = {{min.x, min.y}, {max.x, min.y}, {max.x, max.y}, {min.x, max.y}, {min.x, min.y}};
    Polyline(pen, 5, [&](int i) { return corners[i]; });
}

void LineBatch::Submit(const Platform::Camera& cam, int layer) {
    if (mesh == 0) return;
    // The storage goes to the GPU now; lines added before the next Clear are dropped.
    gfx.CommitMesh(mesh, count * 4, count * 6);
    verts = nullptr;
    room = 0;
    submitted = true;
    if (count > 0) gfx.DrawMesh(mesh, material, cam, layer);
}

void LineBatch::Dispose() {
    if (mesh != 0) gfx.DestroyMesh(mesh);
    mesh = 0;
    verts = nullptr;
    room = 0;
    capacity = 0;
    count = 0;
}

} // namespace Orvex::Render

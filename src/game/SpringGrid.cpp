#include "game/SpringGrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/Lanes.h"

namespace Orvex::Game {

using Core::Vector2;
using Core::Vector3;

namespace {

constexpr float SpringK = 0.28f;
constexpr float SpringDamping = 0.06f;
constexpr float AnchorDamping = 0.02f;
constexpr float AnchorStiff = 0.004f;
constexpr float AnchorWeak = 0.0015f;
constexpr float VelocityKept = 0.98f;
constexpr float MaxShift = 3.2f;
constexpr float MaxShiftSq = 10.240001f;
constexpr float MaxZ = 10.0f;
constexpr float MaxCarried = 0.1f;
constexpr float RestingSpeedSq = 1e-6f;

// A lattice dimension from an extent; bad input (NaN, a reversed or
// degenerate extent, a huge count) still gives a small valid lattice.
int PointsAcross(float extent, float spacing) {
    float q = extent / spacing;
    if (!(q >= 1.0f)) return 2;
    if (q > 100000.0f) q = 100000.0f;
    return static_cast<int>(std::lrintf(q)) + 1;
}

// floor and ceil to int without undefined casts on huge or NaN coordinates, and without a
// call: within the limits a truncation is corrected by one where it went the wrong way.
int FloorCell(float v) {
    if (!(v > -1e7f)) return -10000000;
    if (v > 1e7f) return 10000000;
    const int t = static_cast<int>(v);
    return static_cast<float>(t) > v ? t - 1 : t;
}
int CeilCell(float v) {
    if (!(v > -1e7f)) return -10000000;
    if (v > 1e7f) return 10000000;
    const int t = static_cast<int>(v);
    return static_cast<float>(t) < v ? t + 1 : t;
}

// Passes over contiguous floats, four points at a time, each lane doing exactly the scalar
// operations of its point. Conditions become 0/1 factors or bit masks; a value times 1 (or all
// bits) is itself, so masking changes no result.
namespace Kernels {

using Core::Lanes::F4;
using Core::Lanes::I4;
using Core::Lanes::Select;
using Core::Lanes::Splat;
using Core::Lanes::Sqrt;

struct Points {
    float* px;
    float* py;
    float* pz;
    float* vx;
    float* vy;
    float* vz;
};

// Four floats from p, or only the first `lanes` (the rest 0) for the last group of a run.
template <bool Full>
inline F4 Get(const float* p, size_t lanes) {
    if constexpr (Full) return Core::Lanes::Load(p);
    F4 v = Splat(0.0f);
    std::memcpy(&v, p, lanes * sizeof(float));
    return v;
}
template <bool Full>
inline void Put(float* p, F4 v, size_t lanes) {
    if constexpr (Full) return Core::Lanes::Store(p, v);
    std::memcpy(p, &v, lanes * sizeof(float));
}
// True when any lane of a comparison mask is set; one instruction where there is SSE.
inline bool Any(I4 m) {
#if defined(__SSE__)
    return _mm_movemask_ps((__m128)m) != 0;
#else
    return Core::Lanes::Any(m);
#endif
}
// 1 where the mask is set, else 0.
inline F4 OneWhere(I4 m) { return (F4)(m & (I4)Splat(1.0f)); }

// Calls group.template operator()<true>(k, 4) for whole groups of four in [first, last) and the
// <false> form once for what is left, so no lane reads or writes past `last`.
template <class Group>
inline void Groups(size_t first, size_t last, Group group) {
    size_t k = first;
    for (; k + 4 <= last; k += 4) group.template operator()<true>(k, 4);
    if (k < last) group.template operator()<false>(k, last - k);
}

// Force of the spring from each point k to point k + off, pulling only when stretched.
void SpringForces(const Points& p, size_t off, size_t n, float sp, float* __restrict fx, float* __restrict fy,
                  float* __restrict fz) {
    Groups(0, n, [&]<bool Full>(size_t k, size_t lanes) {
        const F4 dx = Get<Full>(p.px + k, lanes) - Get<Full>(p.px + k + off, lanes);
        const F4 dy = Get<Full>(p.py + k, lanes) - Get<Full>(p.py + k + off, lanes);
        const F4 dz = Get<Full>(p.pz + k, lanes) - Get<Full>(p.pz + k + off, lanes);
        const F4 l = Sqrt(dx * dx + dy * dy + dz * dz);
        const F4 m = OneWhere(l > sp);  // 1 when stretched, else 0
        const F4 safe = l + (1.0f - m);  // l itself when stretched, never 0 otherwise
        const F4 s = (l - sp) * SpringK;
        const F4 wx = Get<Full>(p.vx + k + off, lanes) - Get<Full>(p.vx + k, lanes);
        const F4 wy = Get<Full>(p.vy + k + off, lanes) - Get<Full>(p.vy + k, lanes);
        const F4 wz = Get<Full>(p.vz + k + off, lanes) - Get<Full>(p.vz + k, lanes);
        Put<Full>(fx + k, (dx / safe * s - wx * SpringDamping) * m, lanes);
        Put<Full>(fy + k, (dy / safe * s - wy * SpringDamping) * m, lanes);
        Put<Full>(fz + k, (dz / safe * s - wz * SpringDamping) * m, lanes);
    });
}

void GatherAxis(size_t first, size_t last, size_t c, float* __restrict a, const float* __restrict h,
                const float* __restrict u, const float* __restrict k, const float* __restrict rest,
                const float* __restrict pos, const float* __restrict vel) {
    for (size_t i = first; i < last; ++i) {
        float km = static_cast<float>(k[i] > 0);
        float t = a[i] + u[i - c];
        t = t + h[i - 1];
        t = t - h[i];
        t = t - u[i];
        a[i] = t + ((rest[i] - pos[i]) * k[i] - vel[i] * AnchorDamping) * km;
    }
}

void Gather(size_t first, size_t last, size_t c, float* ax, float* ay, float* az, const float* hx, const float* hy,
            const float* hz, const float* ux, const float* uy, const float* uz, const float* k, const float* rx,
            const float* ry, const Points& p) {
    GatherAxis(first, last, c, ax, hx, ux, k, rx, p.px, p.vx);
    GatherAxis(first, last, c, ay, hy, uy, k, ry, p.py, p.vy);
    // Rest z is 0 everywhere; a zero array is cheaper to fake than to keep.
    for (size_t i = first; i < last; ++i) {
        float km = static_cast<float>(k[i] > 0);
        float t = az[i] + uz[i - c];
        t = t + hz[i - 1];
        t = t - hz[i];
        t = t - uz[i];
        az[i] = t + ((0.0f - p.pz[i]) * k[i] - p.vz[i] * AnchorDamping) * km;
    }
}

// Per point, in one pass: v += a; p += v (fixed points stay); z held within its limits with v.z
// halved there; a point pushed more than MaxShift from rest in the plane put back at that
// distance with its in-plane velocity halved; then a velocity too small to matter stops and the
// rest keep 0.98. Every point is independent of the others, so one pass equals running the
// stages one after another over the whole lattice.
void Integrate(size_t first, size_t last, float* __restrict ax, float* __restrict ay, float* __restrict az,
               const float* __restrict invMass, const float* __restrict rx, const float* __restrict ry,
               float* __restrict px, float* __restrict py, float* __restrict pz, float* __restrict vx,
               float* __restrict vy, float* __restrict vz) {
    Groups(first, last, [&]<bool Full>(size_t i, size_t lanes) {
        const F4 fm = Get<Full>(invMass + i, lanes);
        F4 wx = (Get<Full>(vx + i, lanes) + Get<Full>(ax + i, lanes)) * fm;
        F4 wy = (Get<Full>(vy + i, lanes) + Get<Full>(ay + i, lanes)) * fm;
        F4 wz = (Get<Full>(vz + i, lanes) + Get<Full>(az + i, lanes)) * fm;
        F4 qx = Get<Full>(px + i, lanes) + wx, qy = Get<Full>(py + i, lanes) + wy, qz = Get<Full>(pz + i, lanes) + wz;
        const F4 zero = Splat(0.0f);
        Put<Full>(ax + i, zero, lanes);
        Put<Full>(ay + i, zero, lanes);
        Put<Full>(az + i, zero, lanes);
        const F4 restX = Get<Full>(rx + i, lanes), restY = Get<Full>(ry + i, lanes);
        const F4 ex = qx - restX, ey = qy - restY;
        const F4 e2 = ex * ex + ey * ey;
        const F4 hi = OneWhere(qz > MaxZ), lo = OneWhere(qz < -MaxZ);
        qz = qz * (1.0f - hi - lo) + MaxZ * hi - MaxZ * lo;
        wz = wz * (1.0f - 0.5f * (hi + lo));
        const I4 far = e2 > MaxShiftSq;  // rare: a point pushed past its limit
        if (Any(far)) {
            const F4 e = Sqrt(e2);
            qx = Select(far, restX + MaxShift * ex / e, qx);
            qy = Select(far, restY + MaxShift * ey / e, qy);
            wx = Select(far, wx * 0.5f, wx);
            wy = Select(far, wy * 0.5f, wy);
        }
        const I4 moving = ~(wx * wx + wy * wy + wz * wz < RestingSpeedSq);
        Put<Full>(px + i, qx, lanes);
        Put<Full>(py + i, qy, lanes);
        Put<Full>(pz + i, qz, lanes);
        Put<Full>(vx + i, (F4)((I4)wx & moving) * VelocityKept, lanes);
        Put<Full>(vy + i, (F4)((I4)wy & moving) * VelocityKept, lanes);
        Put<Full>(vz + i, (F4)((I4)wz & moving) * VelocityKept, lanes);
    });
}

} // namespace Kernels

} // namespace

SpringGrid::SpringGrid(Vector2 min_, Vector2 max_, float spacing_)
    : spacing(spacing_ > 0 ? spacing_ : 1.0f), min(min_) {
    cols = PointsAcross(max_.x - min_.x, spacing);
    rows = PointsAcross(max_.y - min_.y, spacing);
    size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    for (auto* a : {&px, &py, &pz, &qx, &qy, &qz, &vx, &vy, &vz, &ax, &ay, &az, &rx, &ry, &invMass, &anchorK, &hx,
                    &hy, &hz, &ux, &uy, &uz})
        a->assign(n, 0.0f);
    // Every group of four a blast's block can hold: each row of the lattice in whole groups.
    blastGroups.assign(static_cast<size_t>((cols + 3) / 4) * static_cast<size_t>(rows), 0);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            size_t i = At(Index(c, r));
            rx[i] = px[i] = qx[i] = min.x + static_cast<float>(c) * spacing;
            ry[i] = py[i] = qy[i] = min.y + static_cast<float>(r) * spacing;
            bool border = r == 0 || c == 0 || r == rows - 1 || c == cols - 1;
            invMass[i] = border ? 0.0f : 1.0f;
            anchorK[i] = border ? 0.0f : (r % 3 == 0 && c % 3 == 0 ? AnchorStiff : AnchorWeak);
        }
    }
}

void SpringGrid::Reset() {
    std::copy(rx.begin(), rx.end(), px.begin());
    std::copy(ry.begin(), ry.end(), py.begin());
    std::copy(rx.begin(), rx.end(), qx.begin());
    std::copy(ry.begin(), ry.end(), qy.begin());
    for (auto* a : {&pz, &qz, &vx, &vy, &vz, &ax, &ay, &az}) std::fill(a->begin(), a->end(), 0.0f);
}

bool SpringGrid::Range(Vector2 c, float radius, int& x0, int& x1, int& y0, int& y1) const {
    x0 = std::max(FloorCell((c.x - radius - min.x) / spacing), 1);
    x1 = std::min(CeilCell((c.x + radius - min.x) / spacing), cols - 2);
    y0 = std::max(FloorCell((c.y - radius - min.y) / spacing), 1);
    y1 = std::min(CeilCell((c.y + radius - min.y) / spacing), rows - 2);
    return x1 >= x0 && y1 >= y0;
}

// Four points of a row at a time over the block around c that reaches radius: visit(i, box)
// for points i..i+3, `box` set in the lanes inside the block. The last group of a row may run
// past the block, never past the array (the block ends a column before the row does, and the
// last row is never in it); those lanes must keep their values exactly. Every point of the
// block is free (inverse mass 1), so the forces need not multiply by it.
template <class Visit>
void SpringGrid::ForLanesNear(Vector2 c, float radius, Visit visit) {
    int x0, x1, y0, y1;
    if (!Range(c, radius, x0, x1, y0, y1)) return;
    using Kernels::I4;
    const I4 lane{0, 1, 2, 3};
    for (int y = y0; y <= y1; ++y) {
        for (int x = x0; x <= x1; x += 4) {
            const int left = x1 - x;
            visit(At(Index(x, y)), lane <= I4{left, left, left, left});
        }
    }
}

// Each lane does the scalar operations of one point; a lane out of reach keeps its old values
// exactly (selected, not added to), so the sums are the ones point by point.
void SpringGrid::DirectedForce(Vector3 force, Vector2 at, float radius) {
    using namespace Kernels;
    using Core::Lanes::Load;
    using Core::Lanes::Store;
    const float r2 = radius * radius;
    ForLanesNear(at, radius, [&](size_t i, I4 box) {
        const F4 dx = Load(&px[i]) - at.x, dy = Load(&py[i]) - at.y;
        const F4 d2 = dx * dx + dy * dy;
        const I4 in = (d2 < r2) & box;
        if (!Any(in)) return;
        const F4 f = 1.0f / (1.0f + 0.6f * Sqrt(d2));
        const F4 oldX = Load(&ax[i]), oldY = Load(&ay[i]), oldZ = Load(&az[i]);
        Store(&ax[i], Select(in, oldX + force.x * f, oldX));
        Store(&ay[i], Select(in, oldY + force.y * f, oldY));
        Store(&az[i], Select(in, oldZ + force.z * f, oldZ));
    });
}

void SpringGrid::ExplosiveForce(float force, Vector2 at, float radius, float z) {
    using namespace Kernels;
    using Core::Lanes::Load;
    using Core::Lanes::Store;
    const float r2 = radius * radius;
    const float band = ExplosionTaper * radius;
    // First the groups with a point in reach, listed without a branch (which groups they are
    // changes with every blast, so a branch would be guessed wrong often), then the push on
    // those groups alone, from the same distances worked out again.
    size_t* const listed = blastGroups.data();
    size_t count = 0;
    ForLanesNear(at, radius, [&](size_t i, I4 box) {
        const F4 ox = Load(&px[i]) - at.x, oy = Load(&py[i]) - at.y, oz = Load(&pz[i]) - z;
        const int in = Core::Lanes::Bits((ox * ox + oy * oy + oz * oz < r2) & box);
        listed[count] = i << 4 | static_cast<size_t>(in);
        count += in != 0;
    });
    const I4 laneBit{1, 2, 4, 8};
    for (size_t g = 0; g < count; ++g) {
        const size_t i = listed[g] >> 4;
        const I4 in = (laneBit & static_cast<int32_t>(listed[g] & 15)) != 0;
        const F4 ox = Load(&px[i]) - at.x, oy = Load(&py[i]) - at.y, oz = Load(&pz[i]) - z;
        const F4 d2 = ox * ox + oy * oy + oz * oz;
        // Smoothstep from the radius inwards: full strength inside the band, nothing at the edge.
        F4 t = (radius - Sqrt(d2)) / band;
        t = Select(t < 1.0f, t, Splat(1.0f));  // std::min(1.0f, t)
        const F4 fade = t * t * (3.0f - 2.0f * t);
        const F4 k = force * 0.08f / (1.0f + 0.15f * d2) * fade;
        const F4 oldX = Load(&ax[i]), oldY = Load(&ay[i]), oldZ = Load(&az[i]);
        Store(&ax[i], Select(in, oldX + ox * k, oldX));
        Store(&ay[i], Select(in, oldY + oy * k, oldY));
        Store(&az[i], Select(in, oldZ + oz * k, oldZ));
        const F4 keep = 1.0f - 0.3f * fade;
        const F4 wx = Load(&vx[i]), wy = Load(&vy[i]), wz = Load(&vz[i]);
        Store(&vx[i], Select(in, wx * keep, wx));
        Store(&vy[i], Select(in, wy * keep, wy));
        Store(&vz[i], Select(in, wz * keep, wz));
    }
}

void SpringGrid::ImplosiveForce(float force, Vector2 at, float radius) {
    using namespace Kernels;
    using Core::Lanes::Load;
    using Core::Lanes::Store;
    const float r2 = radius * radius;
    ForLanesNear(at, radius, [&](size_t i, I4 box) {
        const F4 gx = at.x - Load(&px[i]), gy = at.y - Load(&py[i]);
        const F4 d2 = gx * gx + gy * gy;
        const I4 in = (d2 < r2) & box;
        if (!Any(in)) return;
        const F4 k = force * 0.02f / (1.0f + 0.05f * d2);
        const F4 lift = force * 0.06f * (1.0f - Sqrt(d2) / radius);
        const F4 oldX = Load(&ax[i]), oldY = Load(&ay[i]), oldZ = Load(&az[i]);
        Store(&ax[i], Select(in, oldX + gx * k, oldX));
        Store(&ay[i], Select(in, oldY + gy * k, oldY));
        Store(&az[i], Select(in, oldZ + lift, oldZ));
        const F4 wx = Load(&vx[i]), wy = Load(&vy[i]), wz = Load(&vz[i]);
        Store(&vx[i], Select(in, wx * 0.8f, wx));
        Store(&vy[i], Select(in, wy * 0.8f, wy));
        Store(&vz[i], Select(in, wz * 0.8f, wz));
    });
}

void SpringGrid::Update(float dt) {
    float a = accum + dt;
    if (a > MaxCarried) a = MaxCarried;
    while (a >= StepLength) {
        a -= StepLength;
        std::copy(px.begin(), px.end(), qx.begin());
        std::copy(py.begin(), py.end(), qy.begin());
        std::copy(pz.begin(), pz.end(), qz.begin());
        Step();
    }
    // A NaN or negative frame time must not poison the carried time.
    accum = a >= 0 ? a : 0;
}

Core::Vector3 SpringGrid::DrawnPosition(int i, float displacementScale) const {
    size_t k = At(i);
    float t = accum / StepLength;
    float x = qx[k] + (px[k] - qx[k]) * t, y = qy[k] + (py[k] - qy[k]) * t, z = qz[k] + (pz[k] - qz[k]) * t;
    return {rx[k] + (x - rx[k]) * displacementScale, ry[k] + (y - ry[k]) * displacementScale, z * displacementScale};
}

// Springs read only positions and velocities, so every spring force is found first, in
// branch-free passes over contiguous floats, and summed afterwards. Each point still receives
// its contributions in row-major spring order (from below, from the left, to the right,
// upwards, then its anchor), so the results equal walking the lattice point by point.
void SpringGrid::Step() {
    const size_t n = static_cast<size_t>(PointCount());
    const size_t c = static_cast<size_t>(cols);
    const Kernels::Points pts{px.data(), py.data(), pz.data(), vx.data(), vy.data(), vz.data()};
    Kernels::SpringForces(pts, 1, n - 1, spacing, hx.data(), hy.data(), hz.data());
    Kernels::SpringForces(pts, c, n - c, spacing, ux.data(), uy.data(), uz.data());

    // Interior points are exactly the free ones. One run from the first interior point to the
    // last also passes the border points at the row ends; their sums are discarded.
    const size_t first = c + 1, last = n - c - 1;
    Kernels::Gather(first, last, c, ax.data(), ay.data(), az.data(), hx.data(), hy.data(), hz.data(), ux.data(),
                    uy.data(), uz.data(), anchorK.data(), rx.data(), ry.data(), pts);
    for (size_t r = 1; r + 1 < static_cast<size_t>(rows); ++r) {
        for (size_t i : {r * c, r * c + c - 1}) ax[i] = ay[i] = az[i] = 0.0f;
    }
    Kernels::Integrate(first, last, ax.data(), ay.data(), az.data(), invMass.data(), rx.data(), ry.data(), px.data(),
                       py.data(), pz.data(), vx.data(), vy.data(), vz.data());
}

} // namespace Orvex::Game

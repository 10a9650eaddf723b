#include "game/SpringGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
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

// floor/ceil to int without undefined casts on huge or NaN coordinates.
int ToCell(float v) {
    if (!(v > -1e7f)) return -10000000;
    if (v > 1e7f) return 10000000;
    return static_cast<int>(v);
}

// Branch-free loops over plain restrict pointers, the shape the compiler turns into vector code.
// Conditions become 0/1 factors or bit masks; a value times 1 (or all bits) is itself, so
// masking changes no result.
namespace Kernels {

struct Points {
    float* px;
    float* py;
    float* pz;
    float* vx;
    float* vy;
    float* vz;
};

void Diffs(const float* __restrict x, const float* __restrict y, const float* __restrict z, size_t off, size_t n,
           float* __restrict ox, float* __restrict oy, float* __restrict oz, float* __restrict l2) {
    for (size_t k = 0; k < n; ++k) {
        float dx = x[k] - x[k + off], dy = y[k] - y[k + off], dz = z[k] - z[k + off];
        ox[k] = dx;
        oy[k] = dy;
        oz[k] = dz;
        l2[k] = dx * dx + dy * dy + dz * dz;
    }
}

void Pull(const float* __restrict len, const float* __restrict vx, const float* __restrict vy,
          const float* __restrict vz, size_t off, size_t n, float sp, float* __restrict fx, float* __restrict fy,
          float* __restrict fz) {
    for (size_t k = 0; k < n; ++k) {
        float l = len[k];
        float m = static_cast<float>(l > sp);  // 1 when stretched, else 0
        float safe = l + (1.0f - m);           // l itself when stretched, never 0 otherwise
        float s = (l - sp) * SpringK;
        fx[k] = (fx[k] / safe * s - (vx[k + off] - vx[k]) * SpringDamping) * m;
        fy[k] = (fy[k] / safe * s - (vy[k + off] - vy[k]) * SpringDamping) * m;
        fz[k] = (fz[k] / safe * s - (vz[k + off] - vz[k]) * SpringDamping) * m;
    }
}

// Force of the spring from each point k to point k + off, pulling only when stretched.
void SpringForces(const Points& p, size_t off, size_t n, float sp, float* fx, float* fy, float* fz, float* len) {
    Diffs(p.px, p.py, p.pz, off, n, fx, fy, fz, len);
    for (size_t k = 0; k < n; ++k) len[k] = std::sqrt(len[k]);
    Pull(len, p.vx, p.vy, p.vz, off, n, sp, fx, fy, fz);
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

// v += a; p += v (fixed points stay); z held within its limits with v.z halved there. Leaves
// the squared in-plane displacement in e2 for the rare displacement clamp.
void IntegrateImpl(size_t first, size_t last, float* __restrict ax, float* __restrict ay, float* __restrict az,
                   const float* __restrict invMass, const float* __restrict rx, const float* __restrict ry,
                   float* __restrict px, float* __restrict py, float* __restrict pz, float* __restrict vx,
                   float* __restrict vy, float* __restrict vz, float* __restrict e2) {
    for (size_t i = first; i < last; ++i) {
        float fm = invMass[i];
        float wx = (vx[i] + ax[i]) * fm, wy = (vy[i] + ay[i]) * fm, wz = (vz[i] + az[i]) * fm;
        float qx = px[i] + wx, qy = py[i] + wy, qz = pz[i] + wz;
        ax[i] = 0.0f;
        ay[i] = 0.0f;
        az[i] = 0.0f;
        float ex = qx - rx[i], ey = qy - ry[i];
        e2[i] = ex * ex + ey * ey;
        float hi = static_cast<float>(qz > MaxZ), lo = static_cast<float>(qz < -MaxZ);
        qz = qz * (1.0f - hi - lo) + MaxZ * hi - MaxZ * lo;
        wz = wz * (1.0f - 0.5f * (hi + lo));
        px[i] = qx;
        py[i] = qy;
        pz[i] = qz;
        vx[i] = wx;
        vy[i] = wy;
        vz[i] = wz;
    }
}

void Integrate(size_t first, size_t last, float* ax, float* ay, float* az, const float* invMass, const float* rx,
               const float* ry, const Points& p, float* e2) {
    IntegrateImpl(first, last, ax, ay, az, invMass, rx, ry, p.px, p.py, p.pz, p.vx, p.vy, p.vz, e2);
}

// x where every bit of `mask` is set, +0 where none is.
inline float Keep(float x, uint32_t mask) {
    uint32_t u;
    std::memcpy(&u, &x, sizeof u);
    u &= mask;
    std::memcpy(&x, &u, sizeof u);
    return x;
}

void SettleImpl(size_t first, size_t last, float* __restrict vx, float* __restrict vy, float* __restrict vz) {
    for (size_t i = first; i < last; ++i) {
        float wx = vx[i], wy = vy[i], wz = vz[i];
        // A bit mask rather than a 0/1 factor: the compiler keeps this loop branch-free then.
        uint32_t moving = 0u - static_cast<uint32_t>(!(wx * wx + wy * wy + wz * wz < RestingSpeedSq));
        vx[i] = Keep(wx, moving) * VelocityKept;
        vy[i] = Keep(wy, moving) * VelocityKept;
        vz[i] = Keep(wz, moving) * VelocityKept;
    }
}

// Velocities too small to matter stop; the rest keep 0.98 per step.
void Settle(size_t first, size_t last, const Points& p) { SettleImpl(first, last, p.vx, p.vy, p.vz); }

} // namespace Kernels

} // namespace

SpringGrid::SpringGrid(Vector2 min_, Vector2 max_, float spacing_)
    : spacing(spacing_ > 0 ? spacing_ : 1.0f), min(min_) {
    cols = PointsAcross(max_.x - min_.x, spacing);
    rows = PointsAcross(max_.y - min_.y, spacing);
    size_t n = static_cast<size_t>(cols) * static_cast<size_t>(rows);
    for (auto* a : {&px, &py, &pz, &qx, &qy, &qz, &vx, &vy, &vz, &ax, &ay, &az, &rx, &ry, &invMass, &anchorK, &hx,
                    &hy, &hz, &ux, &uy, &uz, &scratch})
        a->assign(n, 0.0f);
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
    x0 = std::max(ToCell(std::floor((c.x - radius - min.x) / spacing)), 1);
    x1 = std::min(ToCell(std::ceil((c.x + radius - min.x) / spacing)), cols - 2);
    y0 = std::max(ToCell(std::floor((c.y - radius - min.y) / spacing)), 1);
    y1 = std::min(ToCell(std::ceil((c.y + radius - min.y) / spacing)), rows - 2);
    return x1 >= x0 && y1 >= y0;
}

void SpringGrid::DirectedForce(Vector3 force, Vector2 at, float radius) {
    const float r2 = radius * radius;
    const auto one = [&](size_t i) {
        float dx = px[i] - at.x, dy = py[i] - at.y;
        float d2 = dx * dx + dy * dy;
        if (!(d2 < r2)) return;
        float f = 1.0f / (1.0f + 0.6f * std::sqrt(d2));
        float m = invMass[i];
        ax[i] += force.x * f * m;
        ay[i] += force.y * f * m;
        az[i] += force.z * f * m;
    };
    int x0, x1, y0, y1;
    if (!Range(at, radius, x0, x1, y0, y1)) return;
    // Four points of a row at a time, each lane the scalar operations; a point out of reach keeps
    // its old value exactly (selected, not added to), so the sums are the scalar ones.
    using Core::Lanes::F4;
    using Core::Lanes::Load;
    using Core::Lanes::Select;
    using Core::Lanes::Store;
    for (int y = y0; y <= y1; ++y) {
        int x = x0;
        for (; x + 3 <= x1; x += 4) {
            const size_t i = At(Index(x, y));
            const F4 dx = Load(&px[i]) - at.x, dy = Load(&py[i]) - at.y;
            const F4 d2 = dx * dx + dy * dy;
            const Core::Lanes::I4 in = d2 < r2;
            if (!Core::Lanes::Any(in)) continue;
            const F4 f = 1.0f / (1.0f + 0.6f * Core::Lanes::Sqrt(d2));
            const F4 m = Load(&invMass[i]);
            const F4 oldX = Load(&ax[i]), oldY = Load(&ay[i]), oldZ = Load(&az[i]);
            Store(&ax[i], Select(in, oldX + force.x * f * m, oldX));
            Store(&ay[i], Select(in, oldY + force.y * f * m, oldY));
            Store(&az[i], Select(in, oldZ + force.z * f * m, oldZ));
        }
        for (; x <= x1; ++x) one(At(Index(x, y)));
    }
}

void SpringGrid::ExplosiveForce(float force, Vector2 at, float radius, float z) {
    const float r2 = radius * radius;
    const float band = ExplosionTaper * radius;
    ForPointsNear(at, radius, [&](size_t i) {
        float ox = px[i] - at.x, oy = py[i] - at.y, oz = pz[i] - z;
        float d2 = ox * ox + oy * oy + oz * oz;
        if (!(d2 < r2)) return;
        // Smoothstep from the radius inwards: full strength inside the band, nothing at the edge.
        float t = std::min(1.0f, (radius - std::sqrt(d2)) / band);
        float fade = t * t * (3 - 2 * t);
        float k = force * 0.08f / (1.0f + 0.15f * d2) * fade;
        float m = invMass[i];
        ax[i] += ox * k * m;
        ay[i] += oy * k * m;
        az[i] += oz * k * m;
        float keep = 1 - 0.3f * fade;
        vx[i] *= keep;
        vy[i] *= keep;
        vz[i] *= keep;
    });
}

void SpringGrid::ImplosiveForce(float force, Vector2 at, float radius) {
    const float r2 = radius * radius;
    ForPointsNear(at, radius, [&](size_t i) {
        float gx = at.x - px[i], gy = at.y - py[i];
        float d2 = gx * gx + gy * gy;
        if (!(d2 < r2)) return;
        float m = invMass[i];
        float k = force * 0.02f / (1.0f + 0.05f * d2) * m;
        ax[i] += gx * k;
        ay[i] += gy * k;
        az[i] += force * 0.06f * (1.0f - std::sqrt(d2) / radius) * m;
        vx[i] *= 0.8f;
        vy[i] *= 0.8f;
        vz[i] *= 0.8f;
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
    Kernels::SpringForces(pts, 1, n - 1, spacing, hx.data(), hy.data(), hz.data(), scratch.data());
    Kernels::SpringForces(pts, c, n - c, spacing, ux.data(), uy.data(), uz.data(), scratch.data());

    // Interior points are exactly the free ones. One run from the first interior point to the
    // last also passes the border points at the row ends; their sums are discarded.
    const size_t first = c + 1, last = n - c - 1;
    Kernels::Gather(first, last, c, ax.data(), ay.data(), az.data(), hx.data(), hy.data(), hz.data(), ux.data(),
                    uy.data(), uz.data(), anchorK.data(), rx.data(), ry.data(), pts);
    for (size_t r = 1; r + 1 < static_cast<size_t>(rows); ++r) {
        for (size_t i : {r * c, r * c + c - 1}) ax[i] = ay[i] = az[i] = 0.0f;
    }
    Kernels::Integrate(first, last, ax.data(), ay.data(), az.data(), invMass.data(), rx.data(), ry.data(), pts,
                       scratch.data());
    for (size_t i = first; i < last; ++i) {
        if (!(scratch[i] > MaxShiftSq)) continue;  // rare: a point pushed past its limit
        float e = std::sqrt(scratch[i]);
        float ex = px[i] - rx[i], ey = py[i] - ry[i];
        px[i] = rx[i] + MaxShift * ex / e;
        py[i] = ry[i] + MaxShift * ey / e;
        vx[i] *= 0.5f;
        vy[i] *= 0.5f;
    }
    Kernels::Settle(first, last, pts);
}

} // namespace Orvex::Game

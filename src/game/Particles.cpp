#include "game/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/Lanes.h"
#include "core/PortableMathLanes.h"

namespace Orvex::Game {

using Core::Color;
using Core::Vector2;
using Core::Lanes::F4;
using Core::Lanes::Load;
using Core::Lanes::Store;
using Core::Lanes::I4;
using Core::Lanes::LaneCount;
using Core::Lanes::PackedLanes;
using Core::Lanes::Select;
using Core::Lanes::Splat;
using Core::Lanes::Sqrt;

Particles::Particles(int capacity, Core::Rng& rng_)
    : items(static_cast<size_t>(capacity > 0 ? capacity : 0)), slots(capacity > 0 ? static_cast<uint32_t>(capacity) : 1),
      rng(rng_) {}

void Particles::Clear() { count = 0; }

void Particles::Add(Vector2 pos, Vector2 vel, Color color, float life, float width, float drag, bool big) {
    int capacity = Capacity();
    if (capacity == 0) return;  // a pool of nothing drops everything
    int slot;
    if (count < capacity) {
        slot = count++;
    } else {
        slot = static_cast<int>(slots.Of(rng.NextUInt()));
    }
    items[static_cast<size_t>(slot)] = P{pos, vel, color, life, life, width, drag, big};
}

namespace {
using U4 = uint32_t __attribute__((vector_size(16)));

// Sparks a burst draws for at a time; the draws stay on the stack.
constexpr int BurstChunk = 64;

// Value() of four raw draws, as Rng makes it.
inline F4 Values(U4 u) { return __builtin_convertvector((I4)(u >> 8), F4) * 5.9604645e-8f; }

// The generator's steps, as Rng takes them.
constexpr uint32_t Steps(uint32_t x, int steps) {
    for (int i = 0; i < steps; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
    }
    return x;
}
inline U4 Step(U4 x) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// The generator's state N steps on, without taking them one after another: a step is linear
// in the state's bits, so N of them are the xor of what they make of each byte alone.
template <int N>
struct Leap {
    uint32_t Of[4][256] = {};
    constexpr Leap() {
        for (int k = 0; k < 4; ++k)
            for (uint32_t v = 0; v < 256; ++v) Of[k][v] = Steps(v << (8 * k), N);
    }
    uint32_t operator()(uint32_t x) const {
        return Of[0][x & 255] ^ Of[1][x >> 8 & 255] ^ Of[2][x >> 16 & 255] ^ Of[3][x >> 24];
    }
};

// From where spark k's draws start to where spark k + 4's do, for sparks of `Draws` draws each.
template <int Draws>
constexpr Leap<4 * Draws> PastFour;

// What a burst makes of its draws, four sparks at a time, each lane doing a lone spark's operations.
struct SparkMaker {
    Vector2 pos;
    Color a, d;
    bool twoColours, big;
    float lo, mix, extra, speed, life, width;

    /// Sparks from four sets of draws into the slots `slot[0 .. lanes-1]` (-1: nowhere).
    void Four(Particles::P* items, U4 u1, U4 u2, U4 u3, U4 turn, U4 t, U4 w, const int* slot, int lanes) const {
        const F4 s = (lo + mix * Values(u1) * Values(u2) + extra * Values(u3)) * speed;
        const Core::SineCosine4 sc = Core::SinCos4(Values(turn) * 3.1415927f * 2.0f);
        const F4 lives = (0.6f + 0.5f * Values(w)) * life;
        F4 motion[4], colour[4], rest[4];
        Core::Lanes::Transpose(Splat(pos.x), Splat(pos.y), sc.Cos * s, sc.Sin * s, motion);
        if (twoColours) {
            const F4 k = Values(t);
            Core::Lanes::Transpose(a.r + d.r * k, a.g + d.g * k, a.b + d.b * k, a.a + d.a * k, colour);
        } else {
            for (F4& c : colour) c = F4{a.r, a.g, a.b, a.a};
        }
        Core::Lanes::Transpose(lives, lives, Splat(width), Splat(0.96f), rest);
        // Written in lane order, so a slot drawn twice keeps the later spark. At most four lanes:
        // the compiler keeps every row in a register.
        const bool isBig = big;
        for (int l = 0; l < 4 && l < lanes; ++l) {
            if (slot[l] < 0) continue;
            Particles::P& p = items[slot[l]];
            Store(&p.pos.x, motion[l]);
            Store(&p.color.r, colour[l]);
            Store(&p.life, rest[l]);
            p.big = isBig;
        }
    }
};

// `n` sparks of a burst into a full pool, each drawing speed (three), heading, colour (with two
// colours: Draws is 7, else 6), life and slot. Lane l steps through spark l's draws, the lanes
// starting Draws steps apart; each then leaps to where the spark four places later starts, so
// no group waits for the one before. Gives the generator's state after the last draw.
template <int Draws>
uint32_t BurstIntoFull(const SparkMaker& make, Particles::P* items, const Core::Modulus& slots, uint32_t state,
                       int n) {
    uint32_t start[4];
    start[0] = state;
    for (int l = 1; l < 4; ++l) start[l] = Steps(start[l - 1], Draws);
    uint32_t last = state;
    for (int j = 0; j < n; j += 4) {
        U4 x;
        std::memcpy(&x, start, sizeof x);
        for (uint32_t& s : start) s = PastFour<Draws>(s);
        U4 draw[Draws];
        for (U4& v : draw) v = x = Step(x);
        const int m = std::min(4, n - j);
        last = x[m - 1];
        int slot[4];
        for (int l = 0; l < 4; ++l) slot[l] = static_cast<int>(slots.Of(draw[Draws - 1][l]));
        if constexpr (Draws == 7) make.Four(items, draw[0], draw[1], draw[2], draw[3], draw[4], draw[5], slot, m);
        else make.Four(items, draw[0], draw[1], draw[2], draw[3], U4{}, draw[4], slot, m);
    }
    return last;
}
} // namespace

void Particles::BurstOf(Vector2 pos, const Color& a, const Color* b, int n, float speed, float life, float width,
                        bool big) {
    static_assert(offsetof(P, pos) == 0 && offsetof(P, vel) == 8 && offsetof(P, color) == 16 &&
                  offsetof(P, life) == 32 && offsetof(P, maxLife) == 36 && offsetof(P, width) == 40 &&
                  offsetof(P, drag) == 44);
    const int capacity = Capacity();
    const SparkMaker make{.pos = pos,
                          .a = a,
                          .d = b ? *b - a : Color{},
                          .twoColours = b != nullptr,
                          .big = big,
                          .lo = b ? 0.2f : 0.25f,
                          .mix = b ? 0.8f : 0.75f,
                          .extra = b ? 0.2f : 0.25f,
                          .speed = speed,
                          .life = life,
                          .width = width};
    Core::Rng r = rng;
    // Sparks that still find free slots draw in turn here, in the order one spark after another
    // would; once the pool is full (each spark then also draws its slot), four at once, below.
    const int inTurn = capacity > 0 ? std::min(n, capacity - count) : n;
    for (int from = 0; from < inTurn; from += BurstChunk) {
        const int m = std::min(BurstChunk, inTurn - from);
        // Padded to whole groups of four.
        uint32_t u1[BurstChunk], u2[BurstChunk], u3[BurstChunk], turn[BurstChunk], t[BurstChunk], w[BurstChunk];
        int slot[BurstChunk];
        for (int j = 0; j < m; ++j) {
            u1[j] = r.NextUInt();
            u2[j] = r.NextUInt();
            u3[j] = r.NextUInt();
            turn[j] = r.NextUInt();
            t[j] = b ? r.NextUInt() : 0;
            w[j] = r.NextUInt();
            slot[j] = capacity == 0 ? -1 : count++;
        }
        for (int j = m; j % 4 != 0; ++j) u1[j] = u2[j] = u3[j] = turn[j] = t[j] = w[j] = 0;
        for (int j = 0; j < m; j += 4) {
            const auto four = [j](const uint32_t* v) {
                U4 u;
                std::memcpy(&u, v + j, sizeof u);
                return u;
            };
            make.Four(items.data(), four(u1), four(u2), four(u3), four(turn), four(t), four(w), slot + j,
                      std::min(4, m - j));
        }
    }
    if (inTurn < n) {
        const uint32_t last = b ? BurstIntoFull<7>(make, items.data(), slots, r.State(), n - inTurn)
                                : BurstIntoFull<6>(make, items.data(), slots, r.State(), n - inTurn);
        r = Core::Rng(last);
    }
    rng = r;
}

void Particles::Burst(Vector2 pos, Color color, int n, float speed, float life, float width) {
    BurstOf(pos, color, nullptr, n, speed, life, width, false);
}

void Particles::Burst(Vector2 pos, Color a, Color b, int n, float speed, float life, float width, bool big) {
    BurstOf(pos, a, &b, n, speed, life, width, big);
}

namespace {
constexpr float Reach = GravityField::Reach;

// The pulling holes, flattened once per step for the loops over the sparks.
struct HoleSet {
    static constexpr int Max = 16;
    float X[Max], Y[Max], Strength[Max];
    int Count = 0;

    /// The pulling holes of `field` in list order; false when there are more than Max.
    bool Take(const GravityField& field) {
        for (const Enemy* e : field.Holes) {
            if (!GravityField::Pulls(*e)) continue;
            if (Count == Max) return false;
            const GravityField::Pull h = GravityField::PullOf(*e);
            X[Count] = h.Pos.x;
            Y[Count] = h.Pos.y;
            Strength[Count] = h.Strength;
            ++Count;
        }
        return true;
    }
};

// Keeps one coordinate inside [lo, hi], turning its velocity back inwards at a wall.
inline void Bounce(float& pos, float& vel, float lo, float hi) {
    if (pos < lo) {
        pos = lo;
        vel = std::fabs(vel);
    } else if (pos > hi) {
        pos = hi;
        vel = -std::fabs(vel);
    }
}

// The same for four coordinates at once.
inline void Bounce(F4& pos, F4& vel, float lo, float hi) {
    const I4 low = pos < lo, high = ~low & (pos > hi);
    const F4 speed = (F4)((I4)vel & I4{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX});
    pos = Select(low, Splat(lo), Select(high, Splat(hi), pos));
    vel = Select(low, speed, Select(high, -speed, vel));
}

// One step of the sparks' motion. Every lane does the scalar step's operations in its order, so a
// spark moved four at a time ends where it would alone.
class Mover {
public:
    Mover(float dt_, Core::Rect bounds)
        : dt(dt_), xMin(bounds.XMin()), xMax(bounds.XMax()), yMin(bounds.YMin()), yMax(bounds.YMax()),
          dragPower(dt_ * 60.0f) {}

    /// One spark whose new velocity is `v`: drag, move, bounce.
    void Move(Particles::P& p, Vector2 v) {
        const float k = DragFor(p.drag);
        p.vel = v * k;
        p.pos += v * dt;
        Bounce(p.pos.x, p.vel.x, xMin, xMax);
        Bounce(p.pos.y, p.vel.y, yMin, yMax);
    }

    /// Four sparks; `sx`, `sy` hold their pulls when `pulled`.
    void Move(Particles::P* const (&p)[4], bool pulled, F4 sx, F4 sy) {
        // pos and vel lead the record: one load of each spark's four, then rows into columns.
        static_assert(offsetof(Particles::P, pos) == 0 && offsetof(Particles::P, vel) == 8);
        F4 c[4];
        Core::Lanes::Transpose(Load(&p[0]->pos.x), Load(&p[1]->pos.x), Load(&p[2]->pos.x), Load(&p[3]->pos.x), c);
        F4 px = c[0], py = c[1], vx = c[2], vy = c[3];
        if (pulled) {
            const F4 step = Splat(dt);
            vx = vx + sx * step * 1.2f;
            vy = vy + sy * step * 1.2f;
        }
        const F4 k{DragFor(p[0]->drag), DragFor(p[1]->drag), DragFor(p[2]->drag), DragFor(p[3]->drag)};
        F4 nvx = vx * k, nvy = vy * k;
        px = px + vx * dt;
        py = py + vy * dt;
        Bounce(px, nvx, xMin, xMax);
        Bounce(py, nvy, yMin, yMax);
        Core::Lanes::Transpose(px, py, nvx, nvy, c);
        for (int l = 0; l < 4; ++l) Store(&p[l]->pos.x, c[l]);
    }

private:
    float dt, xMin, xMax, yMin, yMax, dragPower;
    // A pool holds sparks of a few drags, mixed; their powers are kept, one per drag (told
    // apart by their bits), so each is worked out about once a step.
    static constexpr int Kept = 4;
    uint32_t drags[Kept] = {};
    float powers[Kept] = {};
    int kept = 0, next = 0;

    float DragFor(float drag) {
        uint32_t bits;
        std::memcpy(&bits, &drag, sizeof bits);
        for (int i = 0; i < kept; ++i)
            if (drags[i] == bits) return powers[i];
        const float k = Core::Pow(drag, dragPower);
        drags[next] = bits;
        powers[next] = k;
        next = (next + 1) % Kept;
        if (kept < Kept) ++kept;
        return k;
    }

};

// Sparks whose pulls are worked out at a time; the working set stays on the stack.
constexpr int PullChunk = 256;

// The holes' pull on a run of sparks: per spark the sum, in hole order, of each hole's pull. A
// hole out of reach adds +0, which leaves any such sum as it is (one that starts at +0 is never
// −0), so each hole weighs only the sparks in its reach, four at a time, each lane doing the
// scalar field's operations.
struct ChunkPulls {
    // Past the sparks: padding to whole lanes, then the spare slot.
    static constexpr int Spare = PullChunk + 4;
    float X[Spare + 1], Y[Spare + 1], Sx[Spare + 1], Sy[Spare + 1];
    int Near[PullChunk + 8];

    void Weigh(const Particles::P* p, int n, const HoleSet& holes) {
        for (int k = 0; k < n; ++k) {
            X[k] = p[k].pos.x;
            Y[k] = p[k].pos.y;
            Sx[k] = Sy[k] = 0;
        }
        // Padding far from every hole, so never in reach.
        for (int k = n; k % 4 != 0; ++k) X[k] = Y[k] = 1e30f;
        X[Spare] = Y[Spare] = 1e30f;
        for (int h = 0; h < holes.Count; ++h) {
            const float hx = holes.X[h], hy = holes.Y[h], strength = holes.Strength[h];
            int near = 0;
            for (int k = 0; k < n; k += 4) {
                const F4 dx = hx - Load(X + k), dy = hy - Load(Y + k);
                // Negated as the field's test is, so that a NaN counts as in reach.
                const int in = Core::Lanes::Bits(~(dx * dx + dy * dy > Splat(Reach * Reach)));
                // The lanes in reach, packed to the front of four slots (the rest are overwritten next).
                const I4 lanes = PackedLanes[in] + k;
                std::memcpy(Near + near, &lanes, sizeof lanes);
                near += LaneCount[in];
            }
            // Whole groups of four: the lanes past the last pair weigh the spare slot, out of every reach.
            for (int l = 0; l < 4; ++l) Near[near + l] = Spare;
            for (int q = 0; q < near; q += 4) {
                const int* k = Near + q;
                const F4 px{X[k[0]], X[k[1]], X[k[2]], X[k[3]]}, py{Y[k[0]], Y[k[1]], Y[k[2]], Y[k[3]]};
                const F4 dx = hx - px, dy = hy - py;
                const F4 m = dx * dx + dy * dy;
                const F4 dist = Sqrt(m);
                const I4 pulls = ~(m > Splat(Reach * Reach)) & ~(dist > Splat(Reach)) & ~(dist < Splat(0.01f));
                const F4 s = strength / (dist + 3.0f);
                const F4 f = 1.0f - dist / Reach;
                const F4 tx = Select(pulls, dx / dist * s * f, Splat(0.0f));
                const F4 ty = Select(pulls, dy / dist * s * f, Splat(0.0f));
                // A spark is in a hole's list once, so the four slots are apart (or the spare).
                for (int l = 0; l < 4; ++l) {
                    Sx[k[l]] = Sx[k[l]] + tx[l];
                    Sy[k[l]] = Sy[k[l]] + ty[l];
                }
            }
        }
    }
};
} // namespace

void Particles::Update(float dt, Core::Rect bounds, const GravityField* gravity) {
    // Ageing, then moving, a run of sparks at a time while the run is in the cache. Which sparks
    // live and where each ends up in the pool depend on lives alone (one out of life takes the
    // last one's place and is aged in its turn), and each spark moves on its own, so this gives
    // the one pass's results while the moving runs free of the removals' branches.
    const auto age = [&](int from, int upTo) {
        for (int i = from, end = std::min(upTo, count); i < end;) {
            P& p = items[static_cast<size_t>(i)];
            p.life -= dt;
            if (p.life <= 0) {
                --count;
                end = std::min(upTo, count);
                p = items[static_cast<size_t>(count)];
                continue;
            }
            ++i;
        }
    };
    HoleSet holes;
    const bool pulled = gravity != nullptr;
    Mover mover(dt, bounds);
    if (pulled && !holes.Take(*gravity)) {
        // More holes than the flat set holds: the field itself, spark by spark.
        age(0, count);
        for (P* p = items.data(), *end = p + count; p != end; ++p)
            mover.Move(*p, p->vel + gravity->At(p->pos) * dt * 1.2f);
        return;
    }
    ChunkPulls pulls;
    for (int from = 0;; from += PullChunk) {
        age(from, from + PullChunk);
        if (from >= count) break;
        P* p = items.data() + from;
        const int n = std::min(PullChunk, count - from);
        if (pulled) pulls.Weigh(p, n, holes);
        const int whole = n - n % 4;
        for (int k = 0; k < whole; k += 4)
            mover.Move({p + k, p + k + 1, p + k + 2, p + k + 3}, pulled, Load(pulls.Sx + k), Load(pulls.Sy + k));
        if (whole == n) continue;
        // The last few through a copy padded with the last spark: its extra lanes are dropped.
        P rest[4];
        for (int l = 0; l < 4; ++l) rest[l] = p[std::min(whole + l, n - 1)];
        mover.Move({rest, rest + 1, rest + 2, rest + 3}, pulled, Load(pulls.Sx + whole), Load(pulls.Sy + whole));
        for (int k = whole; k < n; ++k) p[k] = rest[k - whole];
    }
}

} // namespace Orvex::Game

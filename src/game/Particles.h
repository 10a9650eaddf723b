#pragma once
// The fixed pool of sparks. It never grows: a full pool overwrites a randomly
// chosen live particle, and only then draws from the shared random source.
// Live particles occupy items[0 .. Count()-1] in no particular order.

#include <vector>

#include "core/Color.h"
#include "core/Modulo.h"
#include "core/Rect.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "game/Gravity.h"

namespace Orvex::Render {
class LineBatch;
}

namespace Orvex::Game {

class Particles {
public:
    /// One spark, a plain value record.
    struct P {
        Core::Vector2 pos;   ///< arena units
        Core::Vector2 vel;   ///< units per second
        Core::Color color;   ///< colour at full life
        float life = 0;      ///< seconds left
        float maxLife = 0;   ///< life at creation, for fading
        float width = 0;     ///< line width at full life
        float drag = 1;      ///< share of velocity kept per 1/60 s
        bool big = false;    ///< from a big explosion: the one the reduced-flashing option dims
    };

    /// A pool of `capacity` (> 0) particles drawing from `rng`, which must outlive the pool.
    Particles(int capacity, Core::Rng& rng);

    /// Empties the pool.
    void Clear();

    /// Stores one particle (life in seconds, drag per 1/60 s); replaces a random live one when full.
    void Add(Core::Vector2 pos, Core::Vector2 vel, Core::Color color, float life, float width, float drag,
             bool big = false);
    /// `n` particles in random directions at 0.25..1.25 x `speed`, lives 0.6..1.1 x `life`; 5 draws each.
    void Burst(Core::Vector2 pos, Core::Color color, int n, float speed, float life, float width);
    /// `n` particles at 0.2..1.2 x `speed`, each coloured between `a` and `b`; 6 draws each.
    void Burst(Core::Vector2 pos, Core::Color a, Core::Color b, int n, float speed, float life, float width,
               bool big = false);

    /// Ages, moves and bounces every particle inside `bounds`; `gravity` (may be null) bends them.
    void Update(float dt, Core::Rect bounds, const GravityField* gravity);
    /// The same, bent by `gravity`.
    void Update(float dt, Core::Rect bounds, const GravityField& gravity) { Update(dt, bounds, &gravity); }

    /// One capped streak per particle inside `view` (min edges inclusive, max edges exclusive),
    /// its colour scaled by `brightness` (0..1), and a big explosion's also by `bigBrightness`.
    void Draw(Render::LineBatch& batch, Core::Rect view, float brightness = 1, float bigBrightness = 1) const;

    /// Live particles.
    int Count() const { return count; }
    /// Most particles the pool holds.
    int Capacity() const { return static_cast<int>(items.size()); }
    /// Storage; only the first Count() entries are live.
    const std::vector<P>& Items() const { return items; }

private:
    /// Both bursts: colours between `a` and `*b`, or `a` alone when `b` is null (one draw less each).
    void BurstOf(Core::Vector2 pos, const Core::Color& a, const Core::Color* b, int n, float speed, float life,
                 float width, bool big);

    std::vector<P> items;
    Core::Modulus slots; ///< picks the slot a full pool overwrites
    int count = 0;
    Core::Rng& rng;
};

} // namespace Orvex::Game

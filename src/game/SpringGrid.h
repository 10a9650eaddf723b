#pragma once
// The glowing background lattice: point masses on a rectangle joined by
// pull-only springs, interior points anchored weakly to rest, border fixed.
//
// Forces only accumulate; nothing moves until the next fixed 1/60 s step.
// Velocities and accelerations are per step, never per second. All storage is
// allocated by the constructor; stepping and drawing never allocate. Drawing
// shows the lattice between its last two steps, by the time carried over, so
// it moves smoothly on displays faster than the step rate.

#include <cstddef>
#include <vector>

#include "core/Color.h"
#include "core/Rect.h"
#include "core/Vector.h"

namespace Orvex::Render {
class LineBatch;
}

namespace Orvex::Game {

class SpringGrid {
public:
    /// Lattice from `min` with `spacing` (> 0) units between points; the far edge is the
    /// nearest whole number of spacings and need not equal `max`.
    SpringGrid(Core::Vector2 min, Core::Vector2 max, float spacing);

    /// Every point back to rest with zero velocity and acceleration; keeps the carried time.
    void Reset();

    /// Adds `force` (units per step per step) fading as 1 / (1 + 0.6 d) to free points within `radius` of `at`.
    void DirectedForce(Core::Vector3 force, Core::Vector2 at, float radius);
    /// Pushes free points within `radius` away from (at, z), or pulls them in when `force` < 0; damps their velocity.
    /// Push and damping taper smoothly to nothing over the outer ExplosionTaper of the radius, so no crease
    /// shows where moved points meet still ones.
    void ExplosiveForce(float force, Core::Vector2 at, float radius, float z);
    /// Pulls free points within `radius` towards `at` in the plane and lifts them in z; damps their velocity.
    void ImplosiveForce(float force, Core::Vector2 at, float radius);

    /// Advances by `dt` seconds in fixed 1/60 s steps, at most 0.1 s (6 steps) per call.
    void Update(float dt);

    /// Adds the visible lattice as uncapped lines; every fourth row and column in `majorColor` at 1.6 x `width`.
    /// Points are drawn between their last two steps by Accum() / StepLength, and their displacement from rest
    /// is scaled by `displacementScale` (1 as simulated, 0 flat; drawing only, the simulation is untouched).
    void Draw(Render::LineBatch& batch, Core::Rect view, Core::Vector2 camCenter, Core::Color color,
              Core::Color majorColor, float width, float displacementScale = 1) const;

    /// Points per row.
    int Cols() const { return cols; }
    /// Points per column.
    int Rows() const { return rows; }
    /// Rest distance between neighbours, and every spring's rest length.
    float Spacing() const { return spacing; }
    /// Position of point (column 0, row 0).
    Core::Vector2 Min() const { return min; }
    /// Index of point (column c, row r), row 0 at the minimum y.
    int Index(int c, int r) const { return c + r * cols; }
    /// Number of points, Cols() x Rows().
    int PointCount() const { return cols * rows; }
    /// Current position of point `i` (z out of the plane), 0 <= i < PointCount().
    Core::Vector3 Position(int i) const { return {px[At(i)], py[At(i)], pz[At(i)]}; }
    /// Velocity of point `i` in units per step.
    Core::Vector3 Velocity(int i) const { return {vx[At(i)], vy[At(i)], vz[At(i)]}; }
    /// Rest position of point `i` (z = 0).
    Core::Vector3 RestPosition(int i) const { return {rx[At(i)], ry[At(i)], 0}; }
    /// Simulated time not yet stepped, in seconds, always below one step.
    float Accum() const { return accum; }
    /// Position of point `i` before the last step (rest after Reset).
    Core::Vector3 PreviousPosition(int i) const { return {qx[At(i)], qy[At(i)], qz[At(i)]}; }
    /// Where Draw puts point `i` (z out of the plane, before perspective), for `displacementScale`.
    Core::Vector3 DrawnPosition(int i, float displacementScale = 1) const;

    /// The outer part of an explosion's radius, as a fraction of it, over which its push fades out.
    static constexpr float ExplosionTaper = 0.35f;

    /// Length of one fixed step in seconds.
    static constexpr float StepLength = 1.0f / 60.0f;

private:
    bool Range(Core::Vector2 c, float radius, int& x0, int& x1, int& y0, int& y1) const;
    // Calls visit(i, box) for each group of four points i..i+3 over the block around c that
    // reaches radius, `box` set in the lanes of movable points inside the block.
    template <class Visit>
    void ForLanesNear(Core::Vector2 c, float radius, Visit visit);
    void Step();
    /// Perspective for z: raised points move away from the camera centre, lowered ones towards it.
    static Core::Vector2 Project(Core::Vector3 p, Core::Vector2 camCenter) {
        float q = 1 + 0.02f * p.z;
        return {camCenter.x + (p.x - camCenter.x) * q, camCenter.y + (p.y - camCenter.y) * q};
    }
    // Where Draw puts points first..first + n - 1, projected, into out[0..n).
    void ProjectRun(int first, int n, Core::Vector2 camCenter, float displacementScale, Core::Vector2* out) const;
    static size_t At(int i) { return static_cast<size_t>(i); }

    int cols;
    int rows;
    float spacing;
    Core::Vector2 min;
    // Structure of arrays, so the step's passes run over contiguous floats.
    std::vector<float> px, py, pz;  // positions
    std::vector<float> qx, qy, qz;  // positions before the last step, for drawing between steps
    std::vector<float> vx, vy, vz;  // velocities, per step
    std::vector<float> ax, ay, az;  // accelerations gathered since the last step
    std::vector<float> rx, ry;      // rest positions (rest z is 0)
    std::vector<float> invMass;     // 0 fixed, 1 free
    std::vector<float> anchorK;
    // Scratch of the step: the force of the spring from each point to its right and upper neighbour.
    std::vector<float> hx, hy, hz, ux, uy, uz;
    // Scratch of ExplosiveForce: the groups of four it pushes, first point << 4 | lanes in reach.
    std::vector<size_t> blastGroups;
    float accum = 0;
};

} // namespace Orvex::Game

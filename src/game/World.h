#pragma once
// The simulation of one game: ship, bullets, enemies, score, lives and bombs.
//
// Deterministic: the same seed and the same Controls give the same game, so the
// order of every random draw is part of this class's contract. The spring grid
// and the particle pool are optional: every call into them is skipped when they
// are null, and the draws that only feed particles are then not taken at all.
// Enemies spawned during a step wait in a queue and join after the enemy update,
// so no list changes length while it is walked. Update allocates nothing once the
// enemy pool and the lists have grown to the largest load seen.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/Color.h"
#include "core/Rect.h"
#include "core/Rng.h"
#include "core/Vector.h"
#include "game/CellGrid.h"
#include "game/Controls.h"
#include "game/Director.h"
#include "game/Enemy.h"
#include "game/EnemyKind.h"
#include "game/EnemySweeps.h"
#include "game/Gravity.h"
#include "game/Separation.h"
#include "game/Sfx.h"
#include "game/WeaponKind.h"

namespace Orvex::Game {

class SpringGrid;
class Particles;
struct EnemyInfo;

class World {
public:
    /// One of the ship's bullets, stored by value.
    struct Bullet {
        Core::Vector2 Pos;
        Core::Vector2 Vel; ///< units per second
        float Life = 0;    ///< seconds left
    };

    /// Sound listener: called synchronously, mid-step, with the event and a position; must not call back into the world.
    using SoundCallback = std::function<void(Sfx, Core::Vector2)>;

    /// The arena: x -45..45, y -34..34.
    static constexpr Core::Rect Arena{-45.0f, -34.0f, 90.0f, 68.0f};
    /// Seconds the bomb's flash and shock wave last.
    static constexpr float BombFlashSeconds = 1.1f;

    /// A world drawing from Rng(seed); `grid` and `particles` may be null and must outlive the world.
    World(uint32_t seed, Game::SpringGrid* grid, Game::Particles* particles);
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    /// Resets for a new game (`demo` false: ship in play, raises GameStart) or the self-playing demo.
    void StartGame(bool demo);
    /// One frame step of `dt` seconds, taken as 0 when NaN or negative and as 0.05 when longer;
    /// `input` is read only while the ship is in play, and non-finite parts of it count as zero.
    void Update(float dt, const Controls& input);
    /// Queues a new enemy at `pos` clamped into the arena; it joins Enemies at the next join. Draws 2 or 3 values.
    Enemy& Spawn(EnemyKind kind, Core::Vector2 pos, float spawnTime);
    /// Living enemies of a kind in play plus every queued one of that kind.
    int CountOf(EnemyKind kind) const;
    /// CountOf of every kind, indexed by EnemyKind, from one walk of the lists.
    std::array<int, EnemyKindCount> CountEach() const;
    /// Entries of Enemies (dead ones included) plus queued enemies.
    int EnemyCount() const;
    /// `p` moved per axis to lie at least `margin` inside the arena.
    static Core::Vector2 ClampToArena(Core::Vector2 p, float margin);
    /// The weapon the score selects.
    WeaponKind Weapon() const;
    /// The pull of the black holes in play; valid until Enemies next changes.
    GravityField Gravity() const { return GravityField{blackHoles}; }
    /// Pull of the active black holes in play at `p`, units per second squared.
    Core::Vector2 GravityAt(Core::Vector2 p) const { return Gravity().At(p); }
    /// Kills `e` (no-op if already dead): explosion, sound, offspring, and score when `withScore`.
    void KillEnemy(Enemy& e, bool withScore);
    /// Adds `basePoints` x Multiplier (nothing in the demo) and awards lives and bombs passed.
    void AddScore(int basePoints);
    /// Particle burst and grid push of an explosion; `scale` 1 for an ordinary kill.
    void Explode(Core::Vector2 pos, Core::Color c, float scale);
    /// Hash over positions, scores, counts, timers and the Rng state: equal for equal simulations.
    uint64_t StateHash() const;

    // Read-only for callers unless noted; the renderer and the HUD read them directly.
    Core::Rng Rng;                    ///< the world's random source; the Director draws from it too
    Game::SpringGrid* const Grid;     ///< may be null
    Game::Particles* const Particles; ///< may be null
    Game::Director Director;          ///< the spawn pacer (the application may set Director.Time)
    std::vector<Enemy*> Enemies;      ///< enemies in play, in update order
    std::vector<Bullet> Bullets;      ///< the ship's bullets
    SoundCallback OnSound;            ///< set by the application; may be empty
    Core::Vector2 PlayerPos;
    Core::Vector2 PlayerVel;
    float PlayerAngle = 0; ///< radians, pi/2 points up
    bool PlayerAlive = false;
    float RespawnTimer = 0; ///< seconds until the next ship while the ship is down
    int64_t Score = 0;
    int Kills = 0;      ///< kills since the last loss of a ship
    int Multiplier = 1; ///< 1..10
    int Lives = 0;      ///< ships left, the one in play included
    int Bombs = 0;
    int64_t NextLifeAt = 0;
    int64_t NextBombAt = 0;
    bool GameOver = false;
    bool Demo = false;
    bool Freeze = false;  ///< showcase mode, set by the application: enemies still, Director resting, ship unhittable
    float PlayTime = 0;   ///< seconds of the ship in play this game
    float BombFlash = 0;  ///< seconds of bomb flash left, from BombFlashSeconds
    Core::Vector2 BombOrigin;

private:
    Core::Vector2 Target() const;
    void Sound(Sfx s, Core::Vector2 at);
    void JoinQueue();
    /// Drops the dead from Enemies (each gap filled from the back) and keeps the holes' list.
    void RemoveDead();
    /// RemoveDead's removal by the marks, which it keeps in step; true when a hole was removed or moved.
    bool RemoveMarkedDead();
    /// The marks read afresh from every enemy.
    void MarkEnemies();
    /// RefreshBlackHoles from the marks.
    void ListHolesFromMarks();
    void RefreshBlackHoles();
    Enemy* NewEnemy();

    // Ship and bullets (WorldPlayer.cpp).
    void UpdatePlayer(float dt, const Controls& input);
    void Fire(Core::Vector2 dir);
    void AddBullet(Core::Vector2 pos, float angle);
    void UpdateBullets(float dt);
    void Respawn();
    void KillPlayer();

    // Enemies (WorldEnemies.cpp).
    /// Four enemies in lanes.
    struct FourEnemies;
    void UpdateEnemies(float dt);
    /// The enemy's own step (spawn-in, timers, steering); true when it goes on to move.
    bool Steer(Enemy& e, float dt);
    /// Steer's start (timers): the group of `waiting` the enemy's step goes on in.
    size_t StartStep(Enemy& e, float dt);
    /// The step of an enemy in its spawn-in.
    static void SpawnIn(Enemy& e, float dt);
    /// Steer's rest for an enemy that steers: the kind's own update.
    void SteerKind(Enemy& e, float dt);
    /// The group of `waiting` an enemy of a kind goes on in: its spawn-in or the kind's steering.
    static size_t GroupOf(EnemyKind k, bool spawning);
    /// Finishes the step of every enemy in `waiting` (which it empties) and moves them; with
    /// `track`, brings their entries of `prey` up to date.
    void FinishRun(float dt, bool track);
    /// The hunters' rows of `step` for a step of `dt`.
    void TakeHunterRows(float dt);
    /// What four hunters' steering reads of their kinds, one a lane.
    struct HunterLanes;
    /// SteerKind of four hunters at once (the weaver's chase only), each as the one-by-one update
    /// would, in their lanes.
    void SteerHuntersFour(FourEnemies& f, const HunterLanes& k, float dt);
    /// SteerKind of four wanderers, repulsars or mayflies at once, each as the one-by-one update
    /// would, in their lanes.
    void SteerWanderersFour(FourEnemies& f, float dt);
    void SteerRepulsarsFour(FourEnemies& f, float dt);
    void SteerMayfliesFour(FourEnemies& f);
    /// Falls towards the holes (when `pulled`), moves and bounces off the walls.
    void Move(Enemy& e, float dt, bool pulled);
    /// Move, pulled, of every enemy in `moving`, which it empties; with `track`, then TrackPrey.
    void MoveAll(float dt, bool track);
    /// Move, pulled, of four enemies at once, each as Move would, in their lanes.
    void MoveFour(FourEnemies& f, float dt);
    /// Brings the entry of `prey` of enemy `i` up to date.
    void TrackPrey(size_t i);
    /// TrackPrey of the four enemies numbered at[0..3], just moved by MoveFour and stored.
    void TrackMovedFour(const FourEnemies& f, const uint32_t* at);
    void UpdateChaser(Enemy& e, float dt, float accel, float maxSpeed);
    void UpdateChaser(Enemy& e, float dt, const EnemyInfo& kind);
    void UpdateGrunt(Enemy& e, float dt);
    void UpdateWanderer(Enemy& e, float dt);
    void UpdateWeaver(Enemy& e, float dt);
    /// The weaver's swerve from bullets, after its chase.
    void Dodge(Enemy& e, float dt);
    void UpdateSquare(Enemy& e, float dt);
    void UpdateMini(Enemy& e, float dt);
    void UpdateSnake(Enemy& e, float dt);
    void UpdateBlackHole(Enemy& e, float dt);
    void UpdateRepulsar(Enemy& e, float dt);
    void UpdateMayfly(Enemy& e, float dt);
    static void BounceOffWalls(Enemy& e);
    /// Pushes overlapping enemies apart; also gathers what Collide reads, with the moved positions.
    void Separate();

    // Hits, kills, score and bombs (WorldCombat.cpp).
    void Collide();
    static bool Shielded(const Enemy& e, Core::Vector2 hitPos);
    void HitEnemy(Enemy& e, Core::Vector2 bulletVel);
    void AddKill(const Enemy& e);
    void DetonateBomb();
    void ClearEnemies(bool quiet);

    float fireCooldown = 0;
    std::vector<Enemy*> spawnQueue;
    std::vector<Enemy*> pool; ///< last in, first out
    // Owns every Enemy object, side by side in slabs: the steps walk every enemy several times a
    // frame, and objects scattered over the heap cost a cache miss each. Each slab also holds as
    // many snake bodies, handed out at an object's first life as a snake, so a spawn never
    // allocates. Enemies dropped from the queue by ClearEnemies are kept in `spare` and stand in
    // for new objects once the pool is empty.
    static constexpr size_t SlabSize = 256;
    struct Slab {
        std::array<Enemy, SlabSize> enemies;
        std::array<Enemy::Body, SlabSize> bodies;
    };
    std::vector<std::unique_ptr<Slab>> slabs;
    size_t objects = 0; ///< objects made so far
    size_t bodies = 0;  ///< snake bodies handed out so far (never more than objects)
    std::vector<Enemy*> spare;
    // Black holes of Enemies in list order, kept up to date whenever Enemies changes (rebuilt
    // only when their order may have changed), so gravity does not walk every enemy.
    std::vector<const Enemy*> blackHoles;
    size_t holesListedFor = 0; ///< the length of Enemies when blackHoles was last brought up to date
    // Scratch of the separation pass: the enemies taking part (by index in Enemies), their
    // positions and radii.
    std::vector<uint32_t> sepIndex;
    std::vector<float> sepX, sepY, sepRadius;
    Separator separator;
    // Scratch of the bullet pass: enemy positions and squared hit reach (-1 for enemies that
    // cannot be hit), the same for touching the ship, indices of the snakes and the boxes
    // around their bodies.
    struct SnakeBox {
        size_t index;
        float xMin, xMax, yMin, yMax;
    };
    std::vector<float> hitX, hitY, hitReachSq, shipReachSq;
    std::vector<SnakeBox> snakeBoxes;
    // What RemoveDead needs of each enemy, by index in Enemies: Dead as the snapshot found it or
    // a bullet left it, and whether it is a hole. Valid while `marksFresh`; a walk that kills
    // enemies without marking them (ClearEnemies) clears that.
    static constexpr uint8_t MarkDead = 1, MarkHole = 2;
    static uint8_t MarkOf(bool dead, bool hole) {
        return static_cast<uint8_t>(uint8_t{dead} * MarkDead | uint8_t{hole} * MarkHole);
    }
    std::vector<uint8_t> marks;
    bool marksFresh = false;
    bool hitsGathered = false; ///< the bullet pass's lists hold this step's enemies, moved apart
    /// One walk over Enemies for the separation and the bullet pass: fills sepIndex, sepX, sepY,
    /// sepRadius (members of the separation first; returns their count), the hit lists with the
    /// positions before separation, snakeBoxes' indices and marks.
    size_t GatherEnemies();
    // Scratch of the enemy step: what every enemy of a kind shares (factors of the step's length,
    // the hunters' target), the bullets by cell for the weavers' dodge (filed by the first weaver
    // of the step), the awake holes' pulls, and what the holes may swallow (by index in Enemies:
    // position, half radius, -1 when it can be swallowed).
    struct EnemyStep {
        float ChaserDamping = 1, HoleDamping = 1, RepulsarRate = 0, MayflyRate = 0;
        Core::Vector2 Target; ///< what the hunters steer for
        /// What a hunter's steering reads of its kind: -1 for true in the masks.
        struct HunterRow {
            float Accel = 0, TopSpeed = 0, TurnStep = 0; ///< TurnStep: the turn of one step
            int32_t Waves = 0, Turns = 0;
        };
        std::array<HunterRow, EnemyKindCount> Hunters{}; ///< by kind; only the hunters' rows are used
    };
    struct Prey {
        std::vector<float> X, Y, Half;
        std::vector<int32_t> Edible;
        size_t Known = 0; ///< entries 0 .. Known-1 are up to date
        void Resize(size_t n) { X.resize(n), Y.resize(n), Half.resize(n), Edible.resize(n), Known = 0; }
        void Reserve(size_t n) { X.reserve(n), Y.reserve(n), Half.reserve(n), Edible.reserve(n); }
    };
    EnemyStep step;
    std::vector<uint32_t> moving; ///< indices in Enemies: steered one by one since the last hole, waiting to move
    // Indices in Enemies of the enemies started since the last hole, by what their step goes on
    // with: steering as one of the hunters' kinds, wanderers, repulsars, mayflies or another kind;
    // the spawn-in; nothing (dead or frozen). Then the hunters left over from fours of one kind.
    static constexpr EnemyKind HunterKinds[] = {EnemyKind::Grunt, EnemyKind::Weaver, EnemyKind::Square,
                                                EnemyKind::MiniSquare, EnemyKind::Proto};
    static constexpr size_t HunterGroups = std::size(HunterKinds), WandererGroup = HunterGroups,
                            RepulsarGroup = WandererGroup + 1, MayflyGroup = RepulsarGroup + 1,
                            OtherGroup = MayflyGroup + 1, SpawningGroup = OtherGroup + 1, StillGroup = SpawningGroup + 1;
    std::array<std::vector<uint32_t>, StillGroup + 1> waiting;
    std::vector<uint32_t> mixedHunters;
    static constexpr float DodgeReach = 7; ///< bullets closing in within this make a weaver swerve
    BulletCells bulletCells{Arena.XMin(), Arena.YMin(), Arena.XMax(), Arena.YMax(), 8.0f, DodgeReach};
    bool bulletsFiled = false;
    std::vector<GravityField::Pull> pulls;
    Prey prey;
    // The hittable enemies by cell, when there are enough for cells to beat one sweep.
    CellGrid hitGrid;
    bool hitGridUsed = false;
    // The grid's pushes of the bullet pass's explosions, held back and given in order after it:
    // nothing reads the grid meanwhile, and one after another they find its points in the cache.
    struct Blast {
        float force, radius;
        Core::Vector2 at;
    };
    std::vector<Blast> heldBlasts; ///< never grows: a full list is given first
    bool holdingBlasts = false;
    /// Gives the grid the held explosions, in the order they came, and empties the list.
    void ReleaseBlasts();
    /// Tests one bullet against the enemies and hits the first it meets; true when that used it up.
    bool BulletEaten(Bullet& b);
    size_t FirstHeadHit(Core::Vector2 bp) const;
    size_t FirstHeadHitNear(Core::Vector2 bp) const;
    size_t FirstBodyHit(Core::Vector2 bp, size_t before) const;
    bool TouchesShip() const;
};

} // namespace Orvex::Game

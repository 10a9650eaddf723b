/*
 * Steps the whole game: ship, director, bullets and enemies move first, then queued spawns join,
 * and overlaps, hits and removals are settled on the full list. Spawn only appends to spawnQueue,
 * so it never grows Enemies under a walk; JoinQueue does that at one fixed point of the step.
 * Enemy objects live in slabs and return to the pool when removed, so the lists hold plain
 * pointers. blackHoles mirrors the holes of Enemies in the same order and counts as current while
 * holesListedFor equals the size of Enemies.
 */
#include "game/World.h"

#include <cmath>
#include <cstring>

#include "core/MathX.h"
#include "game/EnemyKinds.h"
#include "game/Particles.h"
#include "game/SpringGrid.h"
#include "game/Tuning.h"

namespace Orvex::Game {

using Core::Vector2;

namespace {
// The longest step the simulation takes: longer ones spawn whole waves at once.
constexpr float MaxStep = 0.05f;
} // namespace

// Lists sized by the number of enemies start at 512 here and grow together in NewEnemy, so a new
// one needs its reserve in both places. The grid and the particles may be null.
World::World(uint32_t seed, Game::SpringGrid* grid, Game::Particles* particles)
    : Rng(seed), Grid(grid), Particles(particles), Director(*this) {
    Enemies.reserve(512);
    Bullets.reserve(256);
    spawnQueue.reserve(512);
    pool.reserve(512);
    spare.reserve(512);
    blackHoles.reserve(512);
    sepIndex.reserve(512);
    marks.reserve(512);
    sepX.reserve(512);
    sepY.reserve(512);
    sepRadius.reserve(512);
    separator.Reserve(512);
    hitX.reserve(512);
    hitY.reserve(512);
    hitReachSq.reserve(512);
    shipReachSq.reserve(512);
    snakeBoxes.reserve(512);
    bulletCells.Reserve(256);
    pulls.reserve(512);
    prey.Reserve(512);
    moving.reserve(512);
    for (std::vector<uint32_t>& group : waiting) group.reserve(512);
    mixedHunters.reserve(512);
    heldBlasts.reserve(256);
}

void World::StartGame(bool demo) {
    for (Enemy* e : Enemies) pool.push_back(e);
    Enemies.clear();
    // Pieces of a square shot on the last step still wait here; they belong to the old game.
    for (Enemy* e : spawnQueue) pool.push_back(e);
    spawnQueue.clear();
    // Must follow the clearing of Enemies: the old list points at objects now in the pool, which
    // the next spawns will reuse.
    RefreshBlackHoles();
    Bullets.clear();
    if (Particles) Particles->Clear();

    Demo = demo;
    Score = 0;
    GameOver = false;
    PlayTime = 0;
    Kills = 0;
    Multiplier = 1;
    Lives = 3;
    Bombs = 3;
    NextLifeAt = 75000;
    NextBombAt = 100000;

    PlayerPos = {0, 0};
    PlayerVel = {0, 0};
    PlayerAngle = Core::MathX::Pi / 2;
    // A demo has no ship, and Update then skips the respawn countdown but still runs the director.
    PlayerAlive = !demo;
    RespawnTimer = 0;
    fireCooldown = 0;
    BombFlash = 0;
    BombOrigin = {0, 0}; // hashed: the last game's must not reach the next

    Director.Reset();
    Freeze = false;
    if (!demo) Sound(Sfx::GameStart, {0, 0});
}

void World::Update(float dt, const Controls& input) {
    if (!(dt > 0)) dt = 0; // NaN and negative steps move nothing
    else if (dt > MaxStep) dt = MaxStep;
    if (BombFlash > 0) {
        BombFlash -= dt;
        if (BombFlash < 0) BombFlash = 0;
    }

    if (PlayerAlive) {
        PlayTime += dt;
        UpdatePlayer(dt, input);
    } else if (!Demo && !GameOver) {
        // Lives are looked at only once the timer has run out, so the end of the game waits as
        // long as a respawn would. GameOver then closes this branch, so its sound plays once.
        RespawnTimer -= dt;
        if (RespawnTimer <= 0) {
            if (Lives >= 1) {
                Respawn();
            } else {
                GameOver = true;
                Sound(Sfx::GameOver, PlayerPos);
            }
        }
    }

    // Read after the ship step, so the director already runs on the frame of a respawn.
    if ((PlayerAlive || Demo) && !Freeze) Director.Update(dt);

    UpdateBullets(dt);
    UpdateEnemies(dt);

    // Joining before Separate and Collide puts this step's spawns in the list both work on.
    // Whatever is queued after this point waits for the next step.
    if (!spawnQueue.empty()) JoinQueue();

    Separate();
    Collide();
    RemoveDead();

    if (Grid) Grid->Update(dt);
    if (Particles) Particles->Update(dt, Arena, Gravity());
}

// Takes a pooled object first, then a spare one, and only then a fresh one from a slab. A reused
// object still holds the values of its last life, so the caller must set its fields.
Enemy* World::NewEnemy() {
    if (!pool.empty()) {
        Enemy* e = pool.back();
        pool.pop_back();
        return e;
    }
    if (!spare.empty()) {
        Enemy* e = spare.back();
        spare.pop_back();
        return e;
    }
    // A multiple of SlabSize means the last slab is used up, or that there is none yet. Slabs are
    // held by pointer, so a growing slabs vector moves no enemy and pointers to them stay valid.
    if (objects % SlabSize == 0) slabs.push_back(std::make_unique<Slab>());
    Enemy* const made = &slabs.back()->enemies[objects % SlabSize];
    // Every list of enemies holds at most all the objects there are, so sizing them with the
    // object count keeps later steps from allocating once the count stops growing.
    const size_t n = ++objects;
    // The pool's capacity stands for that of all these lists. From a capacity of 512, object 513
    // asks for 1026, so the next growth comes at object 1027 at the earliest.
    if (n > pool.capacity()) {
        const size_t cap = 2 * n;
        Enemies.reserve(cap);
        spawnQueue.reserve(cap);
        pool.reserve(cap);
        spare.reserve(cap);
        blackHoles.reserve(cap);
        sepIndex.reserve(cap);
        marks.reserve(cap);
        sepX.reserve(cap);
        sepY.reserve(cap);
        sepRadius.reserve(cap);
        separator.Reserve(cap);
        hitX.reserve(cap);
        hitY.reserve(cap);
        hitReachSq.reserve(cap);
        shipReachSq.reserve(cap);
        snakeBoxes.reserve(cap);
        pulls.reserve(cap);
        prey.Reserve(cap);
        moving.reserve(cap);
        for (std::vector<uint32_t>& group : waiting) group.reserve(cap);
        mixedHunters.reserve(cap);
    }
    return made;
}

Enemy& World::Spawn(EnemyKind kind, Vector2 pos, float spawnTime) {
    Enemy& e = *NewEnemy();
    e.Kind = kind;
    const float r = Enemy::RadiusFor(kind);
    e.Pos = ClampToArena(pos, r);
    e.Vel = {0, 0};
    // The order of random draws is part of the result: angle, phase, then a direction only for
    // kinds that drift. An added or swapped draw changes what every later draw from the same seed
    // is used for.
    e.Angle = Rng.Angle();
    e.Radius = r;
    e.SpawnLeft = spawnTime;
    e.Age = 0;
    e.Phase = Rng.Value() * 100.0f;
    e.Dead = false;
    e.Active = false;
    e.Absorbed = 0;
    e.HitFlash = 0;
    e.Hp = Enemy::HpFor(kind);
    const EnemyInfo* info = FindKind(kind);
    if (info && info->SpawnDrift > 0) e.Vel = Rng.OnUnitCircle() * info->SpawnDrift;
    if (kind == EnemyKind::Snake) {
        // A body stays with its object through the pool, so an object that becomes a snake again
        // takes no second one. Bodies handed out thus never outnumber objects, and the slab
        // indexed here exists.
        if (!e.Tail) {
            e.Tail = &slabs[bodies / SlabSize]->bodies[bodies % SlabSize];
            ++bodies;
        }
        // All points start at the clamped position, which wipes the trail of an earlier snake.
        e.Tail->fill(e.Pos);
    }
    spawnQueue.push_back(&e);
    return e;
}

// Counts queued enemies too, so a spawn shows at once, before it joins Enemies.
int World::CountOf(EnemyKind kind) const {
    int n = 0;
    for (const Enemy* e : Enemies)
        if (e->Kind == kind && !e->Dead) ++n;
    for (const Enemy* e : spawnQueue)
        if (e->Kind == kind) ++n;
    return n;
}

std::array<int, EnemyKindCount> World::CountEach() const {
    std::array<int, EnemyKindCount> n{};
    auto add = [&n](EnemyKind k) {
        // A kind outside the table is skipped; a negative value turns into a huge index and fails
        // the same test.
        const auto i = static_cast<size_t>(k);
        if (i < n.size()) ++n[i];
    };
    for (const Enemy* e : Enemies)
        if (!e->Dead) add(e->Kind);
    for (const Enemy* e : spawnQueue) add(e->Kind);
    return n;
}

// Unlike CountOf, this includes enemies already dead but not yet removed.
int World::EnemyCount() const { return static_cast<int>(Enemies.size() + spawnQueue.size()); }

// The margin must not exceed half of either side of the arena, or the lower bound passes the upper
// one.
Vector2 World::ClampToArena(Vector2 p, float margin) {
    const float x0 = Arena.XMin() + margin, x1 = Arena.XMax() - margin;
    const float y0 = Arena.YMin() + margin, y1 = Arena.YMax() - margin;
    if (p.x < x0) p.x = x0;
    else if (p.x > x1) p.x = x1;
    if (p.y < y0) p.y = y0;
    else if (p.y > y1) p.y = y1;
    return p;
}

WeaponKind World::Weapon() const { return Tuning::WeaponForScore(Score); }

Vector2 World::Target() const { return PlayerAlive ? PlayerPos : Vector2{0, 0}; }

void World::Sound(Sfx s, Vector2 at) {
    if (OnSound) OnSound(s, at);
}

void World::JoinQueue() {
    // The joiners come after every enemy in play, so their holes come after the holes listed,
    // unless the list was changed behind the world's back.
    const bool listed = holesListedFor == Enemies.size();
    // The insert changes the size, so the test above has to come first.
    Enemies.insert(Enemies.end(), spawnQueue.begin(), spawnQueue.end());
    if (listed) {
        for (const Enemy* e : spawnQueue)
            if (e->Kind == EnemyKind::BlackHole) blackHoles.push_back(e);
        holesListedFor = Enemies.size();
    } else {
        RefreshBlackHoles();
    }
    spawnQueue.clear();
}

void World::RemoveDead() {
    // A hole removed, or moved from the back into a gap, may change the holes' order; any other
    // removal leaves their list as it is.
    const bool listed = holesListedFor == Enemies.size();
    // Stale after a walk that kills without marking (ClearEnemies): read every enemy again.
    if (!marksFresh || marks.size() != Enemies.size()) MarkEnemies();
    // The marks serve one removal only; the next needs fresh ones or reads the enemies again.
    marksFresh = false;
    const bool holesMoved = RemoveMarkedDead();
    if (listed && !holesMoved) holesListedFor = Enemies.size();
    else ListHolesFromMarks();
}

void World::MarkEnemies() {
    marks.resize(Enemies.size());
    for (size_t k = 0; k < Enemies.size(); ++k)
        marks[k] = MarkOf(Enemies[k]->Dead, Enemies[k]->Kind == EnemyKind::BlackHole);
}

bool World::RemoveMarkedDead() {
    // The marks follow the swaps, so they still describe Enemies afterwards.
    bool holesMoved = false;
    // Going backwards, the enemy swapped in from the end has already been checked and is alive.
    // With A, dead B, C, dead D: D is popped, then C fills B's place, leaving A, C.
    for (size_t i = Enemies.size(); i-- > 0;) {
        if (!(marks[i] & MarkDead)) continue;
        const size_t last = Enemies.size() - 1;
        // Has to be read before the swap overwrites marks[i]. The last enemy leaving its own place
        // moves nothing else, hence the test on i.
        holesMoved = holesMoved || (marks[i] & MarkHole) || (i != last && (marks[last] & MarkHole));
        pool.push_back(Enemies[i]);
        Enemies[i] = Enemies[last];
        marks[i] = marks[last];
        Enemies.pop_back();
    }
    marks.resize(Enemies.size());
    return holesMoved;
}

// Needs marks that match Enemies entry for entry, as RemoveMarkedDead leaves them.
void World::ListHolesFromMarks() {
    blackHoles.clear();
    for (size_t k = 0; k < marks.size(); ++k)
        if (marks[k] & MarkHole) blackHoles.push_back(Enemies[k]);
    holesListedFor = Enemies.size();
}

// Rebuilds from the enemies themselves, without marks. Code that changes Enemies but keeps its
// size must call this, since the size test cannot notice.
void World::RefreshBlackHoles() {
    blackHoles.clear();
    for (const Enemy* e : Enemies)
        if (e->Kind == EnemyKind::BlackHole) blackHoles.push_back(e);
    holesListedFor = Enemies.size();
}

namespace {

// FNV-1a over the raw bytes, so floats compare by bit pattern.
struct Hasher {
    uint64_t h = 1469598103934665603ull;
    template <class T>
    void Add(const T& v) {
        unsigned char b[sizeof(T)];
        std::memcpy(b, &v, sizeof(T));
        for (unsigned char c : b) h = (h ^ c) * 1099511628211ull;
    }
    // Chosen over the template for a Vector2, so x and y go in one after the other.
    void Add(Vector2 v) {
        Add(v.x);
        Add(v.y);
    }
};

} // namespace

// Depends on order: the same enemies in another sequence give another hash, so the swaps in
// RemoveMarkedDead count as well.
uint64_t World::StateHash() const {
    Hasher h;
    h.Add(Rng.State());
    h.Add(PlayerPos);
    h.Add(PlayerVel);
    h.Add(PlayerAngle);
    h.Add(PlayerAlive);
    h.Add(RespawnTimer);
    h.Add(fireCooldown);
    h.Add(Score);
    h.Add(Kills);
    h.Add(Multiplier);
    h.Add(Lives);
    h.Add(Bombs);
    h.Add(NextLifeAt);
    h.Add(NextBombAt);
    h.Add(GameOver);
    h.Add(Demo);
    h.Add(Freeze);
    h.Add(PlayTime);
    h.Add(BombFlash);
    h.Add(BombOrigin);
    h.Add(Director.Time);
    h.Add(Director.SingleTimer());
    h.Add(Director.EventTimer());
    h.Add(Director.Calm());
    auto addEnemy = [&h](const Enemy& e) {
        h.Add(static_cast<int32_t>(e.Kind));
        h.Add(e.Pos);
        h.Add(e.Vel);
        h.Add(e.Angle);
        h.Add(e.Radius);
        h.Add(e.SpawnLeft);
        h.Add(e.Age);
        h.Add(e.Hp);
        h.Add(e.Dead);
        h.Add(e.Active);
        h.Add(e.Absorbed);
        // A recycled object keeps its Tail after its life as a snake. Hashing it for other kinds
        // would make the result depend on which object the pool handed out.
        if (e.Kind == EnemyKind::Snake && e.Tail)
            for (Vector2 p : *e.Tail) h.Add(p);
    };
    // Each list's size goes in before its entries, so an enemy moved from the queue to Enemies
    // changes the input. The cast keeps the byte count equal where size_t is narrower.
    h.Add(static_cast<uint64_t>(Enemies.size()));
    for (const Enemy* e : Enemies) addEnemy(*e);
    h.Add(static_cast<uint64_t>(spawnQueue.size()));
    for (const Enemy* e : spawnQueue) addEnemy(*e);
    h.Add(static_cast<uint64_t>(Bullets.size()));
    for (const Bullet& b : Bullets) {
        h.Add(b.Pos);
        h.Add(b.Vel);
        h.Add(b.Life);
    }
    return h.h;
}

} // namespace Orvex::Game

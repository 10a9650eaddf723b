// Fault injection on the file store through the high-score table: failed file
// calls, killed writers, racing writers and odd things at the store's path.
// After each, the table on disk is the old one or the merged new one, never less.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "FaultyFileCalls.h"
#include "app/HighScores.h"
#include "platform/store/FileStore.h"
#include "../support/StoreDir.h"

namespace HighScores = Orvex::App::HighScores;
using Orvex::Platform::Store::FileStore;
using OrvexTest::FaultyFileCalls;
using Scores = std::vector<int64_t>;
namespace fs = std::filesystem;

namespace {

// Tables are listed best first; NeverLess depends on that order.
const Scores Old{900, 800, 700};
const Scores Merged{900, 800, 750, 700}; // Old with this run's 750

class StoreFault : public OrvexTest::StoreDirTest {
protected:
    // Removing the file first makes each case start from exactly Old, whatever the case before
    // left there. A failed ASSERT here only leaves this helper: the calling test still runs on.
    void SeedOld() const {
        fs::remove(File());
        FileStore s(dir.string(), "store.txt");
        s.Set(HighScores::Key, HighScores::Serialize(Old));
        ASSERT_TRUE(s.Flush());
    }
    /// The table a fresh start would load; nullopt when the file does not even parse.
    std::optional<Scores> OnDisk() const {
        // Reads the bytes directly instead of opening a FileStore, so that looking at the result
        // can't itself move or change the file.
        std::ifstream in(File(), std::ios::binary);
        std::string text{std::istreambuf_iterator<char>(in), {}};
        auto table = FileStore::Parse(text);
        if (!table) return std::nullopt;
        auto it = table->find(HighScores::Key);
        return HighScores::Parse(it == table->end() ? "" : it->second);
    }
};

// Every entry of `before` is still there or was beaten by a better one.
bool NeverLess(const Scores& before, const Scores& after) {
    // Compares rank by rank. From {900, 800, 700} to {900, 800, 750, 700} passes, as 750 beats the
    // old third place; {900, 800} fails on size and {900, 700, 700} fails at the second rank.
    if (after.size() < before.size()) return false;
    for (size_t i = 0; i < before.size(); ++i)
        if (after[i] < before[i]) return false;
    return true;
}

/// Runs one game's save of 750 with `calls` failing as set; returns whether it was saved.
bool SaveOneGame(FileStore& store, Scores& table, Scores& unsaved) {
    return HighScores::Submit(store, table, unsaved, 750).Saved;
}

const int SaveErrnos[] = {EIO, ENOSPC, EDQUOT, EINTR, EACCES, EMFILE, EROFS, EPERM};
const int LoadErrnos[] = {EIO, EINTR, EACCES, EMFILE, ENFILE, ENOMEM, ENOENT, ELOOP};

} // namespace

TEST_F(StoreFault, EveryFileCallOfASaveFailsInTurn) {
    // A clean save first, to count its calls.
    SeedOld();
    FaultyFileCalls dry;
    FileStore probe(dir.string(), "store.txt", dry);
    // The constructor has already read the file, so the count at this point is the load's share.
    // If it were 5, and 15 after the save, the save would own 10 calls and `at` would run from 0
    // to 9.
    const int loadCalls = dry.Calls;
    Scores t = HighScores::Load(probe), u;
    ASSERT_TRUE(SaveOneGame(probe, t, u));
    const int saveCalls = dry.Calls - loadCalls;
    // Without this floor, a save that bypassed the counted calls would leave the loops below with
    // nothing to do, and the test would pass.
    ASSERT_GT(saveCalls, 8);

    for (int e : SaveErrnos) {
        for (int at = 0; at < saveCalls; ++at) {
            SCOPED_TRACE(std::string(std::strerror(e)) + " at save call " + std::to_string(at));
            SeedOld();
            FaultyFileCalls calls;
            FileStore store(dir.string(), "store.txt", calls);
            Scores table = HighScores::Load(store), unsaved;
            ASSERT_EQ(table, Old);
            // FailAt is an index from the store's first call, so the calls already made by the
            // load are added. With 5 of those, `at` 2 fails index 7. Arming it only now keeps the
            // load above undisturbed.
            calls.FailAt = calls.Calls + at;
            calls.Errno = e;
            ::testing::internal::CaptureStderr();
            const bool saved = SaveOneGame(store, table, unsaved);
            const std::string err = ::testing::internal::GetCapturedStderr();
            auto disk = OnDisk();
            ASSERT_TRUE(disk);
            // Both tables are allowed because a save may report failure at a late call, after the
            // new table has reached its place.
            EXPECT_TRUE(*disk == Old || *disk == Merged) << ::testing::PrintToString(*disk);
            if (saved) {
                EXPECT_EQ(*disk, Merged);
            } else {
                // A failed save must warn with exactly one line, counted here by its newline.
                EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
            }
            EXPECT_EQ(table, Merged) << "the game plays on with the full table";

            // A later start saves cleanly, with nothing lost and no debris left.
            FileStore next(dir.string(), "store.txt");
            // Uses real file calls. Whether 750 is in this table depends on which call failed, so
            // it is only held to be no less than Old.
            Scores t2 = HighScores::Load(next), u2;
            EXPECT_TRUE(NeverLess(Old, t2));
            ASSERT_TRUE(HighScores::Submit(next, t2, u2, 10).Saved);
            EXPECT_EQ(TempFiles(), 0);
        }
    }
}

TEST_F(StoreFault, ShortWritesStillSaveTheWholeTable) {
    SeedOld();
    // The limit doubles as the score, so each round has a new entry to save: 1, then 7, then 100.
    // The store has to keep writing until the whole text is out, even one byte at a time.
    for (size_t limit : {1u, 7u, 100u}) {
        FaultyFileCalls calls;
        calls.WriteLimit = limit;
        FileStore store(dir.string(), "store.txt", calls);
        Scores table = HighScores::Load(store), unsaved;
        EXPECT_TRUE(HighScores::Submit(store, table, unsaved, static_cast<int64_t>(limit)).Saved);
        EXPECT_EQ(OnDisk(), table);
    }
}

TEST_F(StoreFault, EveryFileCallOfALoadFailsInTurn) {
    SeedOld();
    FaultyFileCalls dry;
    FileStore probe(dir.string(), "store.txt", dry);
    const int loadCalls = dry.Calls;
    ASSERT_GE(loadCalls, 4);
    for (int e : LoadErrnos) {
        for (int at = 0; at < loadCalls; ++at) {
            SCOPED_TRACE(std::string(std::strerror(e)) + " at load call " + std::to_string(at));
            SeedOld();
            FaultyFileCalls calls;
            // Set before the store is built, because the constructor does the loading.
            calls.FailAt = at;
            calls.Errno = e;
            ::testing::internal::CaptureStderr();
            FileStore store(dir.string(), "store.txt", calls);
            Scores table = HighScores::Load(store), unsaved;
            // The load either copes with the failure or comes back with nothing; a partial table
            // is not accepted.
            EXPECT_TRUE(table == Old || table.empty());
            const bool saved = SaveOneGame(store, table, unsaved);
            ::testing::internal::GetCapturedStderr();
            auto disk = OnDisk();
            ASSERT_TRUE(disk);
            // After an empty load the table in memory is just {750}. Writing that out as it stands
            // would lose Old, so the save has to read the file again and produce Merged.
            EXPECT_EQ(*disk, saved ? Merged : Old) << "a save merges with the file even after a bad load";
            EXPECT_FALSE(saved && !store.LeftAlone().empty());
        }
    }
}

TEST_F(StoreFault, WritersKilledAtRandomMomentsNeverLeaveLess) {
    SeedOld();
    // The fixed seed repeats the same delays on every run, though where each kill lands still
    // depends on scheduling.
    std::mt19937 gen(1234);
    Scores last = Old;
    int64_t next = 1000;
    int midWrite = 0; // rounds whose kill left a temporary file, i.e. landed inside a write
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const int64_t first = next;
        // Each round starts a million higher, at 1000, then 1001000 and so on. New scores
        // therefore beat all earlier ones, and a child can't reach the next round's range in its
        // few milliseconds.
        next += 1000000;
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileStore store(dir.string(), "store.txt");
            Scores table = HighScores::Load(store), unsaved;
            // Has no exit: the child stays here until SIGKILL and so never returns into the
            // parent's test code.
            for (int64_t s = first;; ++s) HighScores::Submit(store, table, unsaved, s);
        }
        ::usleep(std::uniform_int_distribution<useconds_t>(200, 6000)(gen));
        ::kill(child, SIGKILL);
        // Waiting for the child ensures that it is gone and nothing is still writing when the file
        // is read.
        int status = 0;
        ::waitpid(child, &status, 0);
        auto disk = OnDisk();
        ASSERT_TRUE(disk) << "the file always parses";
        EXPECT_TRUE(NeverLess(last, *disk)) << ::testing::PrintToString(*disk);
        // The next round is measured against what this one left, so a loss at any step shows, not
        // just a fall below Old.
        last = *disk;
        midWrite += TempFiles() > 0;
    }
    EXPECT_GT(midWrite, 0) << "the kills must land inside writes to prove anything";
    // Debris from the killed writers goes with the next good save.
    FileStore store(dir.string(), "store.txt");
    Scores table = HighScores::Load(store), unsaved;
    ASSERT_TRUE(HighScores::Submit(store, table, unsaved, next).Saved);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(StoreFault, CopiesSavingAtOnceKeepEveryScore) {
    constexpr int Copies = 4, Games = 25;
    // The pipe is a starting gate. Nothing is ever written to it; read returns 0 only when the
    // last write end is closed, which is why each child closes its own copy and the parent closes
    // its copy after the final fork.
    int gate[2];
    ASSERT_EQ(::pipe(gate), 0);
    std::vector<pid_t> children;
    for (int c = 0; c < Copies; ++c) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(gate[1]);
            FileStore store(dir.string(), "store.txt");
            Scores table = HighScores::Load(store), unsaved;
            char go;
            // _exit skips the exit handlers and buffered output inherited from the parent. Code 3
            // means the gate failed and 2 that a save failed.
            if (::read(gate[0], &go, 1) != 0) ::_exit(3); // wait until every copy has loaded
            // The copies interleave their scores so that no two are equal. Copy 2 submits 1002,
            // 1006 and so on up to 1098, and together the four cover 1000 to 1099.
            for (int g = 0; g < Games; ++g)
                if (!HighScores::Submit(store, table, unsaved, 1000 + g * Copies + c).Saved) ::_exit(2);
            ::_exit(0);
        }
        children.push_back(child);
    }
    ::close(gate[0]);
    ::close(gate[1]); // all start together
    for (pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    Scores best;
    // The expected table counts down from 1099 until it is full. This holds only while MaxEntries
    // is at most the 100 scores submitted.
    for (int s = 1000 + Games * Copies - 1; best.size() < HighScores::MaxEntries; --s) best.push_back(s);
    EXPECT_EQ(OnDisk(), best);
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(StoreFault, OddThingsAtTheStorePath) {
    // A FIFO must not hang the start: fail the test instead of waiting for ever.
    ::alarm(30);
    const std::string file = File();
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(::mkdir((dir / "folder").c_str(), 0700), 0);
    fs::create_directories(dir / "elsewhere");
    {
        FileStore s((dir / "elsewhere").string(), "real.txt");
        s.Set(HighScores::Key, HighScores::Serialize(Old));
        ASSERT_TRUE(s.Flush());
    }
    const struct {
        const char* what;
        fs::path at;         // what store.txt is made to be
        bool linked;         // store.txt is a symlink to `at`
        bool saves;          // the save goes through
        fs::path written;    // where the table then lives
        // What the load should find, before this run's 750 is added.
        Scores loaded;
    } cases[] = {
        {"a directory", dir / "folder", false, false, {}, {}},
        {"a FIFO", dir / "fifo", false, false, {}, {}},
        {"a link to a directory", dir / "folder", true, false, {}, {}},
        {"a link to a FIFO", dir / "fifo", true, false, {}, {}},
        {"a link to a device", "/dev/zero", true, false, {}, {}},
        {"a link to a store", dir / "elsewhere" / "real.txt", true, true, dir / "elsewhere" / "real.txt", Old},
        {"a dangling link", dir / "elsewhere" / "new.txt", true, true, dir / "elsewhere" / "new.txt", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes away the last case's link but not its target. After an unlinked case the path is
        // already free, and removing a missing path is no error.
        fs::remove(file);
        // An unlinked case moves the thing itself to the store's path. It is moved back at the end
        // of the round, because the later link cases point at the same folder and FIFO.
        if (c.linked) fs::create_symlink(c.at, file);
        else fs::rename(c.at, file);
        ::testing::internal::CaptureStderr();
        FileStore store(dir.string(), "store.txt");
        Scores table = HighScores::Load(store), unsaved;
        EXPECT_EQ(table, c.loaded);
        EXPECT_EQ(SaveOneGame(store, table, unsaved), c.saves);
        std::string err = ::testing::internal::GetCapturedStderr();
        // The capture spans both load and save, so a refused path may warn only once over the two.
        if (!c.saves) {
            EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        }
        // Renaming a new file onto store.txt would turn a link into a plain file, so a save has to
        // land on the link's target.
        EXPECT_EQ(fs::is_symlink(file), c.linked) << "the path is never replaced";
        if (c.saves) {
            // Opens the target under its own name to show the data really went there. The linked
            // store should hold {900, 800, 750, 700} and the dangling link's new file {750}.
            FileStore again(c.written.parent_path().string(), c.written.filename().string());
            Scores expect = c.loaded;
            HighScores::Insert(expect, 750);
            EXPECT_EQ(HighScores::Load(again), expect);
        }
        if (!c.linked) fs::rename(file, c.at);
    }
    ::alarm(0);
}

TEST_F(StoreFault, HugeSparseFileIsKeptAsideUnread) {
    {
        int fd = ::open(File().c_str(), O_WRONLY | O_CREAT, 0600);
        ASSERT_GE(fd, 0);
        // Only the length is set and no data is written, so on a file system with sparse files
        // this takes almost no disk space.
        ASSERT_EQ(::ftruncate(fd, off_t(1) << 34), 0); // 16 GiB of nothing
        ::close(fd);
    }
    ::testing::internal::CaptureStderr();
    FileStore store(dir.string(), "store.txt");
    Scores table = HighScores::Load(store), unsaved;
    EXPECT_TRUE(table.empty());
    EXPECT_TRUE(SaveOneGame(store, table, unsaved));
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("store.txt.bad"), std::string::npos) << err;
    // The full length shows that the original was moved aside whole.
    EXPECT_EQ(fs::file_size(File() + ".bad"), uint64_t(1) << 34);
    // With the old file out of the way there is nothing to merge, so only this run's score is
    // saved.
    EXPECT_EQ(OnDisk(), (Scores{750}));
}

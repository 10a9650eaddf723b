// Replays kept beside the table: matched to entries, pruned with them, and dropped lowest
// first when there is no room.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/FaultyFileCalls.h"
#include "platform/headless/HeadlessBlobStore.h"
#include "platform/store/FileBlobStore.h"
#include "replay/Shelf.h"

using namespace Orvex;
using namespace Orvex::Replay;
using Platform::Headless::HeadlessBlobStore;

namespace {

// The fill value marks which write a blob came from, so comparing whole vectors checks length and
// content at once.
std::vector<uint8_t> Bytes(size_t n, uint8_t v) { return std::vector<uint8_t>(n, v); }

// Works on a copy, so expectations need not depend on the order in which List returns names.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(ReplayShelf, EntriesClaimTheirReplaysAndTheRestArePruned) {
    HeadlessBlobStore blobs;
    for (auto [score, rng] : {std::pair{500, 1u}, {500, 2u}, {300, 3u}, {100, 4u}})
        ASSERT_TRUE(Shelf::Keep(blobs, Shelf::NameFor(score, rng), score, Bytes(10, 1)));
    blobs.Files["notes"] = Bytes(3, 0); // not a replay: never claimed, never touched

    const std::vector<int64_t> table{500, 400, 300, 300};
    // Match gives one name per table row, in table order, and an empty string for a row without a
    // replay. A replay serves one row only: the second 300 stays empty because the first took its
    // single replay, and of the two kept for 500 the one with rng 1 is claimed.
    const std::vector<std::string> m = Shelf::Match(table, blobs.List());
    EXPECT_EQ(m, (std::vector<std::string>{Shelf::NameFor(500, 1), "", Shelf::NameFor(300, 3), ""}));

    // Goes: 500 with rng 2, unclaimed, and 100, which has no row in the table.
    Shelf::Prune(blobs, table);
    EXPECT_EQ(Sorted(blobs.List()), Sorted({Shelf::NameFor(500, 1), Shelf::NameFor(300, 3), "notes"}));
    EXPECT_EQ(Shelf::ScoreOf("replay-12-0000abcd"), 12);
    // Each name breaks the pattern in one place: no prefix, no score, a negative score, no second
    // part, a score that is not a number.
    for (const char* other : {"notes", "replay-", "replay--1-0", "replay-12", "replay-x-1"})
        EXPECT_FALSE(Shelf::ScoreOf(other)) << other;
}

TEST(ReplayShelf, WhenFullTheLowestReplaysGoFirstAndNeverAHigherOne) {
    HeadlessBlobStore blobs;
    // Three replays of 1000 bytes fill this exactly, so any further one has to push something out.
    blobs.Quota = 3000;
    for (int score : {300, 100, 200}) ASSERT_TRUE(Shelf::Keep(blobs, Shelf::NameFor(score, 0), score, Bytes(1000, 1)));

    // 400 needs the room of two: 100 goes, then 200; 300 stays.
    ASSERT_TRUE(Shelf::Keep(blobs, Shelf::NameFor(400, 0), 400, Bytes(1900, 2)));
    // Dropping 100 alone leaves 2000 + 1900 = 3900, still over 3000; dropping 200 as well gives
    // 2900, which fits.
    EXPECT_EQ(Sorted(blobs.List()), Sorted({Shelf::NameFor(300, 0), Shelf::NameFor(400, 0)}));

    // A lower score than every kept one makes no room for itself.
    EXPECT_FALSE(Shelf::Keep(blobs, Shelf::NameFor(50, 0), 50, Bytes(500, 3)));
    EXPECT_EQ(blobs.List().size(), 2u);
    EXPECT_EQ(blobs.Files[Shelf::NameFor(400, 0)], Bytes(1900, 2));
}

TEST(ReplayShelf, FileBlobsAreWrittenWholeOrNotAtAll) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "orvex-blobs";
    // The folder name is fixed, so leftovers of an earlier run must go first or List would report
    // them.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    OrvexTest::FaultyFileCalls calls;
    Platform::Store::FileBlobStore blobs(dir.string(), ".orvr", calls);
    ASSERT_EQ(blobs.Write("replay-1-0", Bytes(5000, 7)), Platform::IBlobStore::WriteResult::Ok);

    calls.FailWrites = true;
    // The errno decides the result: ENOSPC is reported as Full, while EIO is a plain Failed.
    calls.Errno = ENOSPC;
    EXPECT_EQ(blobs.Write("replay-1-0", Bytes(9000, 8)), Platform::IBlobStore::WriteResult::Full);
    calls.Errno = EIO;
    EXPECT_EQ(blobs.Write("replay-1-0", Bytes(9000, 8)), Platform::IBlobStore::WriteResult::Failed);
    calls.FailWrites = false;
    EXPECT_EQ(blobs.Read("replay-1-0", 1 << 20), Bytes(5000, 7)) << "the old bytes survive";
    EXPECT_EQ(blobs.List(), std::vector<std::string>{"replay-1-0"}) << "no temporary file is left";
    // The blob holds 5000 bytes, so a limit of 4999 yields no value rather than a shortened one.
    EXPECT_FALSE(blobs.Read("replay-1-0", 4999)) << "longer than asked for";

    for (const char* bad : {"../store", "", "UPPER", ".hidden", "a/b"}) {
        EXPECT_EQ(blobs.Write(bad, Bytes(1, 1)), Platform::IBlobStore::WriteResult::Failed) << bad;
        EXPECT_FALSE(blobs.Read(bad, 100)) << bad;
    }
    // A FIFO in a replay's place is refused, not waited on.
    ASSERT_EQ(::mkfifo((dir / "replay-2-0.orvr").c_str(), 0600), 0);
    EXPECT_FALSE(blobs.Read("replay-2-0", 100));
    std::filesystem::remove_all(dir);
}

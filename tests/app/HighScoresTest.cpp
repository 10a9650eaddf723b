/*
 * Tests the high score functions against an in-memory store, where the table is one string of
 * numbers parted by commas. Load parses it into a descending table of at most ten, and Insert
 * places a score in such a table and returns its rank, or -1. Submit joins these: it merges the
 * new score and any unsaved ones with what is stored now, then writes the result. Scores it cannot
 * write stay in the caller's unsaved list for the next call.
 */
#include <gtest/gtest.h>

#include "app/HighScores.h"
#include "platform/headless/HeadlessPlatform.h"

namespace HighScores = Orvex::App::HighScores;
using Orvex::Platform::Headless::HeadlessStore;
using Table = std::vector<int64_t>;

namespace {

// A null pointer leaves the key unset, which is a different case from storing an empty string.
Table LoadFrom(const char* stored) {
    HeadlessStore store;
    if (stored) store.Set(HighScores::Key, stored);
    return HighScores::Load(store);
}

} // namespace

TEST(HighScores, LoadSkipsDamageSortsAndTrims) {
    struct Case {
        const char* stored;
        Table expected;
    };
    // A piece counts only if the whole of it, without outer blanks, is a positive whole number:
    // +40 passes, while 1e3, 1.5 and 0x10 are dropped entirely and not cut to 1 or 0. Six billion
    // shows that scores need more than 32 bits.
    const Case cases[] = {
        {nullptr, {}},
        {"", {}},
        {" abc , 500 , -3 , 0 , 200 ,500", {500, 500, 200}},
        {"1,2,3,4,5,6,7,8,9,10,11", {11, 10, 9, 8, 7, 6, 5, 4, 3, 2}},
        {"300,,25000", {25000, 300}},
        {"+40,1e3,1.5,1 000,0x10", {40}},
        {"99999999999999999999,5", {5}},  // overflow is a bad piece, not a wrap
        {"6000000000,3000000000", {6000000000, 3000000000}},
        {"\x01\xff\xfe binary", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(LoadFrom(c.stored), c.expected) << (c.stored ? c.stored : "(none)");
}

TEST(HighScores, InsertRanksAfterEqualsAndKeepsTen) {
    Table t{900, 700, 500};
    EXPECT_EQ(HighScores::Insert(t, 700), 2);
    EXPECT_EQ(t, (Table{900, 700, 700, 500}));
    EXPECT_EQ(HighScores::Insert(t, 1), 4); // lower than all: appended at the old length

    Table full{100, 90, 80, 70, 60, 50, 40, 30, 20, 10};
    // A score equal to the last of ten ranks behind it, in eleventh place, and so is turned away;
    // 15 then pushes the 10 out.
    EXPECT_EQ(HighScores::Insert(full, 10), -1);
    EXPECT_EQ(full.back(), 10);
    EXPECT_EQ(HighScores::Insert(full, 15), 9);
    EXPECT_EQ(full.size(), 10u);
    EXPECT_EQ(full.back(), 15);
}

TEST(HighScores, SubmitStoresOnlyRealEntries) {
    HeadlessStore store;
    Table t, unsaved;
    // Zero and negative scores get no rank and do not touch the store at all.
    EXPECT_EQ(HighScores::Submit(store, t, unsaved, 0).Rank, -1);
    EXPECT_EQ(HighScores::Submit(store, t, unsaved, -5).Rank, -1);
    EXPECT_EQ(store.Flushes, 0);
    EXPECT_FALSE(store.Get(HighScores::Key));

    EXPECT_EQ(HighScores::Submit(store, t, unsaved, 300).Rank, 0);
    EXPECT_EQ(HighScores::Submit(store, t, unsaved, 25000).Rank, 0);
    EXPECT_EQ(HighScores::Submit(store, t, unsaved, 12000).Rank, 1);
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "25000,12000,300") << "each score once, however often saved";
    EXPECT_TRUE(unsaved.empty());
    EXPECT_EQ(HighScores::Load(store), t); // round trip
}

TEST(HighScores, TwoCopiesSharingAStoreKeepEachOthersScores) {
    HeadlessStore store;
    store.Set(HighScores::Key, "500");
    // Both copies start from 500, so b's table is out of date as soon as a saves.
    Table a = HighScores::Load(store), b = HighScores::Load(store), aNew, bNew;
    EXPECT_EQ(HighScores::Submit(store, a, aNew, 900).Rank, 0);
    // b never saw 900: its save merges with what is stored instead of overwriting it.
    auto s = HighScores::Submit(store, b, bNew, 700);
    EXPECT_TRUE(s.Saved);
    EXPECT_EQ(s.Rank, 1) << "the rank is the one in the merged table";
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "900,700,500");
    EXPECT_EQ(b, (Table{900, 700, 500}));
    // In a's own table of 900 and 500 this would be rank 2; the 700 saved by b makes it 3.
    EXPECT_EQ(HighScores::Submit(store, a, aNew, 100).Rank, 3);
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "900,700,500,100");

    // Equal scores from different games are both kept.
    Table c, cNew;
    EXPECT_EQ(HighScores::Submit(store, c, cNew, 700).Rank, 2);
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "900,700,700,500,100");

    // A score at the top of this copy's table can still miss the merged ten.
    store.Set(HighScores::Key, "100,90,80,70,60,50,40,30,20,10");
    Table d, dNew;
    // Alone in an empty table 5 would rank first, but the ten stored scores are all higher. The
    // save itself still succeeds.
    s = HighScores::Submit(store, d, dNew, 5);
    EXPECT_EQ(s.Rank, -1);
    EXPECT_TRUE(s.Saved);
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "100,90,80,70,60,50,40,30,20,10");
}

TEST(HighScores, FailedSaveKeepsTheScoreForTheNextSave) {
    HeadlessStore store;
    store.FailWrites = true;
    Table t, unsaved;
    // The rank and the table are right even though the write fails, and 42 is kept in unsaved.
    auto s = HighScores::Submit(store, t, unsaved, 42);
    EXPECT_FALSE(s.Saved);
    EXPECT_EQ(s.Rank, 0);
    EXPECT_EQ(t, (Table{42}));
    EXPECT_EQ(unsaved, (Table{42}));

    store.FailWrites = false;
    s = HighScores::Submit(store, t, unsaved, 10);
    EXPECT_TRUE(s.Saved);
    EXPECT_EQ(store.Flushed.at(HighScores::Key), "42,10");
    EXPECT_TRUE(unsaved.empty());
}

TEST(HighScores, MergeSortsTrimsAndSkipsDamage) {
    EXPECT_EQ(HighScores::Merge("", {5}), (Table{5}));
    // The stored 300 and the new 300 are two games, so both stay; x and -1 are dropped.
    EXPECT_EQ(HighScores::Merge("x,300,-1", {300, 400}), (Table{400, 300, 300}));
    // 11 pushes out the 1, and the 0 is no score.
    EXPECT_EQ(HighScores::Merge("10,9,8,7,6,5,4,3,2,1", {11, 0}), (Table{11, 10, 9, 8, 7, 6, 5, 4, 3, 2}));
}

TEST(HighScores, FormatGroupsThousands) {
    const std::pair<int64_t, const char*> cases[] = {
        {0, "0"}, {999, "999"}, {1000, "1,000"}, {25000, "25,000"}, {1234567, "1,234,567"},
        {6000000000, "6,000,000,000"}, {-1234, "-1,234"},
    };
    // The sign does not count as a digit, so -1234 becomes -1,234.
    for (auto [v, s] : cases) EXPECT_EQ(HighScores::Format(v), s);
}

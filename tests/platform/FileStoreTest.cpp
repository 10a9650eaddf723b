/*
 * Checks that the key-value store survives restarts, damage, failing file calls and other
 * instances writing the same file. Set and Remove change an instance's memory; Flush lays those
 * changes over what the file now holds and replaces it, while Update merges one key with its
 * stored value and saves at once. Most tests therefore write through one instance and read back
 * through a new one. Two cases are kept strictly apart: a damaged file is moved aside and
 * replaced, but a file that could not be read is never written over.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>

#include "FaultyFileCalls.h"
#include "platform/store/FileStore.h"
#include "../support/StoreDir.h"

using Orvex::Platform::Store::FileStore;
namespace fs = std::filesystem;

namespace {

class FileStoreTest : public OrvexTest::StoreDirTest {
protected:
    // The stream is a temporary, so the file is closed and complete when the statement ends.
    // Binary mode keeps the bytes exact.
    void WriteRaw(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // A missing file reads as an empty string.
    std::string ReadRaw(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Builds a new instance on each call, so Open().Get(...) shows what is on disk and not what
    // another instance has in memory.
    FileStore Open() const { return FileStore(dir.string(), "store.txt"); }
};

} // namespace

TEST_F(FileStoreTest, RoundTripAcrossInstancesKeepsAwkwardText) {
    // In the file a tab parts key from value and a newline ends an entry, so these characters must
    // be escaped to come back as text.
    const std::string awkward = "tab\there\nnew line \\ back\rslash";
    {
        FileStore s = Open();
        EXPECT_FALSE(s.Get("orvex.scores.v1"));
        s.Set("orvex.scores.v1", "25000,12000,300");
        s.Set(awkward, awkward);
        // The explicit length of 8 keeps the NUL inside the key; without it the string would end
        // at "nul". The empty value must come back as present, unlike a missing key.
        s.Set(std::string("nul\0byte", 8), "");
        s.Set("gone", "x");
        s.Remove("gone");
        EXPECT_EQ(s.Get("orvex.scores.v1"), "25000,12000,300") << "Set is visible before Flush";
        ASSERT_TRUE(s.Flush());
    }
    FileStore again = Open();
    EXPECT_EQ(again.Get("orvex.scores.v1"), "25000,12000,300");
    EXPECT_EQ(again.Get(awkward), awkward);
    EXPECT_EQ(again.Get(std::string("nul\0byte", 8)), "");
    EXPECT_FALSE(again.Get("gone"));
    EXPECT_EQ(TempFiles(), 0) << "no temporary file is left behind";
}

TEST_F(FileStoreTest, UnflushedChangesAreNotPersisted) {
    {
        FileStore s = Open();
        s.Set("k", "1");
        ASSERT_TRUE(s.Flush());
        // The store is destroyed with this change pending, and the destructor must not save it.
        s.Set("k", "2");
    }
    EXPECT_EQ(Open().Get("k"), "1");
}

TEST_F(FileStoreTest, DamagedFilesReadAsEmptyAndNeverCrash) {
    FileStore good = Open();
    good.Set("orvex.scores.v1", "900,800,700");
    good.Set("other", "value");
    // Taken from memory: this store is never flushed, so the file on disk is only what each case
    // writes.
    const std::string intact = good.Serialize();

    // A fixed seed gives the same noise on every run.
    std::mt19937 gen(7);
    std::string binary(3000, '\0');
    for (char& c : binary) c = static_cast<char>(gen());
    std::string flipped = intact;
    // The header "orvex-store 1" and its newline take 14 bytes, so byte 20 lies among the entries.
    // The text still looks well formed, and only a check over the contents can tell that it
    // changed.
    flipped[20] ^= 0x01;

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"truncated mid-entry", intact.substr(0, intact.size() / 2)},
        {"truncated before the seal", intact.substr(0, intact.rfind("end "))},
        {"missing last newline", intact.substr(0, intact.size() - 1)},
        {"one bit flipped", flipped},
        {"binary noise", binary},
        {"binary after a valid header", "orvex-store 1\n" + binary},
        {"plain old format", "orvex.scores.v1=900,800,700\n"},
        {"oversized", intact + std::string(FileStore::MaxFileBytes, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteRaw(File(), c.bytes);
        FileStore s = Open();
        // Both keys must be gone: entries that are whole in a damaged file are not used either.
        EXPECT_FALSE(s.Get("orvex.scores.v1"));
        EXPECT_FALSE(s.Get("other"));
        // A damaged file is kept aside and replaced by the next good write.
        s.Set("k", "v");
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(s.Flush());
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(Open().Get("k"), "v");
        // From the second pass on, a .bad file from the case before is already there and must be
        // replaced by this one.
        EXPECT_EQ(ReadRaw(File() + ".bad"), c.bytes);
    }
    WriteRaw(File(), intact);
    EXPECT_EQ(Open().Get("orvex.scores.v1"), "900,800,700") << "the intact original does parse";
}

TEST_F(FileStoreTest, FailedWriteKeepsOldFileAndMemoryAndReportsOnce) {
    // Declared before the store so that it outlives it; the store keeps calling through it, which
    // is why the switches below take effect.
    OrvexTest::FaultyFileCalls calls;
    FileStore s(dir.string(), "store.txt", calls);
    s.Set("k", "old");
    ASSERT_TRUE(s.Flush());
    const std::string before = ReadRaw(File());

    // Only writes fail, so the temporary file does get created and must be removed again.
    calls.FailWrites = true;
    calls.Errno = ENOSPC;
    s.Set("k", "new");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    // The second flush fails as well but prints nothing, as the single newline counted below
    // shows.
    EXPECT_FALSE(s.Flush());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("saving failed"), std::string::npos) << err;
    EXPECT_EQ(s.Get("k"), "new") << "the in-memory table is kept";
    EXPECT_EQ(ReadRaw(File()), before) << "the old file is untouched";
    EXPECT_EQ(Open().Get("k"), "old");
    EXPECT_EQ(TempFiles(), 0) << "the failed temporary file is removed";

    // Once writing works again the new value lands, and a later failure is reported afresh.
    calls.FailWrites = false;
    // No Set comes before this, so the failed flushes must have kept the change pending.
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(Open().Get("k"), "new");
    calls.FailWrites = true;
    ::testing::internal::CaptureStderr();
    // Nothing was set since the last save, yet Flush still writes and so meets the failure. The
    // success in between is what lets the message appear again.
    EXPECT_FALSE(s.Flush());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("saving failed"), std::string::npos);
}

TEST_F(FileStoreTest, LeftoverTemporariesFromACrashAreIgnoredAndCleared) {
    FileStore s = Open();
    s.Set("k", "kept");
    ASSERT_TRUE(s.Flush());
    // A writer killed mid-save leaves a torn temporary file beside the real one (old builds used ".tmp").
    WriteRaw(File() + ".tmp-Ab12Cd", "orvex-store 1\nk\tto");
    WriteRaw(File() + ".tmp", "orvex-store 1\nk\tto");
    // The torn files hold a value for the same key, so reading either one would show up as
    // something other than "kept".
    FileStore after = Open();
    EXPECT_EQ(after.Get("k"), "kept");
    after.Set("k", "next");
    EXPECT_TRUE(after.Flush());
    EXPECT_EQ(Open().Get("k"), "next");
    EXPECT_EQ(TempFiles(), 0);
}

TEST_F(FileStoreTest, FlushLaysItsChangesOverWhatAnotherCopySaved) {
    // Both load before either saves, so neither knows the other's keys until it flushes.
    FileStore a = Open(), b = Open();
    a.Set("a", "1");
    a.Set("both", "from a");
    ASSERT_TRUE(a.Flush());
    b.Set("b", "2");
    b.Set("both", "from b");
    // The file holds a=1 and both="from a". Laying b's two changes over it leaves a=1, b=2 and
    // both="from b".
    ASSERT_TRUE(b.Flush());
    a.Remove("a");
    // Only the removal is pending here. This copy's older "from a" was already saved, so it must
    // not go over "from b".
    ASSERT_TRUE(a.Flush());
    FileStore c = Open();
    EXPECT_FALSE(c.Get("a"));
    EXPECT_EQ(c.Get("b"), "2");
    EXPECT_EQ(c.Get("both"), "from b");
    EXPECT_EQ(a.Get("b"), "2") << "a flush also brings in what others saved";

    // Update hands the merge what is stored now, not what this copy loaded.
    ASSERT_TRUE(b.Update("both", [](const std::optional<std::string>& stored) { return stored.value_or("?") + "+b"; }));
    // The last value this copy saw was "from b". Merging with that would give "from b+a" and lose
    // the other copy's update. No Flush follows, so Update has to save by itself.
    ASSERT_TRUE(a.Update("both", [](const std::optional<std::string>& stored) { return stored.value_or("?") + "+a"; }));
    EXPECT_EQ(Open().Get("both"), "from b+b+a");
}

TEST_F(FileStoreTest, StoreThatCannotBeReadIsLeftAloneForTheRun) {
    FileStore good = Open();
    good.Set("orvex.scores.v1", "90000,80000,70000");
    ASSERT_TRUE(good.Flush());
    const std::string before = ReadRaw(File());
    for (int e : {EIO, EACCES, EMFILE, EINTR, ENFILE}) {
        SCOPED_TRACE(std::strerror(e));
        OrvexTest::FaultyFileCalls calls;
        // Calls count from 0 and just this one fails. Later calls would work, so it is the store
        // that must remember the failed read and refuse to save.
        calls.FailAt = 1; // the open after following the path
        calls.Errno = e;
        ::testing::internal::CaptureStderr();
        FileStore s(dir.string(), "store.txt", calls);
        EXPECT_FALSE(s.Get("orvex.scores.v1"));
        EXPECT_FALSE(s.LeftAlone().empty());
        bool merged = false;
        EXPECT_FALSE(s.Update("orvex.scores.v1", [&](const auto&) {
            merged = true;
            return std::string("250");
        }));
        EXPECT_FALSE(s.Flush());
        std::string err = ::testing::internal::GetCapturedStderr();
        // One message covers the load, the Update and the Flush together.
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_NE(err.find("leaving the saved data alone"), std::string::npos) << err;
        EXPECT_FALSE(merged) << "nothing to merge with is not the same as an empty table";
        EXPECT_EQ(ReadRaw(File()), before);
    }
}

TEST_F(FileStoreTest, DamagedFileIsKeptAsideOnce) {
    const std::string damaged = "orvex-store 1\norvex.scores.v1\t90000,800";
    WriteRaw(File(), damaged);
    ::testing::internal::CaptureStderr();
    FileStore s = Open();
    s.Set("k", "v");
    EXPECT_TRUE(s.Flush());
    // By now the file is a good one, so this flush must not move it over the damaged copy in .bad.
    s.Set("k", "w");
    EXPECT_TRUE(s.Flush());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("store.txt.bad"), std::string::npos) << err;
    EXPECT_EQ(ReadRaw(File() + ".bad"), damaged);
    EXPECT_EQ(Open().Get("k"), "w");
}

TEST_F(FileStoreTest, NowhereToSaveWorksInMemory) {
    const std::string missing = (dir / "no" / "such" / "folder").string();
    // An empty folder name, a path that does not exist, and a regular file used as a folder.
    for (const std::string& folder : {std::string(), missing, File() + "/"}) {
        SCOPED_TRACE(folder);
        // Created only for its own pass, since the path must name a real file by then.
        if (folder == File() + "/") WriteRaw(File(), "a file, not a folder");
        FileStore s(folder, "store.txt");
        s.Set("k", "v");
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(s.Flush());
        EXPECT_FALSE(s.Flush());
        std::string err = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
        EXPECT_EQ(s.Get("k"), "v");
    }
}

TEST_F(FileStoreTest, TableTooLargeToReadBackIsNotWritten) {
    FileStore s = Open();
    s.Set("k", "small");
    ASSERT_TRUE(s.Flush());
    // The value alone fills the limit, so the header and key push the file past it. Such a file
    // would be rejected as oversized on the next load, and "small" would be lost with it.
    s.Set("big", std::string(FileStore::MaxFileBytes, 'b'));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Open().Get("k"), "small");
}

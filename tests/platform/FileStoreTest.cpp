#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "platform/store/FileStore.h"

using Orvex::Platform::Store::FileStore;
namespace fs = std::filesystem;

namespace {

class FileStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / ("orvex-store-" + std::to_string(::getpid()) + "-" + info->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string File() const { return (dir / "store.txt").string(); }
    void WriteRaw(const std::string& path, const std::string& bytes) const {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    std::string ReadRaw(const std::string& path) const {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    FileStore Open() const { return FileStore(dir.string(), "store.txt"); }

    fs::path dir;
};

} // namespace

TEST_F(FileStoreTest, RoundTripAcrossInstancesKeepsAwkwardText) {
    const std::string awkward = "tab\there\nnew line \\ back\rslash";
    {
        FileStore s = Open();
        EXPECT_FALSE(s.Get("orvex.scores.v1"));
        s.Set("orvex.scores.v1", "25000,12000,300");
        s.Set(awkward, awkward);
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
    EXPECT_FALSE(fs::exists(File() + ".tmp")) << "no temporary file is left behind";
}

TEST_F(FileStoreTest, UnflushedChangesAreNotPersisted) {
    {
        FileStore s = Open();
        s.Set("k", "1");
        ASSERT_TRUE(s.Flush());
        s.Set("k", "2");
    }
    EXPECT_EQ(Open().Get("k"), "1");
}

TEST_F(FileStoreTest, DamagedFilesReadAsEmptyAndNeverCrash) {
    FileStore good = Open();
    good.Set("orvex.scores.v1", "900,800,700");
    good.Set("other", "value");
    const std::string intact = good.Serialize();

    std::mt19937 gen(7);
    std::string binary(3000, '\0');
    for (char& c : binary) c = static_cast<char>(gen());
    std::string flipped = intact;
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
        EXPECT_FALSE(s.Get("orvex.scores.v1"));
        EXPECT_FALSE(s.Get("other"));
        // A damaged file is simply replaced by the next good write.
        s.Set("k", "v");
        EXPECT_TRUE(s.Flush());
        EXPECT_EQ(Open().Get("k"), "v");
    }
    WriteRaw(File(), intact);
    EXPECT_EQ(Open().Get("orvex.scores.v1"), "900,800,700") << "the intact original does parse";
}

TEST_F(FileStoreTest, FailedWriteKeepsOldFileAndMemoryAndReportsOnce) {
    FileStore s = Open();
    s.Set("k", "old");
    ASSERT_TRUE(s.Flush());
    const std::string before = ReadRaw(File());

    // A directory where the temporary file must go makes every write fail, even for root.
    fs::create_directory(File() + ".tmp");
    s.Set("k", "new");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    EXPECT_FALSE(s.Flush());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("saving failed"), std::string::npos) << err;
    EXPECT_EQ(s.Get("k"), "new") << "the in-memory table is kept";
    EXPECT_EQ(ReadRaw(File()), before) << "the old file is untouched";
    EXPECT_EQ(Open().Get("k"), "old");

    // Once writing works again the new value lands, and a later failure is reported afresh.
    fs::remove(File() + ".tmp");
    EXPECT_TRUE(s.Flush());
    EXPECT_EQ(Open().Get("k"), "new");
    fs::create_directory(File() + ".tmp");
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("saving failed"), std::string::npos);
}

TEST_F(FileStoreTest, LeftoverTemporaryFromACrashIsIgnoredAndReplaced) {
    FileStore s = Open();
    s.Set("k", "kept");
    ASSERT_TRUE(s.Flush());
    // A crash mid-write leaves a torn temporary file beside the real one.
    WriteRaw(File() + ".tmp", "orvex-store 1\nk\tto");
    FileStore after = Open();
    EXPECT_EQ(after.Get("k"), "kept");
    after.Set("k", "next");
    EXPECT_TRUE(after.Flush());
    EXPECT_EQ(Open().Get("k"), "next");
}

TEST_F(FileStoreTest, NowhereToSaveWorksInMemory) {
    const std::string missing = (dir / "no" / "such" / "folder").string();
    for (const std::string& folder : {std::string(), missing, File() + "/"}) {
        SCOPED_TRACE(folder);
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
    s.Set("big", std::string(FileStore::MaxFileBytes, 'b'));
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(s.Flush());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Open().Get("k"), "small");
}

/*
 * Checks that a file is either written whole or not left behind, first for the single-file writer
 * and then for the sound export, which fills a folder. Writes are made to fail through FullDisk,
 * through the device /dev/full, or by naming a folder that does not exist. FullDisk lives in an
 * inner block, so it is gone before the tests inspect what remains. The device tests skip
 * themselves where /dev/full is missing.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "FullDisk.h"
#include "tools/Tools.h"
#include "tools/WholeFile.h"

namespace {

namespace fs = std::filesystem;
using Orvex::Testing::FullDisk;
using Orvex::Testing::ScratchDir;
using Orvex::Tools::WriteWholeFile;

std::vector<unsigned char> Bytes(size_t n) {
    std::vector<unsigned char> v(n);
    // Narrowing keeps the low byte: 7, 38, 69 and so on, with index 8 giving 255 and index 9
    // wrapping to 30. As 31 is odd, all 256 values appear before the pattern repeats.
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<unsigned char>(i * 31 + 7);
    return v;
}

TEST(WholeFile, WritesAllOfIt) {
    ScratchDir dir;
    const auto data = Bytes(300000);
    std::string why;
    ASSERT_TRUE(WriteWholeFile((dir.path / "out.bin").string(), data, why)) << why;
    std::ifstream f(dir.path / "out.bin", std::ios::binary);
    const std::vector<unsigned char> back((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    EXPECT_EQ(back, data);
}

TEST(WholeFile, AFullDiskFailsAndLeavesNoPartialFile) {
    ScratchDir dir;
    const fs::path out = dir.path / "out.bin";
    std::string why;
    {
        FullDisk disk(4096);
        EXPECT_FALSE(WriteWholeFile(out.string(), Bytes(100000), why));
    }
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(fs::exists(out)) << "a half-written file was left behind";
}

TEST(WholeFile, DeviceThatIsFullFailsAndIsNotRemoved) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    std::string why;
    // Ten bytes fit in a usual stream buffer, so the error may appear only when the data is
    // flushed or the file closed.
    EXPECT_FALSE(WriteWholeFile("/dev/full", Bytes(10), why));
    EXPECT_NE(why.find("space"), std::string::npos) << why;
    struct stat st {};
    ASSERT_EQ(stat("/dev/full", &st), 0);
    // Existing is not enough: a regular file put in the device's place would pass that test, but
    // not this one.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
}

TEST(WholeFile, APathThatCannotBeCreatedFails) {
    ScratchDir dir;
    std::string why;
    EXPECT_FALSE(WriteWholeFile((dir.path / "no-such-folder" / "out.bin").string(), Bytes(10), why));
    EXPECT_FALSE(why.empty());
}

// Every WAV file left is whole: its RIFF size matches the bytes on disk.
bool Whole(const fs::path& wav) {
    std::ifstream f(wav, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // The length test comes first, so the four size bytes read below are there.
    if (b.size() < 8 || b.compare(0, 4, "RIFF") != 0) return false;
    uint32_t riff;
    std::memcpy(&riff, b.data() + 4, 4);
    // The RIFF size leaves out the first 8 bytes, the tag and the size itself: a 44-byte file
    // stores 36.
    return riff + 8 == b.size();
}

TEST(ExportSoundsOnAFullDisk, FailsAndLeavesOnlyWholeFiles) {
    ScratchDir dir;
    const std::string folder = dir.path.string();
    const std::array<std::string_view, 1> args{folder};
    int code = 0;
    {
        FullDisk disk(30000); // the short effects fit, the longer ones do not
        testing::internal::CaptureStderr();
        code = Orvex::Tools::RunExportSounds(args);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    }
    EXPECT_EQ(code, 1);
    // Each entry is checked whatever its name, so a leftover temporary file would fail too.
    for (const auto& entry : fs::directory_iterator(dir.path)) EXPECT_TRUE(Whole(entry.path())) << entry.path();
}

TEST(ExportSoundsOnAFullDisk, ReportsAFullDeviceFolderEntry) {
    // A sound name that is a full device: the first write fails, the device stays.
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ScratchDir dir;
    fs::create_symlink("/dev/full", dir.path / "Fire.wav");
    const std::string folder = dir.path.string();
    const std::array<std::string_view, 1> args{folder};
    testing::internal::CaptureStderr();
    EXPECT_EQ(Orvex::Tools::RunExportSounds(args), 1);
    testing::internal::GetCapturedStderr();
    // is_symlink looks at the link and not its target, so this shows the entry was neither removed
    // nor replaced by a regular file.
    EXPECT_TRUE(fs::is_symlink(dir.path / "Fire.wav"));
}

} // namespace

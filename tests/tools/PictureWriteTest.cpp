// The PNG written by --test-card and --scene: a full disk is an error, never a truncated file.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <vector>

#include "FullDisk.h"
#include "tools/Offscreen.h"

namespace {

namespace fs = std::filesystem;
using Orvex::Testing::FullDisk;
using Orvex::Testing::ScratchDir;

// Noise compresses badly, so the picture stays large.
std::vector<uint8_t> Picture(int w, int h) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    uint32_t s = 1;
    // The multiply wraps modulo 2^32 and the top byte is kept, since the low bits of such a
    // generator repeat after short cycles. The fixed start of 1 gives the same pixels on each run;
    // the first byte is 1015568748 >> 24 = 60.
    for (auto& b : rgba) b = static_cast<uint8_t>((s = s * 1664525u + 1013904223u) >> 24);
    return rgba;
}

TEST(PictureWrite, WritesAPng) {
    ScratchDir dir;
    const fs::path out = dir.path / "card.png";
    ASSERT_EQ(Orvex::Tools::Offscreen::WritePicture(out.string(), Picture(64, 32), 64, 32), 0);
    EXPECT_GT(fs::file_size(out), 64u * 32u);
}

TEST(PictureWrite, AFullDiskFailsWithAMessageAndNoFile) {
    ScratchDir dir;
    const fs::path out = dir.path / "card.png";
    int code = 0;
    testing::internal::CaptureStderr();
    {
        // The raw picture is 256 * 256 * 4 = 262144 bytes, far more than 8192. The block ends the
        // disk's life before the message and the folder are looked at.
        FullDisk disk(8192);
        code = Orvex::Tools::Offscreen::WritePicture(out.string(), Picture(256, 256), 256, 256);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 1);
    EXPECT_NE(err.find("cannot write"), std::string::npos) << err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(PictureWrite, AFullDeviceFails) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    testing::internal::CaptureStderr();
    EXPECT_EQ(Orvex::Tools::Offscreen::WritePicture("/dev/full", Picture(16, 16), 16, 16), 1);
    testing::internal::GetCapturedStderr();
    // Clearing up after a failed write must not remove a device node.
    EXPECT_TRUE(fs::exists("/dev/full"));
}

} // namespace

/*
 * Runs the sound export tool on a temporary folder and reads the WAV files back, checking that
 * they hold exactly the samples that the sound bank renders. A small chunk reader fills a Wav from
 * each file, which is then compared with freshly built audio. A second test gives the tool an
 * impossible folder and no folder, and expects a failure code and a message on stderr.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "audio/SoundBank.h"
#include "tools/Tools.h"

namespace {

namespace fs = std::filesystem;

struct Wav {
    uint16_t format = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    std::vector<float> samples;
};

// memcpy avoids a misaligned read. Bytes are taken in host order, which matches WAV's
// little-endian fields on a little-endian machine. The caller must make sure that at + 4 lies
// within the string.
uint32_t U32(const std::string& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}
uint16_t U16(const std::string& b, size_t at) {
    uint16_t v;
    std::memcpy(&v, b.data() + at, 2);
    return v;
}

// A minimal reader: walks the chunks, so it does not assume their order or sizes.
bool Read(const fs::path& path, Wav& out) {
    std::ifstream f(path, std::ios::binary);
    const std::string b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    if (b.size() < 12 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 4, "WAVE") != 0) return false;
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    if (U32(b, 4) != b.size() - 8) return false;
    bool data = false;
    for (size_t at = 12; at + 8 <= b.size();) {
        const std::string id = b.substr(at, 4);
        const uint32_t size = U32(b, at + 4);
        if (at + 8 + size > b.size()) return false;
        if (id == "fmt ") {
            out.format = U16(b, at + 8);
            out.channels = U16(b, at + 10);
            out.rate = U32(b, at + 12);
            // 8 bytes of chunk header plus 14 into the body; the byte rate and block alignment in
            // between are skipped.
            out.bits = U16(b, at + 22);
        } else if (id == "data") {
            out.samples.resize(size / 4);
            std::memcpy(out.samples.data(), b.data() + at + 8, out.samples.size() * 4);
            data = true;
        }
        // Chunks are padded to an even length and the pad byte is not part of the size: a body of
        // 5 advances by 8 + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return data;
}

fs::path TempDir(const char* name) {
    // The process id keeps parallel runs apart. The folder is cleared but not created, so the
    // export has to make it, nested level included.
    fs::path p = fs::temp_directory_path() / (std::string("orvex-export-") + name + "-" + std::to_string(::getpid()));
    fs::remove_all(p);
    return p;
}

TEST(ExportSounds, WritesEveryEffectHumAndMusic) {
    const fs::path dir = TempDir("ok") / "nested";
    const std::string arg = dir.string();
    // The view points into arg, which must outlive the call.
    const std::string_view args[] = {arg};
    ASSERT_EQ(Orvex::Tools::RunExportSounds(args), 0);

    const auto bank = Orvex::Audio::SoundBank::Build();
    for (int i = 0; i < Orvex::Game::SfxCount; ++i) {
        const char* name = Orvex::Game::SfxName(static_cast<Orvex::Game::Sfx>(i));
        Wav w;
        ASSERT_TRUE(Read(dir / (std::string(name) + ".wav"), w)) << name;
        EXPECT_EQ(w.format, 3) << "32-bit float";
        EXPECT_EQ(w.channels, 1);
        EXPECT_EQ(w.bits, 32);
        EXPECT_EQ(w.rate, 22050u);
        // Exact equality is fair because samples are stored as 32-bit floats, without conversion.
        EXPECT_EQ(w.samples, bank[static_cast<size_t>(i)]) << name;
    }
    Wav hum, music;
    ASSERT_TRUE(Read(dir / "Hum.wav", hum));
    EXPECT_EQ(hum.samples, Orvex::Audio::SoundBank::Hum());
    ASSERT_TRUE(Read(dir / "Music.wav", music));
    ASSERT_EQ(music.samples.size(), 641455u);
    EXPECT_EQ(music.samples.back(), 0.0f);
    size_t files = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++files;
    EXPECT_EQ(files, static_cast<size_t>(Orvex::Game::SfxCount) + 2);
    // The parent goes, not just the nested folder.
    fs::remove_all(dir.parent_path());
}

TEST(ExportSounds, FailsClearlyWhereItCannotWrite) {
    const fs::path base = TempDir("bad");
    fs::create_directories(base);
    std::ofstream(base / "file") << "x";
    const std::string blocked = (base / "file" / "sounds").string(); // under a regular file
    const std::string_view args[] = {blocked};
    testing::internal::CaptureStderr();
    EXPECT_NE(Orvex::Tools::RunExportSounds(args), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    // The message has to name the folder that failed; "sounds" is the last part of its path.
    EXPECT_NE(err.find("sounds"), std::string::npos) << err;

    testing::internal::CaptureStderr();
    EXPECT_NE(Orvex::Tools::RunExportSounds({}), 0) << "no folder given";
    EXPECT_FALSE(testing::internal::GetCapturedStderr().empty());
    fs::remove_all(base);
}

} // namespace

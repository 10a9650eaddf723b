// `orvex --export-sounds DIR`: every effect, the hum and the music as WAV files.
//
// Files hold 32-bit float samples, mono, 22050 Hz: exactly what the game plays,
// so an exported file can be compared sample for sample with a fresh render.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include "audio/Music.h"
#include "audio/SoundBank.h"
#include "audio/Synth.h"
#include "game/Sfx.h"
#include "tools/Tools.h"
#include "tools/WholeFile.h"

namespace Orvex::Tools {

namespace {

namespace fs = std::filesystem;

// Low byte first whatever the host's byte order: 0x1234 becomes 34 12.
void Put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v & 0xFF));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// Copies exactly four characters and no terminator, so id must have at least four.
void PutId(std::vector<unsigned char>& out, const char* id) { out.insert(out.end(), id, id + 4); }

/// A WAVE_FORMAT_IEEE_FLOAT file: RIFF header, fmt (18 bytes), fact, data. Little-endian.
std::vector<unsigned char> Wav(std::span<const float> samples, int rate) {
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 4);
    std::vector<unsigned char> out;
    // The 58 bytes before the samples are 12 for RIFF, size and WAVE, 26 for fmt, 12 for fact and
    // 8 for the data chunk's header.
    out.reserve(58 + dataBytes);
    PutId(out, "RIFF");
    // Counts everything after this field, so 8 bytes less than the file. 100 samples make 400 data
    // bytes: 4 + 26 + 12 + 408 = 450, in a file of 458.
    Put32(out, 4 + (8 + 18) + (8 + 4) + (8 + dataBytes));
    PutId(out, "WAVE");
    PutId(out, "fmt ");
    Put32(out, 18);
    Put16(out, 3); // IEEE float
    Put16(out, 1); // mono
    Put32(out, static_cast<uint32_t>(rate));
    // Bytes per second: one channel of 4-byte samples, so 22050 Hz gives 88200.
    Put32(out, static_cast<uint32_t>(rate) * 4);
    Put16(out, 4);  // block align
    Put16(out, 32); // bits per sample
    Put16(out, 0);  // no extension
    PutId(out, "fact");
    Put32(out, 4);
    Put32(out, static_cast<uint32_t>(samples.size()));
    PutId(out, "data");
    Put32(out, dataBytes);
    for (float x : samples) {
        uint32_t bits;
        // Copies the float's bit pattern without converting it, which keeps the exported sample
        // exact.
        std::memcpy(&bits, &x, 4);
        Put32(out, bits);
    }
    return out;
}

bool Write(const fs::path& path, std::span<const float> samples) {
    const std::vector<unsigned char> bytes = Wav(samples, Audio::Synth::SampleRate);
    std::string why;
    if (WriteWholeFile(path.string(), bytes, why)) return true;
    std::fprintf(stderr, "orvex: cannot write %s: %s\n", path.c_str(), why.c_str());
    return false;
}

// The render is a routine that works in steps; it is driven here until Step returns false, and
// only then is the vector complete.
std::vector<float> RenderMusic() {
    std::vector<float> music;
    Audio::Music::Routine render = Audio::Music::Render(music);
    while (render.Step()) {
    }
    return music;
}

} // namespace

// Returns 2 for a wrong command line, 1 when the folder or a file cannot be made, and 0 when
// everything was written.
int RunExportSounds(std::span<const std::string_view> args) {
    if (args.size() != 1 || args[0].empty()) {
        std::fprintf(stderr, "usage: orvex --export-sounds DIR\n");
        return 2;
    }
    const fs::path dir{std::string(args[0])};
    std::error_code ec;
    fs::create_directories(dir, ec);
    // An existing folder is no error. The second test covers a path that exists as something else
    // while ec stays clear, hence the two messages below.
    if (ec || !fs::is_directory(dir)) {
        std::fprintf(stderr, "orvex: cannot create folder %s: %s\n", dir.c_str(),
                     ec ? ec.message().c_str() : "not a folder");
        return 1;
    }

    const Audio::SoundBank::Buffers bank = Audio::SoundBank::Build();
    // The bank is indexed by the numeric Sfx value, so buffer i belongs to the effect named here.
    // The first failed write ends the export, and files already written stay.
    for (int i = 0; i < Game::SfxCount; ++i) {
        const auto s = static_cast<Game::Sfx>(i);
        if (!Write(dir / (std::string(Game::SfxName(s)) + ".wav"), bank[static_cast<size_t>(i)])) return 1;
    }
    if (!Write(dir / "Hum.wav", Audio::SoundBank::Hum())) return 1;
    if (!Write(dir / "Music.wav", RenderMusic())) return 1;
    std::printf("orvex: wrote %d sounds to %s\n", Game::SfxCount + 2, dir.c_str());
    return 0;
}

} // namespace Orvex::Tools

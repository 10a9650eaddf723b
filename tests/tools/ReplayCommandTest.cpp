// `orvex --verify` and `--export-replay` on real files: exit codes and what they print.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "app/HighScores.h"
#include "core/Rng.h"
#include "game/Particles.h"
#include "game/Pilot.h"
#include "game/World.h"
#include "platform/codec/ZlibCodec.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/store/FileStore.h"
#include "replay/GameSetup.h"
#include "replay/Recorder.h"
#include "replay/Shelf.h"
#include "tools/Tools.h"

namespace {

using namespace Orvex;
using Args = std::vector<std::string_view>;
namespace fs = std::filesystem;

/// Two minutes of the scripted pilot, recorded as the game records, written with zlib.
std::vector<uint8_t> RecordedGame() {
    Core::Rng sparkRng(4);
    // The world is given a pointer to the sparks, so they are declared first and destroyed after
    // it.
    Game::Particles sparks(5000, sparkRng);
    Game::World w(31, nullptr, &sparks);
    Replay::Recorder r;
    // The generator state is taken before any frame has run, and StartGame gets the same state, so
    // the recording and the game begin from one point.
    r.Begin(w.Rng.State(), {});
    Replay::StartGame(w, w.Rng.State(), {});
    // 60 * 120 = 7200 frames, the count the verify test looks for in the output. Update and Add
    // must get the same step and controls, or a playback would drift from the recorded result.
    for (int i = 0; i < 60 * 120; ++i) {
        const Game::Controls c = Game::Testing::Pilot(w, i);
        w.Update(Game::Testing::PilotStep, c);
        r.Add(Game::Testing::PilotStep, c);
    }
    // Called after the last Update, so the score and hash are those of the final state.
    r.Finish(w.Score, w.StateHash());
    return r.Encode(Platform::Codec::ZlibCodec());
}

void Write(const fs::path& p, const std::vector<uint8_t>& bytes) {
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // file can be read as soon as Write returns.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

int Verify(const fs::path& p, std::string& out) {
    // Args holds views, not strings, so the text needs an owner that lasts through Run.
    const std::string path = p.string();
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int code = Tools::Run(Args{"--verify", path});
    // Both streams are joined, so a check need not know which one a message went to. The old
    // contents of out are replaced on each call.
    out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    return code;
}

} // namespace

TEST(ReplayCommand, VerifyTellsAMatchAMismatchAndNotAReplayApart) {
    const fs::path dir = fs::path(testing::TempDir()) / "orvex-verify";
    fs::create_directories(dir);
    std::vector<uint8_t> good = RecordedGame();
    Write(dir / "good.orvr", good);
    std::vector<uint8_t> wrongHash = good;
    wrongHash[32] ^= 1; // the recorded StateHash, with its header checksum made right again
    const uint32_t crc = Replay::Crc32(std::span(wrongHash).first(48));
    // The checksum covers bytes 0 to 47 and is stored low byte first in 48 to 51: 0x11223344 would
    // be written as 44 33 22 11. With it correct, the file still reads as a replay and gives 1 for
    // a mismatch, not 2 for an unreadable file.
    for (int i = 0; i < 4; ++i) wrongHash[48 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    Write(dir / "wrong-hash.orvr", wrongHash);
    std::vector<uint8_t> cut(good.begin(), good.end() - 30);
    Write(dir / "cut.orvr", cut);
    Write(dir / "text.orvr", std::vector<uint8_t>(200, 'a'));

    std::string out;
    EXPECT_EQ(Verify(dir / "good.orvr", out), 0) << out;
    EXPECT_NE(out.find("frames: 7200 (recorded 7200)"), std::string::npos) << out;
    EXPECT_NE(out.find(": match"), std::string::npos) << out;
    EXPECT_EQ(Verify(dir / "wrong-hash.orvr", out), 1) << out;
    EXPECT_NE(out.find("MISMATCH"), std::string::npos) << out;
    EXPECT_EQ(Verify(dir / "cut.orvr", out), 2) << out;
    EXPECT_EQ(Verify(dir / "text.orvr", out), 2) << out;
    EXPECT_NE(out.find("not a replay"), std::string::npos) << out;
    // A file that is not there gives the same code as one that cannot be read as a replay.
    EXPECT_EQ(Verify(dir / "missing.orvr", out), 2) << out;
    fs::remove_all(dir);
}

TEST(ReplayCommand, ExportWritesTheKeptReplayOfARank) {
    // A data folder of its own, so no real table (or another test's) is touched.
    const fs::path data = fs::path(testing::TempDir()) / "orvex-export-data";
    // Clears what an interrupted earlier run may have left; a folder that does not exist is no
    // error.
    fs::remove_all(data);
    fs::create_directories(data);
    const char* before = std::getenv("XDG_DATA_HOME");
    // The value is copied because setenv may invalidate the pointer from getenv. An empty optional
    // means the variable was unset, which is not the same as set to nothing.
    const std::optional<std::string> saved = before ? std::optional<std::string>(before) : std::nullopt;
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    // Must come after setenv, so that the lookup sees the test's own data folder.
    const std::string folder = Platform::Sdl::StoreFolder({});
    ASSERT_FALSE(folder.empty());
    const std::vector<uint8_t> replay = RecordedGame();
    {
        Platform::Store::FileStore store(folder, "store.txt");
        // 9000 is rank 1 and 4000 is rank 2. Only 4000 gets a replay file below, so exporting rank
        // 2 succeeds and rank 1 fails.
        store.Set(App::HighScores::Key, "9000,4000");
        ASSERT_TRUE(store.Flush());
        Write(fs::path(folder) / (Replay::Shelf::NameFor(4000, 7) + Platform::Sdl::ReplayExtension), replay);
    }
    const fs::path out = fs::path(testing::TempDir()) / "exported.orvr";
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    EXPECT_EQ(Tools::Run(Args{"--export-replay", "2", out.string()}), 0);
    EXPECT_EQ(Tools::Run(Args{"--export-replay", "1", out.string() + ".none"}), 1) << "rank 1 has no replay";
    // The exported file is compared after this call, so a refused rank must also leave an existing
    // output as it was.
    EXPECT_EQ(Tools::Run(Args{"--export-replay", "11", out.string()}), 2);
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    std::ifstream in(out, std::ios::binary);
    const std::vector<uint8_t> got((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(got, replay);
    if (saved) ::setenv("XDG_DATA_HOME", saved->c_str(), 1);
    else ::unsetenv("XDG_DATA_HOME");
    fs::remove_all(data);
    fs::remove(out);
}

// Records a scripted game as a replay file, or verifies one, with this build's codec (zlib
// natively, the portable one in wasm), so that run.sh can check each build's replays in the other.
//   orvex_crossbuild_replay record FILE SECONDS    prints the recorded summary
//   orvex_crossbuild_replay verify FILE            prints the replayed summary; exit 0 match, 1 not, 2 unreadable
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/Rng.h"
#include "game/Particles.h"
#include "game/World.h"
#include "platform/codec/Deflate.h"
#include "replay/GameSetup.h"
#include "replay/Recorder.h"
#include "replay/Verify.h"
#include "../game/Pilot.h"
#ifndef __EMSCRIPTEN__
#include "platform/codec/ZlibCodec.h"
#endif

namespace {

using namespace Orvex;

#ifdef __EMSCRIPTEN__
const Platform::Codec::PortableCodec codec;
#else
const Platform::Codec::ZlibCodec codec;
#endif

int Record(const char* path, int seconds) {
    Core::Rng sparkRng(11);
    Game::Particles sparks(5000, sparkRng);
    Game::World w(424242, nullptr, &sparks);
    const Replay::Switches switches{true, false, false}; // from 160 s on: every kind comes
    Replay::Recorder r;
    r.Begin(w.Rng.State(), switches);
    Replay::StartGame(w, w.Rng.State(), switches);
    for (int i = 0; i < seconds * 60 && !w.GameOver; ++i) {
        const Game::Controls c = Game::Testing::Pilot(w, i);
        w.Update(Game::Testing::PilotStep, c);
        r.Add(Game::Testing::PilotStep, c);
    }
    r.Finish(w.Score, w.StateHash());
    const std::vector<uint8_t> file = r.Encode(codec);
    std::FILE* f = std::fopen(path, "wb");
    if (!f || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
        std::fprintf(stderr, "cannot write %s\n", path);
        return 2;
    }
    std::printf("frames=%" PRIu32 " score=%" PRId64 " hash=%" PRIu64 "\n", r.Header().Frames, r.Header().Score,
                r.Header().Hash);
    return 0;
}

int Verify(const char* path) {
    std::FILE* f = std::fopen(path, "rb");
    if (!f) return 2;
    std::vector<uint8_t> file;
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) file.insert(file.end(), buf, buf + n);
    std::fclose(f);
    const Replay::Decoded d = Replay::Decode(file, codec);
    if (d.Error != Replay::Error::None) {
        std::fprintf(stderr, "%s: %s\n", path, d.Message.c_str());
        return 2;
    }
    const Replay::Outcome o = Replay::Play(d.Replay);
    std::printf("frames=%" PRIu32 " score=%" PRId64 " hash=%" PRIu64 "\n", o.Frames, o.Score, o.Hash);
    return o.Matches ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "record") == 0) return Record(argv[2], std::atoi(argv[3]));
    if (argc == 3 && std::strcmp(argv[1], "verify") == 0) return Verify(argv[2]);
    std::fprintf(stderr, "usage: orvex_crossbuild_replay record FILE SECONDS | verify FILE\n");
    return 2;
}

// `orvex --replay FILE`, `--verify FILE` and `--export-replay RANK FILE`.

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "app/HighScores.h"
#include "platform/codec/ZlibCodec.h"
#include "platform/sdl/SdlPlatform.h"
#include "platform/store/FileBlobStore.h"
#include "platform/store/FileStore.h"
#include "replay/Replay.h"
#include "replay/Shelf.h"
#include "replay/Verify.h"
#include "tools/Tools.h"

namespace Orvex::Tools {

namespace {

/// The whole file, or nullopt when it cannot be read or is larger than any replay.
std::optional<std::vector<uint8_t>> ReadFile(const std::string& path, bool& tooLarge) {
    // Cleared first, so that after nullopt the caller can tell an oversized file from an
    // unreadable one.
    tooLarge = false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
        // Checked before the block is appended, so the buffer never exceeds the limit. A file of
        // exactly MaxFileBytes still passes.
        if (bytes.size() + n > Replay::MaxFileBytes) {
            tooLarge = true;
            break;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    // fread returns 0 both at the end and on an error; only ferror tells them apart, and it must
    // be asked before fclose.
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed || tooLarge) return std::nullopt;
    return bytes;
}

/// Reads and decodes `path`, printing why on stderr when it cannot.
std::optional<Replay::Decoded> Load(const std::string& path) {
    bool tooLarge = false;
    auto bytes = ReadFile(path, tooLarge);
    if (!bytes) {
        std::fprintf(stderr, "orvex: %s: %s\n", path.c_str(), tooLarge ? "too large to be a replay file" : "cannot be read");
        return std::nullopt;
    }
    // nullopt means only that reading failed. A file that was read but does not decode comes back
    // with its Error set and nothing printed, so the caller must check it.
    return Replay::Decode(*bytes, Platform::Codec::ZlibCodec());
}

} // namespace

// Returns 0 for a match, 1 for a replay that does not match or belongs to other rules, and 2 when
// there was nothing to check: wrong usage, an unreadable file or a damaged one.
int RunVerify(std::span<const std::string_view> args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orvex --verify FILE\n");
        return 2;
    }
    auto d = Load(std::string(args[0]));
    if (!d) return 2;
    // Must come before the general error test, which would return 2. This outcome is a verdict on
    // the replay, so it goes to stdout.
    if (d->Error == Replay::Error::OtherSimulation) {
        // A replay, but of another game: it cannot match here.
        std::printf("%s: %s\n", std::string(args[0]).c_str(), d->Message.c_str());
        return 1;
    }
    if (d->Error != Replay::Error::None) {
        std::fprintf(stderr, "orvex: %s: %s\n", std::string(args[0]).c_str(), d->Message.c_str());
        return 2;
    }
    // Times the simulation alone; reading and decoding are already done.
    const auto start = std::chrono::steady_clock::now();
    const Replay::Outcome o = Replay::Play(d->Replay);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Replay::Header& h = d->Replay.Header;
    std::printf("frames: %" PRIu32 " (recorded %" PRIu32 ")%s\n", o.Frames, h.Frames,
                d->Replay.EndedEarly ? ", the file ends early" : "");
    std::printf("score: %s (recorded %s)\n", App::HighScores::Format(o.Score).c_str(),
                App::HighScores::Format(h.Score).c_str());
    std::printf("state hash: %" PRIu64 " (recorded %" PRIu64 "): %s\n", o.Hash, h.Hash,
                o.Matches ? "match" : "MISMATCH");
    std::printf("played in %.3f s\n", seconds);
    return o.Matches ? 0 : 1;
}

// Returns 2 for wrong usage or a file that cannot be shown, 1 when the platform does not start,
// and 0 once the loop ends by a quit.
int RunReplay(std::span<const std::string_view> args) {
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: orvex --replay FILE\n");
        return 2;
    }
    bool tooLarge = false;
    const std::string path(args[0]);
    auto bytes = ReadFile(path, tooLarge);
    if (!bytes) {
        std::fprintf(stderr, "orvex: %s: %s\n", path.c_str(), tooLarge ? "too large to be a replay file" : "cannot be read");
        return 2;
    }
    // Decoded here so that a bad file is reported on the terminal before any window opens. The app
    // is later given the raw bytes, not this result. Unlike in RunVerify, a replay of other rules
    // counts as an error, since it cannot be played.
    Replay::Decoded d = Replay::Decode(*bytes, Platform::Codec::ZlibCodec());
    if (d.Error != Replay::Error::None) {
        std::fprintf(stderr, "orvex: %s: %s\n", path.c_str(), d.Message.c_str());
        return 2;
    }
    std::string error;
    auto platform = Platform::Sdl::SdlPlatform::Create({}, &error);
    if (!platform) {
        Platform::Sdl::ShowError("Orvex cannot start", error);
        return 1;
    }
    // Declared after platform, so it is destroyed first and the platform it was given outlives it.
    App::GameApp app(*platform);
    app.QuitAfterReplay();
    if (!app.WatchFile(*bytes, -1)) return 2;
    for (;;) {
        const Platform::FrameEvents events = platform->BeginFrame();
        // Tested before Tick, so a frame that brings a quit is neither updated nor ended. Both a
        // quit event and a quit requested through the system stop the loop.
        if (events.Quit || platform->System().QuitRequested()) break;
        app.Tick(events);
        platform->EndFrame();
    }
    return 0;
}

int RunExportReplay(std::span<const std::string_view> args) {
    int rank = 0;
    // sscanf needs a terminated string, which a view does not promise, hence the copy. The range
    // tests run only after a number was read.
    if (args.size() != 2 || std::sscanf(std::string(args[0]).c_str(), "%d", &rank) != 1 || rank < 1 ||
        rank > App::HighScores::MaxEntries) {
        std::fprintf(stderr, "usage: orvex --export-replay RANK FILE   (RANK 1 to %d)\n", App::HighScores::MaxEntries);
        return 2;
    }
    const std::string folder = Platform::Sdl::StoreFolder({});
    if (folder.empty()) {
        std::fprintf(stderr, "orvex: no folder for saved data\n");
        return 1;
    }
    Platform::Store::FileStore store(folder, "store.txt");
    Platform::Store::FileBlobStore blobs(folder, Platform::Sdl::ReplayExtension);
    const std::vector<int64_t> scores = App::HighScores::Load(store);
    // Match returns one name per score in table order, so the same index serves both lists: rank 3
    // is scores[2] and names[2].
    const std::vector<std::string> names = Replay::Shelf::Match(scores, blobs.List());
    const size_t i = static_cast<size_t>(rank - 1);
    // Covers a rank beyond the end of a short table as well as an entry without a replay. The
    // length test comes first, as names[i] would be out of range otherwise.
    if (i >= names.size() || names[i].empty()) {
        std::fprintf(stderr, "orvex: no replay kept for rank %d\n", rank);
        return 1;
    }
    // The stored bytes are exported as they are, without decoding.
    auto bytes = blobs.Read(names[i], Replay::MaxFileBytes);
    if (!bytes) {
        std::fprintf(stderr, "orvex: %s cannot be read\n", blobs.PathOf(names[i]).c_str());
        return 1;
    }
    const std::string out(args[1]);
    std::FILE* f = std::fopen(out.c_str(), "wb");
    // A failed open and a short write both make ok false.
    bool ok = f && std::fwrite(bytes->data(), 1, bytes->size(), f) == bytes->size();
    // Closing flushes buffered bytes, so a full disk may show only here. The result counts even
    // when every fwrite succeeded.
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) {
        std::fprintf(stderr, "orvex: cannot write %s\n", out.c_str());
        return 1;
    }
    std::printf("rank %d, %s: %zu bytes written to %s\n", rank, App::HighScores::Format(scores[i]).c_str(),
                bytes->size(), out.c_str());
    return 0;
}

} // namespace Orvex::Tools

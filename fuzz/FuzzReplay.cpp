// The replay reader on any bytes: never crashes, hangs or allocates past its limits; what it
// accepts encodes back to the same frames and plays without harm. The first byte picks the
// surface: the inflater alone, a whole file, or a file whose header checksum is made right so
// the fuzzer reaches the frames behind it.
#include <cstdint>
#include <vector>

#include "FuzzInput.h"
#include "platform/codec/Deflate.h"
#include "replay/Replay.h"
#include "replay/Verify.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace Orvex;
    if (size == 0) return 0;
    const Platform::Codec::PortableCodec codec;
    const uint8_t mode = data[0] % 3;
    std::vector<uint8_t> file(data + 1, data + size);
    if (mode == 0) {
        constexpr size_t limit = 1 << 20;
        auto out = Platform::Codec::Inflate(file, limit);
        FUZZ_CHECK(!out || out->size() <= limit, "inflated past the limit");
        if (out) {
            auto again = Platform::Codec::Inflate(Platform::Codec::Deflate(*out), limit);
            FUZZ_CHECK(again && *again == *out, "deflate does not round-trip what inflate accepted");
        }
        return 0;
    }
    if (mode == 2 && file.size() >= Replay::HeaderBytes) {
        const uint32_t crc = Replay::Crc32(std::span(file).first(48));
        for (int i = 0; i < 4; ++i) file[48 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    }
    const Replay::Decoded d = Replay::Decode(file, codec);
    FUZZ_CHECK((d.Error == Replay::Error::None) == d.Message.empty(), "a refusal without a reason");
    if (d.Error != Replay::Error::None) {
        FUZZ_CHECK(d.Replay.Frames.empty(), "a refused replay kept frames");
        return 0;
    }
    const Replay::Recording& r = d.Replay;
    FUZZ_CHECK(r.Frames.size() <= r.Header.Frames, "more frames than the header counts");
    FUZZ_CHECK(r.EndedEarly == (r.Frames.size() < r.Header.Frames), "EndedEarly is wrong");
    Replay::Header h = r.Header;
    h.Frames = static_cast<uint32_t>(r.Frames.size());
    const Replay::Decoded again = Replay::Decode(Replay::Encode(h, r.Frames, codec), codec);
    FUZZ_CHECK(again.Error == Replay::Error::None && again.Replay.Frames.size() == r.Frames.size() &&
                   Replay::EncodeFrames(again.Replay.Frames) == Replay::EncodeFrames(r.Frames),
               "an accepted replay does not survive a round trip");
    // Hostile but accepted inputs must not harm the world; long ones would only cost time.
    if (r.Frames.size() <= 3000) (void)Replay::Play(r);
    return 0;
}

/*
 * Converts between raw bytes and a zlib stream: a two-byte header, deflate blocks and a big-endian
 * Adler-32 of the raw data. Inflate strips header and checksum, then loops over blocks. Stored,
 * fixed and dynamic blocks each append to the one Reader, whose output doubles as the history that
 * matches copy from. A failure in any block makes the whole result nullopt, so no partial output
 * is returned. Deflate searches for repeats through hash chains and writes one fixed-code block
 * through Writer, replacing it with stored blocks if that came out too large. Both directions
 * share the length and distance tables.
 */
#include "platform/codec/Deflate.h"

#include <algorithm>
#include <array>

namespace Orvex::Platform::Codec {

namespace {

// Index i stands for length symbol 257 + i. The length is the base plus the value of that many
// extra bits: index 9 has base 13 and one extra bit, so it covers 13 and 14. The distance tables
// below work the same way.
constexpr std::array<uint16_t, 29> LengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                              31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<uint8_t, 29> LengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                              2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<uint16_t, 30> DistBase{1,   2,   3,   4,   5,   7,    9,    13,   17,   25,
                                            33,  49,  65,  97,  129, 193,  257,  385,  513,  769,
                                            1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<uint8_t, 30> DistExtra{0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                            6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr size_t Window = 32768;
constexpr int MaxBits = 15;

// ---------------------------------------------------------------- reading

// Canonical Huffman code as symbol counts per length and symbols in code order.
struct Huffman {
    // count[0] holds the unused symbols. Decode starts at length 1 and never reads it.
    std::array<uint16_t, MaxBits + 1> count{};
    std::array<uint16_t, 288> symbol{};
};

// Pulls bits from the input, least significant first, and collects the output. `failed` is never
// cleared once set, so callers may do several reads and check it afterwards.
class Reader {
public:
    Reader(std::span<const uint8_t> in_, size_t limit_) : in(in_), limit(limit_) {}

    std::span<const uint8_t> in;
    size_t pos = 0;
    uint32_t bitBuf = 0;
    int bitCount = 0;
    bool failed = false;
    size_t limit;
    std::vector<uint8_t> out;

    // Takes whole bytes only while bits are short, so fewer than 8 bits are left over after a
    // successful call. Stored relies on this to reach the byte boundary. Running out of input sets
    // `failed` and returns 0, which is also a valid value, so the result alone proves nothing.
    uint32_t Bits(int n) {
        uint32_t v = bitBuf;
        while (bitCount < n) {
            if (pos >= in.size()) {
                failed = true;
                return 0;
            }
            v |= static_cast<uint32_t>(in[pos++]) << bitCount;
            bitCount += 8;
        }
        bitBuf = n == 32 ? 0 : v >> n;
        bitCount -= n;
        return n == 0 ? 0 : v & ((1u << n) - 1);
    }

    bool Put(uint8_t b) {
        if (out.size() >= limit) return false;
        out.push_back(b);
        return true;
    }

    // Bit by bit against the canonical code: slow per symbol, but short and safe.
    int Decode(const Huffman& h) {
        // `first` is the lowest code of the current length and `index` the place of its symbol.
        // With lengths {2, 1, 2} the symbol table is {1, 0, 2}. Reading bits 1, 1 misses at length
        // 1, then gives code 3 with first 2 and index 1, so symbol[2] = 2.
        int code = 0, first = 0, index = 0;
        for (int len = 1; len <= MaxBits; ++len) {
            code |= static_cast<int>(Bits(1));
            if (failed) return -1;
            int count = h.count[static_cast<size_t>(len)];
            if (code - count < first) return h.symbol[static_cast<size_t>(index + (code - first))];
            index += count;
            first += count;
            first <<= 1;
            code <<= 1;
        }
        return -1;
    }
};

// False for an over-subscribed set of lengths; incomplete sets are allowed (RFC 1951 permits one code).
bool Build(Huffman& h, const uint8_t* lengths, int n) {
    h.count.fill(0);
    for (int i = 0; i < n; ++i) h.count[lengths[i]]++;
    if (h.count[0] == n) return true; // no codes: any use of it fails when decoding
    // `left` counts the codes still free at each length. It doubles with each added bit, and below
    // zero means more codes are claimed than exist.
    int left = 1;
    for (int len = 1; len <= MaxBits; ++len) {
        left <<= 1;
        left -= h.count[static_cast<size_t>(len)];
        if (left < 0) return false;
    }
    // Start of each length's run in `symbol`. Walking the symbols in ascending order then sorts
    // them by length and, within a length, by value, which is the order canonical codes are handed
    // out in.
    std::array<uint16_t, MaxBits + 1> offs{};
    for (int len = 1; len < MaxBits; ++len) offs[static_cast<size_t>(len + 1)] = offs[static_cast<size_t>(len)] + h.count[static_cast<size_t>(len)];
    for (int i = 0; i < n; ++i)
        if (lengths[i] != 0) h.symbol[offs[lengths[i]]++] = static_cast<uint16_t>(i);
    return true;
}

bool Stored(Reader& r) {
    // A stored block starts on a byte boundary. At most 7 bits are buffered here, all from the
    // byte already taken, so dropping them skips just the padding.
    r.bitBuf = 0;
    r.bitCount = 0;
    if (r.pos + 4 > r.in.size()) return false;
    unsigned len = r.in[r.pos] | (r.in[r.pos + 1] << 8);
    unsigned nlen = r.in[r.pos + 2] | (r.in[r.pos + 3] << 8);
    r.pos += 4;
    // The length is sent twice, the second time inverted: 0x0005 must be followed by 0xFFFA.
    if (len != (~nlen & 0xFFFFu) || r.pos + len > r.in.size()) return false;
    if (r.out.size() + len > r.limit) return false;
    r.out.insert(r.out.end(), r.in.begin() + static_cast<ptrdiff_t>(r.pos), r.in.begin() + static_cast<ptrdiff_t>(r.pos + len));
    r.pos += len;
    return true;
}

// Decodes symbols until end-of-block (256). Below 256 is a literal, above it a match length
// followed by a distance.
bool Codes(Reader& r, const Huffman& lit, const Huffman& dist) {
    while (true) {
        int sym = r.Decode(lit);
        if (sym < 0) return false;
        if (sym < 256) {
            if (!r.Put(static_cast<uint8_t>(sym))) return false;
            continue;
        }
        if (sym == 256) return true;
        sym -= 257;
        if (sym >= 29) return false;
        size_t len = LengthBase[static_cast<size_t>(sym)] + r.Bits(LengthExtra[static_cast<size_t>(sym)]);
        int ds = r.Decode(dist);
        if (ds < 0 || ds >= 30) return false;
        size_t d = DistBase[static_cast<size_t>(ds)] + r.Bits(DistExtra[static_cast<size_t>(ds)]);
        // Checked before copying: the distance may not reach back past the start of the output,
        // and the whole match must fit the limit. Distance 1 with length 5 is valid and repeats
        // the last byte five times.
        if (r.failed || d > r.out.size() || r.out.size() + len > r.limit) return false;
        // Byte by byte: a match may overlap the bytes it copies.
        for (size_t i = 0; i < len; ++i) r.out.push_back(r.out[r.out.size() - d]);
    }
}

void FixedTables(Huffman& lit, Huffman& dist) {
    std::array<uint8_t, 288> l{};
    for (int i = 0; i < 144; ++i) l[static_cast<size_t>(i)] = 8;
    for (int i = 144; i < 256; ++i) l[static_cast<size_t>(i)] = 9;
    for (int i = 256; i < 280; ++i) l[static_cast<size_t>(i)] = 7;
    for (int i = 280; i < 288; ++i) l[static_cast<size_t>(i)] = 8;
    Build(lit, l.data(), 288);
    std::array<uint8_t, 30> d{};
    d.fill(5);
    Build(dist, d.data(), 30);
}

bool Dynamic(Reader& r) {
    // Code lengths arrive in this order, so a block can leave out the trailing ones. Those stay 0,
    // meaning unused.
    static constexpr std::array<uint8_t, 19> Order{16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
    const int nlen = static_cast<int>(r.Bits(5)) + 257;
    const int ndist = static_cast<int>(r.Bits(5)) + 1;
    const int ncode = static_cast<int>(r.Bits(4)) + 4;
    if (r.failed || nlen > 286 || ndist > 30) return false;
    std::array<uint8_t, 320> lengths{};
    for (int i = 0; i < ncode; ++i) lengths[Order[static_cast<size_t>(i)]] = static_cast<uint8_t>(r.Bits(3));
    Huffman lencode;
    if (r.failed || !Build(lencode, lengths.data(), 19)) return false;
    // Literal and distance lengths form one sequence, so a repeat may run across the boundary
    // between them. The loop overwrites the code lengths left at the front of the array, as the
    // sequence has at least 258 entries.
    int i = 0;
    while (i < nlen + ndist) {
        int sym = r.Decode(lencode);
        if (sym < 0) return false;
        if (sym < 16) {
            lengths[static_cast<size_t>(i++)] = static_cast<uint8_t>(sym);
            continue;
        }
        uint8_t value = 0;
        int repeat = 0;
        if (sym == 16) {
            // Symbol 16 repeats the previous length, so it cannot come first.
            if (i == 0) return false;
            value = lengths[static_cast<size_t>(i - 1)];
            repeat = 3 + static_cast<int>(r.Bits(2));
        } else if (sym == 17) {
            repeat = 3 + static_cast<int>(r.Bits(3));
        } else {
            repeat = 11 + static_cast<int>(r.Bits(7));
        }
        if (r.failed || i + repeat > nlen + ndist) return false;
        while (repeat-- > 0) lengths[static_cast<size_t>(i++)] = value;
    }
    if (lengths[256] == 0) return false; // no end-of-block code
    Huffman lit, dist;
    if (!Build(lit, lengths.data(), nlen) || !Build(dist, lengths.data() + nlen, ndist)) return false;
    return Codes(r, lit, dist);
}

// ---------------------------------------------------------------- writing

class Writer {
public:
    std::vector<uint8_t> out;
    uint64_t bitBuf = 0;
    int bitCount = 0;

    // `v` must have no bits set above `n`, or they would corrupt whatever is written next. Fewer
    // than 8 bits are pending between calls.
    void Bits(uint32_t v, int n) {
        bitBuf |= static_cast<uint64_t>(v) << bitCount;
        bitCount += n;
        while (bitCount >= 8) {
            out.push_back(static_cast<uint8_t>(bitBuf));
            bitBuf >>= 8;
            bitCount -= 8;
        }
    }
    // Huffman codes go most significant bit first.
    void Code(uint32_t code, int n) {
        uint32_t rev = 0;
        for (int i = 0; i < n; ++i) rev |= ((code >> i) & 1u) << (n - 1 - i);
        Bits(rev, n);
    }
    void Literal(int sym) {
        if (sym < 144) Code(static_cast<uint32_t>(0x30 + sym), 8);
        else if (sym < 256) Code(static_cast<uint32_t>(0x190 + sym - 144), 9);
        else if (sym < 280) Code(static_cast<uint32_t>(sym - 256), 7);
        else Code(static_cast<uint32_t>(0xC0 + sym - 280), 8);
    }
    // Needs a length of 3..258 and a distance of 1..32768. Scanning down from the top finds the
    // largest base that fits: length 20 gives index 12 (base 19), so symbol 269 with extra value
    // 1. Length 258 gets its own symbol without extra bits.
    void Match(size_t len, size_t dist) {
        size_t l = 28;
        while (LengthBase[l] > len) --l;
        Literal(static_cast<int>(257 + l));
        Bits(static_cast<uint32_t>(len - LengthBase[l]), LengthExtra[l]);
        size_t d = 29;
        while (DistBase[d] > dist) --d;
        Code(static_cast<uint32_t>(d), 5);
        Bits(static_cast<uint32_t>(dist - DistBase[d]), DistExtra[d]);
    }
    // Pads the last byte with zero bits. Call it once, after the final symbol.
    void Flush() {
        if (bitCount > 0) out.push_back(static_cast<uint8_t>(bitBuf));
        bitBuf = 0;
        bitCount = 0;
    }
};

} // namespace

uint32_t Adler32(std::span<const uint8_t> data) {
    uint32_t a = 1, b = 0;
    size_t i = 0;
    while (i < data.size()) {
        // 5552 bytes is the most that cannot overflow before the modulo.
        size_t end = std::min(data.size(), i + 5552);
        for (; i < end; ++i) {
            a += data[i];
            b += a;
        }
        a %= 65521;
        b %= 65521;
    }
    return (b << 16) | a;
}

std::optional<std::vector<uint8_t>> Inflate(std::span<const uint8_t> packed, size_t maxBytes) {
    if (packed.size() < 6) return std::nullopt;
    const unsigned cmf = packed[0], flg = packed[1];
    if ((cmf & 0x0F) != 8 || (cmf >> 4) > 7 || ((cmf << 8) | flg) % 31 != 0 || (flg & 0x20) != 0)
        return std::nullopt;
    // The reader sees only the blocks, so a damaged stream cannot read the checksum as compressed
    // data.
    Reader r(packed.subspan(2, packed.size() - 6), maxBytes);
    Huffman fixedLit, fixedDist;
    bool haveFixed = false;
    bool last = false;
    while (!last) {
        last = r.Bits(1) != 0;
        const uint32_t type = r.Bits(2);
        if (r.failed) return std::nullopt;
        // Block type 3 matches no branch and stays false.
        bool ok = false;
        if (type == 0) {
            ok = Stored(r);
        } else if (type == 1) {
            if (!haveFixed) FixedTables(fixedLit, fixedDist);
            haveFixed = true;
            ok = Codes(r, fixedLit, fixedDist);
        } else if (type == 2) {
            ok = Dynamic(r);
        }
        if (!ok || r.failed) return std::nullopt;
    }
    if (r.pos != r.in.size()) return std::nullopt; // trailing bytes: not one stream
    const size_t t = packed.size() - 4;
    const uint32_t want = (uint32_t{packed[t]} << 24) | (uint32_t{packed[t + 1]} << 16) |
                          (uint32_t{packed[t + 2]} << 8) | uint32_t{packed[t + 3]};
    if (Adler32(r.out) != want) return std::nullopt;
    return std::move(r.out);
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> raw) {
    constexpr int HashBits = 15;
    constexpr size_t MaxMatch = 258;
    constexpr int MaxChain = 48;
    Writer w;
    w.out.reserve(raw.size() / 2 + 64);
    w.out.push_back(0x78);
    w.out.push_back(0x01);
    w.Bits(1, 1); // the last block
    w.Bits(1, 2); // fixed codes

    // `head` has the newest position for each hash, `prev` the one before it, in a ring indexed by
    // position modulo Window. -1 ends a chain.
    std::vector<int32_t> head(size_t{1} << HashBits, -1);
    std::vector<int32_t> prev(Window, -1);
    auto hash = [&](size_t i) {
        uint32_t v = (uint32_t{raw[i]} << 16) | (uint32_t{raw[i + 1]} << 8) | raw[i + 2];
        return static_cast<size_t>((v * 2654435761u) >> (32 - HashBits));
    };
    auto insert = [&](size_t i) {
        // A hash needs three bytes, so the last two positions are never entered.
        if (i + 2 >= raw.size()) return;
        size_t h = hash(i);
        prev[i % Window] = head[h];
        head[h] = static_cast<int32_t>(i);
    };

    size_t i = 0;
    while (i < raw.size()) {
        size_t bestLen = 0, bestDist = 0;
        if (i + 2 < raw.size()) {
            const size_t limit = std::min(MaxMatch, raw.size() - i);
            int32_t cand = head[hash(i)];
            for (int chain = 0; cand >= 0 && chain < MaxChain; ++chain) {
                const size_t c = static_cast<size_t>(cand);
                // Chains run from newest to oldest, so once one candidate is too far back the rest
                // are too.
                if (i - c > Window - 1) break;
                size_t len = 0;
                while (len < limit && raw[c + len] == raw[i + len]) ++len;
                // Strictly longer only: on a tie the nearer candidate stays, which never needs
                // more distance bits. Hash collisions are harmless, since the bytes themselves are
                // compared.
                if (len > bestLen) {
                    bestLen = len;
                    bestDist = i - c;
                    if (len == limit) break;
                }
                const int32_t next = prev[c % Window];
                if (next >= cand) break; // the slot was reused by a newer position
                cand = next;
            }
        }
        if (bestLen >= 3) {
            w.Match(bestLen, bestDist);
            // Positions inside the match are entered too, so later data can match from the middle
            // of it. Entry comes after the search, which keeps a position from finding itself at
            // distance 0.
            for (size_t k = 0; k < bestLen; ++k) insert(i + k);
            i += bestLen;
        } else {
            w.Literal(raw[i]);
            insert(i);
            ++i;
        }
    }
    w.Literal(256);
    w.Flush();
    // Fixed codes spend 9 bits on half the byte values: data that does not repeat is better stored.
    if (w.out.size() > 2 + raw.size() + 5 * (raw.size() / 65535 + 1)) {
        // Keeps the two header bytes and rewrites the rest. A block's length field has 16 bits, so
        // 70000 bytes become blocks of 65535 and 4465, with the last-block flag on the second.
        w.out.resize(2);
        size_t at = 0;
        do {
            const size_t n = std::min<size_t>(65535, raw.size() - at);
            w.out.push_back(at + n == raw.size() ? 1 : 0); // BFINAL, stored, aligned
            w.out.push_back(static_cast<uint8_t>(n));
            w.out.push_back(static_cast<uint8_t>(n >> 8));
            w.out.push_back(static_cast<uint8_t>(~n));
            w.out.push_back(static_cast<uint8_t>(~n >> 8));
            w.out.insert(w.out.end(), raw.begin() + static_cast<ptrdiff_t>(at), raw.begin() + static_cast<ptrdiff_t>(at + n));
            at += n;
        } while (at < raw.size());
    }
    // The checksum covers the raw bytes, whichever block form was written, most significant byte
    // first as Inflate reads it.
    const uint32_t a = Adler32(raw);
    for (int s = 24; s >= 0; s -= 8) w.out.push_back(static_cast<uint8_t>(a >> s));
    return w.out;
}

} // namespace Orvex::Platform::Codec

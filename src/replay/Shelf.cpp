/*
 * Ties replay blobs to score-table entries through their names alone, with no separate index.
 * NameFor writes a name and ScoreOf reads the score back out of it, so the two must keep the same
 * pattern. Match hands names out to table entries and Prune deletes what it leaves over, while
 * Keep and DropLowest free room from the low end of a sorted list. Removal only ever picks names
 * that ScoreOf accepts, so other blobs in the store stay.
 */
#include "replay/Shelf.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace Orvex::Replay::Shelf {

namespace {

constexpr std::string_view Prefix = "replay-";

struct Named {
    int64_t Score;
    std::string Name;
};

std::vector<Named> Replays(const Platform::IBlobStore& blobs) {
    std::vector<Named> out;
    for (std::string& n : blobs.List())
        if (auto s = ScoreOf(n)) out.push_back({*s, std::move(n)});
    // Lowest score first; the name breaks ties, so the order does not depend on how the store
    // lists its blobs.
    std::sort(out.begin(), out.end(), [](const Named& a, const Named& b) {
        return a.Score != b.Score ? a.Score < b.Score : a.Name < b.Name;
    });
    return out;
}

} // namespace

std::string NameFor(int64_t score, uint32_t startRng) {
    char buf[64];
    // A score of 1200 and a state of 0x1f give "replay-1200-0000001f". A negative score is written
    // as 0, because ScoreOf rejects negative numbers.
    std::snprintf(buf, sizeof buf, "replay-%lld-%08x", static_cast<long long>(std::max<int64_t>(score, 0)),
                  static_cast<unsigned>(startRng));
    return buf;
}

std::optional<int64_t> ScoreOf(std::string_view name) {
    if (!name.starts_with(Prefix)) return std::nullopt;
    name.remove_prefix(Prefix.size());
    int64_t score = 0;
    auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), score);
    // The end test must come before *end, which would otherwise read past the view. "replay-1200"
    // is rejected for lack of the second dash.
    if (ec != std::errc() || score < 0 || end == name.data() + name.size() || *end != '-') return std::nullopt;
    return score;
}

std::vector<std::string> Match(const std::vector<int64_t>& table, std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    std::vector<bool> used(names.size(), false);
    std::vector<std::string> out;
    for (int64_t s : table) {
        std::string found;
        for (size_t i = 0; i < names.size(); ++i) {
            // A name without a score compares unequal to s, so it is skipped. With scores {500,
            // 500} and one replay of 500, the result is {name, ""}.
            if (used[i] || ScoreOf(names[i]) != s) continue;
            used[i] = true;
            found = names[i];
            break;
        }
        out.push_back(std::move(found));
    }
    return out;
}

bool Keep(Platform::IBlobStore& blobs, std::string_view name, int64_t score, std::span<const uint8_t> bytes) {
    while (true) {
        const auto r = blobs.Write(name, bytes);
        if (r == Platform::IBlobStore::WriteResult::Ok) return true;
        if (r != Platform::IBlobStore::WriteResult::Full) return false;
        std::vector<Named> kept = Replays(blobs);
        auto lowest = std::find_if(kept.begin(), kept.end(), [&](const Named& n) { return n.Name != name; });
        // An equal score is not evicted either. Each retry costs one removed replay, so the loop
        // ends when no lower one is left.
        if (lowest == kept.end() || lowest->Score >= score || !blobs.Remove(lowest->Name)) return false;
    }
}

bool DropLowest(Platform::IBlobStore& blobs) {
    std::vector<Named> kept = Replays(blobs);
    return !kept.empty() && blobs.Remove(kept.front().Name);
}

void Prune(Platform::IBlobStore& blobs, const std::vector<int64_t>& table) {
    std::vector<std::string> names;
    for (const Named& n : Replays(blobs)) names.push_back(n.Name);
    std::vector<std::string> claimed = Match(table, names);
    for (const std::string& n : names)
        if (std::find(claimed.begin(), claimed.end(), n) == claimed.end()) blobs.Remove(n);
}

} // namespace Orvex::Replay::Shelf

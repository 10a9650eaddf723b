#pragma once
// The replays kept beside the high-score table, one file per entry, named
// "replay-<score>-<start Rng in hex>".
//
// Policy: the table is the truth. A replay belongs to the first table entry of
// its score not already claimed; replays no entry claims are removed. When the
// files run out of room, the replays of the lowest entries go first, and a
// replay never pushes out one of a higher entry.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Replay::Shelf {

std::string NameFor(int64_t score, uint32_t startRng);
/// The score in a replay's name; nullopt for any other name.
std::optional<int64_t> ScoreOf(std::string_view name);
/// For each table entry (best first), the name of its replay or "" when it has none.
std::vector<std::string> Match(const std::vector<int64_t>& table, std::vector<std::string> names);
/// Writes the replay of an entry scoring `score`; on WriteResult::Full removes the lowest
/// replay scoring less and tries again. False when it could not be kept.
bool Keep(Platform::IBlobStore& blobs, std::string_view name, int64_t score, std::span<const uint8_t> bytes);
/// Removes the lowest-scoring replay; false when there is none to remove.
bool DropLowest(Platform::IBlobStore& blobs);
/// Removes every replay no entry of `table` claims.
void Prune(Platform::IBlobStore& blobs, const std::vector<int64_t>& table);

} // namespace Orvex::Replay::Shelf

#pragma once
// The ten best scores on this device, best first.
//
// Persisted under "orvex.scores.v1" as decimal integers joined by ",". Only a
// Submit writes. Other copies of the game may save to the same store, so each
// save merges rather than overwrites: the scores this run entered and no save
// has confirmed yet ("unsaved") are added to whatever is stored at that moment,
// and the best ten are kept. A score is thus counted once however often it is
// saved, and a failed save keeps it for the next. Damaged stored pieces are
// skipped, never fatal.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::App::HighScores {

inline constexpr const char* Key = "orvex.scores.v1";
inline constexpr int MaxEntries = 10;

/// Reads the stored table: valid positive entries, sorted descending, at most ten.
std::vector<int64_t> Load(const Platform::IStore& store);
/// The same for a stored value; any bytes are safe.
std::vector<int64_t> Parse(std::string_view text);
/// A stored value plus `unsaved`: sorted descending, at most ten.
std::vector<int64_t> Merge(std::string_view stored, const std::vector<int64_t>& unsaved);

/// Enters `score` after every entry >= it; returns the 0-based rank, or -1 when it misses the ten.
int Insert(std::vector<int64_t>& table, int64_t score);

struct Submitted {
    int Rank = -1;     ///< 0-based place in the table, -1 when it missed the ten
    bool Saved = true; ///< false when a save was needed and failed
};

/// Insert, then merge with the store and write when the table changed. On success `table`
/// becomes the merged table and `unsaved` empties; on failure both keep the new score.
/// Scores <= 0 are never entered.
Submitted Submit(Platform::IStore& store, std::vector<int64_t>& table, std::vector<int64_t>& unsaved,
                 int64_t score);

/// "1,234,567": digits grouped by threes with ",".
std::string Format(int64_t score);

/// The persisted form of a table.
std::string Serialize(const std::vector<int64_t>& table);

} // namespace Orvex::App::HighScores

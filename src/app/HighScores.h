#pragma once
// The ten best scores on this device, best first.
//
// Persisted under "orvex.scores.v1" as decimal integers joined by ",". Only a
// successful Submit writes, and it flushes at once, so the stored value always
// equals the table in memory. Damaged stored pieces are skipped, never fatal.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::App::HighScores {

inline constexpr const char* Key = "orvex.scores.v1";
inline constexpr int MaxEntries = 10;

/// Reads the stored table: valid positive entries, sorted descending, at most ten.
std::vector<int64_t> Load(const Platform::IStore& store);

/// Enters `score` after every entry >= it; returns the 0-based rank, or -1 when it misses the ten.
int Insert(std::vector<int64_t>& table, int64_t score);

/// Insert, then store and flush when the table changed. Scores <= 0 are never entered.
int Submit(Platform::IStore& store, std::vector<int64_t>& table, int64_t score);

/// "1,234,567": digits grouped by threes with ",".
std::string Format(int64_t score);

/// The persisted form of a table.
std::string Serialize(const std::vector<int64_t>& table);

} // namespace Orvex::App::HighScores

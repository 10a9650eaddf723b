/*
 * Keeps the ten-entry score table as sorted vectors and turns it to and from comma-joined text.
 * Parse and Insert both leave the table descending and at most ten long, and the rest builds on
 * that. Submit is the one path that writes: it ranks the score in the caller's table, merges the
 * unsaved scores into the stored text inside the store's update, then takes over the merged
 * result.
 */
#include "app/HighScores.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <functional>
#include <optional>
#include <string_view>

namespace Orvex::App::HighScores {
namespace {

// The cast matters: std::isspace is undefined for a negative char, which a stored byte above 127
// can be.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A signed decimal with optional surrounding white space and nothing else.
std::optional<int64_t> ParsePiece(std::string_view s) {
    while (!s.empty() && IsSpace(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsSpace(s.back())) s.remove_suffix(1);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return std::nullopt;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // A number too large for int64_t sets ec, and trailing characters leave end short of the
    // piece: "12x" is refused whole, not read as 12.
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

} // namespace

std::vector<int64_t> Parse(std::string_view text) {
    std::vector<int64_t> table;
    table.reserve(MaxEntries + 1);
    std::string_view rest = text;
    while (true) {
        size_t comma = rest.find(',');
        std::string_view piece = rest.substr(0, comma);
        if (auto v = ParsePiece(piece); v && *v > 0) table.push_back(*v);
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    // Sorting comes before the cut, so the best ten survive whatever order they were stored in.
    std::stable_sort(table.begin(), table.end(), std::greater<>());
    if (table.size() > MaxEntries) table.resize(MaxEntries);
    return table;
}

std::vector<int64_t> Load(const Platform::IStore& store) { return Parse(store.Get(Key).value_or(std::string())); }

std::vector<int64_t> Merge(std::string_view stored, const std::vector<int64_t>& unsaved) {
    std::vector<int64_t> table = Parse(stored);
    for (int64_t s : unsaved) Insert(table, s);
    return table;
}

int Insert(std::vector<int64_t>& table, int64_t score) {
    auto at = std::find_if(table.begin(), table.end(), [&](int64_t s) { return s < score; });
    auto i = static_cast<int>(at - table.begin());
    if (i >= MaxEntries) return -1;
    table.insert(at, score);
    if (table.size() > MaxEntries) table.resize(MaxEntries);
    return i;
}

Submitted Submit(Platform::IStore& store, std::vector<int64_t>& table, std::vector<int64_t>& unsaved,
                 int64_t score) {
    Submitted result;
    if (score > 0) result.Rank = Insert(table, score);
    // Only the best ten unsaved scores can ever reach a table.
    if (result.Rank >= 0) Insert(unsaved, score);
    // An earlier failed save leaves unsaved filled, so even a score that missed the table tries
    // that save again.
    if (unsaved.empty()) return result;

    auto atOrAbove = [&](const std::vector<int64_t>& t) {
        return std::count_if(t.begin(), t.end(), [&](int64_t s) { return s >= score; });
    };
    std::vector<int64_t> merged;
    ptrdiff_t ahead = 0; // entries placed before the new score, as Insert places it after every entry >= it
    result.Saved = store.Update(Key, [&](const std::optional<std::string>& stored) {
        std::vector<int64_t> before = Parse(stored.value_or(std::string()));
        // unsaved already holds the new score, hence the -1: with nothing else unsaved, 300
        // against a stored 500,300 counts 2 + 1 - 1 and ranks 2.
        ahead = atOrAbove(before) + atOrAbove(unsaved) - 1;
        merged = Merge(stored.value_or(std::string()), unsaved);
        return Serialize(merged);
    });
    if (!result.Saved) return result;
    table = std::move(merged);
    unsaved.clear();
    if (result.Rank >= 0) result.Rank = ahead < MaxEntries ? static_cast<int>(ahead) : -1;
    return result;
}

std::string Serialize(const std::vector<int64_t>& table) {
    std::string out;
    for (size_t i = 0; i < table.size(); ++i) {
        if (i > 0) out += ',';
        out += std::to_string(table[i]);
    }
    return out;
}

std::string Format(int64_t score) {
    // Negating in unsigned arithmetic also works for the smallest int64_t, where -score would
    // overflow.
    uint64_t magnitude = score < 0 ? 0 - static_cast<uint64_t>(score) : static_cast<uint64_t>(score);
    std::string digits = std::to_string(magnitude);
    std::string out;
    // Length of the short first group, 0 when there is none: "1234567" has lead 1, so commas go in
    // before indices 1 and 4.
    int lead = static_cast<int>(digits.size()) % 3;
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (static_cast<int>(i) - lead) % 3 == 0) out += ',';
        out += digits[i];
    }
    return score < 0 ? "-" + out : out;
}

} // namespace Orvex::App::HighScores

// HighScores loading on any stored value: the result is always a valid table, and storing it
// and loading again gives the same table.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "FuzzInput.h"
#include "app/HighScores.h"
#include "platform/headless/HeadlessPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace HighScores = Orvex::App::HighScores;
    Orvex::Platform::Headless::HeadlessStore store;
    store.Set(HighScores::Key, std::string(reinterpret_cast<const char*>(data), size));
    std::vector<int64_t> table = HighScores::Load(store);
    FUZZ_CHECK(table.size() <= static_cast<size_t>(HighScores::MaxEntries), "more than ten entries");
    FUZZ_CHECK(std::is_sorted(table.begin(), table.end(), std::greater<>()), "not sorted best first");
    for (int64_t s : table) FUZZ_CHECK(s > 0, "a score that is not positive");

    store.Set(HighScores::Key, HighScores::Serialize(table));
    FUZZ_CHECK(HighScores::Load(store) == table, "the table does not survive a round trip");

    // Entering a score keeps the table valid.
    Orvex::Fuzz::Bytes rest(data, size);
    const int64_t score = rest.Take<int64_t>();
    const size_t before = table.size();
    std::vector<int64_t> unsaved;
    const HighScores::Submitted entered = HighScores::Submit(store, table, unsaved, score);
    const int rank = entered.Rank;
    FUZZ_CHECK(entered.Saved && unsaved.empty(), "a save to a working store failed");
    FUZZ_CHECK(table.size() <= static_cast<size_t>(HighScores::MaxEntries), "submit grew past ten");
    FUZZ_CHECK(std::is_sorted(table.begin(), table.end(), std::greater<>()), "submit broke the order");
    FUZZ_CHECK(rank < 0 || (table[static_cast<size_t>(rank)] == score && score > 0), "wrong rank");
    FUZZ_CHECK(rank >= 0 || table.size() == before, "a missed score changed the table");
    FUZZ_CHECK(HighScores::Load(store) == table, "the stored table differs from memory");

    // Merging any stored text with a pending score gives a valid table that holds the score
    // unless ten better ones are stored.
    const std::string stored(reinterpret_cast<const char*>(data), size);
    const std::vector<int64_t> merged = HighScores::Merge(stored, {score});
    FUZZ_CHECK(merged.size() <= static_cast<size_t>(HighScores::MaxEntries), "merge grew past ten");
    FUZZ_CHECK(std::is_sorted(merged.begin(), merged.end(), std::greater<>()), "merge broke the order");
    if (score > 0 && merged.size() < static_cast<size_t>(HighScores::MaxEntries))
        FUZZ_CHECK(std::find(merged.begin(), merged.end(), score) != merged.end(), "merge lost the score");
    return 0;
}

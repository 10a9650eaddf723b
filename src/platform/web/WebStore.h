#pragma once
// IStore on the page's localStorage: one localStorage item per key.
//
// Policy: Set and Remove change memory only; Flush writes them and keeps what
// it could not write, so Get still answers from memory for the rest of the run.
// A full, disabled or missing localStorage never throws into the game: Flush
// returns false and the first failure is reported once on the console. Update
// re-reads the item just before writing, so a score saved by another tab is
// merged, and an unreadable item is never taken for an empty one.

#include <map>
#include <optional>
#include <string>

#include "platform/Platform.h"

namespace Orvex::Platform::Web {

class WebStore final : public IStore {
public:
    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;
    void Remove(std::string_view key) override;
    bool Flush() override;
    bool Update(std::string_view key, const Merge& merge) override;

private:
    void Report(const char* what) const;
    /// The item in localStorage now; `reachable` false when localStorage could not be asked.
    std::optional<std::string> Stored(std::string_view key, bool& reachable) const;

    std::map<std::string, std::optional<std::string>, std::less<>> pending; ///< nullopt: remove
    mutable bool reported = false;
};

} // namespace Orvex::Platform::Web

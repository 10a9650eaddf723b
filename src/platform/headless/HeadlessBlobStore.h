#pragma once
// IBlobStore in memory, with an optional quota, for tests and tools.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"

namespace Orvex::Platform::Headless {

class HeadlessBlobStore final : public IBlobStore {
public:
    std::map<std::string, std::vector<uint8_t>, std::less<>> Files;
    /// Most bytes all files may hold together; a Write past it is WriteResult::Full.
    std::optional<size_t> Quota;
    bool FailWrites = false; ///< every Write is WriteResult::Failed
    int Writes = 0;          ///< Write calls that succeeded
    bool SharedRoom = false; ///< what SharesRoomWithStore answers

    WriteResult Write(std::string_view name, std::span<const uint8_t> bytes) override;
    std::optional<std::vector<uint8_t>> Read(std::string_view name, size_t maxBytes) const override;
    bool Remove(std::string_view name) override;
    std::vector<std::string> List() const override;
    bool SharesRoomWithStore() const override { return SharedRoom; }
    /// Bytes held by all files.
    size_t Used() const;
};

} // namespace Orvex::Platform::Headless

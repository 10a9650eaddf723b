#pragma once
// IBlobStore on the page's localStorage: file "name" is the item
// "orvex.blob.name", its bytes in base64.
//
// Policy: only items under that prefix are ever written or removed, so the
// score table can never be what a full quota costs. A refused setItem (quota)
// is WriteResult::Full; an unreachable localStorage is Failed, and left to the
// store to report, so the player hears of it once.

#include "platform/Platform.h"

namespace Orvex::Platform::Web {

/// The localStorage key prefix of every file.
inline constexpr const char* BlobKeyPrefix = "orvex.blob.";

/// Standard base64 with padding.
std::string Base64Encode(std::span<const uint8_t> bytes);
/// nullopt for anything but padded base64, or when it would decode past `maxBytes`.
std::optional<std::vector<uint8_t>> Base64Decode(std::string_view text, size_t maxBytes);

class WebBlobStore final : public IBlobStore {
public:
    WriteResult Write(std::string_view name, std::span<const uint8_t> bytes) override;
    std::optional<std::vector<uint8_t>> Read(std::string_view name, size_t maxBytes) const override;
    bool Remove(std::string_view name) override;
    std::vector<std::string> List() const override;
    bool SharesRoomWithStore() const override { return true; }
};

} // namespace Orvex::Platform::Web

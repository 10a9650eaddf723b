/*
 * Keeps blobs in the in-memory map Files, which a test can also fill or inspect directly.
 */
#include "platform/headless/HeadlessBlobStore.h"

#include "platform/BlobNames.h"

namespace Orvex::Platform::Headless {

size_t HeadlessBlobStore::Used() const {
    size_t n = 0;
    for (const auto& [name, bytes] : Files) n += bytes.size();
    return n;
}

IBlobStore::WriteResult HeadlessBlobStore::Write(std::string_view name, std::span<const uint8_t> bytes) {
    if (FailWrites || !ValidBlobName(name)) return WriteResult::Failed;
    auto it = Files.find(name);
    const size_t replaced = it == Files.end() ? 0 : it->second.size();
    // The old blob's size is taken off first, since it gets replaced: with a quota of 100 and 90
    // used, swapping 30 bytes for 35 gives 95 and fits. No quota means no limit.
    if (Quota && Used() - replaced + bytes.size() > *Quota) return WriteResult::Full;
    Files.insert_or_assign(std::string(name), std::vector<uint8_t>(bytes.begin(), bytes.end()));
    ++Writes;
    return WriteResult::Ok;
}

std::optional<std::vector<uint8_t>> HeadlessBlobStore::Read(std::string_view name, size_t maxBytes) const {
    auto it = Files.find(name);
    // A missing blob and one over maxBytes give the same answer.
    if (it == Files.end() || it->second.size() > maxBytes) return std::nullopt;
    return it->second;
}

bool HeadlessBlobStore::Remove(std::string_view name) {
    if (!ValidBlobName(name)) return false;
    if (auto it = Files.find(name); it != Files.end()) Files.erase(it);
    // Removing a valid name that is not stored also counts as success.
    return true;
}

std::vector<std::string> HeadlessBlobStore::List() const {
    std::vector<std::string> names;
    for (const auto& [name, bytes] : Files) names.push_back(name);
    return names;
}

} // namespace Orvex::Platform::Headless

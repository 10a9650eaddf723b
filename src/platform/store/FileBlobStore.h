#pragma once
// IBlobStore as files "<name><extension>" in one folder (the store's).
//
// Policy: a Write goes to a uniquely named temporary file beside the target,
// is fsynced, renamed over the target, then the folder is fsynced: the file is
// always the old bytes or the new ones. A full disk or quota (ENOSPC, EDQUOT)
// is WriteResult::Full. Reads refuse anything that is not a regular file and
// never block on a FIFO. Each failure is reported once on stderr.

#include <string>

#include "platform/Platform.h"
#include "platform/store/FileStore.h"

namespace Orvex::Platform::Store {

class FileBlobStore final : public IBlobStore {
public:
    /// An empty `folder` means "nowhere to keep files": every Write fails, nothing is listed.
    FileBlobStore(std::string folder, std::string extension, FileCalls& calls = FileCalls::Posix());

    WriteResult Write(std::string_view name, std::span<const uint8_t> bytes) override;
    std::optional<std::vector<uint8_t>> Read(std::string_view name, size_t maxBytes) const override;
    bool Remove(std::string_view name) override;
    std::vector<std::string> List() const override;
    bool SharesRoomWithStore() const override { return false; }

    /// The file a name is kept in; empty for an invalid name or without a folder.
    std::string PathOf(std::string_view name) const;

private:
    void Report(const std::string& why) const;

    FileCalls& calls;
    std::string folder;
    std::string extension;
    mutable bool reported = false;
};

} // namespace Orvex::Platform::Store

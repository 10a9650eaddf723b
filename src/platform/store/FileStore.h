#pragma once
// The persistent key-value store as one small text file.
//
// Policy: the file on disk is always a complete table, old or new, never a mix.
// Flush writes a temporary file beside it, fsyncs it and renames it over the
// old one, then fsyncs the folder. A file that is missing, cut short, binary,
// oversized or fails its checksum reads as an empty table; nothing here ever
// throws or aborts. A failed write is reported once on stderr (again only
// after a later success) and the in-memory table stays as it was.

#include <map>
#include <string>

#include "platform/Platform.h"

namespace Orvex::Platform::Store {

class FileStore final : public IStore {
public:
    /// Files larger than this are not read, and a table that would be larger is not written.
    static constexpr size_t MaxFileBytes = 64 * 1024;

    /// Loads `folder`/`fileName` now. An empty `folder` means "nowhere to save": the
    /// store works in memory only and every Flush fails (reported once).
    FileStore(std::string folder, std::string fileName);

    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;
    void Remove(std::string_view key) override;
    bool Flush() override;

    /// Full path of the store file; empty without a folder.
    const std::string& Path() const { return path; }
    /// The table as it would be written (for tests and diagnostics).
    std::string Serialize() const;
    /// Parses a whole file; nullopt when it is not a complete, intact table.
    static std::optional<std::map<std::string, std::string, std::less<>>> Parse(std::string_view text);

private:
    bool WriteAtomically(const std::string& text, std::string& why) const;
    void Report(const std::string& why);

    std::string folder, path;
    std::map<std::string, std::string, std::less<>> values;
    bool failureReported = false;
};

} // namespace Orvex::Platform::Store

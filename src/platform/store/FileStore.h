#pragma once
// The persistent key-value store as one small text file, shared safely by
// several running copies of the game.
//
// Policy: the file on disk is always a complete table, old or new, never a mix.
// Every write holds an exclusive lock on "<file>.lock" beside the file while it
// re-reads the file, lays this run's changed keys over it, writes a uniquely
// named temporary file, fsyncs it and renames it over the old one, then fsyncs
// the folder. A symlinked file is written through to its target. Only a missing
// file reads as empty. A file that cannot be read (I/O error, no permission,
// not a regular file) is left alone for the whole run and every Flush fails; a
// damaged one (cut short, binary, oversized, bad checksum) is moved aside to
// "<file>.bad" by the next write. Each trouble is reported once on stderr (a
// failed write again only after a later success); the in-memory table is kept.

#include <sys/stat.h>
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace Orvex::Platform::Store {

using Table = std::map<std::string, std::string, std::less<>>;

/// The file calls a FileStore makes, one virtual each so tests can fail any of them.
/// Return values and errno follow the POSIX call of the same name.
class FileCalls {
public:
    virtual ~FileCalls() = default;
    virtual int Open(const char* path, int flags, mode_t mode);
    virtual int Close(int fd);
    virtual ssize_t Read(int fd, void* buf, size_t n);
    virtual ssize_t Write(int fd, const void* buf, size_t n);
    virtual int Fstat(int fd, struct stat* st);
    virtual int Fsync(int fd);
    /// mkostemp(templ, O_CLOEXEC): `templ` ends in "XXXXXX", replaced by the name made.
    virtual int MakeTemp(char* templ);
    virtual int Rename(const char* from, const char* to);
    virtual int Unlink(const char* path);
    /// flock(fd, LOCK_EX): waits for the lock.
    virtual int Lock(int fd);
    virtual ssize_t ReadLink(const char* path, char* buf, size_t n);

    /// The real calls; stateless, shared by every store.
    static FileCalls& Posix();
};

/// Parses a whole store file; nullopt when it is not a complete, intact table. Any bytes are safe.
std::optional<Table> ParseStoreFile(std::string_view text);
/// The file form of a table.
std::string SerializeStoreFile(const Table& table);

class FileStore final : public IStore {
public:
    /// Files larger than this are not read, and a table that would be larger is not written.
    static constexpr size_t MaxFileBytes = 64 * 1024;

    /// Loads `folder`/`fileName` now. An empty `folder` means "nowhere to save": the
    /// store works in memory only and every Flush fails (reported once).
    FileStore(std::string folder, std::string fileName, FileCalls& calls = FileCalls::Posix());

    std::optional<std::string> Get(std::string_view key) const override;
    void Set(std::string_view key, std::string_view value) override;
    void Remove(std::string_view key) override;
    bool Flush() override;
    bool Update(std::string_view key, const Merge& merge) override;

    /// Full path of the store file; empty without a folder.
    const std::string& Path() const { return path; }
    /// Why the file is left alone this run; empty when it is not.
    const std::string& LeftAlone() const { return leftAlone; }
    /// The table as it would be written (for tests and diagnostics).
    std::string Serialize() const { return SerializeStoreFile(values); }
    /// Same as ParseStoreFile.
    static std::optional<Table> Parse(std::string_view text) { return ParseStoreFile(text); }

private:
    enum class ReadStatus { Ok, Missing, Damaged, Unreadable };
    struct ReadResult {
        ReadStatus Status = ReadStatus::Missing;
        Table Values;
        std::string Why;
    };

    bool Commit(std::string_view key, const Merge* merge);
    bool WriteLocked(const std::string& target, std::string_view key, const Merge* merge, std::string& why);
    std::optional<std::string> ResolveTarget(std::string& why) const;
    ReadResult ReadFile(const std::string& target) const;
    bool WriteAtomically(const std::string& target, const std::string& text, std::string& why) const;
    void RemoveStaleTemporaries(const std::string& target) const;
    void LeaveAlone(const std::string& why);
    void Report(const std::string& why);

    FileCalls& calls;
    std::string path;
    Table values;
    /// Keys changed since the last good write; nullopt: removed.
    std::map<std::string, std::optional<std::string>, std::less<>> changed;
    std::string leftAlone;
    bool failureReported = false;
};

} // namespace Orvex::Platform::Store

/*
 * Keeps a string table in memory and mirrors it to one small text file that several processes may
 * write. The constructor loads the file into `values`; Set and Remove then edit `values` and also
 * note each touched key in `changed`. Flush and Update both run through Commit, which resolves
 * links, takes the lock and has WriteLocked re-read the file, replay `changed` over it and swap
 * the result in with a rename. A failed commit leaves `changed` as it was, so the next one tries
 * again. Once `leftAlone` is set, commits stop before touching the disk.
 */
#include "platform/store/FileStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

#include "core/Crc32.h"

namespace Orvex::Platform::Store {

namespace {

// A table holding only a=1 is stored as this header line, a line with `a`, a tab and `1`, and a
// last line of `end 1 ` plus eight hex digits.
constexpr std::string_view Header = "orvex-store 1\n";
constexpr std::string_view Trailer = "end ";

// Tab and newline separate fields and lines, so they must not reach the file raw. Doubling the
// backslash keeps the reverse step unambiguous: a backslash followed by the letter n becomes three
// characters and reads back as those two, not as a newline.
void Escape(std::string& out, std::string_view s) {
    for (char ch : s) {
        switch (ch) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\0': out += "\\0"; break;
        default: out += ch;
        }
    }
}

std::optional<std::string> Unescape(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        // Steps onto the escaped character; a backslash at the very end has none, and without this
        // test the switch would index past the view.
        if (++i == s.size()) return std::nullopt;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case 't': out += '\t'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case '0': out += '\0'; break;
        default: return std::nullopt;
        }
    }
    return out;
}

std::string Hex(uint32_t v) {
    // Eight digits and the terminator. The parser compares this text exactly, so the fixed width
    // and lower case are part of the file format.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

std::string Errno(int e) { return std::strerror(e); }

// Keeps the slash: "/a/b.txt" gives "/a/". Without any slash, npos + 1 wraps to 0 and the result
// is empty.
std::string FolderOf(const std::string& file) { return file.substr(0, file.rfind('/') + 1); }

// A write may take only part of the text, so each round continues at `done`. On false, errno still
// holds the reason for the caller's message.
bool WriteAll(FileCalls& calls, int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = calls.Write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = ENOSPC; // a write that makes no progress would loop for ever
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------- the real calls

int FileCalls::Open(const char* p, int flags, mode_t mode) { return ::open(p, flags, mode); }
int FileCalls::Close(int fd) { return ::close(fd); }
ssize_t FileCalls::Read(int fd, void* buf, size_t n) { return ::read(fd, buf, n); }
ssize_t FileCalls::Write(int fd, const void* buf, size_t n) { return ::write(fd, buf, n); }
int FileCalls::Fstat(int fd, struct stat* st) { return ::fstat(fd, st); }
int FileCalls::Fsync(int fd) { return ::fsync(fd); }
int FileCalls::MakeTemp(char* templ) { return ::mkostemp(templ, O_CLOEXEC); }
int FileCalls::Rename(const char* from, const char* to) { return ::rename(from, to); }
int FileCalls::Unlink(const char* p) { return ::unlink(p); }
int FileCalls::Lock(int fd) { return ::flock(fd, LOCK_EX); }
ssize_t FileCalls::ReadLink(const char* p, char* buf, size_t n) { return ::readlink(p, buf, n); }

FileCalls& FileCalls::Posix() {
    // Built on first use, so a store constructed during static initialisation already finds it
    // ready.
    static FileCalls posix;
    return posix;
}

// ---------------------------------------------------------------- file format

std::string SerializeStoreFile(const Table& table) {
    std::string body(Header);
    for (const auto& [key, value] : table) {
        Escape(body, key);
        body += '\t';
        Escape(body, value);
        body += '\n';
    }
    std::string text = body;
    text += Trailer;
    text += std::to_string(table.size());
    text += ' ';
    // The checksum covers the header and the entries but not the last line, which is the same
    // range ParseStoreFile sums again.
    text += Hex(Core::Crc32(body));
    text += '\n';
    return text;
}

std::optional<Table> ParseStoreFile(std::string_view text) {
    if (text.size() > FileStore::MaxFileBytes || !text.starts_with(Header) || !text.ends_with('\n'))
        return std::nullopt;
    // The last line seals the file: entry count and checksum of everything before it.
    size_t lastStart = text.rfind('\n', text.size() - 2);
    // A bare header ends here: its only newline is the final byte, and the search starts one
    // before that.
    if (lastStart == std::string_view::npos) return std::nullopt;
    ++lastStart;
    std::string_view body = text.substr(0, lastStart);
    std::string_view last = text.substr(lastStart, text.size() - 1 - lastStart);
    if (!last.starts_with(Trailer)) return std::nullopt;
    last.remove_prefix(Trailer.size());
    size_t space = last.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    size_t count = 0;
    auto [end, err] = std::from_chars(last.data(), last.data() + space, count);
    // The number must fill the whole field: "12x" stops at the x and an empty field is an error,
    // so both are rejected.
    if (err != std::errc() || end != last.data() + space) return std::nullopt;
    if (last.substr(space + 1) != Hex(Core::Crc32(body))) return std::nullopt;

    Table table;
    std::string_view rest = body.substr(Header.size());
    while (!rest.empty()) {
        // `body` ends just after a newline, so one is found for every remaining line and nl + 1
        // cannot wrap.
        size_t nl = rest.find('\n');
        std::string_view line = rest.substr(0, nl);
        rest.remove_prefix(nl + 1);
        size_t tab = line.find('\t');
        if (tab == std::string_view::npos) return std::nullopt;
        auto key = Unescape(line.substr(0, tab));
        auto value = Unescape(line.substr(tab + 1));
        if (!key || !value) return std::nullopt;
        table.insert_or_assign(std::move(*key), std::move(*value));
    }
    // Repeated keys collapse into one entry above, so two lines for the same key under a count of
    // 2 leave a size of 1 and the file is rejected.
    if (table.size() != count) return std::nullopt;
    return table;
}

// ---------------------------------------------------------------- the store

FileStore::FileStore(std::string folder, std::string fileName, FileCalls& calls_) : calls(calls_) {
    // `path` stays empty, which is what Commit tests to refuse saving.
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    path = folder + fileName;
    std::string why;
    auto target = ResolveTarget(why);
    if (!target) {
        LeaveAlone(why);
        return;
    }
    ReadResult r = ReadFile(*target);
    // Missing and Damaged both arrive with an empty table and do not block saving; a damaged file
    // stays in place until WriteLocked moves it aside.
    if (r.Status == ReadStatus::Unreadable) LeaveAlone(r.Why);
    else values = std::move(r.Values);
}

std::optional<std::string> FileStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

// `values` makes the change visible to Get at once; `changed` lets the next commit lay it over
// whatever another process has written meanwhile.
void FileStore::Set(std::string_view key, std::string_view value) {
    values.insert_or_assign(std::string(key), std::string(value));
    changed.insert_or_assign(std::string(key), std::string(value));
}

// The removal is noted even when the key is not in `values`, because another process may have
// added it to the file since it was last read.
void FileStore::Remove(std::string_view key) {
    auto it = values.find(key);
    if (it != values.end()) values.erase(it);
    changed.insert_or_assign(std::string(key), std::nullopt);
}

bool FileStore::Flush() { return Commit({}, nullptr); }

bool FileStore::Update(std::string_view key, const Merge& merge) { return Commit(key, &merge); }

// Links are followed by hand because renaming onto a link would replace the link and leave its
// target old. A chain of 15 links still resolves, since the 16th call finds the file; a longer
// chain or a loop gives nullopt.
std::optional<std::string> FileStore::ResolveTarget(std::string& why) const {
    std::string target = path;
    char buf[4096];
    for (int hops = 0; hops < 16; ++hops) {
        ssize_t n = calls.ReadLink(target.c_str(), buf, sizeof buf);
        if (n < 0) {
            // Not a link, or nothing there yet: this is the file itself.
            if (errno == EINVAL || errno == ENOENT || errno == ENOTDIR) return target;
            why = "cannot follow " + target + ": " + Errno(errno);
            return std::nullopt;
        }
        // readlink cuts a long target without saying so, so a full buffer may hold only part of
        // the path and is not used.
        if (static_cast<size_t>(n) >= sizeof buf) break;
        std::string link(buf, static_cast<size_t>(n));
        // A relative link counts from the folder of the link itself: "/a/s.txt" pointing to
        // "b/t.txt" becomes "/a/b/t.txt".
        target = link.starts_with('/') ? link : FolderOf(target) + link;
    }
    why = "cannot follow " + path + ": too many links";
    return std::nullopt;
}

FileStore::ReadResult FileStore::ReadFile(const std::string& target) const {
    ReadResult r;
    // Non-blocking, so a FIFO or a device in its place cannot hang the game.
    int fd = calls.Open(target.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) {
        // Only a file that is not there is empty; a folder that is a file cannot hold one either.
        if (errno != ENOENT && errno != ENOTDIR)
            r = {ReadStatus::Unreadable, {}, "cannot open " + target + ": " + Errno(errno)};
        return r;
    }
    std::string text;
    struct stat st {};
    // Inspects the open descriptor rather than the path, so the file checked is the one that gets
    // read even if the name is replaced in between.
    if (calls.Fstat(fd, &st) != 0) {
        r = {ReadStatus::Unreadable, {}, "cannot inspect " + target + ": " + Errno(errno)};
    } else if (!S_ISREG(st.st_mode)) {
        r = {ReadStatus::Unreadable, {}, target + " is not a regular file"};
    } else if (static_cast<uint64_t>(st.st_size) > MaxFileBytes) {
        r = {ReadStatus::Damaged, {}, "larger than " + std::to_string(MaxFileBytes) + " bytes"};
    } else {
        // Provisional: a read error or growth past the limit still changes it below, and text that
        // does not parse ends as Damaged.
        r.Status = ReadStatus::Ok;
        char buf[4096];
        while (true) {
            ssize_t n = calls.Read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r = {ReadStatus::Unreadable, {}, "cannot read " + target + ": " + Errno(errno)};
                break;
            }
            if (n == 0) break;
            text.append(buf, static_cast<size_t>(n));
            // The file may grow between fstat and read.
            if (text.size() > MaxFileBytes) {
                r = {ReadStatus::Damaged, {}, "larger than " + std::to_string(MaxFileBytes) + " bytes"};
                break;
            }
        }
    }
    calls.Close(fd); // read-only: nothing can be lost here
    if (r.Status != ReadStatus::Ok) return r;
    if (auto table = ParseStoreFile(text)) {
        r.Values = std::move(*table);
        return r;
    }
    return {ReadStatus::Damaged, {}, "cut short or damaged"};
}

// With a null `merge` only the pending changes are written and `key` is not used. Each failing
// branch fills `why` for the single Report at the end.
bool FileStore::Commit(std::string_view key, const Merge* merge) {
    std::string why;
    if (path.empty()) {
        why = "no folder to save into";
    } else if (!leftAlone.empty()) {
        why = leftAlone;
    } else if (auto target = ResolveTarget(why)) {
        // The lock needs its own file because every save renames a new file over the store; a lock
        // on the store file would stay with the replaced one.
        const std::string lockPath = *target + ".lock";
        // If the lock file cannot be opened, the loop is skipped and the save goes on without a
        // lock. Closing the descriptor is what releases a lock that was taken.
        int lock = calls.Open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        while (lock >= 0 && calls.Lock(lock) != 0) {
            if (errno == EINTR) continue;
            // No locks on this file system: still merge, only without protection from a racing writer.
            calls.Close(lock);
            lock = -1;
        }
        bool ok = WriteLocked(*target, key, merge, why);
        if (lock >= 0) {
            if (ok) RemoveStaleTemporaries(*target);
            calls.Close(lock);
        }
        if (ok) {
            failureReported = false;
            return true;
        }
    }
    Report(why);
    return false;
}

// Must run between taking and releasing the lock, so that no other locking writer can save between
// this re-read and the rename and have its entries lost.
bool FileStore::WriteLocked(const std::string& target, std::string_view key, const Merge* merge, std::string& why) {
    ReadResult now = ReadFile(target);
    if (now.Status == ReadStatus::Unreadable) {
        LeaveAlone(now.Why);
        why = leftAlone;
        return false;
    }
    // Starts from the file, not from `values`, so entries written by other processes survive and
    // only keys in `changed` override them.
    Table table = std::move(now.Values);
    for (const auto& [k, v] : changed) {
        if (v) table.insert_or_assign(k, *v);
        else if (auto it = table.find(k); it != table.end()) table.erase(it);
    }
    // Runs after the pending changes: with 50 in the file and a pending Set of 70, the merge is
    // given 70. An absent key is passed as nullopt.
    if (merge) {
        auto it = table.find(key);
        std::string value = (*merge)(it == table.end() ? std::nullopt : std::optional<std::string>(it->second));
        table.insert_or_assign(std::string(key), std::move(value));
    }
    std::string text = SerializeStoreFile(table);
    // Tested before anything on disk is moved, so a table that is too large leaves even a damaged
    // file where it was.
    if (text.size() > MaxFileBytes) {
        // Writing it would give a file that reads back as damaged.
        why = "the table is larger than " + std::to_string(MaxFileBytes) + " bytes";
        return false;
    }
    if (now.Status == ReadStatus::Damaged) {
        // Has to happen before the new file is put in place, which would overwrite the damaged
        // bytes. An older ".bad" file is replaced.
        const std::string bad = target + ".bad";
        if (calls.Rename(target.c_str(), bad.c_str()) != 0) {
            why = "cannot keep the damaged " + target + " aside: " + Errno(errno);
            return false;
        }
        std::fprintf(stderr, "orvex: %s was %s; kept it as %s and started a new one\n", target.c_str(),
                     now.Why.c_str(), bad.c_str());
    }
    if (!WriteAtomically(target, text, why)) return false;
    // Memory follows only once the file is in place. From here Get also sees the merged value and
    // the entries of other processes.
    values = std::move(table);
    changed.clear();
    return true;
}

bool FileStore::WriteAtomically(const std::string& target, const std::string& text, std::string& why) const {
    std::string tmp = target + ".tmp-XXXXXX";
    // The X characters are overwritten in place, so `tmp` now names the real file. It lies in the
    // target's folder because rename cannot cross file systems.
    int fd = calls.MakeTemp(tmp.data());
    if (fd < 0) {
        why = "cannot create a file beside " + target + ": " + Errno(errno);
        return false;
    }
    bool ok = WriteAll(calls, fd, text);
    if (!ok) why = "cannot write " + tmp + ": " + Errno(errno);
    // The data must reach the disk before the rename; otherwise a crash could leave the new name
    // on incomplete contents.
    if (ok && calls.Fsync(fd) != 0) {
        why = "cannot sync " + tmp + ": " + Errno(errno);
        ok = false;
    }
    // Close runs even after an earlier failure, while `ok` keeps the first error's message from
    // being replaced. Close can itself report a delayed write error.
    if (calls.Close(fd) != 0 && ok) {
        why = "cannot close " + tmp + ": " + Errno(errno);
        ok = false;
    }
    if (ok && calls.Rename(tmp.c_str(), target.c_str()) != 0) {
        why = "cannot replace " + target + ": " + Errno(errno);
        ok = false;
    }
    if (!ok) {
        calls.Unlink(tmp.c_str());
        return false;
    }
    // The rename itself must reach the disk too; failing here cannot undo it, so it is not an error.
    int dir = calls.Open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.Fsync(dir);
        calls.Close(dir);
    }
    return true;
}

void FileStore::RemoveStaleTemporaries(const std::string& target) const {
    // Temporaries are only made under the lock, so any found while holding it were left by a killed writer.
    const std::string folder = FolderOf(target);
    const std::string prefix = target.substr(folder.size()) + ".tmp-";
    DIR* d = ::opendir(folder.c_str());
    // The save has already succeeded, so a folder that cannot be listed only postpones the
    // cleanup.
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        std::string_view name = e->d_name;
        // For "s.txt" this matches "s.txt.tmp-" plus exactly six characters, the shape MakeTemp
        // produces, and passes over longer names and other stores' temporaries.
        if (name.starts_with(prefix) && name.size() == prefix.size() + 6) ::unlink((folder + e->d_name).c_str());
    }
    ::closedir(d);
}

// Nothing clears `leftAlone` again, so the store stays in memory for its lifetime. Setting
// `failureReported` keeps Report silent about the commits that fail for this reason.
void FileStore::LeaveAlone(const std::string& why) {
    leftAlone = why;
    failureReported = true;
    std::fprintf(stderr, "orvex: %s; leaving the saved data alone and keeping scores in memory this run\n",
                 why.c_str());
}

void FileStore::Report(const std::string& why) {
    if (failureReported) return;
    failureReported = true;
    std::fprintf(stderr, "orvex: saving failed (%s); keeping the data in memory\n", why.c_str());
}

} // namespace Orvex::Platform::Store

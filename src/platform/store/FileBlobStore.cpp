/*
 * Keeps each named blob as one file in a folder and replaces it whole or not at all. PathOf turns
 * a name into a path, and gives an empty one for an invalid name or a missing folder, which Write,
 * Read and Remove take as failure. Write fills a temporary file and renames it over the target, so
 * a reader finds the old bytes or the new ones, not a mixture.
 */
#include "platform/store/FileBlobStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/BlobNames.h"

namespace Orvex::Platform::Store {

FileBlobStore::FileBlobStore(std::string folder_, std::string extension_, FileCalls& calls_)
    : calls(calls_), folder(std::move(folder_)), extension(std::move(extension_)) {
    // An empty folder must stay empty: with a slash added it would name the root directory.
    if (!folder.empty() && folder.back() != '/') folder += '/';
}

std::string FileBlobStore::PathOf(std::string_view name) const {
    if (folder.empty() || !ValidBlobName(name)) return {};
    return folder + std::string(name) + extension;
}

void FileBlobStore::Report(const std::string& why) const {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "orvex: %s\n", why.c_str());
}

IBlobStore::WriteResult FileBlobStore::Write(std::string_view name, std::span<const uint8_t> bytes) {
    const std::string target = PathOf(name);
    if (target.empty()) return WriteResult::Failed;
    // Made in the same folder because a rename cannot cross file systems. A left-over file ends in
    // the random part, so List skips it when looking for an extension such as .orvr.
    std::string tmp = target + ".tmp-XXXXXX";
    int fd = calls.MakeTemp(tmp.data());
    if (fd < 0) {
        const int e = errno;
        Report("cannot create a file beside " + target + ": " + std::strerror(e));
        return e == ENOSPC || e == EDQUOT ? WriteResult::Full : WriteResult::Failed;
    }
    int err = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = calls.Write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n == 0 ? ENOSPC : errno; // no progress would loop for ever
            break;
        }
        done += static_cast<size_t>(n);
    }
    // The data must be on disk before the rename, or a crash could leave the target name on an
    // incomplete file. Close runs in either case, and the first error is the one kept.
    if (err == 0 && calls.Fsync(fd) != 0) err = errno;
    if (calls.Close(fd) != 0 && err == 0) err = errno;
    if (err == 0 && calls.Rename(tmp.c_str(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        calls.Unlink(tmp.c_str());
        Report("cannot write " + target + ": " + std::strerror(err));
        return err == ENOSPC || err == EDQUOT ? WriteResult::Full : WriteResult::Failed;
    }
    // The rename must reach the disk too; failing here cannot undo it, so it is not an error.
    int dir = calls.Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (dir >= 0) {
        calls.Fsync(dir);
        calls.Close(dir);
    }
    return WriteResult::Ok;
}

std::optional<std::vector<uint8_t>> FileBlobStore::Read(std::string_view name, size_t maxBytes) const {
    const std::string path = PathOf(name);
    if (path.empty()) return std::nullopt;
    // Without O_NONBLOCK, opening a FIFO of this name could hang; the fstat check then turns away
    // whatever is not a regular file.
    int fd = calls.Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd < 0) return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    struct stat st {};
    if (calls.Fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= maxBytes) {
        std::vector<uint8_t> bytes;
        bytes.reserve(static_cast<size_t>(st.st_size));
        uint8_t buf[16384];
        bool ok = true;
        while (true) {
            ssize_t n = calls.Read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) ok = false;
            if (n <= 0) break;
            // The file may grow between fstat and read.
            if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
                ok = false;
                break;
            }
            bytes.insert(bytes.end(), buf, buf + n);
        }
        // An empty file gives an empty vector; nullopt means that no complete blob was read.
        if (ok) result = std::move(bytes);
    }
    calls.Close(fd);
    return result;
}

bool FileBlobStore::Remove(std::string_view name) {
    const std::string path = PathOf(name);
    if (path.empty()) return false;
    // A blob that is already gone counts as removed.
    return calls.Unlink(path.c_str()) == 0 || errno == ENOENT;
}

std::vector<std::string> FileBlobStore::List() const {
    std::vector<std::string> names;
    if (folder.empty()) return names;
    DIR* d = ::opendir(folder.c_str());
    if (!d) return names;
    while (const dirent* e = ::readdir(d)) {
        std::string_view file = e->d_name;
        if (!file.ends_with(extension)) continue;
        // Here run.orvr becomes run. The view points into the entry, which the next readdir may
        // overwrite, so emplace_back makes a copy.
        file.remove_suffix(extension.size());
        if (ValidBlobName(file)) names.emplace_back(file);
    }
    ::closedir(d);
    return names;
}

} // namespace Orvex::Platform::Store

#include "tools/WholeFile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvex::Tools {

bool WriteWholeFile(const std::string& path, std::span<const unsigned char> bytes, std::string& why) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        why = std::strerror(errno);
        return false;
    }
    // Only an ordinary file is ours to remove again: never a device or a pipe named on the command line.
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    int err = 0;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            err = n < 0 ? errno : ENOSPC; // a write of nothing makes no progress: the disk is full
            break;
        }
    }
    // Some file systems report a full disk or a lost device only here.
    if (::close(fd) != 0 && err == 0) err = errno;
    if (err == 0) return true;
    why = std::strerror(err);
    if (regular) ::unlink(path.c_str());
    return false;
}

} // namespace Orvex::Tools

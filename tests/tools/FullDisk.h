#pragma once
// A disk that fills up: while one lives, files of this process cannot grow past `bytes`
// (RLIMIT_FSIZE), and writing past that fails with EFBIG instead of raising SIGXFSZ.

#include <csignal>
#include <filesystem>
#include <string>
#include <unistd.h>

#include <sys/resource.h>

namespace Orvex::Testing {

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FullDisk() {
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit saved{};
    void (*previous)(int) = SIG_DFL;
};

/// A fresh folder under the temp folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "orvex-tools.XXXXXX").string();
        path = mkdtemp(templ.data()) ? templ : std::string();
    }
    ~ScratchDir() {
        std::error_code ec;
        if (!path.empty()) std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};

} // namespace Orvex::Testing

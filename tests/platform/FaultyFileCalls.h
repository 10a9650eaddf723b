#pragma once
// File calls that fail one chosen call, or cut every write short, for fault injection.

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/store/FileStore.h"

namespace OrvexTest {

class FaultyFileCalls final : public Orvex::Platform::Store::FileCalls {
public:
    int FailAt = -1;         ///< index of the call that fails, counting every call; -1: none
    int Errno = EIO;         ///< what the failing call sets
    size_t WriteLimit = 0;   ///< when non-zero, no write writes more than this many bytes
    bool FailWrites = false; ///< every write fails with Errno
    int Calls = 0;           ///< calls made so far

    int Open(const char* p, int flags, mode_t mode) override { return Fail() ? -1 : FileCalls::Open(p, flags, mode); }
    int Close(int fd) override {
        // The descriptor is gone either way, as with a real failing close.
        bool fail = Fail();
        FileCalls::Close(fd);
        return fail ? Failed() : 0;
    }
    ssize_t Read(int fd, void* buf, size_t n) override { return Fail() ? -1 : FileCalls::Read(fd, buf, n); }
    ssize_t Write(int fd, const void* buf, size_t n) override {
        if (Fail() || FailWrites) return Failed();
        return FileCalls::Write(fd, buf, WriteLimit ? std::min(n, WriteLimit) : n);
    }
    int Fstat(int fd, struct stat* st) override { return Fail() ? -1 : FileCalls::Fstat(fd, st); }
    int Fsync(int fd) override { return Fail() ? -1 : FileCalls::Fsync(fd); }
    int MakeTemp(char* templ) override { return Fail() ? -1 : FileCalls::MakeTemp(templ); }
    int Rename(const char* from, const char* to) override { return Fail() ? -1 : FileCalls::Rename(from, to); }
    int Unlink(const char* p) override { return Fail() ? -1 : FileCalls::Unlink(p); }
    int Lock(int fd) override { return Fail() ? -1 : FileCalls::Lock(fd); }
    ssize_t ReadLink(const char* p, char* buf, size_t n) override {
        return Fail() ? -1 : FileCalls::ReadLink(p, buf, n);
    }

private:
    bool Fail() {
        if (Calls++ != FailAt) return false;
        errno = Errno;
        return true;
    }
    int Failed() const {
        errno = Errno;
        return -1;
    }
};

} // namespace OrvexTest

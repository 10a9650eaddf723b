#include "platform/store/FileStore.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace Orvex::Platform::Store {

namespace {

constexpr std::string_view Header = "orvex-store 1\n";
constexpr std::string_view Trailer = "end ";

uint32_t Crc32(std::string_view data) {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> t{};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : data) c = table[(c ^ ch) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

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
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", v);
    return buf;
}

bool WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::optional<std::string> ReadSmallFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string text;
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= FileStore::MaxFileBytes;
    char buf[4096];
    while (ok) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
        // The file may grow between fstat and read.
        if (text.size() > FileStore::MaxFileBytes) ok = false;
    }
    ::close(fd);
    if (!ok) return std::nullopt;
    return text;
}

} // namespace

FileStore::FileStore(std::string folder_, std::string fileName) : folder(std::move(folder_)) {
    if (folder.empty()) return;
    if (folder.back() != '/') folder += '/';
    path = folder + fileName;
    if (auto text = ReadSmallFile(path))
        if (auto table = Parse(*text)) values = std::move(*table);
}

std::optional<std::string> FileStore::Get(std::string_view key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

void FileStore::Set(std::string_view key, std::string_view value) {
    values.insert_or_assign(std::string(key), std::string(value));
}

void FileStore::Remove(std::string_view key) {
    auto it = values.find(key);
    if (it != values.end()) values.erase(it);
}

std::string FileStore::Serialize() const {
    std::string body(Header);
    for (const auto& [key, value] : values) {
        Escape(body, key);
        body += '\t';
        Escape(body, value);
        body += '\n';
    }
    std::string text = body;
    text += Trailer;
    text += std::to_string(values.size());
    text += ' ';
    text += Hex(Crc32(body));
    text += '\n';
    return text;
}

std::optional<std::map<std::string, std::string, std::less<>>> FileStore::Parse(std::string_view text) {
    if (text.size() > MaxFileBytes || !text.starts_with(Header) || !text.ends_with('\n')) return std::nullopt;
    // The last line seals the file: entry count and checksum of everything before it.
    size_t lastStart = text.rfind('\n', text.size() - 2);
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
    if (err != std::errc() || end != last.data() + space) return std::nullopt;
    if (last.substr(space + 1) != Hex(Crc32(body))) return std::nullopt;

    std::map<std::string, std::string, std::less<>> table;
    std::string_view rest = body.substr(Header.size());
    while (!rest.empty()) {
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
    if (table.size() != count) return std::nullopt;
    return table;
}

bool FileStore::WriteAtomically(const std::string& text, std::string& why) const {
    const std::string tmp = path + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = "cannot create " + tmp + ": " + std::strerror(errno);
        return false;
    }
    bool ok = WriteAll(fd, text);
    if (!ok) why = "cannot write " + tmp + ": " + std::strerror(errno);
    if (ok && ::fsync(fd) != 0) {
        why = "cannot sync " + tmp + ": " + std::strerror(errno);
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        why = "cannot close " + tmp + ": " + std::strerror(errno);
        ok = false;
    }
    if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
        why = "cannot replace " + path + ": " + std::strerror(errno);
        ok = false;
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself must reach the disk too; failing here cannot undo it, so it is not an error.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

void FileStore::Report(const std::string& why) {
    if (failureReported) return;
    failureReported = true;
    std::fprintf(stderr, "orvex: saving failed (%s); keeping the data in memory\n", why.c_str());
}

bool FileStore::Flush() {
    if (path.empty()) {
        Report("no folder to save into");
        return false;
    }
    std::string text = Serialize();
    std::string why;
    if (text.size() > MaxFileBytes) {
        // Writing it would give a file that reads back as empty.
        Report("the table is larger than " + std::to_string(MaxFileBytes) + " bytes");
        return false;
    }
    if (!WriteAtomically(text, why)) {
        Report(why);
        return false;
    }
    failureReported = false;
    return true;
}

} // namespace Orvex::Platform::Store

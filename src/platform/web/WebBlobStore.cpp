/*
 * Stores binary files as base64 text in the browser's localStorage, each under a prefixed key.
 * Write and Remove go through orvex_ls_set, while Read and List use the two JavaScript helpers
 * here, which return malloc'd text that the C++ side must free. Names are checked before a key is
 * built, and List applies the same check to what it finds.
 */
#include "platform/web/WebBlobStore.h"

#include <emscripten/emscripten.h>

#include <cstdlib>
#include <string>

#include "platform/BlobNames.h"
#include "platform/web/LocalStorage.h"

namespace {

// The item's length in characters, -1 when absent or unreachable, -2 when longer than `max`;
// when it fits, a malloc'd copy (ASCII base64, so one byte per character) goes to *out.
EM_JS(int, orvex_blob_get, (const char* key, int max, char** out), {
    var v;
    try {
        // Merely touching localStorage can throw when the browser blocks storage, so the access
        // sits inside the try.
        v = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        return -1;
    }
    if (v === null) return -1;
    if (v.length > max) return -2;
    var p = _malloc(v.length + 1);
    if (!p) return -1;
    for (var i = 0; i < v.length; ++i) HEAPU8[p + i] = v.charCodeAt(i) & 0xFF;
    HEAPU8[p + v.length] = 0;
    HEAPU32[out >> 2] = p;
    return v.length;
});

// Every key under the prefix, joined by "\n", malloc'd; null when there are none.
EM_JS(char*, orvex_blob_keys, (const char* prefix), {
    var names = [];
    try {
        var s = window.localStorage;
        var pre = UTF8ToString(prefix);
        for (var i = 0; i < s.length; ++i) {
            var k = s.key(i);
            if (k !== null && k.indexOf(pre) === 0) names.push(k.substring(pre.length));
        }
    } catch (e) {
        return 0;
    }
    if (names.length === 0) return 0;
    var text = names.join("\n");
    var n = lengthBytesUTF8(text) + 1;
    var p = _malloc(n);
    if (!p) return 0;
    stringToUTF8(text, p, n);
    return p;
});

} // namespace

namespace Orvex::Platform::Web {

IBlobStore::WriteResult WebBlobStore::Write(std::string_view name, std::span<const uint8_t> bytes) {
    if (!ValidBlobName(name)) return WriteResult::Failed;
    const std::string key = BlobKeyPrefix + std::string(name);
    const std::string text = Base64Encode(bytes);
    const int rc = orvex_ls_set(key.c_str(), text.c_str());
    if (rc == 1) return WriteResult::Ok;
    // An unreachable localStorage is the store's to report, once for both.
    return rc == 0 ? WriteResult::Full : WriteResult::Failed;
}

std::optional<std::vector<uint8_t>> WebBlobStore::Read(std::string_view name, size_t maxBytes) const {
    if (!ValidBlobName(name)) return std::nullopt;
    const std::string key = BlobKeyPrefix + std::string(name);
    char* text = nullptr;
    // Rounds up to whole groups: 10 bytes allow (10 + 2) / 3 * 4 = 16 characters. Those could
    // decode to as many as 12 bytes, so Base64Decode checks the exact limit again. The cap keeps
    // the value within int.
    const size_t maxChars = std::min<size_t>((maxBytes + 2) / 3 * 4, 0x7FFFFFFF);
    const int n = orvex_blob_get(key.c_str(), static_cast<int>(maxChars), &text);
    // Absent, unreachable and too long all become nullopt. An empty item has length 0 but still a
    // buffer, so it reads as an empty file.
    if (n < 0 || !text) return std::nullopt;
    auto bytes = Base64Decode(std::string_view(text, static_cast<size_t>(n)), maxBytes);
    std::free(text);
    return bytes;
}

bool WebBlobStore::Remove(std::string_view name) {
    if (!ValidBlobName(name)) return false;
    const std::string key = BlobKeyPrefix + std::string(name);
    // The null value asks for removal.
    return orvex_ls_set(key.c_str(), nullptr) == 1;
}

std::vector<std::string> WebBlobStore::List() const {
    std::vector<std::string> names;
    char* joined = orvex_blob_keys(BlobKeyPrefix);
    if (!joined) return names;
    std::string_view rest = joined;
    while (!rest.empty()) {
        const size_t nl = rest.find('\n');
        std::string_view name = rest.substr(0, nl);
        // Other items may share the prefix; names that Write would refuse are left out.
        if (ValidBlobName(name)) names.emplace_back(name);
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    std::free(joined);
    return names;
}

} // namespace Orvex::Platform::Web

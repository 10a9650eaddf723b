#include "platform/web/WebStore.h"

#include <emscripten/emscripten.h>

#include <cstdio>
#include <cstdlib>

#include "platform/web/LocalStorage.h"

// Declared in LocalStorage.h.
EM_JS(int, orvex_ls_set, (const char* key, const char* value), {
    var s;
    try {
        s = window.localStorage;
        if (!s) return -1;
    } catch (e) {
        return -1;
    }
    try {
        if (value) s.setItem(UTF8ToString(key), UTF8ToString(value));
        else s.removeItem(UTF8ToString(key));
        return 1;
    } catch (e) {
        return 0;
    }
});

namespace {

// Each returns 1 on success, 0 when the item is absent (get) or the write was refused
// (quota), and -1 when localStorage cannot be reached at all.
EM_JS(int, orvex_ls_get, (const char* key, char** out), {
    var v;
    try {
        v = window.localStorage.getItem(UTF8ToString(key));
    } catch (e) {
        return -1;
    }
    if (v === null) return 0;
    // A lone surrogate would make the UTF-8 conversion eat the character after it; write U+FFFD instead.
    var w = "";
    for (var i = 0; i < v.length; ++i) {
        var c = v.charCodeAt(i);
        var d = i + 1 < v.length ? v.charCodeAt(i + 1) : 0;
        if (c >= 0xD800 && c <= 0xDBFF && d >= 0xDC00 && d <= 0xDFFF) {
            w += v.substr(i, 2);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            w += String.fromCharCode(0xFFFD);
        } else {
            w += v.charAt(i);
        }
    }
    v = w;
    var n = lengthBytesUTF8(v) + 1;
    var p = _malloc(n);
    if (!p) return -1;
    stringToUTF8(v, p, n);
    HEAPU32[out >> 2] = p;
    return 1;
});


} // namespace

namespace Orvex::Platform::Web {

void WebStore::Report(const char* what) const {
    if (reported) return;
    reported = true;
    std::fprintf(stderr, "orvex: %s; scores last this session only\n", what);
}

std::optional<std::string> WebStore::Get(std::string_view key) const {
    if (auto it = pending.find(key); it != pending.end()) return it->second;
    bool reachable = true;
    auto v = Stored(key, reachable);
    if (!reachable) Report("localStorage is not available");
    return v;
}

std::optional<std::string> WebStore::Stored(std::string_view key, bool& reachable) const {
    const std::string k(key);
    char* value = nullptr;
    const int rc = orvex_ls_get(k.c_str(), &value);
    reachable = rc >= 0;
    if (rc != 1 || !value) return std::nullopt;
    std::string s(value);
    std::free(value);
    return s;
}

bool WebStore::Update(std::string_view key, const Merge& merge) {
    // Re-read right before writing: another tab may have saved since this one loaded.
    bool reachable = true;
    auto stored = Stored(key, reachable);
    if (!reachable) {
        // Not "empty": merging with nothing would overwrite what is there once it is reachable again.
        Report("localStorage is not available");
        return false;
    }
    Set(key, merge(stored));
    return Flush();
}

void WebStore::Set(std::string_view key, std::string_view value) {
    pending.insert_or_assign(std::string(key), std::string(value));
}

void WebStore::Remove(std::string_view key) { pending.insert_or_assign(std::string(key), std::nullopt); }

bool WebStore::Flush() {
    bool ok = true;
    for (auto it = pending.begin(); it != pending.end();) {
        const int rc = orvex_ls_set(it->first.c_str(), it->second ? it->second->c_str() : nullptr);
        if (rc == 1) {
            it = pending.erase(it);
            continue;
        }
        Report(rc < 0 ? "localStorage is not available" : "localStorage refused the write (full?)");
        ok = false;
        ++it;
    }
    return ok;
}

} // namespace Orvex::Platform::Web

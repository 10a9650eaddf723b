// The launch address: a switch counts only as a whole word, compared with a plain reference.
#include <cstdint>
#include <string_view>

#include "FuzzInput.h"
#include "app/GameApp.h"

namespace {

bool Separator(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '?' || c == '&' || c == '#' || c == ';';
}

// Character by character: a word starts after a separator (or at the start) and ends before one.
bool Reference(std::string_view s, std::string_view flag) {
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i) {
        if (i < s.size() && !Separator(s[i])) continue;
        if (s.substr(start, i - start) == flag) return true;
        start = i + 1;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using Orvex::App::GameApp;
    const std::string_view s(reinterpret_cast<const char*>(data), size);
    for (std::string_view flag : {"debug=late", "debug=enemies"})
        FUZZ_CHECK(GameApp::HasSwitch(s, flag) == Reference(s, flag), "switch matching differs from the reference");
    return 0;
}

#pragma once
// The one rule every IBlobStore applies to names, so no backend can be asked
// for a path outside its folder or a key outside its own.

#include <string_view>

namespace Orvex::Platform {

/// 1..64 characters of [a-z0-9.-], not starting with '.'.
inline bool ValidBlobName(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '.') return false;
    for (char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-')) return false;
    return true;
}

} // namespace Orvex::Platform

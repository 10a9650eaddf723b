#pragma once
// Small texts built in place, so the screens allocate nothing per frame.

#include <algorithm>
#include <array>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Orvex::App {

/// Up to N characters; what does not fit is dropped.
template <size_t N>
struct TextBuffer {
    std::array<char, N> data{};
    size_t size = 0;

    TextBuffer& Add(std::string_view s) {
        size_t n = std::min(s.size(), data.size() - size);
        std::copy_n(s.data(), n, data.data() + size);
        size += n;
        return *this;
    }
    TextBuffer& Add(int64_t v) {
        auto [end, ec] = std::to_chars(data.data() + size, data.data() + data.size(), v);
        if (ec == std::errc()) size = static_cast<size_t>(end - data.data());
        return *this;
    }
    std::string_view View() const { return {data.data(), size}; }
};

/// Room for a hint line.
using HintText = TextBuffer<96>;

} // namespace Orvex::App

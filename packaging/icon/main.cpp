// orvex_icon SIZE FILE.png [--maskable]: the same icon as `orvex --icon`.

#include <string_view>
#include <vector>

#include "tools/Tools.h"

int main(int argc, char** argv) {
    const std::vector<std::string_view> args(argv + 1, argv + argc);
    return Orvex::Tools::RunIcon(args);
}

#include <cstdio>

#include "tools/Tools.h"

namespace Orvex::Tools {

int RunScene(std::span<const std::string_view>) {
    std::fprintf(stderr, "orvex: --scene is not available in this build yet\n");
    return 2;
}

} // namespace Orvex::Tools

#include "tools/Tools.h"

namespace Orvex::Tools {

int Run(std::span<const std::string_view> args) {
    if (args.empty()) return -1;
    if (args[0] == "--test-card") return RunTestCard(args.subspan(1));
    if (args[0] == "--export-sounds") return RunExportSounds(args.subspan(1));
    if (args[0] == "--scene") return RunScene(args.subspan(1));
    return -1;
}

} // namespace Orvex::Tools

// What `orvex ARGS...` does before any window opens: tools, --help, --version, game
// switches, and everything else refused.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "tools/Tools.h"

namespace {

using Args = std::vector<std::string_view>;

// Run answers -1 when no tool or message has handled the arguments and the game should go on to
// start. An empty list counts as that too, which is why the failure message prints the size:
// back() would be invalid on it.
TEST(CommandLine, GameSwitchesAndNothingStartTheGame) {
    for (const Args& args : {Args{}, Args{"debug=late"}, Args{"debug=enemies"}, Args{"debug=lastlife"},
                             Args{"debug=late", "debug=enemies", "debug=lastlife"}, Args{"--reduced-motion"},
                             Args{"debug=late", "--reduced-motion"}}) {
        EXPECT_EQ(Orvex::Tools::Run(args), -1) << args.size();
    }
}

// One bad argument is enough: a valid debug=late before --bogus does not save the line. Matching
// is case-sensitive, and an empty argument is refused as well. Every case needs at least one
// element, with the refused one last, because the checks read args.back().
TEST(CommandLine, AnythingElseIsRefusedWithoutStartingTheGame) {
    const std::vector<Args> cases = {
        {"--fullscreen"}, {"-x"}, {"debug=late", "--bogus"}, {"debug=nope"}, {"play"}, {""}, {"--Version"},
    };
    for (const Args& args : cases) {
        // Captured anew for each case, so a message from an earlier one cannot satisfy the checks.
        testing::internal::CaptureStderr();
        EXPECT_EQ(Orvex::Tools::Run(args), 2) << args.back();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("unknown switch '" + std::string(args.back()) + "'"), std::string::npos) << err;
        EXPECT_NE(err.find("--help"), std::string::npos) << err;
    }
}

TEST(CommandLine, VersionNamesTheNumberAndTheBuild) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Orvex::Tools::Run(Args{"--version"}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    // Searching backwards from position 0 can only match at the very start, so this is a prefix
    // test.
    EXPECT_EQ(out.rfind("orvex " ORVEX_EXPECTED_VERSION " (build ", 0), 0u) << out;
    EXPECT_EQ(out.back(), '\n');
}

TEST(CommandLine, HelpListsEverySwitchAndTool) {
    // Both spellings must succeed with the list on stdout, unlike a refusal, which returns 2 and
    // writes to stderr.
    for (std::string_view flag : {"--help", "-h"}) {
        testing::internal::CaptureStdout();
        EXPECT_EQ(Orvex::Tools::Run(Args{flag}), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        for (const char* name : {"debug=late", "debug=enemies", "--test-card", "--scene", "--export-sounds", "--icon",
                                 "--help", "--version"}) {
            EXPECT_NE(out.find(name), std::string::npos) << name;
        }
    }
}

TEST(CommandLine, AToolsOwnArgumentErrorsAreItsOwn) {
    testing::internal::CaptureStderr();
    // An unknown switch also returns 2, so only the usage text shows that --icon was recognised
    // and rejected its size itself.
    EXPECT_EQ(Orvex::Tools::Run(Args{"--icon", "big", "x.png"}), 2);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("usage: orvex --icon"), std::string::npos);
}

} // namespace

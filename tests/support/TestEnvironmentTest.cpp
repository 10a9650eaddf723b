// The build's orvex_test(... ENV ...) must hand every listed variable to the test, not just the first.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "<unset>";
}

TEST(TestEnvironment, EveryListedVariableIsSet) {
    EXPECT_EQ(Env("ORVEX_ENV_FIRST"), "one");
    EXPECT_EQ(Env("ORVEX_ENV_SECOND"), "two words");
    EXPECT_EQ(Env("ORVEX_ENV_THIRD"), "a=b");
}

} // namespace

/*
 * Checks where the desktop platform keeps its saved data and what it does when there is no such
 * place. Each test sets or clears the environment variables before opening the platform, since the
 * folder is found from them, then writes through the store and reads back. EnvVar puts the old
 * environment back at scope exit, so one test's settings don't reach the next.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <optional>

#include "SdlTestSupport.h"

namespace fs = std::filesystem;

namespace {

// Sets or unsets an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* variable, std::optional<std::string> value) : name(variable) {
        // Copied into a string because setenv and unsetenv may invalidate the pointer getenv
        // returned. A variable that was unset leaves nullopt, and the destructor unsets it again.
        if (const char* old = std::getenv(name)) previous = old;
        value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    ~EnvVar() { previous ? setenv(name, previous->c_str(), 1) : unsetenv(name); }

private:
    const char* name;
    std::optional<std::string> previous;
};

} // namespace

TEST(SdlStore, LivesInThePrefFolderAndSurvivesARestart) {
    const fs::path data = fs::temp_directory_path() / ("orvex-prefs-" + std::to_string(::getpid()));
    fs::remove_all(data);
    EnvVar xdg("XDG_DATA_HOME", data.string());
    std::string why;
    {
        auto p = OrvexTest::OpenOffscreen(32, 32, &why);
        ORVEX_REQUIRE_PLATFORM(p, why);
        EXPECT_EQ(p->StorePath(), (data / "orvex" / "Orvex" / "store.txt").string());
        p->Store().Set("orvex.scores.v1", "300,200");
        EXPECT_TRUE(p->Store().Flush());
    }
    auto again = OrvexTest::OpenOffscreen(32, 32, &why);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Store().Get("orvex.scores.v1"), "300,200");
    again.reset();
    fs::remove_all(data);
}

TEST(SdlStore, NoPrefFolderMeansMemoryOnly) {
    // With neither variable set SDL_GetPrefPath has no answer.
    EnvVar home("HOME", std::nullopt);
    EnvVar xdg("XDG_DATA_HOME", std::nullopt);
    std::string why;
    ::testing::internal::CaptureStderr();
    auto p = OrvexTest::OpenOffscreen(32, 32, &why);
    std::string err = ::testing::internal::GetCapturedStderr();
    ORVEX_REQUIRE_PLATFORM(p, why);
    EXPECT_EQ(p->StorePath(), "");
    EXPECT_NE(err.find("no folder for saved data"), std::string::npos) << err;
    p->Store().Set("k", "v");
    ::testing::internal::CaptureStderr();
    // Flush has no file to write to and says so, yet the value stays readable for this run.
    EXPECT_FALSE(p->Store().Flush());
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(p->Store().Get("k"), "v");
}

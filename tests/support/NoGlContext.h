#pragma once
// What a picture test does when this machine cannot make a GL context: in CI the machine is
// set up to provide one, so it fails there; anywhere else it skips.

#include <gtest/gtest.h>

#include <cstdlib>

#define ORVEX_NO_GL_CONTEXT(why)                                               \
    do {                                                                       \
        if (std::getenv("CI")) FAIL() << "no GL context in CI: " << (why);     \
        GTEST_SKIP() << "no GL context here: " << (why);                       \
    } while (0)

// GX_ASSERT: its condition runs once, a failure says what and where, and a
// debug build stops there.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "runtime/GXMacros.h"

namespace {

int g_evaluations = 0;

// False the first time; a second evaluation ends the process with its own code,
// which the death test below would see instead of the assert's abort.
bool falseOnceThenExit()
{
    if (++g_evaluations > 1) {
        std::_Exit(7);
    }
    return false;
}

TEST(Assert, APassingConditionRunsOnceAndSaysNothing)
{
    int evaluations = 0;
    ::testing::internal::CaptureStderr();
    GX_ASSERT(++evaluations > 0, "never shown");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(evaluations, 1);
}

#ifndef NDEBUG
TEST(AssertDeathTest, AFailedConditionRunsOnceThenStopsWithItsMessage)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(GX_ASSERT(falseOnceThenExit(), "node already has a parent: remove it first"),
                ::testing::KilledBySignal(SIGABRT),
                "Assert failed: node already has a parent: remove it first "
                "\\(.*AssertTest\\.cpp:[0-9]+: falseOnceThenExit\\(\\)\\)");
}
#endif

}  // namespace

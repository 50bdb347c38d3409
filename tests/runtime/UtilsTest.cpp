#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "runtime/gxUtils.h"

namespace {

TEST(Utils, AtofKeepsSevenDecimals)
{
    EXPECT_DOUBLE_EQ(gx::utils::atof("3.14159265358979"), 3.1415926);
    EXPECT_DOUBLE_EQ(gx::utils::atof("2.5"), 2.5);
    EXPECT_DOUBLE_EQ(gx::utils::atof(nullptr), 0.0);
    // The cut removes the exponent along with the surplus digits.
    EXPECT_DOUBLE_EQ(gx::utils::atof("1.2345678e3"), 1.2345678);
    EXPECT_DOUBLE_EQ(gx::utils::atof("1.5e3"), 1500.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("-12"), -12.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("abc"), 0.0);
    EXPECT_DOUBLE_EQ(gx::utils::atof("  7.25x"), 7.25);
}

TEST(Utils, AtofOfLongTextStaysInsideItsBuffer)
{
    // 300 digits: the buffer keeps what fits, still a large finite number.
    const std::string digits(300, '9');
    EXPECT_GT(gx::utils::atof(digits.c_str()), 1e250);
    // A point past the buffer's end cuts nothing.
    const std::string late = std::string(250, '1') + ".123456789";
    EXPECT_GT(gx::utils::atof(late.c_str()), 1e249);
}

TEST(Utils, NextPowerOfTwo)
{
    const struct {
        int in;
        int out;
    } cases[] = {
        {1, 1}, {2, 2}, {3, 4}, {5, 8}, {1000, 1024}, {1024, 1024}, {1025, 2048},
        {1 << 30, 1 << 30}, {0, 0}, {-5, 0}, {INT_MIN + 1, 0},
        {(1 << 30) + 1, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MIN, INT_MIN},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(gx::gxNextPOT(c.in), c.out) << "for " << c.in;
    }
}

}  // namespace

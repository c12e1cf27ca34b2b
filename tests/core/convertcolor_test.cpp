/*
 * Checks that hex text and 0-255 channels turn into fractions cut, not rounded, to two decimals,
 * with an opacity appended only when one is given.
 */
#include "core/convertcolor.h"

#include <gtest/gtest.h>

namespace {

// Without an opacity a row expects three components, with one it expects four.
struct HexCase {
    const char* text;
    std::optional<double> opacity;
    std::vector<double> expected;
};

TEST(ConvertColor, HexCutsComponentsDownToTwoDecimals) {
    const HexCase cases[] = {
        {"FFFFFF", 16, {1, 1, 1, 0.16}},      // above 1: a percentage
        {"FFFFFF", 35, {1, 1, 1, 0.35}},
        {"FFFFFF", 1, {1, 1, 1, 1}},          // exactly 1 is no percentage
        {"000000", 0.5, {0, 0, 0, 0.5}},
        {"4BB543", std::nullopt, {0.29, 0.7, 0.26}},
        {"F92333", std::nullopt, {0.97, 0.13, 0.2}},
        {"707070", std::nullopt, {0.43, 0.43, 0.43}},
        {"b3b3b3", std::nullopt, {0.7, 0.7, 0.7}},      // lower case
        {"802533", std::nullopt, {0.5, 0.14, 0.2}},     // 0x25 = 37 -> 0.145 cut to 0.14, 0x33 = 51 -> exactly 0.2
        {"#FF0000", std::nullopt, {1, 0, 0}},
        {"FFZZ", std::nullopt, {1, 0, 0}},              // not hex or missing: 0
    };
    for (const HexCase& c : cases) {
        const std::vector<double> got = convertcolor::hex(QString::fromLatin1(c.text), c.opacity).list();
        // Ends the test on a wrong size, because the loop below indexes expected by the size of
        // got.
        ASSERT_EQ(got.size(), c.expected.size()) << c.text;
        for (size_t i = 0; i < got.size(); ++i) EXPECT_DOUBLE_EQ(got[i], c.expected[i]) << c.text << " #" << i;
    }
}

TEST(ConvertColor, RgbCutsTheSameWay) {
    // 128 / 255 = 0.50196 is cut to 0.5, and opacity 50 is above 1, so it counts as 50 percent.
    const auto c = convertcolor::rgb(255, 128, 37, 50);
    EXPECT_EQ(c.list(), (std::vector<double>{1, 0.5, 0.14, 0.5}));
    EXPECT_EQ(convertcolor::rgb(51, 0, 0).list(), (std::vector<double>{0.2, 0, 0}));
}

} // namespace

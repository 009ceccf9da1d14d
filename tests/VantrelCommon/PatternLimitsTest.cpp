// A pattern from a setting that would overflow the regular-expression compiler's stack is refused as an
// invalid one is, before it is compiled.
#include "VantrelCommon/PatternLimits.h"

#include <gtest/gtest.h>

namespace {

std::wstring Nested(std::size_t depth) {
    return std::wstring(depth, L'(') + L"a" + std::wstring(depth, L')');
}

TEST(PatternLimitsTest, RefusesOnlyPatternsPastTheLimits) {
    const struct {
        std::wstring pattern;
        bool refused;
    } cases[] = {
        {L"^~\\$.*", false},
        {Nested(kDeepestPatternNesting), false},
        {Nested(kDeepestPatternNesting + 1), true},
        {Nested(100000), true},
        // Escaped parentheses and those in a class open no group.
        {std::wstring(kDeepestPatternNesting, L'(') + L"[(]\\(" + std::wstring(kDeepestPatternNesting, L')'),
         false},
        {std::wstring(kLongestPattern, L'a'), false},
        {std::wstring(kLongestPattern + 1, L'a'), true},
    };
    for (const auto& c : cases) {
        if (c.refused) {
            EXPECT_THROW(CheckPatternLimits(c.pattern), std::regex_error) << c.pattern.size();
        } else {
            EXPECT_NO_THROW(CheckPatternLimits(c.pattern)) << c.pattern.size();
            EXPECT_NO_THROW(std::wregex(c.pattern.size() <= kLongestPattern ? c.pattern : L"a"));
        }
    }
}

} // namespace

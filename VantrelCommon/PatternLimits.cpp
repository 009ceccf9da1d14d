/*
 * Checks the pattern's length, then scans it once counting open groups, skipping each escaped
 * character and everything inside a bracket class, and throws at the first group that goes past
 * the nesting limit.
 */
#include "VantrelCommon/PatternLimits.h"

void CheckPatternLimits(const std::wstring& pattern) {
    if (pattern.size() > kLongestPattern) {
        throw PatternTooComplex("a pattern of " + std::to_string(pattern.size()) +
                                " characters is longer than " + std::to_string(kLongestPattern) +
                                " characters, the longest one taken");
    }
    std::size_t depth = 0;
    bool inClass = false;
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const wchar_t c = pattern[i];
        if (c == L'\\') {
            ++i; // an escaped character opens or closes nothing
        } else if (inClass) {
            // A class ends at its first unescaped ']', so in [(] the parenthesis opens no group.
            inClass = c != L']';
        } else if (c == L'[') {
            inClass = true;
        } else if (c == L'(' && ++depth > kDeepestPatternNesting) {
            throw PatternTooComplex("a pattern nests groups deeper than " +
                                    std::to_string(kDeepestPatternNesting) + " levels, the deepest taken");
        } else if (c == L')' && depth > 0) {
            --depth;
        }
    }
}

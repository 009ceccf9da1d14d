// The limits a regular expression from a setting must keep before it is compiled: the standard
// library's pattern compiler recurses once per nesting level and per element, so a pattern nested very
// deeply (100,000 parentheses) or very long would overflow the stack and end the process.
#pragma once

#include <cstddef>
#include <regex>
#include <string>

constexpr std::size_t kLongestPattern = 1000;      // characters
constexpr std::size_t kDeepestPatternNesting = 50; // groups within groups

// A pattern past the limits, refused as an invalid one is.
class PatternTooComplex : public std::regex_error {
public:
    explicit PatternTooComplex(std::string message)
        : std::regex_error(std::regex_constants::error_complexity), message_(std::move(message)) {}
    const char* what() const noexcept override { return message_.c_str(); }

private:
    std::string message_;
};

// Throws PatternTooComplex when the pattern is longer than kLongestPattern or nests groups deeper
// than kDeepestPatternNesting.
void CheckPatternLimits(const std::wstring& pattern);

/*
 * Rephrases the failure texts in the filter's error records. NetworkCause tries four patterns in
 * turn and builds a sentence from their captures, using SystemWords to take the system's own words
 * out of parentheses.
 */
#include "kova-sync/cli/UserCause.h"

#include <cctype>
#include <regex>

namespace KovaSync {
namespace {

// The system's words a record carries in parentheses ("(Connection refused)"), first letter lowered;
// a bare number there is an error code, not words.
std::string SystemWords(const std::string& cause, const std::string& fallback) {
    static const std::regex words(R"(\(([A-Za-z][^()]*)\))");
    std::string found = fallback;
    for (auto at = std::sregex_iterator(cause.begin(), cause.end(), words); at != std::sregex_iterator();
         ++at) {
        // Each match overwrites the last, so the last parenthesized words win. With none, the
        // fallback is kept; "(111)" does not match, as it starts with a digit.
        found = (*at)[1];
    }
    while (!found.empty() && (found.back() == ' ' || found.back() == '.')) {
        found.pop_back();
    }
    if (!found.empty()) {
        found[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(found[0])));
    }
    return found;
}

} // namespace

std::optional<std::string> NetworkCause(const std::string& cause) {
    static const std::regex connect(R"(Failed to connect to (\S+) port (\d+)[^:]*:\s*([^(]*))");
    static const std::regex resolve(R"(Could not resolve (?:host|proxy): (\S+))");
    static const std::regex reset(R"((?:Recv|Send) failure: ([^(]*))");
    static const std::regex timedOut(R"((?:timed out|Timeout was reached|No reply from (\S+)))");
    std::smatch match;
    if (std::regex_search(cause, match, connect)) {
        return "cannot reach the server at " + match[1].str() + " port " + match[2].str() + ": " +
               SystemWords(cause.substr(static_cast<std::size_t>(match.position(0))), match[3]);
    }
    if (std::regex_search(cause, match, resolve)) {
        return "cannot find the server " + match[1].str() + ": its name is not known";
    }
    if (std::regex_search(cause, match, reset)) {
        return "the connection to the server broke off: " +
               SystemWords(cause.substr(static_cast<std::size_t>(match.position(0))), match[1].str());
    }
    if (std::regex_search(cause, match, timedOut)) {
        return match[1].matched ? "the server " + match[1].str() + " did not answer in time"
                                : std::string("the server did not answer in time");
    }
    return std::nullopt;
}

} // namespace KovaSync

/*
 * Builds and recognizes the names that mark the local copy of a conflict.
 */
#include "kova-sync/mirror/ConflictCopies.h"

#include <regex>

namespace KovaSync {

std::string ConflictName(const std::string& name, std::time_t when, unsigned number) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H%M", &local);
    std::string mark =
        std::string(" (conflict ") + stamp + (number > 1 ? " " + std::to_string(number) : "") + ")";
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 is not an extension, so ".profile" gets its mark at the end. With number
    // 2 the mark ends in " 2)".
    const bool hasExtension = dot != std::string::npos && dot != 0;
    return hasExtension ? name.substr(0, dot) + mark + name.substr(dot) : name + mark;
}

bool IsConflictName(const std::string& name) {
    static const std::regex mark(R"( \(conflict \d{4}-\d{2}-\d{2} \d{4}( \d+)?\)(\.[^.]*)?$)");
    // The cheap find rules out most names before the anchored regex runs. The regex allows one
    // optional extension with no dot in it.
    return name.find(" (conflict ") != std::string::npos && std::regex_search(name, mark);
}

} // namespace KovaSync

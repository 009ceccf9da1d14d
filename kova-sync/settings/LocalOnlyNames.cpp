#include "kova-sync/settings/LocalOnlyNames.h"

#include <fnmatch.h>

#include <algorithm>
#include <fstream>

namespace KovaSync {

const std::vector<std::string>& LocalOnlyNames::Defaults() {
    // Narrow on purpose: each names what a program makes and removes by itself, never a name a
    // person gives a document.
    static const std::vector<std::string> defaults = {
        "*~",           // backup copies of editors that save by renaming
        "~$*",          // office programs' owner files
        ".~lock.*#",    // office suites' lock files
        "*.swp",        // vi's swap files
        ".*.sw[a-p]",   // vi's further swap files of a hidden name
        "*.tmp",        // temporary files, among them the "~WRL0001.tmp" of a save in progress
        "*.part",       // downloads in progress
        ".DS_Store",    // folder settings of one desktop
        "Thumbs.db",    // thumbnail caches
        "desktop.ini"}; // folder settings of another
    return defaults;
}

LocalOnlyNames LocalOnlyNames::FromFile(const std::filesystem::path& file) {
    std::vector<std::string> patterns = Defaults();
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        line.erase(
            std::find_if(line.rbegin(), line.rend(), [](char c) { return c != ' ' && c != '\r'; }).base(),
            line.end());
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '!') {
            patterns.erase(std::remove(patterns.begin(), patterns.end(), line.substr(1)), patterns.end());
        } else if (std::find(patterns.begin(), patterns.end(), line) == patterns.end()) {
            patterns.push_back(line);
        }
    }
    return LocalOnlyNames(std::move(patterns));
}

std::optional<std::string> LocalOnlyNames::Match(const std::string& name) const {
    for (const std::string& pattern : patterns_) {
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0) {
            return pattern;
        }
    }
    return std::nullopt;
}

} // namespace KovaSync

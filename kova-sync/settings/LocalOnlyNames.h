// The names of files that stay local: the scratch and lock files editors and office programs make
// beside a document while it is open. A new file of such a name is never sent; a document the server
// holds under such a name still syncs. The mirror's ".kova-sync/local-only" adds patterns (one a
// line) and takes defaults away ("!PATTERN"); "#" starts a comment. Patterns are shell globs on the
// file name.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace KovaSync {

class LocalOnlyNames {
public:
    static const std::vector<std::string>& Defaults();

    // The defaults with the changes the file makes; no file, the defaults.
    static LocalOnlyNames FromFile(const std::filesystem::path& file);
    explicit LocalOnlyNames(std::vector<std::string> patterns) : patterns_(std::move(patterns)) {}

    // The pattern the name matches, when it is one of a file that stays local.
    std::optional<std::string> Match(const std::string& name) const;

private:
    std::vector<std::string> patterns_;
};

} // namespace KovaSync

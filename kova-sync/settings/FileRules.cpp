// GCC 12 reports maybe-uninitialized inside the pattern compiler of <regex> (a false positive in the
// library header); it is silenced for this file before <regex> is first included.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include "kova-sync/settings/FileRules.h"

#include "Platform/Utf.h"
#include "VantrelCommon/PatternLimits.h"
#include "kova-sync/settings/SettingsStore.h"

#include <algorithm>

namespace KovaSync {
namespace {

// The default limit in kilobytes; shifted left by 10 it gives 52428800 bytes.
constexpr std::uint64_t kDefaultMaxKB = 51200;

} // namespace

FileRules FileRules::FromSettings() {
    const std::optional<SettingValue> patterns = ReadSetting(L"MeridioSync.ExcludeFileRegEx");
    const std::optional<SettingValue> maxKB = ReadSetting(L"MeridioSync.MaxFileSizeInKB");
    const std::uint64_t kilobytes =
        maxKB && maxKB->type == REG_DWORD ? std::stoull(maxKB->text) : kDefaultMaxKB;
    // A pattern setting of another type counts as empty, so no name is excluded by pattern.
    return FileRules(patterns && patterns->type == REG_SZ ? patterns->text : L"", kilobytes << 10);
}

FileRules::FileRules(const std::wstring& patterns, std::uint64_t maxBytes) : maxBytes_(maxBytes) {
    std::wstring text = patterns;
    // Searching again from at + 1 after two characters become one resumes just past the new line
    // feed.
    for (std::size_t at = text.find(L"\\n"); at != std::wstring::npos; at = text.find(L"\\n", at + 1)) {
        text.replace(at, 2, L"\n");
    }
    // An empty piece would match every name: it excludes nothing.
    for (std::size_t begin = 0; begin <= text.size();) {
        // npos for the last piece is clamped to size; begin runs up to size inclusive so the
        // trailing piece is taken, and end + 1 then ends the loop.
        const std::size_t end = std::min(text.find(L'\n', begin), text.size());
        if (end > begin) {
            CheckPatternLimits(text.substr(begin, end - begin));
            patterns_.emplace_back(text.substr(begin, end - begin),
                                   std::regex_constants::ECMAScript | std::regex_constants::icase);
        }
        begin = end + 1;
    }
}

std::optional<std::string> FileRules::Excludes(const std::string& name, std::uint64_t size) const {
    const std::wstring wide = Platform::Utf8ToWide(name);
    for (const std::wregex& pattern : patterns_) {
        // regex_search matches anywhere in the name, so a pattern must anchor itself to match only
        // whole names.
        if (std::regex_search(wide, pattern)) {
            return std::string("MeridioSync.ExcludeFileRegEx");
        }
    }
    // Patterns are tried before size, so a file that matches both reports the pattern setting.
    if (size > maxBytes_) {
        // Shifting right by 10 recovers the kilobytes, e.g. 52428800 gives 51200.
        return "larger than MeridioSync.MaxFileSizeInKB (" + std::to_string(maxBytes_ >> 10) + " KB)";
    }
    return std::nullopt;
}

} // namespace KovaSync

/*
 * Picks the log line a command prints last. A pass log noted with NotePassLog wins. Otherwise,
 * when a filter logging setting is on, it is the file in the log folder named for this process id,
 * or the folder itself when no such file is there.
 */
#include "kova-sync/cli/LogLine.h"

#include "Platform/PathMapping.h"
#include "VantrelCommon/LogFiles.h"
#include "kova-sync/settings/SettingsStore.h"

#include <unistd.h>

#include <filesystem>
#include <iostream>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Logging counts as on when any of the three settings is a DWORD whose text is not "0". A string
// value, even "1", does not turn it on.
bool LoggingOn() {
    for (const wchar_t* name : {L"KOVA.Log.Error", L"KOVA.Log.Diag", L"KOVA.Log.Perf"}) {
        const std::optional<SettingValue> value = ReadSetting(name);
        if (value && value->type == REG_DWORD && value->text != L"0") {
            return true;
        }
    }
    return false;
}

// This process's log file (the filter names it after the process id), else the folder.
fs::path LogOfThisProcess(const fs::path& folder) {
    const std::string suffix = "." + std::to_string(::getpid()) + ".log";
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() > suffix.size() &&
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0) {
            return entry.path();
        }
    }
    return folder;
}

// A function-local static, so the noted path lasts until exit and may be set before or after any
// other call.
fs::path& PassLogFile() {
    static fs::path file;
    return file;
}

} // namespace

void NotePassLog(const fs::path& file) {
    PassLogFile() = file;
}

void PrintLogLine() {
    if (!PassLogFile().empty()) {
        std::cout << "Log: " << PassLogFile().string() << std::endl;
    } else if (LoggingOn()) {
        const CStdStr<wchar_t> folder = GetLogFolder();
        if (!folder.empty()) {
            std::cout << "Log: " << LogOfThisProcess(Platform::NativePath(folder)).string() << std::endl;
        }
    }
}

} // namespace KovaSync

/*
 * Creates one private log file per pass, points the filter's record writer at it, and prunes older
 * pass logs. The constructor finds the log folder, makes it private, and stops if the folder is
 * untrusted. It then tightens the folder's permissions, prunes the old logs, creates the file
 * exclusively and writes the first line. Only when all of that succeeds is file_ set and the
 * filter's records sent to it. The destructor resets the record writer only when file_ was set.
 */
#include "kova-sync/plugin/PassLog.h"

#include "Platform/PathMapping.h"
#include "VantrelCommon/LogFiles.h"
#include "kova-sync/mirror/TrustedDirectory.h"
#include "kova-sync/plugin/FilterRecords.h"

#include <fcntl.h>

#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// The number of pass logs left once the new one exists; the constructor prunes to one less before
// creating its file.
constexpr std::size_t kKeptPassLogs = 10;
constexpr const char* kPrefix = "kova-sync-";

bool IsPassLog(const fs::path& file) {
    const std::string name = file.filename().string();
    // Both the prefix at position 0 and the extension must match, so pruning removes only this
    // program's pass logs from a folder other logs share.
    return name.rfind(kPrefix, 0) == 0 && file.extension() == ".log";
}

std::string FileName() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    // Fixed-width stamp fields make the names sort as strings in time order; the pid suffix keeps
    // apart two passes started in the same second.
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return kPrefix + std::string(stamp) + "." + std::to_string(::getpid()) + ".log";
}

} // namespace

void RemoveOldPassLogs(const fs::path& folder, std::size_t keep) {
    std::vector<fs::path> logs;
    std::error_code error;
    // With the error_code overload, a folder that cannot be read gives an empty walk instead of a
    // throw.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        if (IsPassLog(entry.path())) {
            logs.push_back(entry.path());
        }
    }
    if (logs.size() <= keep) {
        return;
    }
    std::sort(logs.begin(), logs.end());
    // Comparing i + keep against size avoids unsigned underflow; e.g. 13 logs with keep 9 removes
    // indices 0 to 3, the four oldest.
    for (std::size_t i = 0; i + keep < logs.size(); ++i) {
        fs::remove(logs[i], error);
    }
}

PassLog::PassLog(const std::string& what) {
    const CStdStr<wchar_t> folderName = GetLogFolder();
    if (folderName.empty()) {
        return;
    }
    const fs::path folder = Platform::NativePath(folderName);
    try {
        MakePrivateDirectory(folder);
    } catch (const fs::filesystem_error&) {
        return;
    }
    // Another user's folder, or one others may write, could hold a link in the log's place.
    refusal_ = UntrustedDirectory(folder, false);
    if (!refusal_.empty()) {
        refusal_ += ", so no pass log is written there; set KOVA.LogDir to a folder of your own";
        return;
    }
    // A folder that an earlier version, or the filter's own logging, made readable by everyone.
    std::error_code error;
    fs::permissions(folder, fs::perms::owner_all, error);
    RemoveOldPassLogs(folder, kKeptPassLogs - 1);
    const fs::path file = folder / FileName();
    // Made afresh and private: the log may hold titles, authors and, when asked, request bodies.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    const std::string firstLine = what + "\n";
    const bool written =
        ::write(fd, firstLine.data(), firstLine.size()) == static_cast<ssize_t>(firstLine.size());
    ::close(fd);
    // On a failed or short write, file_ stays empty and the records are never sent to this file.
    if (!written) {
        return;
    }
    file_ = file;
    WriteFilterRecordsTo(file_);
}

PassLog::~PassLog() {
    if (!file_.empty()) {
        // Called only when the constructor reached WriteFilterRecordsTo with the file.
        WriteFilterRecordsTo({});
    }
}

} // namespace KovaSync

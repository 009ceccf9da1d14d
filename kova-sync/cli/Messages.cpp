/*
 * Turns a failed host call into text. Detail builds the full technical line for the pass log and
 * --verbose. Describe writes that line to the driver's records and returns the user's line: an
 * action from the call's name plus a cause chosen by Cause, with the detail appended when
 * ShowDetail turned it on. Both pass their text through WithoutSecrets. The size, rate and summary
 * texts format numbers for the console and for the end of a pass.
 */
#include "kova-sync/cli/Messages.h"

#include "Platform/Combase.h"
#include "Platform/SystemMessage.h"
#include "Platform/Utf.h"
#include "kova-sync/cli/UserCause.h"
#include "kova-sync/plugin/FilterRecords.h"

#include <cstdio>
#include <iterator>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

namespace KovaSync {

std::string SystemMessage(HRESULT hr) {
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr,
        static_cast<DWORD>(hr), 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    std::string message = length == 0 ? std::string() : Platform::WideToUtf8(std::wstring_view(text, length));
    LocalFree(text);
    // Trailing periods and line breaks are cut so the text can sit inside parentheses or before a
    // colon.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) {
        message.pop_back();
    }
    return message;
}

std::string Detail(const HostCallError& error) {
    char code[16];
    // Padded to eight upper-case hex digits, so 0x80004005 prints as itself and 5 as "0x00000005".
    std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(error.hr));
    const std::string system = SystemMessage(error.hr);
    std::string text = error.call + " failed";
    if (!error.item.empty()) {
        text += " for \"" + error.item + "\"";
    }
    text += ": ";
    // A filter text that is only the code's system message says nothing the code does not.
    if (!error.filterText.empty() && error.filterText != system) {
        text += error.filterText + " ";
    }
    text += "(" + std::string(code) + (system.empty() ? "" : " " + system) + ")";
    for (std::size_t i = 0; i < error.causes.size(); ++i) {
        text += (i == 0 ? ": " : "; ") + error.causes[i];
    }
    return WithoutSecrets(text);
}

namespace {

bool showDetail = false;

// What the host call does for the item, as the user asked for it: "download "lib/a.txt"".
std::string Action(const HostCallError& error) {
    // std::less<> makes the lookup transparent. A call not in the table falls back to a generic
    // phrase that still names the item.
    static const std::map<std::string, std::string, std::less<>> actions = {
        {"raw_SetSyncStartPointByString", "open the start point"},
        {"raw_SetSyncStartPoint", "list the folder"},
        {"raw_GetItemCount", "list the folder"},
        {"raw_GetItemBasicProps", "read the listing of"},
        {"raw_GetSubFolderCount", "list the folder"},
        {"raw_GetSubFolderBasicProps", "list the folder"},
        {"raw_RetrieveItemToPath", "download"},
        {"raw_AddNewDocument", "send the new document"},
        {"raw_UpdateDocument", "send the new version of"},
        {"raw_DeleteItem", "delete"},
        {"raw_CreateFolder", "create the folder"},
        {"raw_DoMessageMove", "move"},
        {"raw_Checkout", "check out"},
        {"raw_CancelCheckout", "cancel the checkout of"},
        {"raw_GetCheckedOutState", "read the checkout state of"},
        {"raw_HasChangesOnline", "compare with the server's copy"},
        {"raw_CreateSendLinkFiletext", "make the link of"},
        {"raw_RunQuery", "search"},
        {"raw_FindDocumentsByTitle", "look on the server for what a cut-short pass stored of"},
    };
    const auto found = actions.find(error.call);
    return found != actions.end() ? found->second + " \"" + error.item + "\""
                                  : "finish a request of the sync filter for \"" + error.item + "\"";
}

// Order of preference: a cause already in the user's words; then the first record NetworkCause can
// rephrase; then all records joined by "; "; then the filter's text, rephrased when it tells of a
// network failure; then the system message; then a fixed phrase.
std::string Cause(const HostCallError& error) {
    if (!error.userCause.empty()) {
        return error.userCause;
    }
    for (const std::string& cause : error.causes) {
        if (std::optional<std::string> network = NetworkCause(cause)) {
            return *network;
        }
    }
    if (!error.causes.empty()) {
        std::string causes;
        for (const std::string& cause : error.causes) {
            causes += (causes.empty() ? "" : "; ") + cause;
        }
        return causes;
    }
    if (!error.filterText.empty()) {
        return NetworkCause(error.filterText).value_or(error.filterText);
    }
    const std::string system = SystemMessage(error.hr);
    return system.empty() ? "the sync filter gave no reason" : system;
}

} // namespace

std::string Describe(const HostCallError& error) {
    const std::string detail = Detail(error);
    // Every Describe writes the detail to the driver's records, whether or not it is shown.
    WriteDriverRecord(detail);
    // Without an item the caller's own line says what was done.
    std::string text = error.item.empty() ? Cause(error) : "cannot " + Action(error) + ": " + Cause(error);
    if (showDetail) {
        text += " [" + detail + "]";
    }
    return WithoutSecrets(text);
}

void ShowDetail(bool show) {
    showDetail = show;
}

std::string SizeText(std::uintmax_t bytes) {
    if (bytes < 1024) {
        return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
    }
    const char* const units[] = {"KB", "MB", "GB", "TB"};
    // Example: 1536 bytes is 1.5 KB, and 3 GiB goes from 3145728 KB to 3072 MB to 3.0 GB. The loop
    // stops at TB, so larger sizes show as many TB.
    double size = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    while (size >= 1024 && unit + 1 < std::size(units)) {
        size /= 1024;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", size, units[unit]);
    return text;
}

std::string DownloadText(std::uintmax_t bytes, std::chrono::steady_clock::duration took) {
    // Short downloads say nothing useful about the line's speed.
    constexpr std::chrono::seconds kLongDownload{2};
    // Under 2 s only the size is given. 4 MiB in 3 s gives "4.0 MB, 1.3 MB/s".
    if (took < kLongDownload) {
        return SizeText(bytes);
    }
    const double seconds = std::chrono::duration<double>(took).count();
    return SizeText(bytes) + ", " +
           SizeText(static_cast<std::uintmax_t>(static_cast<double>(bytes) / seconds)) + "/s";
}

std::string TransferText(std::uint64_t done, std::uint64_t total, std::chrono::steady_clock::duration took) {
    std::string text = SizeText(done) + (total != 0 ? " of " + SizeText(total) : "");
    const double seconds = std::chrono::duration<double>(took).count();
    if (seconds < 1 || done == 0) {
        return text; // too soon to tell the rate
    }
    const double rate = static_cast<double>(done) / seconds;
    text += ", " + SizeText(static_cast<std::uintmax_t>(rate)) + "/s";
    if (total > done) {
        // Time left is rounded to the nearest second: 288 MB left at 15 MB/s is 19.2, shown as "19
        // s". 125 s shows as "2 min 5 s".
        const auto left = static_cast<std::uint64_t>(static_cast<double>(total - done) / rate + 0.5);
        text += ", " +
                (left < 60 ? std::to_string(left) + " s"
                           : std::to_string(left / 60) + " min " + std::to_string(left % 60) + " s") +
                " left";
    }
    return text;
}

std::string SummaryLine(const PassSummary& summary) {
    std::string line =
        "Summary: " + std::to_string(summary.folders) +
        " folders; documents: " + std::to_string(summary.downloaded) + " downloaded, " +
        std::to_string(summary.unchanged) + " unchanged, " + std::to_string(summary.removed) + " removed, " +
        (summary.followed == 0 ? ""
                               : std::to_string(summary.followed) + " renamed or moved on the server, ") +
        std::to_string(summary.failed) + " failed; " + SizeText(summary.bytes) + " downloaded";
    // The local side is told only when the pass met local changes.
    std::vector<std::string> local;
    // Only counts that are not 0 get a part. The first part opens with "; local changes: ", and
    // with no parts the line ends at the downloaded bytes.
    const auto add = [&local](unsigned count, const std::string& what) {
        if (count != 0) {
            local.push_back(std::to_string(count) + " " + what);
        }
    };
    add(summary.uploaded, "sent (" + SizeText(summary.bytesUp) + ")");
    add(summary.relocated, "renamed or moved");
    add(summary.deletedOnServer, "deleted on the server");
    add(summary.foldersCreated, "folders created");
    add(summary.foldersDeleted, "folders deleted");
    // New conflicts and copies left from earlier passes are told as one count.
    add(summary.conflicts + summary.conflictCopies, "conflicts");
    add(summary.excluded, "excluded");
    add(summary.keptLocal, "kept local");
    for (std::size_t i = 0; i < local.size(); ++i) {
        line += (i == 0 ? "; local changes: " : ", ") + local[i];
    }
    return line;
}

} // namespace KovaSync

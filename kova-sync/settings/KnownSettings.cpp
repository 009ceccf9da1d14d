/*
 * Holds the table of settings the filter and its logging read, and the lookups over it: an exact
 * match without regard to case, the nearest name by edit distance, secrecy, DWORD parsing and type
 * names. The table is built once, on first use, as a function-local static, so the references and
 * pointers handed out stay valid for the rest of the process. Name comparisons lower both sides
 * byte by byte through Lower, so letters outside the plain alphabet compare only as exact bytes.
 */
#include "kova-sync/settings/KnownSettings.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>

namespace KovaSync {
namespace {

// Each byte goes through unsigned char because tolower on a negative char value is undefined.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Letters to insert, remove or change to turn one name into the other, without regard to case.
std::size_t EditDistance(const std::string& from, const std::string& to) {
    const std::string a = Lower(from);
    const std::string b = Lower(to);
    // One row of the distance table is kept; after row i, row[j] is the distance from the first i
    // letters of a to the first j letters of b.
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) {
        row[j] = j;
    }
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // diagonal holds the previous row's value at j - 1, the cost of reaching this cell by a
        // match or a substitution.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            // row[j] + 1 drops a letter of a and row[j - 1] + 1 inserts one of b; e.g. "DeleteTyp"
            // against "DeleteType" ends at 1.
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

} // namespace

const std::vector<KnownSetting>& KnownSettings() {
    static const std::vector<KnownSetting> settings = {
        {"MeridioSync.UserName", REG_SZ, "", "the user of the explicit login; without it, the unified login"},
        {"MeridioSync.UserPassword", REG_SZ, "", "the password of the explicit login", true},
        {"MeridioSync.DMWS", REG_SZ, "http://SERVER/dmws/meridiodmws.asmx", "the DMWS service URL"},
        {"MeridioSync.RMWS", REG_SZ, "http://SERVER/rmws/meridiormws.asmx", "the RMWS service URL"},
        {"MeridioSync.SCWS", REG_SZ, "http://SERVER/scws/meridioscws.asmx", "the SCWS service URL"},
        {"MeridioSync.AllowPlainHttp", REG_DWORD, "0",
         "1: the password and the session token may go over plain http to another machine (unencrypted)"},
        {"MeridioSync.UseUNCFiletransfer", REG_DWORD, "0", "1: download by UNC path"},
        {"MeridioSync.CanAddFolders", REG_DWORD, "1", "0: no folders are created in the host"},
        {"MeridioSync.AlwaysInherit", REG_DWORD, "0",
         "1: a new folder or document takes the folder's access list"},
        {"MeridioSync.DeleteType", REG_DWORD, "3",
         "what a deletion removes on the server: 0 the document and the reference, 1 the document, 2 the "
         "reference, 3 the reference and, when it was the last, the document"},
        {"MeridioSync.MaxFileSizeInKB", REG_DWORD, "51200", "larger files are not uploaded"},
        {"MeridioSync.ExcludeFileRegEx", REG_SZ, "", "file names not uploaded (patterns, one a line)"},
        {"MeridioSync.PropsForView", REG_SZ, "9_1_1,9_2_3,9_2_20", "the custom properties of the view"},
        {"MeridioSync.PropsToDisplay", REG_SZ, "", "the custom properties of the property pages"},
        {"MeridioSync.SendVantrelDocLink", REG_DWORD, "1", "0: a link to a document names its location"},
        {"MeridioSync.DoDirectCopyMove", REG_DWORD, "1",
         "0: copies and moves between folders go by download and upload"},
        {"DocIdProperty", REG_SZ, "Document ID Value", "the item property a document link takes its id from"},
        {"KOVA.Log.Error", REG_DWORD, "0", "1: log errors"},
        {"KOVA.Log.Diag", REG_DWORD, "0", "1: log diagnostics (with KOVA.Log.LimitDiagDefault 1 or more)"},
        {"KOVA.Log.Perf", REG_DWORD, "0", "1: log timings"},
        {"KOVA.Log.LimitDiagDefault", REG_DWORD, "0", "the diagnostic level of modules not named below"},
        {"KOVA.Log.LimitDiagModules", REG_SZ, "", "diagnostic levels by module: module=level,..."},
        {"KOVA.Log.DeleteLogsAfterMins", REG_DWORD, "4320", "log files older than this go; 0 keeps all"},
        {"KOVA.Log.WebServiceReq", REG_DWORD, "0", "1: log the requests sent to the server"},
        {"KOVA.Log.WebServiceResp", REG_DWORD, "0", "1: log the server's replies"},
        {"KOVA.LogDir", REG_SZ, "the documents folder", "the folder of \"KOVA Logs\""},
    };
    return settings;
}

const KnownSetting* FindKnownSetting(const std::string& name) {
    const std::string wanted = Lower(name);
    for (const KnownSetting& setting : KnownSettings()) {
        // Both sides are lowered on each comparison, and the first match in table order is
        // returned.
        if (Lower(setting.name) == wanted) {
            return &setting;
        }
    }
    return nullptr;
}

const KnownSetting& ClosestKnownSetting(const std::string& name) {
    // min_element keeps the first of equal distances, so a tie goes to the earlier setting in the
    // table; the table is never empty, so the dereference always has an element.
    return *std::min_element(KnownSettings().begin(), KnownSettings().end(),
                             [&](const KnownSetting& a, const KnownSetting& b) {
                                 // Both distances are recomputed for each comparison, so one
                                 // lookup runs the edit distance about twice per table entry.
                                 return EditDistance(name, a.name) < EditDistance(name, b.name);
                             });
}

bool IsSecretSetting(const std::string& name) {
    const KnownSetting* known = FindKnownSetting(name);
    // The substring test also covers names not in the table, so an unknown setting whose name
    // holds "password" in any case is masked as well.
    return (known != nullptr && known->secret) || Lower(name).find("password") != std::string::npos;
}

std::optional<DWORD> ParseDword(const std::string& text) {
    // The 0x prefix counts only when a digit could follow, so "0x" alone is parsed as decimal and
    // fails at the x.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* begin = text.data() + (hex ? 2 : 0);
    const char* end = text.data() + text.size();
    std::uint64_t value = 0;
    const auto [stop, error] = std::from_chars(begin, end, value, hex ? 16 : 10);
    // begin == end rejects empty text and a bare prefix; stop != end rejects trailing text like
    // "12a"; from_chars on an unsigned value rejects a sign; and the bound rejects values above 32
    // bits instead of letting them wrap, e.g. 4294967296.
    if (begin == end || stop != end || error != std::errc() || value > 0xFFFFFFFFULL) {
        return std::nullopt;
    }
    return static_cast<DWORD>(value);
}

std::string TypeName(DWORD type) {
    switch (type) {
    case REG_SZ:
        return "string";
    case REG_DWORD:
        return "DWORD";
    default:
        // Any other registry type is shown by its number.
        return "type " + std::to_string(type);
    }
}

} // namespace KovaSync

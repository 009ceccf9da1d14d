// The local side of the steps: the copy of a file that goes up, conflict copies, and the look again
// just before a download takes a file's name (the scan saw the mirror minutes earlier on a large one).
#include "kova-sync/mirror/ConflictCopies.h"
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/pass/propagate/Propagation.h"

#include <ctime>

namespace KovaSync {
namespace fs = std::filesystem;

// Copies the file into a temporary file in the mirror, keeping the name's extension, and returns
// that path. The caller owns the copy. It returns nothing when the copy's hash differs from the
// hash the scan recorded.
std::optional<fs::path> Snapshot(PassContext& pass, const LocalFile& file, const std::string& shown) {
    const fs::path copy = pass.mirror.TemporaryFile(fs::path(file.name).extension().string());
    ContentState copied;
    // A copy that throws leaves no temporary file behind, and the error still reaches the caller.
    try {
        copied = CopyFileOut(file.path, copy);
    } catch (...) {
        std::error_code ignored;
        fs::remove(copy, ignored); // a partial copy (a full disk) does not stay
        throw;
    }
    // For example, a file saved in an editor after the scan gives a copy whose hash is not the
    // scanned one. The copy could then be of a half-written file, so it is dropped and the file
    // waits for the next pass.
    if (copied.hash != file.content.hash) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        pass.console.Line("  skipped  " + shown +
                          ": it changed while it was read; it goes up at the next pass");
        return std::nullopt;
    }
    return copy;
}

// Renames the file to a conflict name built from the current time and returns that name. When that
// name is taken, it tries the same time with a number, starting at 2 and counting up until Look
// finds nothing.
std::string MoveAside(const fs::path& directory, const std::string& name) {
    const std::time_t now = std::time(nullptr);
    std::string aside = ConflictName(name, now);
    for (unsigned number = 2; Look(directory / aside).type != fs::file_type::not_found; ++number) {
        aside = ConflictName(name, now, number);
    }
    // This rename is the throwing overload, so a failure reaches the caller as a filesystem_error.
    fs::rename(directory / name, directory / aside);
    return aside;
}

void KeepConflictCopy(PassContext& pass, const FolderAt& folder, const std::string& name) {
    const std::string aside = MoveAside(pass.PathOf(folder.path), name);
    ++pass.summary.conflicts;
    pass.console.Line(
        "  conflict " + folder.Shown(name) +
        ": changed here and on the server; the server's version takes its name, yours is kept as \"" + aside +
        "\"");
}

// Looks at the name again just before a download writes to it. It returns true when the name is
// free, or when the regular file there may be replaced or has been moved aside. It returns false
// and counts a failure when a directory or another kind of entry holds the name.
bool MayReplace(PassContext& pass, const FolderAt& folder, const std::string& name,
                const std::optional<ContentState>& expected) {
    const fs::path directory = pass.PathOf(folder.path);
    const PathStatus now = Look(directory / name);
    if (now.type == fs::file_type::not_found) {
        return true;
    }
    const std::string shown = folder.Shown(name);
    if (now.type == fs::file_type::regular) {
        // Only size and time are compared, not a hash. Without an expected state, any regular file
        // found here is moved aside as a conflict.
        if (expected && now.content.SameSizeAndTime(*expected)) {
            return true;
        }
        const std::string aside = MoveAside(directory, name);
        ++pass.summary.conflicts;
        pass.console.Line(
            "  conflict " + shown +
            ": saved here while the pass ran; the server's version takes its name, yours is kept as \"" +
            aside + "\"");
        return true;
    }
    ++pass.summary.failed;
    pass.console.Error(
        "  kept     " + shown + ": " +
        (now.type == fs::file_type::directory ? "a directory" : "something other than a file") +
        " stands under its name; the server's version is not downloaded");
    return false;
}

// Downloads the listed document into a new temporary file, sets copy to its path, and returns the
// downloaded file's hash. The caller owns that file.
std::string ServerContent(PassContext& pass, const MapRef& folder, const std::wstring& uniqueId,
                          fs::path& copy) {
    pass.listing.Bind(folder);
    const std::optional<USHORT> index = pass.listing.IndexOf(uniqueId);
    if (!index) {
        throw HostCallError{"raw_GetItemBasicProps", E_FAIL, "", "the server no longer lists the document"};
    }
    const ListedDocument row = pass.listing.Row(*index);
    copy = pass.mirror.TemporaryFile();
    MapRef scratch = CopyWithout(row.listed, {kDocumentIssue});
    BSTR listedName = nullptr;
    const HRESULT hr = pass.filter->raw_RetrieveItemToPath(*index, _bstr_t(copy.c_str()), &listedName,
                                                           scratch.get(), VARIANT_FALSE, nullptr);
    // The name the filter hands back is not used; it is freed at once.
    SysFreeString(listedName);
    // A failed retrieval removes any partial file before Check reports the result.
    if (FAILED(hr)) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        Check(hr, "raw_RetrieveItemToPath");
    }
    return DescribeFile(copy).hash;
}

} // namespace KovaSync

/*
 * Decides what a mirror directory holds and readies its hidden folder for a pass. Inspect checks
 * in turn for a missing root, a journal, the earlier layout and any foreign entry.
 * OwnershipProblem checks the root, then the hidden folder, and adds advice to the first problem
 * found. Prepare makes the hidden folder private and makes the downloads folder beneath it.
 * TemporaryFile numbers names from a counter kept in each Mirror object.
 */
#include "kova-sync/mirror/Mirror.h"

#include "kova-sync/journal/EarlierLayout.h"
#include "kova-sync/mirror/TrustedDirectory.h"

namespace KovaSync {
namespace fs = std::filesystem;

Mirror::Mirror(fs::path root) : root_(std::move(root)) {}

std::string Mirror::OwnershipProblem() const {
    // The root is checked with a link followed, so a root that is a link to a directory of the
    // user's own passes; the hidden folder is checked without following one.
    std::string problem = UntrustedDirectory(root_, true);
    if (problem.empty()) {
        problem = UntrustedDirectory(root_ / kHiddenFolder, false);
    }
    if (problem.empty()) {
        return {};
    }
    return problem +
           ", so another user could plant links there that make a pass write over your files; nothing was "
           "changed. Give --into a directory that is yours and that only you can write (chmod go-w makes it "
           "so).";
}

Mirror::Kind Mirror::Inspect() const {
    if (!fs::exists(root_)) {
        return Kind::Empty;
    }
    // The journal is looked for before the earlier layout, so a directory holding both counts as
    // Mirrored.
    if (fs::exists(JournalFile())) {
        return Kind::Mirrored;
    }
    if (IsEarlierLayout(root_)) {
        return Kind::EarlierLayout;
    }
    // Any entry but the hidden folder, file or directory, makes the root Foreign.
    for (const fs::directory_entry& entry : fs::directory_iterator(root_)) {
        // A hidden folder without a journal is what a first pass leaves when it stopped at once.
        if (entry.path().filename() != kHiddenFolder) {
            return Kind::Foreign;
        }
    }
    return Kind::Empty;
}

void Mirror::Prepare() const {
    const fs::path hidden = root_ / kHiddenFolder;
    // An existing folder keeps its mode here, hence the permissions call that follows.
    MakePrivateDirectory(hidden);
    // A hidden folder an earlier version made readable by everyone becomes private.
    fs::permissions(hidden, fs::perms::owner_all);
    fs::create_directories(TemporaryFolder());
}

void Mirror::RemoveTemporaryFiles() const {
    std::error_code ignored;
    // Errors are ignored so that a folder already gone does not stop the pass; it is then made
    // again for later downloads.
    fs::remove_all(TemporaryFolder(), ignored);
    fs::create_directories(TemporaryFolder(), ignored);
}

fs::path Mirror::TemporaryFile(const std::string& extension) {
    // The counter is raised first, so the first name is "transfer-1.partial".
    return TemporaryFolder() / ("transfer-" + std::to_string(++temporaryFiles_) + extension);
}

} // namespace KovaSync

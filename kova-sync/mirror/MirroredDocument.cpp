/*
 * Maps a file path to its document in a mirror's journal. The path is made absolute and
 * normalized, and the nearest directory above it that holds a journal is taken as the mirror's
 * root. The root's ownership is checked before the journal is opened. Each directory element of
 * the path relative to the root is then matched to a folder entry by local name, and the file name
 * to a document entry. A failure at any step throws std::runtime_error.
 */
#include "kova-sync/mirror/MirroredDocument.h"

#include "kova-sync/mirror/Mirror.h"

#include <stdexcept>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// The walk starts at the file's own directory and climbs, so a nested mirror is found before an
// outer one; the filesystem root is its own parent, which ends the walk.
std::optional<fs::path> MirrorRootAbove(const fs::path& file) {
    for (fs::path directory = file.parent_path();; directory = directory.parent_path()) {
        if (fs::exists(Mirror(directory).JournalFile())) {
            return directory;
        }
        if (directory == directory.parent_path()) {
            return std::nullopt;
        }
    }
}

// The local name must match exactly, with no folding of letter case; isFolder keeps a folder and a
// document of the same name apart.
std::optional<JournalItem> Child(Journal& journal, const JournalItem& folder, const std::string& name,
                                 bool isFolder) {
    for (const JournalEntry& child : journal.Entries(folder.id)) {
        if (child.isFolder == isFolder && child.localName == name) {
            return journal.Load(child);
        }
    }
    return std::nullopt;
}

} // namespace

MirroredDocument FindMirroredDocument(const fs::path& file) {
    const fs::path path = fs::absolute(file).lexically_normal();
    const std::optional<fs::path> root = MirrorRootAbove(path);
    if (!root) {
        throw std::runtime_error(path.string() + " is not in a kova-sync mirror.");
    }
    if (const std::string problem = Mirror(*root).OwnershipProblem(); !problem.empty()) {
        throw std::runtime_error(problem);
    }
    Journal journal(Mirror(*root).JournalFile());
    const std::optional<JournalItem> main = journal.MainFolder();
    const fs::path relative = path.lexically_relative(*root);
    const auto notSynced = [&] {
        return std::runtime_error(path.string() + " is not a synced document of the mirror " +
                                  root->string() + ".");
    };
    if (!main || relative.empty()) {
        throw notSynced();
    }
    JournalItem folder = *main;
    // Every element but the last is a folder: for "a/b/Report.docx" the walk enters a, then b. A
    // file at the root leaves folder as the main folder.
    for (auto part = relative.begin(); std::next(part) != relative.end(); ++part) {
        std::optional<JournalItem> sub = Child(journal, folder, part->string(), true);
        if (!sub) {
            throw notSynced();
        }
        folder = std::move(*sub);
    }
    std::optional<JournalItem> document = Child(journal, folder, relative.filename().string(), false);
    if (!document) {
        throw notSynced();
    }
    return {*root, path, *main, std::move(folder), std::move(*document)};
}

} // namespace KovaSync

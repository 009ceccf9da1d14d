/*
 * Scans the mirror directory into a LocalTree, one directory at a time: each directory gets an
 * entry under its relative path, its regular files are described and sorted by name, and its
 * subdirectories are visited in name order once its own listing is done. Conflict copies, symbolic
 * links and entries that cannot be read go to the tree's side lists, not to a directory's files. A
 * file's hash is taken from the KnownContent callback when it matches, and read from disk
 * otherwise. FindFile depends on the name order that ScanDirectory leaves behind.
 */
#include "kova-sync/pass/discover/LocalTree.h"

#include "kova-sync/mirror/ConflictCopies.h"
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/Mirror.h"

#include <algorithm>
#include <cctype>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Bundles what every level of the recursion needs, so only one reference is passed down; all three
// members are references, so a Scan must not outlive the caller's rules, callback and tree.
struct Scan {
    const FileRules& rules;
    const KnownContent& known;
    LocalTree& tree;
};

LocalFile DescribeEntry(const std::string& name, const fs::path& path, const PathStatus& status,
                        const Scan& scan) {
    LocalFile file{name, path, status.content, status.local, "", false, ""};
    const std::uint64_t size = static_cast<std::uint64_t>(status.content.size);
    // An excluded file is never hashed.
    if (const auto reason = scan.rules.Excludes(name, size)) {
        file.excluded = *reason;
        // Checking again at size 0 tells whether the size alone excluded it: a file whose name the
        // rules allow but which is over a size limit gets true, and a file excluded by its name
        // stays excluded at 0 and gets false.
        file.oversized = !scan.rules.Excludes(name, 0);
        return file;
    }
    if (const std::optional<ContentState> stored = scan.known(file)) {
        // Only the hash is taken from the journal; the size and time just read stay.
        file.content.hash = stored->hash;
        return file;
    }
    // A read failure is stored as text rather than thrown, so one bad file does not stop the scan;
    // the file keeps the status content, without a hash.
    try {
        file.content = DescribeFile(path);
    } catch (const fs::filesystem_error& failure) {
        file.unreadable = ReasonText(failure.code());
    }
    return file;
}

void ScanDirectory(const std::string& relative, const fs::path& path, const std::string& name,
                   const LocalIdentity& local, const Scan& scan) {
    LocalDirectory& directory = scan.tree.directories[relative];
    directory.path = relative;
    directory.name = name;
    directory.local = local;
    std::error_code error;
    // The error_code form turns a directory that cannot be listed into a recorded reason instead
    // of an exception.
    fs::directory_iterator entries(path, error);
    std::vector<std::pair<std::string, PathStatus>> subDirectories;
    for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
        const std::string entryName = entries->path().filename().string();
        const std::string shown = JoinShown(relative, entryName);
        // The hidden folder is skipped only at the mirror's root; a directory of that name deeper
        // down is scanned.
        if (relative == "." && entryName == Mirror::kHiddenFolder) {
            continue;
        }
        const PathStatus status = Look(entries->path());
        // Every entry's name is recorded, links and unreadable ones included, so a later name
        // choice can avoid all of them.
        directory.names.insert(entryName);
        if (status.type != fs::file_type::directory && status.type != fs::file_type::regular) {
            directory.notFiles.insert(entryName);
        }
        switch (status.type) {
        case fs::file_type::directory:
            subDirectories.emplace_back(entryName, status);
            break;
        case fs::file_type::regular:
            if (IsConflictName(entryName)) {
                scan.tree.conflictCopies.push_back(shown);
            } else {
                directory.files.push_back(DescribeEntry(entryName, entries->path(), status, scan));
            }
            break;
        case fs::file_type::symlink:
            scan.tree.links.push_back(shown);
            break;
        // No type means the entry could not be examined; its error gives the reason.
        case fs::file_type::none:
            scan.tree.unreadable.push_back(shown + ": " + ReasonText(status.error));
            break;
        default:
            break; // a device or a pipe is no document
        }
    }
    // If the listing fails partway, the files gathered so far are dropped and no subdirectory is
    // scanned, so a partial listing is never taken as the directory's content.
    if (error) {
        directory.unreadable = ReasonText(error);
        scan.tree.unreadable.push_back("folder " + relative + ": " + directory.unreadable +
                                       "; the folder is left as it is on both sides");
        directory.files.clear();
        return;
    }
    // FindFile's binary search and QuietRows' merge walk both rely on this order.
    std::sort(directory.files.begin(), directory.files.end(),
              [](const LocalFile& a, const LocalFile& b) { return a.name < b.name; });
    std::sort(subDirectories.begin(), subDirectories.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [childName, status] : subDirectories) {
        scan.tree.directories[relative].subDirectories.push_back(childName);
        ScanDirectory(JoinShown(relative, childName), path / childName, childName, status.local, scan);
    }
}

} // namespace

const LocalDirectory* LocalTree::Find(const std::string& path) const {
    const auto found = directories.find(path);
    return found == directories.end() ? nullptr : &found->second;
}

const LocalFile* LocalTree::FindFile(const std::string& directory, const std::string& name) const {
    const LocalDirectory* in = Find(directory);
    if (in == nullptr) {
        return nullptr;
    }
    const auto found =
        std::lower_bound(in->files.begin(), in->files.end(), name,
                         [](const LocalFile& file, const std::string& n) { return file.name < n; });
    return found != in->files.end() && found->name == name ? &*found : nullptr;
}

LocalTree ScanMirror(const fs::path& root, const FileRules& rules, const KnownContent& known) {
    LocalTree tree;
    const Scan scan{rules, known, tree};
    // The root is keyed "." with an empty name.
    ScanDirectory(".", root, "", Look(root).local, scan);
    return tree;
}

// JoinShown(".", "a") gives "a"; JoinShown("a", "b") gives "a/b".
std::string JoinShown(const std::string& shown, const std::string& name) {
    return shown == "." ? name : shown + "/" + name;
}

std::string ReasonText(const std::error_code& error) {
    std::string text = error.message();
    if (!text.empty()) {
        // Only the first byte is lowered: "Permission denied" becomes "permission denied".
        text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    }
    return text;
}

} // namespace KovaSync

// Which file or directory of the scanned mirror each journal entry is now: first by its place (the
// directory and name the journal knows), then by its device and inode anywhere in the mirror, then,
// for a document, as the one new file of its content. What no entry claims is new here.
#pragma once

#include "kova-sync/journal/Journal.h"
#include "kova-sync/pass/discover/LocalTree.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace KovaSync {

// The journal's entries by id, and the children of each folder in the order they were stored.
struct Base {
    explicit Base(const std::vector<JournalEntry>& entries);

    const JournalEntry* main = nullptr;
    std::map<std::int64_t, const JournalEntry*> byId;
    std::map<std::int64_t, std::vector<const JournalEntry*>> children;
};

enum class Here {
    Unchanged,
    Changed,
    Missing,
    Moved,      // the document's file is elsewhere (another name or directory)
    Excluded,   // changed and now excluded by the rules: kept as it is, never overwritten
    Unreadable, // cannot be read, or a link or something other than a file stands in its place
};

struct DocumentHere {
    Here state = Here::Missing;
    const LocalFile* file = nullptr; // Unchanged, Changed, Moved, Excluded
    std::string directory;           // the directory the file is in
    bool edited = false;             // Moved: its content changed too
    std::string reason;              // Unreadable, Excluded
};

struct FolderHere {
    enum class State { Present, Missing, Unreadable } state = State::Missing;
    std::string path;   // Present
    std::string reason; // Unreadable: what stands in its place, when the scan did not say
};

class LocalMatch {
public:
    LocalMatch(const Base& base, const LocalTree& tree);

    const FolderHere& Folder(std::int64_t id) const;
    const DocumentHere& Document(std::int64_t id) const;
    // Whether a journal entry took the directory, or the file in the directory.
    bool Claimed(const std::string& directory) const { return claimedDirectories_.count(directory) != 0; }
    bool Claimed(const std::string& directory, const std::string& name) const {
        return claimedFiles_.count({directory, name}) != 0;
    }
    void Claim(const std::string& directory) { claimedDirectories_.insert(directory); }
    // Documents in place whose file is another inode now (saved by a rename, say), and documents whose
    // file was touched (another time, the same content): what the journal is to learn of them.
    const std::vector<std::pair<std::int64_t, LocalIdentity>>& identities() const { return identities_; }
    const std::vector<std::pair<std::int64_t, ContentState>>& touched() const { return touched_; }

private:
    void MatchFolders();
    void MatchDocuments();
    void PairMissing(std::vector<const JournalEntry*>& missing);
    DocumentHere Compare(const JournalEntry& document, const LocalFile& file) const;

    const Base& base_;
    const LocalTree& tree_;
    std::map<std::int64_t, FolderHere> folders_;
    std::unordered_map<std::int64_t, DocumentHere> documents_;
    std::set<std::string> claimedDirectories_;
    std::set<std::pair<std::string, std::string>> claimedFiles_;
    std::vector<std::pair<std::int64_t, LocalIdentity>> identities_;
    std::vector<std::pair<std::int64_t, ContentState>> touched_;
};

// The directory a path names, "." for a top-level name.
std::string ParentPath(const std::string& path);

} // namespace KovaSync

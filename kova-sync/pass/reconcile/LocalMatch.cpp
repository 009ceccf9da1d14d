/*
 * Matches each journal entry to what the scan found in the mirror. The constructor runs
 * MatchFolders and then MatchDocuments, and that order matters because documents are looked up
 * under the paths their folders were given. Folders are matched breadth-first by place from the
 * main folder. Those not found are then matched by file identity, and the search by place is
 * repeated until a round finds nothing. Documents are matched by place, then by inode, then by a
 * unique content hash. The claimed sets keep any directory or file from going to two entries,
 * while identities_ and touched_ gather what the journal must learn.
 */
#include "kova-sync/pass/reconcile/LocalMatch.h"

#include <deque>

namespace KovaSync {
namespace {

// Shared defaults returned by reference for ids never matched, so callers see state Missing with
// no file.
const FolderHere kMissingFolder{};
const DocumentHere kMissingDocument{};

// A size change means edited with no further checks. For a file that was read, the hash decides.
// For an excluded file there is no hash, so its modification time decides: 100 bytes against 100
// bytes with another time counts as edited.
bool EditedSince(const ContentState& synced, const LocalFile& file) {
    if (file.content.size != synced.size) {
        return true;
    }
    // A file the rules exclude is not read: its time tells.
    return file.excluded.empty() ? file.content.hash != synced.hash
                                 : file.content.modifiedNs != synced.modifiedNs;
}

} // namespace

Base::Base(const std::vector<JournalEntry>& entries) {
    for (const JournalEntry& entry : entries) {
        // A hint at the end makes ascending ids cheap to insert; a repeated id keeps the first
        // pointer, since emplace does not overwrite.
        byId.emplace_hint(byId.end(), entry.id, &entry); // entries come in id order
        // Children keep the order of the entries given. A parentless folder becomes main, and if
        // there are several the last one wins. A parentless document lands in neither map.
        if (entry.parent) {
            children[*entry.parent].push_back(&entry);
        } else if (entry.isFolder) {
            main = &entry;
        }
    }
}

// "a/b/c.txt" gives "a/b"; "c.txt" gives ".".
std::string ParentPath(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

LocalMatch::LocalMatch(const Base& base, const LocalTree& tree) : base_(base), tree_(tree) {
    // Reserves for every entry, folders included, so inserting documents never rehashes.
    documents_.reserve(base.byId.size());
    MatchFolders();
    MatchDocuments();
}

// Returns the shared default for an unknown id rather than inserting, so the method stays const.
const FolderHere& LocalMatch::Folder(std::int64_t id) const {
    const auto found = folders_.find(id);
    return found == folders_.end() ? kMissingFolder : found->second;
}

const DocumentHere& LocalMatch::Document(std::int64_t id) const {
    const auto found = documents_.find(id);
    return found == documents_.end() ? kMissingDocument : found->second;
}

void LocalMatch::MatchFolders() {
    if (base_.main == nullptr) {
        return;
    }
    // The main folder is always Present at "." and claimed first, so no other folder can take the
    // mirror's root.
    folders_[base_.main->id] = {FolderHere::State::Present, ".", ""};
    claimedDirectories_.insert(".");
    std::deque<std::int64_t> queue{base_.main->id};
    std::vector<const JournalEntry*> deferred;
    // Relies on tree_.Find(path) being non-null. Callers check it first, or take path from
    // tree_.directories. A directory the scan could not read still counts as matched: it is
    // claimed and queued, but marked Unreadable.
    const auto enter = [&](const JournalEntry& folder, const std::string& path) {
        const LocalDirectory* directory = tree_.Find(path);
        folders_[folder.id] = {directory->unreadable.empty() ? FolderHere::State::Present
                                                             : FolderHere::State::Unreadable,
                               path, ""};
        claimedDirectories_.insert(path);
        queue.push_back(folder.id);
    };
    // Repeats until a round of identity matching enters nothing. Entering a folder queues it, so
    // its children are then sought by place under its new path.
    for (bool progress = true; progress;) {
        while (!queue.empty()) {
            const std::int64_t id = queue.front();
            queue.pop_front();
            const FolderHere here = folders_[id];
            const auto children = base_.children.find(id);
            if (children == base_.children.end()) {
                continue;
            }
            for (const JournalEntry* child : children->second) {
                const auto known = folders_.find(child->id);
                // A child still Missing is looked at again when its parent is entered later, so it
                // can match by place once the parent has a path.
                if (!child->isFolder ||
                    (known != folders_.end() && known->second.state != FolderHere::State::Missing)) {
                    continue; // matched already, by its identity
                }
                // Only a Present parent yields a path. A Missing parent leaves the path empty, so
                // the child falls through to deferred.
                const std::string path = here.state == FolderHere::State::Present
                                             ? JoinShown(here.path, child->localName)
                                             : std::string();
                const LocalDirectory* parent = path.empty() ? nullptr : tree_.Find(here.path);
                // A link or non-directory under the folder's name blocks the match; the folder is
                // Unreadable with a reason, and nothing is queued beneath it.
                if (parent != nullptr && parent->notFiles.count(child->localName) != 0) {
                    folders_[child->id] = {FolderHere::State::Unreadable, path,
                                           "a symbolic link or something other than a directory stands in "
                                           "its place; the folder is left as it is on both sides"};
                } else if (here.state == FolderHere::State::Unreadable) {
                    // Everything below an unreadable folder is Unreadable too, with no reason of
                    // its own.
                    folders_[child->id] = {FolderHere::State::Unreadable, "", ""};
                } else if (!path.empty() && tree_.Find(path) != nullptr && !Claimed(path)) {
                    enter(*child, path);
                } else {
                    // Queued as well as deferred, so its descendants are marked Missing and
                    // deferred in turn.
                    deferred.push_back(child);
                    queue.push_back(child->id); // its own children are looked for too
                    folders_[child->id] = {FolderHere::State::Missing, "", ""};
                }
            }
        }
        // Gone from its place: the same directory elsewhere is the folder, renamed or moved.
        progress = false;
        for (auto folder = deferred.begin(); folder != deferred.end();) {
            const JournalEntry& entry = **folder;
            // Takes the first unclaimed directory, in tree_.directories order, whose identity is
            // the folder's.
            const auto same =
                std::find_if(tree_.directories.begin(), tree_.directories.end(), [&](const auto& d) {
                    return !Claimed(d.first) && d.second.local.IsSameFile(entry.local);
                });
            if (same == tree_.directories.end()) {
                ++folder;
                continue;
            }
            enter(entry, same->first);
            // erase returns the next element, which is why the increment happens only on a miss.
            folder = deferred.erase(folder);
            progress = true;
        }
    }
}

// Checks run in order: unreadable, then same size and time (Unchanged without comparing hashes),
// then excluded, then hash. With no synced content, the file is Changed. A file with the same hash
// but another time stays Unchanged, and MatchDocuments records it in touched_.
DocumentHere LocalMatch::Compare(const JournalEntry& document, const LocalFile& file) const {
    DocumentHere here{Here::Unchanged, &file, "", false, ""};
    if (!file.unreadable.empty()) {
        return {Here::Unreadable, &file, "", false, file.unreadable};
    }
    const std::optional<ContentState>& synced = document.content;
    if (synced && file.content.SameSizeAndTime(*synced)) {
        return here;
    }
    if (!file.excluded.empty()) {
        return {Here::Excluded, &file, "", false, file.excluded};
    }
    if (!synced || file.content.hash != synced->hash) {
        here.state = Here::Changed;
    }
    return here;
}

void LocalMatch::MatchDocuments() {
    std::vector<const JournalEntry*> missing;
    // Only Present folders get a directory. Documents of Missing folders find no file and go to
    // PairMissing.
    for (const auto& [folderId, here] : folders_) {
        const auto children = base_.children.find(folderId);
        if (children == base_.children.end()) {
            continue;
        }
        const LocalDirectory* directory =
            here.state == FolderHere::State::Present ? tree_.Find(here.path) : nullptr;
        for (const JournalEntry* document : children->second) {
            if (document->isFolder) {
                continue;
            }
            if (here.state == FolderHere::State::Unreadable) {
                documents_[document->id] = {Here::Unreadable, nullptr, "", false, ""};
                continue;
            }
            if (directory != nullptr && directory->notFiles.count(document->localName) != 0) {
                documents_[document->id] = {
                    Here::Unreadable, nullptr, "", false,
                    "a symbolic link or something other than a file stands in its place; the document "
                    "stays on the server"};
                continue;
            }
            const LocalFile* file =
                directory == nullptr ? nullptr : tree_.FindFile(here.path, document->localName);
            if (file == nullptr) {
                missing.push_back(document);
                continue;
            }
            // Claimed before PairMissing runs, so no missing document can take a file that is
            // already in place.
            claimedFiles_.insert({here.path, file->name});
            DocumentHere matched = Compare(*document, *file);
            matched.directory = here.path;
            documents_[document->id] = matched;
            // A document matched by place but now another inode is recorded for the journal, for
            // example after a save by rename.
            if (!file->local.IsSameFile(document->local)) {
                identities_.emplace_back(document->id, file->local);
            }
            // Same size and hash but another modification time: the journal learns the new time.
            if (matched.state == Here::Unchanged && document->content &&
                file->content.modifiedNs != document->content->modifiedNs) {
                touched_.emplace_back(document->id, file->content);
            }
        }
    }
    // Runs only after every in-place file is claimed, so moves pair only with files no entry
    // holds.
    PairMissing(missing);
}

void LocalMatch::PairMissing(std::vector<const JournalEntry*>& missing) {
    if (missing.empty()) {
        return;
    }
    // A moved document counts as edited when there is no synced content to compare against, or
    // when EditedSince says so.
    const auto pair = [&](const JournalEntry& document, const std::string& directory, const LocalFile& file) {
        claimedFiles_.insert({directory, file.name});
        documents_[document.id] = {Here::Moved, &file, directory,
                                   !document.content || EditedSince(*document.content, file), ""};
    };
    // The same file (inode), whatever its content or size.
    std::map<std::pair<std::int64_t, std::int64_t>, std::pair<std::string, const LocalFile*>> byInode;
    // Only unclaimed files with a known identity are indexed. A later file with the same device
    // and inode replaces an earlier one.
    for (const auto& [path, directory] : tree_.directories) {
        for (const LocalFile& file : directory.files) {
            if (!Claimed(path, file.name) && file.local.known()) {
                byInode[{file.local.device, file.local.inode}] = {path, &file};
            }
        }
    }
    std::vector<const JournalEntry*> left;
    for (const JournalEntry* document : missing) {
        const auto found = byInode.find({document->local.device, document->local.inode});
        // Re-checks the claim because an earlier missing document in this loop may have paired
        // with the same file.
        if (found != byInode.end() && found->second.second->local.IsSameFile(document->local) &&
            !Claimed(found->second.first, found->second.second->name)) {
            pair(*document, found->second.first, *found->second.second);
        } else {
            left.push_back(document);
        }
    }
    // Then the one new file of a content that exactly one missing document had: a copy and a deletion.
    std::map<std::string, int> documents;
    std::map<std::string, std::vector<std::pair<std::string, const LocalFile*>>> files;
    // Counts missing documents per hash; empty contents are left out and never paired by content.
    for (const JournalEntry* document : left) {
        if (document->content && document->content->size > 0) {
            ++documents[document->content->hash];
        }
    }
    for (const auto& [path, directory] : tree_.directories) {
        for (const LocalFile& file : directory.files) {
            if (!Claimed(path, file.name) && file.excluded.empty() && !file.content.hash.empty()) {
                files[file.content.hash].emplace_back(path, &file);
            }
        }
    }
    for (const JournalEntry* document : left) {
        // Pairs only when exactly one missing document and exactly one unclaimed, read,
        // non-excluded file share the hash. If two missing documents both had hash H, neither is
        // paired.
        if (!document->content || document->content->size == 0 || documents[document->content->hash] != 1) {
            continue;
        }
        const auto found = files.find(document->content->hash);
        if (found != files.end() && found->second.size() == 1) {
            pair(*document, found->second.front().first, *found->second.front().second);
        }
    }
}

} // namespace KovaSync

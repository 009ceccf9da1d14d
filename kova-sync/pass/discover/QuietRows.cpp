#include "kova-sync/pass/discover/QuietRows.h"

#include "kova-sync/plugin/MapRef.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace KovaSync {
namespace {

struct Synced {
    std::string directory; // where its folder is here
    const JournalEntry* entry;
};

// The journal's documents by their folder's UniqueId, then by their own.
using SyncedDocuments = std::unordered_map<std::wstring, std::unordered_map<std::wstring, Synced>>;

// Where each folder of the journal is here, from the main folder (".") down.
std::map<std::int64_t, std::string> FolderPaths(const std::vector<JournalEntry>& entries) {
    std::map<std::int64_t, std::vector<const JournalEntry*>> children;
    std::vector<const JournalEntry*> next;
    std::map<std::int64_t, std::string> paths;
    for (const JournalEntry& entry : entries) {
        if (entry.isFolder && entry.parent) {
            children[*entry.parent].push_back(&entry);
        } else if (entry.isFolder) {
            next.push_back(&entry);
            paths.emplace(entry.id, std::string(1, '.'));
        }
    }
    while (!next.empty()) {
        const JournalEntry* folder = next.back();
        next.pop_back();
        for (const JournalEntry* child : children[folder->id]) {
            if (paths.emplace(child->id, JoinShown(paths[folder->id], child->localName)).second) {
                next.push_back(child);
            }
        }
    }
    return paths;
}

SyncedDocuments Index(const std::vector<JournalEntry>& entries) {
    const std::map<std::int64_t, std::string> paths = FolderPaths(entries);
    std::map<std::int64_t, const JournalEntry*> folders;
    for (const JournalEntry& entry : entries) {
        if (entry.isFolder) {
            folders[entry.id] = &entry;
        }
    }
    SyncedDocuments documents;
    for (const JournalEntry& entry : entries) {
        const auto folder = entry.isFolder || !entry.parent ? folders.end() : folders.find(*entry.parent);
        const auto path = folder == folders.end() ? paths.end() : paths.find(folder->first);
        if (path != paths.end()) {
            documents[folder->second->uniqueId].emplace(entry.uniqueId, Synced{path->second, &entry});
        }
    }
    return documents;
}

} // namespace

QuietRow QuietRows(const std::vector<JournalEntry>& entries, const LocalTree& local) {
    auto documents = std::make_shared<const SyncedDocuments>(Index(entries));
    return [documents, &local](const std::wstring& folder, const ListedDocument& row) {
        const auto inFolder = documents->find(folder);
        if (inFolder == documents->end()) {
            return false;
        }
        const auto found = inFolder->second.find(row.uniqueId);
        if (found == inFolder->second.end()) {
            return false;
        }
        const JournalEntry& entry = *found->second.entry;
        if (entry.listingDigest != row.digest || entry.serverVersion != VersionStamp(row.listed) ||
            !entry.content) {
            return false;
        }
        const LocalFile* file = local.FindFile(found->second.directory, entry.localName);
        return file != nullptr && file->unreadable.empty() && file->content.SameSizeAndTime(*entry.content);
    };
}

} // namespace KovaSync

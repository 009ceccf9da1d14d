/*
 * Builds the predicate that server discovery uses to tell whether a listed document row needs no
 * further reading: the journal holds the document in that folder, its file here has the size and
 * time the journal stored, and the row's digest and server version match the journal's. The index
 * is built once: FolderPaths turns the journal's folder tree into mirror paths, and Index matches
 * each folder's documents to the scanned directory's files by name. Its keys are wstring_views
 * into the journal entries, and its values point at them, so the entries vector must outlive the
 * returned predicate.
 */
#include "kova-sync/pass/discover/QuietRows.h"

#include "kova-sync/plugin/MapRef.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace KovaSync {
namespace {

// The journal's documents whose file stands unchanged at its place, by their folder's UniqueId, then
// by their own.
using UnchangedHere =
    std::unordered_map<std::wstring_view, std::unordered_map<std::wstring_view, const JournalEntry*>>;

// Where each folder of the journal is here, from the main folder (".") down.
std::map<std::int64_t, std::string> FolderPaths(const std::vector<JournalEntry>& entries) {
    std::map<std::int64_t, std::vector<const JournalEntry*>> children;
    std::vector<const JournalEntry*> next;
    std::map<std::int64_t, std::string> paths;
    for (const JournalEntry& entry : entries) {
        // A folder with no parent is taken as a root at "."; the others wait under their parent's
        // id.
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
            // emplace succeeds only the first time a folder is reached, so no folder is walked
            // twice. For example, main folder 1 at "." with child "a" (id 2), which has child "b",
            // gives 2 → "a" and its child → "a/b". A folder whose chain of parents never reaches a
            // root gets no path.
            if (paths.emplace(child->id, JoinShown(paths[folder->id], child->localName)).second) {
                next.push_back(child);
            }
        }
    }
    return paths;
}

// The folder's documents whose file is as the journal last synced it (same size and time), matched to
// the directory's files by name in one walk of both sorted lists.
void MatchUnchanged(std::vector<const JournalEntry*>& documents, const LocalDirectory& directory,
                    std::unordered_map<std::wstring_view, const JournalEntry*>& unchanged) {
    std::sort(documents.begin(), documents.end(),
              [](const JournalEntry* a, const JournalEntry* b) { return a->localName < b->localName; });
    auto file = directory.files.begin();
    for (const JournalEntry* document : documents) {
        // Both lists are sorted by the same std::string order, so the file cursor only moves
        // forward.
        while (file != directory.files.end() && file->name < document->localName) {
            ++file;
        }
        if (file != directory.files.end() && file->name == document->localName && file->unreadable.empty() &&
            document->content && file->content.SameSizeAndTime(*document->content)) {
            // emplace keeps the first entry for a UniqueId; a later duplicate does not replace it.
            unchanged.emplace(document->uniqueId, document);
        }
    }
}

UnchangedHere Index(const std::vector<JournalEntry>& entries, const LocalTree& local) {
    const std::map<std::int64_t, std::string> paths = FolderPaths(entries);
    std::map<std::int64_t, std::vector<const JournalEntry*>> documents;
    for (const JournalEntry& entry : entries) {
        if (!entry.isFolder && entry.parent) {
            documents[*entry.parent].push_back(&entry);
        }
    }
    UnchangedHere unchanged;
    for (const JournalEntry& folder : entries) {
        // Each sentinel carries a skip forward: an entry that is not a folder, a folder with no
        // path, a folder with no documents, or a directory the scan did not record is passed over.
        const auto path = folder.isFolder ? paths.find(folder.id) : paths.end();
        const auto children = path == paths.end() ? documents.end() : documents.find(folder.id);
        const LocalDirectory* directory = children == documents.end() ? nullptr : local.Find(path->second);
        // The files of an unreadable directory were cleared during the scan, so its documents are
        // never counted as unchanged.
        if (directory != nullptr && directory->unreadable.empty()) {
            MatchUnchanged(children->second, *directory, unchanged[folder.uniqueId]);
        }
    }
    return unchanged;
}

} // namespace

QuietRow QuietRows(const std::vector<JournalEntry>& entries, const LocalTree& local) {
    auto unchanged = std::make_shared<const UnchangedHere>(Index(entries, local));
    return [unchanged](const std::wstring& folder, const ListedDocument& row) {
        const auto inFolder = unchanged->find(folder);
        // A folder with no entry here, or a document not matched in it, is never quiet.
        if (inFolder == unchanged->end()) {
            return false;
        }
        const auto found = inFolder->second.find(row.uniqueId);
        if (found == inFolder->second.end()) {
            return false;
        }
        const JournalEntry& entry = *found->second;
        // Both the listing digest and the server version must equal the journal's; a change to
        // either one on the server makes the row not quiet.
        return entry.listingDigest == row.digest && entry.serverVersion == VersionStamp(row.listed);
    };
}

} // namespace KovaSync

// What changed on the server comes down: a new or changed document's version into its file's place,
// a listing's new properties into the journal, a deletion onto the local file. And the documents that
// went up in this pass take the listing's row of their folder, read again once they are there.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/pass/propagate/Propagation.h"

#include <chrono>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// The row of the document in the folder's listing; the folder is bound.
std::pair<USHORT, ListedDocument> RowOf(PassContext& pass, const FolderAt& folder,
                                        const std::wstring& uniqueId, const std::string& shown) {
    // Binds the folder first, because a listing index only means something within the bound
    // folder. A document no longer listed throws with E_FAIL, so the caller's item fails instead
    // of reading a wrong row.
    pass.listing.Bind(folder.item.map);
    const std::optional<USHORT> index = pass.listing.IndexOf(uniqueId);
    if (!index) {
        throw HostCallError{"raw_GetItemBasicProps", E_FAIL, shown,
                            "the server no longer lists the document"};
    }
    return {*index, pass.listing.Row(*index)};
}

// The stored map with the listing's row taken over, as the filter weighs a document not changed here.
MapRef TakeRow(JournalItem& document, const ListedDocument& row, bool isNew) {
    // A new document takes the listing's own map. A known one takes a copy of its stored map
    // without the issue and marker properties, then gets the marker set to 1. TakeListing merges
    // the row into it, and the row's digest is kept for the next comparison.
    MapRef work = isNew ? row.listed : CopyWithout(document.map, {kDocumentIssue, kUnchangedMarker});
    if (!isNew) {
        work->Set(kUnchangedMarker, LONG{1});
    }
    TakeListing(row.listed, row.names, work, document.listedNames);
    document.listingDigest = row.digest;
    return work;
}

// The map is set before either call, so both Insert and Update write it. Insert also supplies the
// new journal id.
void Store(PassContext& pass, JournalItem& document, const MapRef& work, bool isNew) {
    document.map = work;
    if (isNew) {
        document.id = pass.journal.Insert(document);
    } else {
        pass.journal.Update(document);
    }
}

} // namespace

void Download(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    // Journal id 0 marks a document the journal does not hold yet.
    const bool isNew = step.document == 0;
    // Skipped when an entry for this folder and UniqueId already exists, so no second entry is
    // made.
    if (isNew && pass.journal.HoldsDocument(folder.item.id, step.uniqueId)) {
        return; // its file was paired with it in this pass
    }
    JournalItem document =
        isNew ? JournalItem{{0, folder.item.id, false, step.uniqueId, step.name, std::nullopt, {}},
                            MapRef(),
                            std::nullopt}
              : pass.journal.Load(step.document);
    const std::string shown = folder.Shown(document.localName);
    // A non-empty why means a deletion here was refused: it counts as failed, and the download
    // goes on to bring the file back.
    if (!step.why.empty()) {
        ++pass.summary.failed;
        pass.console.Error("  refused  deletion of \"" + shown + "\": " + step.why +
                           "; it is downloaded again");
    }
    const fs::path file = pass.PathOf(folder.path) / document.localName;
    // The file as the last pass left it: a file saved there since is kept, never overwritten.
    const std::optional<ContentState> expected = isNew ? std::nullopt : document.content;
    // Decided before anything is written, and used only to choose the label.
    const bool restoring = !isNew && Look(file).type == fs::file_type::not_found;
    auto [index, row] = RowOf(pass, folder, document.uniqueId, shown);
    MapRef work = TakeRow(document, row, isNew);
    // Downloads into a temporary file, so the mirror's file is replaced only by a complete copy.
    const fs::path partial = pass.mirror.TemporaryFile();
    pass.console.Status("downloading " + shown);
    const auto started = std::chrono::steady_clock::now();
    BSTR listedName = nullptr;
    HRESULT hr = pass.filter->raw_RetrieveItemToPath(index, _bstr_t(partial.c_str()), &listedName, work.get(),
                                                     VARIANT_FALSE, nullptr);
    SysFreeString(listedName);
    // Properties are written only after a successful retrieve. Either failure deletes the
    // temporary file, and Check then throws.
    if (SUCCEEDED(hr)) {
        hr = pass.filter->raw_SetItemProperties(index, work.get());
    }
    std::error_code ignored;
    if (FAILED(hr)) {
        fs::remove(partial, ignored); // a failed download leaves nothing half-written behind
        Check(hr, "raw_RetrieveItemToPath");
    }
    // Described from the temporary file before the rename, so the state matches what is moved into
    // place.
    document.content = DescribeFile(partial);
    fs::create_directories(file.parent_path());
    // When the file here changed since the last pass, the download is dropped and the journal is
    // not touched, so it keeps the state it had.
    if (!MayReplace(pass, folder, document.localName, expected)) {
        fs::remove(partial, ignored);
        return;
    }
    fs::rename(partial, file); // keeps the modification time the content state holds
    // The local identity is read after the rename, from the file at its final path.
    document.local = Look(file).local;
    Store(pass, document, work, isNew);
    ++pass.summary.downloaded;
    pass.summary.bytes += static_cast<std::uintmax_t>(document.content->size);
    // New when the journal had no entry, restored when the file was missing here, changed
    // otherwise.
    const char* what = isNew ? "  new      " : restoring ? "  restored " : "  changed  ";
    pass.console.Line(std::string(what) + shown + " (" +
                      DownloadText(static_cast<std::uintmax_t>(document.content->size),
                                   std::chrono::steady_clock::now() - started) +
                      ")");
}

// Works like RowOf but names the document by localName in the error, and writes the merged map
// back to the row at once.
MapRef TakeCurrentListing(PassContext& pass, const MapRef& folder, JournalItem& document) {
    pass.listing.Bind(folder);
    const std::optional<USHORT> index = pass.listing.IndexOf(document.uniqueId);
    if (!index) {
        throw HostCallError{"raw_GetItemBasicProps", E_FAIL, document.localName,
                            "the server no longer lists the document"};
    }
    MapRef work = TakeRow(document, pass.listing.Row(*index), false);
    Check(pass.filter->raw_SetItemProperties(*index, work.get()), "raw_SetItemProperties");
    return work;
}

void Record(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    JournalItem document = pass.journal.Load(step.document);
    // Record never downloads: it only stores the listing's current properties.
    Store(pass, document, TakeCurrentListing(pass, run.folders[step.folder].item.map, document), false);
}

// Returns false when the filter lacks the deletions interface or names no key property. Remove
// then does nothing.
bool IsDeletedOnServer(PassContext& pass, const JournalItem& item) {
    ILSManualDeletionsSyncFilterPtr deletions(pass.filter);
    if (!deletions) {
        return false;
    }
    BSTR keyName = nullptr;
    Check(deletions->raw_GetKeyPropertyTag(&keyName), "raw_GetKeyPropertyTag");
    const std::wstring keyProperty = keyName == nullptr ? L"" : keyName;
    SysFreeString(keyName);
    if (keyProperty.empty()) {
        return false;
    }
    const std::wstring key = item.map.String(keyProperty);
    // Without a key, only a folder with a parent counts as deleted; the main folder and documents
    // do not.
    if (key.empty()) {
        // A folder made here has no key until a listing names it: a whole listing that does not name
        // it tells that it is gone.
        return item.isFolder && item.parent;
    }
    // Only S_OK means deleted. Any other success code, such as S_FALSE, means it is still there,
    // and a failure throws.
    const HRESULT hr = deletions->raw_IsDeleted(_bstr_t(key.c_str()), item.isFolder ? 1 : 0);
    if (FAILED(hr)) {
        throw HostCallError{"raw_IsDeleted", hr};
    }
    return hr == S_OK;
}

void RemoveDocumentFile(PassContext& pass, const JournalEntry& document, const fs::path& file,
                        const std::string& shown) {
    // The file is kept when it is a regular file whose size or time differs from the journal's.
    // The entry is removed either way, so the next pass sees the kept file as new.
    const PathStatus now = Look(file);
    if (now.type == fs::file_type::regular && document.content &&
        !now.content.SameSizeAndTime(*document.content)) {
        // The kept case counts as both failed and removed, because the journal entry goes below in
        // both branches.
        ++pass.summary.failed;
        pass.console.Error(
            "  kept     " + shown +
            ": deleted on the server, but changed here since the last sync; it goes up as a new "
            "document at the next pass");
    } else {
        // This overload of fs::remove throws when removal fails.
        if (now.type == fs::file_type::regular) {
            fs::remove(file); // a link or a directory under its name is left alone
        }
        pass.console.Line("  removed  " + shown);
    }
    pass.journal.Remove(document.id);
    ++pass.summary.removed;
}

void Remove(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const JournalItem document = pass.journal.Load(step.document);
    // Removes only after the server confirms the deletion; otherwise the step does nothing.
    if (IsDeletedOnServer(pass, document)) {
        RemoveDocumentFile(pass, document, pass.PathOf(folder.path) / document.localName,
                           folder.Shown(document.localName));
    }
}

void RecordSentUp(Propagation& run) {
    PassContext& pass = run.pass;
    // A std::map, so folders are handled in plan-index order, and each folder's documents in the
    // order they were sent.
    std::map<int, std::vector<const SentUp*>> byFolder;
    for (const SentUp& sent : run.sentUp) {
        byFolder[sent.folder].push_back(&sent);
    }
    for (const auto& folderSent : byFolder) {
        const FolderAt& folder = run.folders[folderSent.first];
        const std::vector<const SentUp*>& sentUp = folderSent.second;
        pass.ForItem(folder.path, folder.item.map, kFolderIssue, [&] {
            // Binds and runs the pre-update call, then marks the listing changed so rows are read
            // again. Every folder pays for one pre and one post call around its documents.
            pass.listing.Bind(folder.item.map);
            // What went up is in the listing from here on.
            Check(pass.filter->raw_PreContentSyncFolderUpdate(folder.item.map.get(), VARIANT_FALSE,
                                                              VARIANT_FALSE),
                  "raw_PreContentSyncFolderUpdate");
            pass.listing.Changed();
            for (const SentUp* sent : sentUp) {
                // An entry removed earlier in the pass is skipped.
                const std::optional<JournalItem> stored = pass.journal.Find(sent->document);
                if (!stored) {
                    continue;
                }
                JournalItem document = *stored;
                pass.ForItem(folder.Shown(document.localName), document.map, kDocumentIssue, [&] {
                    // A document linked by server file id may appear under another UniqueId. The
                    // first row whose FromServerFileId matches rebinds the journal entry and its
                    // in-memory copy.
                    if (!sent->serverId.empty()) {
                        // The listing's UniqueId of a document linked by id, found by that id.
                        USHORT count = 0;
                        Check(pass.filter->raw_GetItemCount(&count), "raw_GetItemCount");
                        for (USHORT index = 0; index < count; ++index) {
                            const ListedDocument listedRow = pass.listing.Row(index);
                            if (listedRow.listed.String(L"Mavisto.FromServerFileId") == sent->serverId &&
                                listedRow.uniqueId != document.uniqueId) {
                                pass.journal.Rebind(document.id, folder.item.id, listedRow.uniqueId,
                                                    document.localName);
                                document.uniqueId = listedRow.uniqueId;
                                break;
                            }
                        }
                    }
                    // RowOf binds the folder again and throws when the document is not listed.
                    auto [row, listed] =
                        RowOf(pass, folder, document.uniqueId, folder.Shown(document.localName));
                    MapRef work = TakeRow(document, listed, false);
                    BSTR listedName = nullptr;
                    // Reads the document again into sent->copy, then writes the merged map back to
                    // the row and stores it in the journal.
                    const HRESULT hr = pass.filter->raw_RetrieveItemToPath(
                        row, _bstr_t(sent->copy.c_str()), &listedName, work.get(), VARIANT_TRUE, nullptr);
                    SysFreeString(listedName);
                    Check(hr, "raw_RetrieveItemToPath");
                    Check(pass.filter->raw_SetItemProperties(row, work.get()), "raw_SetItemProperties");
                    Store(pass, document, work, false);
                });
            }
            // Runs once per folder, after all of that folder's documents.
            Check(pass.filter->raw_PostContentSyncFolderUpdate(folder.item.map.get(), VARIANT_FALSE,
                                                               VARIANT_FALSE),
                  "raw_PostContentSyncFolderUpdate");
        });
    }
}

} // namespace KovaSync

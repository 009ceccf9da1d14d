// What changed here goes up: a new version, a new document, a deletion. Nothing local is lost: a
// conflict keeps the local file under a conflict name, a refused change leaves the file as it is.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/propagate/Propagation.h"
#include "kova-sync/settings/SettingsStore.h"

#include <algorithm>
#include <set>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Properties the driver keeps on a document whose local change was refused: the content refused and
// why. The change is sent again only when the file changes again.
const wchar_t* const kRefusedHash = L"KovaSync.RefusedContentHash";
const wchar_t* const kRefusedReason = L"KovaSync.RefusedReason";

void Refused(PassContext& pass, JournalItem& document, const std::string& shown, const std::string& what,
             const std::string& reason, const std::string& hash) {
    document.map->Set(kRefusedHash, Platform::Utf8ToWide(hash));
    document.map->Set(kRefusedReason, Platform::Utf8ToWide(reason));
    pass.journal.Update(document);
    ++pass.summary.failed;
    pass.console.Error("  refused  " + what + " of \"" + shown + "\": " + reason +
                       "; the local file is kept as it is");
}

// A change that did not reach the server (the connection failed, the server did not answer): nothing
// is marked; it goes up at the next pass.
void Unsent(PassContext& pass, const std::string& shown, const std::string& what, const std::string& reason) {
    ++pass.summary.failed;
    pass.console.Error("  failed   " + what + " of \"" + shown + "\": " + reason +
                       "; the server was not reached, it is sent at the next pass");
}

const wchar_t* const kServerFileId = L"Mavisto.FromServerFileId";

void CountUpload(PassContext& pass, const LocalFile& file) {
    ++pass.summary.uploaded;
    pass.summary.bytesUp += static_cast<std::uintmax_t>(file.content.size);
}

std::string SizeOf(const LocalFile& file) {
    return SizeText(static_cast<std::uintmax_t>(file.content.size));
}

// The file's journal entry made from the listed document that holds what went up (copy), which a
// pass cut short sent (pending) or a download it did not record.
void TakeListed(Propagation& run, int folderIndex, const ListedDocument& listed, const LocalFile& file,
                const std::optional<PendingSend>& pending, const fs::path& copy) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[folderIndex];
    // The file as it went up; edited since, it goes up as a new version at the next pass.
    const bool asSent = !pending || file.content.hash == pending->hash;
    const ContentState content = asSent ? file.content : ContentState{pending->size, 0, pending->hash};
    JournalItem document{{0, folder.item.id, false, listed.uniqueId, file.name, content, file.local},
                         listed.listed,
                         std::nullopt};
    Transaction transaction(pass.journal.database());
    document.id = pass.journal.Insert(document);
    if (pending) {
        pass.pending.Forget(pending->id);
    }
    transaction.Commit();
    run.sentUp.push_back({folderIndex, document.id, copy});
    pass.console.Line("  adopted  " + folder.Shown(file.name) +
                      (pending ? ": it went up in a pass that was cut short; not sent again"
                               : ": the server's document of its name holds its content; not sent"));
}

// The server's document of the file's name in the folder that holds its content: one a pass cut
// short sent (pending), or a download it did not record. The file's journal entry is then made from
// it, and nothing goes up.
// The folder's listed documents by their names as listed (file name, title, local name), made once.
const std::multimap<std::string, const ListedDocument*>& ListedByName(Propagation& run, int folderIndex) {
    auto found = run.listedByName.find(folderIndex);
    if (found != run.listedByName.end()) {
        return found->second;
    }
    std::multimap<std::string, const ListedDocument*>& byName = run.listedByName[folderIndex];
    if (const ServerFolder* onServer = run.server.Folder(run.folders[folderIndex].item.uniqueId)) {
        for (const ListedDocument& listed : onServer->documents) {
            const std::set<std::string> names{Platform::WideToUtf8(listed.listed.String(L"FileName")),
                                              Platform::WideToUtf8(listed.listed.String(L"DisplayName")),
                                              CandidateName(DisplayName(listed.listed), true)};
            for (const std::string& name : names) {
                byName.emplace(name, &listed);
            }
        }
    }
    return byName;
}

bool AdoptListed(Propagation& run, int folderIndex, const LocalFile& file,
                 const std::optional<PendingSend>& pending) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[folderIndex];
    const ServerFolder* onServer = run.server.Folder(folder.item.uniqueId);
    if (onServer == nullptr) {
        return false;
    }
    if (pending && !onServer->complete) {
        // A row that could not be read may be the document a cut-short pass sent: nothing goes up
        // until the listing can be read whole.
        throw HostCallError{"raw_GetItemBasicProps", E_FAIL, "",
                            "a row of the folder's listing cannot be read"};
    }
    const std::string& hash = pending ? pending->hash : file.content.hash;
    // The document a cut-short pass stored and linked is known by its server file id: nothing comes
    // down to tell it.
    const bool byId = pending && !pending->serverId.empty();
    for (const ListedDocument& listed : onServer->documents) {
        if (byId && listed.listed.String(kServerFileId) == pending->serverId &&
            !pass.journal.HoldsDocument(folder.item.id, listed.uniqueId)) {
            std::optional<fs::path> copy;
            if (file.content.hash == hash) {
                copy = Snapshot(pass, file, folder.Shown(file.name));
            }
            if (!copy) {
                fs::path downloaded;
                ServerContent(pass, folder.item.map, listed.uniqueId, downloaded);
                copy = downloaded;
            }
            TakeListed(run, folderIndex, listed, file, pending, *copy);
            return true;
        }
    }
    const auto [first, last] = ListedByName(run, folderIndex).equal_range(file.name);
    for (auto named = first; named != last; ++named) {
        const ListedDocument& listed = *named->second;
        if (pass.journal.HoldsDocument(folder.item.id, listed.uniqueId)) {
            continue;
        }
        fs::path copy;
        if (ServerContent(pass, folder.item.map, listed.uniqueId, copy) != hash) {
            std::error_code ignored;
            fs::remove(copy, ignored);
            continue;
        }
        TakeListed(run, folderIndex, listed, file, pending, copy);
        return true;
    }
    return false;
}

// Who holds the document checked out, as the server says now.
std::wstring LockHolder(PassContext& pass, const JournalItem& document) {
    ILSOnlineCheckPtr online(pass.filter);
    if (!online) {
        return L"";
    }
    MapRef item = UnchangedCopy(document.map);
    LONG change = 0;
    Check(online->raw_HasChangesOnline(pass.mainMap.get(), item.get(), &change, pass.informer),
          "raw_HasChangesOnline");
    pass.listing.Forget();
    return item.String(kCheckoutUser);
}

// Where the content of a stored document that a pass cut short sent is known from.
enum class StoredContent {
    AsTheRowSays, // the document the row names by its id holds what the row says went up
    AsDownloaded, // a document the search found may hold what another cut-short pass sent
};

// The document's properties as the server lists them now (its row is read whole when its file
// changed here), else as the journal has them.
const MapRef& OnServerNow(const Propagation& run, const FolderAt& folder, const JournalItem& document) {
    const ListedDocument* listed = run.server.Document(folder.item.uniqueId, document.uniqueId);
    return listed != nullptr && listed->whole ? listed->listed : document.map;
}

// The document a pass cut short stored but did not put in its folder (its id is on the pending row, or
// the search found it): linked into the folder by id, not sent again. The file's journal entry is made
// from it. Tells whether it was linked.
bool LinkStored(Propagation& run, const DocumentStep& step, const PendingSend& pending,
                StoredContent stored) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const LocalFile& file = *step.file;
    const std::string shown = folder.Shown(file.name);
    pass.listing.Bind(folder.item.map);
    MapRef item;
    const SendResult result = pass.host.Link(folder.item.map, pending.serverId, item);
    pass.listing.Forget(); // the folder is listed again: a link leaves the filter's listing as it was
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error("  failed   \"" + shown +
                           "\": the document an earlier pass stored for it could not be put in its folder: " +
                           result.reason + "; the next pass tries again");
        return false;
    }
    const std::wstring uniqueId = item.String(kUniqueId);
    std::optional<fs::path> copy;
    if (stored == StoredContent::AsTheRowSays && file.content.hash == pending.hash) {
        copy = Snapshot(pass, file, shown);
    }
    ContentState sent{pending.size, 0, pending.hash};
    if (!copy) {
        fs::path downloaded;
        const std::string hash = ServerContent(pass, folder.item.map, uniqueId, downloaded);
        copy = downloaded;
        if (stored == StoredContent::AsDownloaded) {
            sent = {static_cast<std::int64_t>(fs::file_size(downloaded)), 0, hash};
        }
    }
    // The file as it went up; edited since, it goes up as a new version at the next pass.
    const ContentState content = file.content.hash == sent.hash ? file.content : sent;
    JournalItem document{
        {0, folder.item.id, false, uniqueId, file.name, content, file.local}, item, std::nullopt};
    {
        Transaction transaction(pass.journal.database());
        document.id = pass.journal.Insert(document);
        pass.pending.Forget(pending.id);
        if (step.document != 0) {
            pass.journal.Remove(step.document);
        }
        transaction.Commit();
    }
    run.sentUp.push_back({step.folder, document.id, *copy, pending.serverId});
    pass.console.Line(
        "  linked   " + shown +
        ": stored on the server by a pass that was cut short; put in its folder, not sent again");
    return true;
}

// The other copies that cut-short sends of the file stored, once one of them is its document: each
// removed.
void RemoveOtherCopies(PassContext& pass, const FolderAt& folder, const std::string& shown,
                       const std::vector<std::wstring>& others) {
    std::size_t removed = 0;
    for (const std::wstring& serverId : others) {
        const SendResult result = RemoveStored(pass, folder, serverId);
        if (!result.done()) {
            ++pass.summary.failed;
            pass.console.Error("  failed   \"" + shown +
                               "\": another copy that a pass cut short stored could not be removed: " +
                               result.reason + "; it stays on the server in no folder");
            continue;
        }
        ++removed;
    }
    if (removed > 0) {
        pass.console.Line("  removed  " + shown + " on the server: " + std::to_string(removed) +
                          (removed == 1 ? " more copy" : " more copies") +
                          " stored by passes that were cut short");
    }
}

} // namespace

void LinkLeftOver(Propagation& run) {
    PassContext& pass = run.pass;
    for (const PendingSend& pending : pass.pending.All(PendingSend::Kind::Document)) {
        const auto folder = std::find_if(run.folders.begin(), run.folders.end(),
                                         [&](const FolderAt& at) { return at.item.id == pending.folder; });
        if (folder == run.folders.end() || !folder->ready ||
            Look(pass.PathOf(folder->path) / pending.localName).type != fs::file_type::not_found) {
            continue; // its file is there: its Send links it
        }
        // Its file is gone: the document is linked, then deleted as a file deleted here is.
        const std::string shown = folder->Shown(pending.localName);
        pass.ForItem(shown, MapRef(), kDocumentIssue, [&] {
            std::vector<std::wstring> stored{pending.serverId};
            if (pending.serverId.empty()) {
                const StoredCopies copies = FindStoredCopies(pass, *folder, pending, pending.localName);
                if (!copies.unsearched.empty()) {
                    NoteUnsearched(pass, shown, copies, false);
                }
                stored = copies.serverIds;
            }
            for (const std::wstring& serverId : stored) {
                const SendResult result = RemoveStored(pass, *folder, serverId);
                if (!result.done()) {
                    ++pass.summary.failed;
                    pass.console.Error(
                        "  failed   \"" + shown +
                        "\": the document an earlier pass stored for it (its file is gone since) "
                        "could not be removed: " +
                        result.reason + "; the next pass tries again");
                    return;
                }
            }
            pass.pending.Forget(pending.id);
            if (!stored.empty()) {
                pass.console.Line("  removed  " + shown + " on the server: stored by " +
                                  (stored.size() == 1 ? std::string("a pass that was")
                                                      : std::to_string(stored.size()) + " passes that were") +
                                  " cut short, its file is gone since");
            }
        });
    }
}

void Upload(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    JournalItem document = pass.journal.Load(step.document);
    const std::string shown = folder.Shown(document.localName);
    const LocalFile& file = *step.file;
    if (pass.options.downloadOnly) {
        ++pass.summary.keptLocal;
        pass.console.Line("  kept     " + shown + ": changed here; not sent (--download-only)");
        return;
    }
    if (Platform::WideToUtf8(document.map.String(kRefusedHash)) == file.content.hash) {
        ++pass.summary.failed;
        pass.console.Error("  refused  \"" + shown +
                           "\" before: " + Platform::WideToUtf8(document.map.String(kRefusedReason)) +
                           "; it is sent again when it changes");
        return;
    }
    const MapRef& onServer = OnServerNow(run, folder, document);
    if (IsReadOnlyOnServer(onServer)) {
        Refused(pass, document, shown, "the new version", "the document is read-only on the server",
                file.content.hash);
        return;
    }
    const std::optional<fs::path> copy = Snapshot(pass, file, shown);
    if (!copy) {
        return;
    }
    pass.listing.Bind(folder.item.map);
    MapRef work = CopyWithout(document.map, {kDocumentIssue, kUnchangedMarker});
    pass.console.Status("sending " + shown);
    // The upload locks the document: should the pass end before the filter released the lock, the
    // journal keeps it for the next pass to release. A lock the document had before (the user's own
    // checkout) is not the upload's to release.
    const std::int64_t lockRow =
        onServer.String(kCheckoutUser).empty()
            ? pass.pending.RecordLock(folder.item.id, document.id, document.localName)
            : 0;
    const SendResult result = pass.host.Update(folder.item.map, *copy, document.localName, work);
    pass.listing.Changed();
    if (!result.transport) {
        pass.pending.Forget(lockRow); // the server answered: the filter released the lock it took
    }
    if (result.kind == SendResult::Kind::Conflict && !step.serverChanged) {
        DocumentStep merge = step;
        merge.serverChanged = true; // weighed once: a conflict after that keeps a conflict copy
        Merge(run, merge);
        return;
    }
    if (result.kind == SendResult::Kind::Conflict) {
        KeepConflictCopy(pass, folder, document.localName);
        DocumentStep download = step;
        download.file.reset();
        Download(run, download);
        return;
    }
    if (!result.done() && result.transport) {
        Unsent(pass, shown, "the new version", result.reason);
        return;
    }
    if (!result.done()) {
        Refused(pass, document, shown, "the new version", result.reason, file.content.hash);
        return;
    }
    // The server's version is the one after the synced one, which this upload made: a pass that ends
    // before the listing is read again leaves the next one its own upload to recognise, not a new
    // version of the server's to download.
    const Host::PropertyValue* synced = document.map->Find(L"VersionId");
    if (const auto* before = synced == nullptr ? nullptr : std::get_if<LONG>(synced)) {
        work->Set(L"VersionId", LONG{*before + 1});
    }
    document.map = CopyWithout(work, {kRefusedHash, kRefusedReason});
    document.content = file.content;
    pass.journal.Update(document);
    run.sentUp.push_back({step.folder, document.id, *copy});
    CountUpload(pass, file);
    pass.console.Line("  sent     " + shown + " (new version, " + SizeOf(file) + ")");
}

// Edited here and on the server: when the server's version holds the file's bytes, the pair is
// synced; when it holds what the last pass synced, only the file changed; else the file is kept under
// a conflict name and the server's version takes its place.
void Merge(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const JournalItem document = pass.journal.Load(step.document);
    fs::path copy;
    const std::string server = ServerContent(pass, folder.item.map, document.uniqueId, copy);
    if (server == step.file->content.hash) {
        pass.journal.SetContent(document.id, step.file->content);
        run.sentUp.push_back({step.folder, document.id, copy});
        pass.console.Line("  same     " + folder.Shown(document.localName) +
                          ": changed here and on the server to the same content; nothing to send");
        return;
    }
    std::error_code ignored;
    fs::remove(copy, ignored);
    if (document.content && server == document.content->hash) {
        DocumentStep upload = step;
        upload.kind = DocumentStep::Kind::Upload;
        upload.serverChanged = true;
        Upload(run, upload);
        return;
    }
    KeepConflictCopy(pass, folder, document.localName);
    DocumentStep download = step;
    download.kind = DocumentStep::Kind::Download;
    download.file.reset();
    Download(run, download);
}

void Send(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const LocalFile& file = *step.file;
    const std::string shown = folder.Shown(file.name);
    if (IsReadOnlyOnServer(folder.item.map)) {
        ++pass.summary.failed;
        pass.console.Error("  refused  upload of \"" + shown +
                           "\": the folder is read-only on the server; the local file is kept as it is");
        return;
    }
    const std::optional<PendingSend> pending =
        pass.pending.Find(PendingSend::Kind::Document, folder.item.id, file.name);
    if (AdoptListed(run, step.folder, file, pending)) {
        return;
    }
    if (pending && !pending->serverId.empty()) {
        LinkStored(run, step, *pending, StoredContent::AsTheRowSays);
        return;
    }
    const std::string uploadName = step.serverName.empty() ? file.name : step.serverName;
    if (pending) {
        // The pass that recorded the row ended before the server's answer came: what it stored is
        // looked for before the file goes up again.
        const StoredCopies copies = FindStoredCopies(pass, folder, *pending, uploadName);
        if (!copies.serverIds.empty()) {
            PendingSend found = *pending;
            found.serverId = copies.serverIds.front();
            if (LinkStored(run, step, found, StoredContent::AsDownloaded)) {
                RemoveOtherCopies(pass, folder, shown,
                                  {copies.serverIds.begin() + 1, copies.serverIds.end()});
            }
            return;
        }
        if (!copies.unsearched.empty()) {
            NoteUnsearched(pass, shown, copies, true);
        }
    }
    const std::optional<fs::path> copy = Snapshot(pass, file, shown);
    if (!copy) {
        return;
    }
    // Kept when the send fails: the server may have stored it all the same.
    const std::int64_t pendingId = pass.pending.Record(PendingSend::Kind::Document, folder.item.id,
                                                       std::nullopt, file.name, file.content);
    pass.listing.Bind(folder.item.map);
    MapRef item;
    pass.console.Status("sending " + shown);
    const SendResult result =
        pass.host.AddNew(folder.item.map, *copy, uploadName, item, [&](const std::wstring& serverId) {
            pass.pending.NoteServerId(pendingId, serverId);
        });
    pass.listing.Changed();
    if (!result.done() && !item.String(kServerFileId).empty()) {
        ++pass.summary.failed;
        pass.console.Error("  failed   upload of \"" + shown +
                           "\": it was stored on the server but not put in its folder: " + result.reason +
                           "; the next pass puts it there, without sending it again");
        return;
    }
    if (!result.done() && result.transport) {
        Unsent(pass, shown, "upload", result.reason);
        return;
    }
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error("  refused  upload of \"" + shown + "\": " + result.reason +
                           "; the local file is kept as it is");
        return;
    }
    JournalItem document{
        {0, folder.item.id, false, item.String(kUniqueId), file.name, file.content, file.local},
        item,
        std::nullopt};
    {
        Transaction transaction(pass.journal.database());
        document.id = pass.journal.Insert(document);
        pass.pending.Forget(pendingId);
        if (step.document != 0) {
            pass.journal.Remove(step.document); // the document it replaces is gone from the server
        }
        transaction.Commit();
    }
    run.sentUp.push_back({step.folder, document.id, *copy});
    CountUpload(pass, file);
    pass.console.Line("  sent     " + shown + " (new document" + (step.why.empty() ? "" : ": " + step.why) +
                      ", " + SizeOf(file) + ")");
    if (!result.note.empty()) {
        pass.console.Line("           " + result.note);
    }
}

void Delete(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const JournalItem document = pass.journal.Load(step.document);
    const std::string shown = folder.Shown(document.localName);
    const ListedDocument* listed = run.server.Document(folder.item.uniqueId, document.uniqueId);
    if (listed != nullptr && !listed->listed.String(kCheckoutUser).empty()) {
        const std::wstring holder = LockHolder(pass, document);
        if (!SameUser(holder, LoginUser())) {
            DocumentStep restore = step;
            restore.kind = DocumentStep::Kind::Download;
            restore.why = "the document is checked out by " +
                          (holder.empty() ? std::string("another user") : Platform::WideToUtf8(holder)) +
                          " on the server";
            Download(run, restore);
            return;
        }
    }
    pass.listing.Bind(folder.item.map);
    const SendResult result = pass.host.Delete(UnchangedCopy(document.map));
    pass.listing.Changed();
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error(result.Label() + "deletion of \"" + shown + "\": " + result.reason +
                           "; it is downloaded again");
        DocumentStep restore = step;
        restore.kind = DocumentStep::Kind::Download;
        Download(run, restore);
        return;
    }
    pass.journal.Remove(document.id);
    ++pass.summary.deletedOnServer;
    pass.console.Line("  deleted  " + shown + " on the server");
}

std::wstring LoginUser() {
    const std::optional<SettingValue> user = ReadSetting(L"MeridioSync.UserName");
    return user ? user->text : L"";
}

} // namespace KovaSync

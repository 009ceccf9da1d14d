// What changed here goes up: a new version, a new document, a deletion. Nothing local is lost: a
// conflict keeps the local file under a conflict name, a refused change leaves the file as it is.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/propagate/Propagation.h"

#include <set>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Properties the driver keeps on a document whose local change was refused: the content refused and
// why. The change is sent again only when the file changes again.
const wchar_t* const kRefusedHash = L"KovaSync.RefusedContentHash";
const wchar_t* const kRefusedReason = L"KovaSync.RefusedReason";
const std::wstring kReadOnly = L"0x0000000000000001";

void Refused(PassContext& pass, JournalItem& document, const std::string& shown, const std::string& what,
             const SendResult& refusal, const std::string& hash) {
    const std::string& reason = refusal.reason;
    document.map->Set(kRefusedHash, Platform::Utf8ToWide(hash));
    document.map->Set(kRefusedReason, Platform::Utf8ToWide(reason));
    pass.journal.Update(document);
    ++pass.summary.failed;
    pass.console.Error(refusal.Label() + what + " of \"" + shown + "\": " + reason +
                       "; the local file is kept as it is");
}

void CountUpload(PassContext& pass, const LocalFile& file) {
    ++pass.summary.uploaded;
    pass.summary.bytesUp += static_cast<std::uintmax_t>(file.content.size);
}

std::string SizeOf(const LocalFile& file) {
    return SizeText(static_cast<std::uintmax_t>(file.content.size));
}

// The server's document of the file's name in the folder that holds its content: one a pass cut
// short sent (pending), or a download it did not record. The file's journal entry is then made from
// it, and nothing goes up.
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
    std::set<std::wstring> known;
    for (const JournalEntry& entry : pass.journal.Entries(folder.item.id)) {
        known.insert(entry.uniqueId);
    }
    for (const ListedDocument& listed : onServer->documents) {
        const std::set<std::string> names{Platform::WideToUtf8(listed.listed.String(L"FileName")),
                                          Platform::WideToUtf8(listed.listed.String(L"DisplayName")),
                                          CandidateName(DisplayName(listed.listed), true)};
        if (known.count(listed.uniqueId) != 0 || names.count(file.name) == 0) {
            continue;
        }
        fs::path copy;
        if (ServerContent(pass, folder.item.map, listed.uniqueId, copy) != hash) {
            std::error_code ignored;
            fs::remove(copy, ignored);
            continue;
        }
        // The file as it went up; edited since, it goes up as a new version at the next pass.
        const ContentState content =
            file.content.hash == hash ? file.content : ContentState{pending->size, 0, pending->hash};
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
        return true;
    }
    return false;
}

} // namespace

void Upload(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    JournalItem document = pass.journal.Load(*pass.journal.Find(step.document));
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
    if (document.map.String(L"ows-PermMask") == kReadOnly) {
        Refused(pass, document, shown, "the new version",
                {SendResult::Kind::Refused, "the document is read-only on the server", false, ""},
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
    const SendResult result = pass.host.Update(folder.item.map, *copy, document.localName, work);
    pass.listing.Changed();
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
    if (!result.done()) {
        Refused(pass, document, shown, "the new version", result, file.content.hash);
        return;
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
    const JournalItem document = pass.journal.Load(*pass.journal.Find(step.document));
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
    if (folder.item.map.String(L"KOVA.PermMask2") == kReadOnly) {
        ++pass.summary.failed;
        pass.console.Error("  refused  upload of \"" + shown +
                           "\": the folder is read-only on the server; the local file is kept as it is");
        return;
    }
    if (AdoptListed(run, step.folder, file,
                    pass.pending.Find(PendingSend::Kind::Document, folder.item.id, file.name))) {
        return;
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
    const SendResult result = pass.host.AddNew(folder.item.map, *copy, file.name, item);
    pass.listing.Changed();
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error(result.Label() + "upload of \"" + shown + "\": " + result.reason +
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
    const JournalItem document = pass.journal.Load(*pass.journal.Find(step.document));
    const std::string shown = folder.Shown(document.localName);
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

} // namespace KovaSync

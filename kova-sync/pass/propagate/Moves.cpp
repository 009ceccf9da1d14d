// A document renamed or moved on one side follows on the other, keeping its id and its history. A new
// version made meanwhile on either side goes to the moved document: sent up, brought down, or, when
// both sides changed it, weighed as any edit on both sides is.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/pass/propagate/Propagation.h"
#include "kova-sync/settings/SettingsStore.h"

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Whether a deletion removes only the folder's reference while another folder holds the document
// (MeridioSync.DeleteType 2 or 3), rather than the document itself.
bool DeletionKeepsOtherReferences() {
    const std::optional<SettingValue> setting = ReadSetting(L"MeridioSync.DeleteType");
    const std::wstring type = setting && setting->type == REG_DWORD ? setting->text : L"3";
    return type == L"2" || type == L"3";
}

// After the move, the document's version as the step found it on either side.
void ThenTheVersions(Propagation& run, const DocumentStep& step, const std::optional<fs::path>& copy) {
    DocumentStep next = step;
    if (step.serverChanged) {
        next.kind = step.edited ? DocumentStep::Kind::Merge : DocumentStep::Kind::Download;
    } else if (step.edited && step.kind == DocumentStep::Kind::Follow) {
        next.kind = DocumentStep::Kind::Upload;
    } else {
        if (copy) {
            run.sentUp.push_back({step.folder, step.document, *copy});
        } else {
            next.kind = DocumentStep::Kind::Record;
            Record(run, next);
        }
        return;
    }
    if (next.file) {
        next.file->name = step.name;
        next.file->path = run.pass.PathOf(run.folders[step.folder].path) / step.name;
    }
    if (next.kind == DocumentStep::Kind::Merge) {
        Merge(run, next);
    } else if (next.kind == DocumentStep::Kind::Download) {
        Download(run, next);
    } else {
        Upload(run, next);
    }
}

// A move a pass cut short left half way: the document is in the destination already and still in
// the source, whose reference goes.
bool FinishMove(PassContext& pass, const MapRef& source, JournalItem& document, const std::string& shown) {
    if (!DeletionKeepsOtherReferences()) {
        ++pass.summary.failed;
        pass.console.Error(
            "  failed   move of \"" + shown +
            "\": a pass that was cut short left the document in two folders on the server, and "
            "MeridioSync.DeleteType deletes documents rather than references; remove it from its "
            "old folder on the server, then run the pass again");
        return false;
    }
    pass.listing.Bind(source);
    const SendResult removed = pass.host.Delete(UnchangedCopy(document.map));
    pass.listing.Changed();
    if (!removed.done()) {
        ++pass.summary.failed;
        pass.console.Error(removed.Label() + "move of \"" + shown + "\": " + removed.reason +
                           "; the document stays in both folders on the server");
        return false;
    }
    return true;
}

// The document is stored under its new folder and name, with what else the step changed, at once.
void StoreMoved(PassContext& pass, JournalItem& document, std::int64_t folder, const std::string& name) {
    document.localName = name;
    Transaction transaction(pass.journal.database());
    pass.journal.Move(document.id, folder, name);
    pass.journal.Update(document);
    transaction.Commit();
}

void RenameAfterTheVersions(Propagation& run, const DocumentStep& step, JournalItem& document,
                            const MapRef& work, const std::string& shown, bool moved) {
    PassContext& pass = run.pass;
    const FolderAt& to = run.folders[step.folder];
    const bool renamed = document.localName != step.name;
    document.map = work;
    StoreMoved(pass, document, to.item.id, step.name);
    ++pass.summary.relocated;
    pass.console.Line(std::string(moved ? "  moved    " : "  renamed  ") + shown +
                      (moved ? " (moved on the server)" : ""));
    ThenTheVersions(run, step, std::nullopt);
    if (!renamed) {
        return;
    }
    JournalItem current = pass.journal.Load(document.id);
    MapRef renaming = UnchangedCopy(current.map);
    pass.listing.Bind(to.item.map);
    const SendResult result =
        pass.host.Rename(to.item.map, pass.PathOf(to.path) / current.localName, current.localName, renaming);
    pass.listing.Changed();
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error(result.Label() + "rename of \"" + shown + "\" on the server: " + result.reason +
                           "; the file keeps its new name here");
        return;
    }
    current.map = renaming;
    pass.journal.Update(current);
    run.sentUp.push_back({step.folder, current.id, pass.PathOf(to.path) / current.localName});
}

} // namespace

void Relocate(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& to = run.folders[step.folder];
    JournalItem document = pass.journal.Load(step.document);
    const LocalFile& file = *step.file;
    const std::string oldShown = JoinShown(step.fromPath, document.localName);
    const std::string newShown = to.Shown(step.name);
    const ServerFolder* source = run.server.Folder(step.sourceFolder);
    const bool moved = step.sourceFolder != to.item.uniqueId;
    const bool renamed = document.localName != step.name;
    const bool oversized = !file.excluded.empty();
    // An edit over the size limit is not sent; an edit on both sides is weighed once it has moved.
    const bool sendsContent = step.edited && !step.serverChanged && !oversized;
    std::optional<fs::path> copy;
    if (!oversized && !step.serverChanged) {
        copy = Snapshot(pass, file, file.name);
        if (!copy) {
            return;
        }
    }
    MapRef work = UnchangedCopy(document.map);
    if (moved && source != nullptr) {
        if (run.server.Document(to.item.uniqueId, document.uniqueId) != nullptr) {
            if (!FinishMove(pass, source->map, document, oldShown)) {
                return;
            }
        } else {
            bool offered = true;
            pass.listing.Bind(source->map);
            const SendResult result = pass.host.Move(source->map, to.item.map, work, offered);
            pass.listing.Forget();
            if (!offered || !result.done()) {
                ++pass.summary.failed;
                pass.console.Error(result.Label() + "move of \"" + oldShown +
                                   "\": " + (offered ? result.reason : "the filter does not move documents") +
                                   "; the document stays where it is on the server");
                return;
            }
            // A moved item is the server's new copy in its new folder, which has no server version yet.
            work = CopyWithout(work, {L"Mavisto.FromServerVersion"});
        }
    }
    if (step.serverChanged) {
        // A new version on the server: it comes down into the new name (or is weighed against an edit
        // there) first, so that the rename goes to the version the server has.
        RenameAfterTheVersions(run, step, document, work, oldShown + " -> " + newShown, moved);
        return;
    }
    if (renamed || sendsContent) {
        // A new version and a new name go up in one update: the document keeps its history.
        pass.listing.Bind(to.item.map);
        const SendResult result =
            sendsContent ? pass.host.Update(to.item.map, *copy, step.name, work, renamed)
                         : pass.host.Rename(to.item.map, copy.value_or(file.path), step.name, work);
        pass.listing.Changed();
        if (!result.done()) {
            ++pass.summary.failed;
            pass.console.Error(result.Label() + std::string(sendsContent ? "new version" : "rename") +
                               " of \"" + oldShown + "\": " + result.reason +
                               "; the local file is kept as it is");
            if (!moved) {
                return;
            }
        }
    }
    document.map = work;
    document.local = file.local;
    if (copy) {
        document.content = file.content;
    }
    StoreMoved(pass, document, to.item.id, step.name);
    ++pass.summary.relocated;
    if (sendsContent) {
        ++pass.summary.uploaded;
        pass.summary.bytesUp += static_cast<std::uintmax_t>(file.content.size);
    }
    const std::string version =
        "with a new version of " + SizeText(static_cast<std::uintmax_t>(file.content.size));
    pass.console.Line(std::string(moved ? "  moved    " : "  renamed  ") + oldShown + " -> " + newShown +
                      (moved ? " (moved on the server, " + (sendsContent ? version : "nothing uploaded") + ")"
                       : sendsContent ? " (" + version + ")"
                                      : ""));
    if (oversized) {
        pass.console.Line("  excluded " + newShown + " (" + file.excluded + ")");
        DocumentStep record = step;
        record.kind = DocumentStep::Kind::Record;
        Record(run, record); // the version the rename left
        return;
    }
    ThenTheVersions(run, step, copy);
}

void Follow(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& to = run.folders[step.folder];
    JournalItem document = pass.journal.Load(step.document);
    const std::string fileName = step.file ? step.file->name : document.localName;
    const fs::path from = pass.PathOf(step.fromPath) / fileName;
    const fs::path target = pass.PathOf(to.path) / step.name;
    if (from != target) {
        if (Look(target).type != fs::file_type::not_found) {
            return; // made here since the scan: it is not overwritten
        }
        fs::create_directories(target.parent_path());
        fs::rename(from, target);
    }
    {
        Transaction transaction(pass.journal.database());
        pass.journal.Move(document.id, to.item.id, step.name);
        if (!step.serverChanged) {
            // The document as the listing of its new folder gives it; a new version there is taken
            // with its content only.
            document.localName = step.name;
            document.map = TakeCurrentListing(pass, to.item.map, document);
            pass.journal.Update(document);
        }
        transaction.Commit();
    }
    const bool moved = step.fromPath != to.path;
    ++pass.summary.followed;
    pass.console.Line(std::string(moved ? "  moved    " : "  renamed  ") +
                      JoinShown(step.fromPath, fileName) + " -> " + to.Shown(step.name) +
                      (moved ? " (moved on the server)" : " (renamed on the server)"));
    ThenTheVersions(run, step, std::nullopt);
}

} // namespace KovaSync

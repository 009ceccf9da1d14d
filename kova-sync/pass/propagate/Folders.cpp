// The folders of a plan, parents first: a synced folder stores its new listing; a new directory
// becomes a folder on the server; a new folder on the server becomes a directory here; a directory
// moved into another folder is made there on the server and its documents move into it by id; and,
// after the documents, the folders that went on one side go on the other.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/propagate/Propagation.h"
#include "kova-sync/pass/reconcile/LocalMatch.h"
#include "kova-sync/settings/SettingsStore.h"

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// The display-name tag the folder update call reads the new name from.
const wchar_t* const kDisplayNameTag = L"0x3001001f";

std::int64_t RecordSent(PassContext& pass, const JournalItem& item, std::optional<std::int64_t> pendingId) {
    Transaction transaction(pass.journal.database());
    const std::int64_t id = pass.journal.Insert(item);
    if (pendingId) {
        pass.pending.Forget(*pendingId);
    }
    transaction.Commit();
    return id;
}

// The server's new listing of a synced folder is stored; a directory renamed here asks the server
// for the new title, which it may not give (the folder then keeps its title there).
void KeepSynced(Propagation& run, FolderAt& at, const PlanFolder& folder) {
    PassContext& pass = run.pass;
    at.item = pass.journal.Load(folder.journalId);
    if (const ServerFolder* onServer = run.server.Folder(folder.uniqueId); onServer && folder.parent >= 0) {
        at.item.map = onServer->map;
        at.item.listedNames = onServer->listedNames;
    }
    if (folder.restored) {
        fs::create_directories(pass.PathOf(folder.path));
        pass.console.Line(
            "  kept     folder " + folder.path +
            ": it changed on the server since the last pass; it comes back as the server has it");
    }
    if (!folder.renamedFrom.empty()) {
        const std::string title = Platform::WideToUtf8(at.item.map.String(L"DisplayName"));
        std::string how = "renamed here only: the server keeps the title \"" + title + "\"";
        if (!pass.options.downloadOnly) {
            MapRef local;
            local->Set(kDisplayNameTag, Platform::Utf8ToWide(folder.name));
            MapRef work = CopyWithout(at.item.map, {kFolderIssue});
            if (SUCCEEDED(pass.filter->raw_UpdateFolder(pass.mainMap.get(), local.get(), work.get(), 0))) {
                at.item.map = work;
                how = "renamed on the server too";
            }
            pass.listing.Forget();
        }
        at.item.localName = folder.name;
        ++pass.summary.relocated;
        pass.console.Line("  renamed  folder " + JoinShown(ParentPath(folder.path), folder.renamedFrom) +
                          " -> " + folder.path + " (" + how + ")");
    }
    if (folder.directoryExists || folder.restored) {
        at.item.local = Look(pass.PathOf(folder.path)).local;
    }
    pass.journal.Update(at.item);
    at.ready = true;
}

// A folder the server made: its directory here, the one of its name that is there, or a new one.
void MakeHere(Propagation& run, FolderAt& at, const FolderAt& parent, const PlanFolder& folder) {
    PassContext& pass = run.pass;
    const ServerFolder& onServer = run.server.folders.at(folder.uniqueId);
    std::optional<std::int64_t> pendingId;
    if (folder.directoryExists) {
        const std::optional<PendingSend> pending =
            pass.options.downloadOnly
                ? std::nullopt
                : pass.pending.Find(PendingSend::Kind::Folder, parent.item.id, folder.name);
        if (pending) {
            pendingId = pending->id;
            pass.console.Line("  adopted  folder " + folder.path +
                              ": it was created in a pass that was cut short; not created again");
        } else {
            pass.console.Line("  paired   folder " + folder.path + " with the server's folder of its name");
        }
    }
    fs::create_directories(pass.PathOf(folder.path));
    at.item = {{0, parent.item.id, true, folder.uniqueId, folder.name, std::nullopt,
                Look(pass.PathOf(folder.path)).local},
               onServer.map,
               onServer.listedNames};
    at.item.id = RecordSent(pass, at.item, pendingId);
    at.ready = true;
}

// A new directory here: a new folder on the server below its parent's, recorded as pending until
// the journal stores it.
std::optional<std::pair<MapRef, std::int64_t>>
MakeOnServer(PassContext& pass, const FolderAt& parent, const std::string& name, const std::string& shown) {
    const std::int64_t pendingId =
        pass.pending.Record(PendingSend::Kind::Folder, parent.item.id, std::nullopt, name, std::nullopt);
    MapRef made;
    const SendResult result = pass.host.CreateFolder(pass.mainMap, parent.item.map, name, made);
    pass.listing.Forget();
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error(result.Label() + "new folder \"" + shown + "\": " + result.reason +
                           "; the local directory is kept as it is");
        return std::nullopt;
    }
    return std::make_pair(made, pendingId);
}

void MakeNew(Propagation& run, FolderAt& at, const FolderAt& parent, const PlanFolder& folder) {
    PassContext& pass = run.pass;
    const auto made = MakeOnServer(pass, parent, folder.name, folder.path);
    if (!made) {
        return;
    }
    at.item = {{0, parent.item.id, true, made->first.String(kUniqueId), folder.name, std::nullopt,
                Look(pass.PathOf(folder.path)).local},
               made->first,
               std::nullopt};
    at.item.id = RecordSent(pass, at.item, made->second);
    at.ready = true;
    ++pass.summary.foldersCreated;
    pass.console.Line("  created  folder " + folder.path + " on the server");
}

// The folder's documents that its old folder on the server lists move into the new one by id.
void MoveDocumentsInto(Propagation& run, const FolderAt& at, const ServerFolder& source) {
    PassContext& pass = run.pass;
    for (const JournalEntry& entry : pass.journal.Entries(at.item.id)) {
        if (entry.isFolder || run.server.Document(source.uniqueId, entry.uniqueId) == nullptr) {
            continue;
        }
        JournalItem document = pass.journal.Load(entry);
        pass.ForItem(at.Shown(document.localName), document.map, kDocumentIssue, [&] {
            pass.listing.Bind(source.map);
            MapRef work = UnchangedCopy(document.map);
            bool offered = true;
            const SendResult result = pass.host.Move(source.map, at.item.map, work, offered);
            pass.listing.Forget();
            if (!offered || !result.done()) {
                ++pass.summary.failed;
                pass.console.Error(result.Label() + "move of \"" + at.Shown(document.localName) +
                                   "\": " + (offered ? result.reason : "the filter does not move documents") +
                                   "; it stays in the old folder on the server");
                return;
            }
            document.map = CopyWithout(work, {L"Mavisto.FromServerVersion"});
            pass.journal.Update(document);
        });
    }
}

// A synced folder whose directory moved into another folder here. The server cannot move folders:
// one of its name is made under the new parent (or taken, when a pass cut short made it), its
// documents move into it by id, with their history, and the journal's entry becomes that folder.
void Remake(Propagation& run, FolderAt& at, const FolderAt& parent, const PlanFolder& folder) {
    PassContext& pass = run.pass;
    const ServerFolder* source = run.server.Folder(folder.serverSource);
    MapRef target;
    std::optional<std::int64_t> pendingId;
    if (!folder.uniqueId.empty()) {
        target = run.server.folders.at(folder.uniqueId).map;
        if (auto pending = pass.pending.Find(PendingSend::Kind::Folder, parent.item.id, folder.name)) {
            pendingId = pending->id;
        }
    } else if (const auto made = MakeOnServer(pass, parent, folder.name, folder.path)) {
        target = made->first;
        pendingId = made->second;
    } else {
        return;
    }
    at.item = pass.journal.Load(folder.journalId);
    at.item.map = target;
    at.ready = true;
    if (source != nullptr) {
        MoveDocumentsInto(run, at, *source);
    }
    at.item.listedNames = std::nullopt;
    at.item.local = Look(pass.PathOf(folder.path)).local;
    at.item.localName = folder.name;
    at.item.uniqueId = target.String(kUniqueId);
    at.item.parent = parent.item.id;
    {
        Transaction transaction(pass.journal.database());
        pass.journal.Rebind(at.item.id, parent.item.id, at.item.uniqueId, folder.name);
        pass.journal.Update(at.item);
        if (pendingId) {
            pass.pending.Forget(*pendingId);
        }
        transaction.Commit();
    }
    ++pass.summary.relocated;
    if (source == nullptr) {
        pass.console.Line("  moved    folder " + folder.path + " (moved on the server too)");
        return;
    }
    run.remadeSources.emplace_back(at.item.id, folder.serverSource);
    pass.console.Line("  moved    folder " + Platform::WideToUtf8(DisplayName(source->map)) + " -> " +
                      folder.path + " (a new folder on the server, its documents moved into it)");
}

// The folder's synced documents and folders go; the directory stays while it holds other files. A
// link that stands in its place is not removed through.
void RemoveFolderHere(PassContext& pass, const JournalEntry& folder, const fs::path& directory,
                      const std::string& shown) {
    if (Look(directory).type == fs::file_type::symlink) {
        pass.console.Line("  kept     " + shown +
                          ": a symbolic link stands in its place; it is not followed");
        pass.journal.Remove(folder.id);
        return;
    }
    for (const JournalEntry& child : pass.journal.Entries(folder.id)) {
        const fs::path path = directory / child.localName;
        if (child.isFolder) {
            RemoveFolderHere(pass, child, path, JoinShown(shown, child.localName));
        } else {
            RemoveDocumentFile(pass, child, path, JoinShown(shown, child.localName));
        }
    }
    const bool existed = Look(directory).type == fs::file_type::directory;
    std::error_code notEmpty;
    fs::remove(directory, notEmpty);
    if (notEmpty && fs::exists(directory)) {
        ++pass.summary.failed;
        pass.console.Error(
            "  kept     folder " + shown +
            ": deleted on the server, but it holds files changed or made here; it goes up again "
            "with them at the next pass");
    } else if (existed) {
        pass.console.Line("  removed  folder " + shown);
    }
    pass.journal.Remove(folder.id);
}

// A folder whose deletion the server refused comes back as the server has it, in this pass.
void Restore(Propagation& run, int parent, const ServerFolder& onServer, const std::string& name) {
    FolderAt at;
    at.path = JoinShown(run.folders[parent].path, name);
    const PlanFolder folder{
        PlanFolder::Make::Locally, 0, onServer.uniqueId, {}, parent, at.path, name, "", false, false};
    MakeHere(run, at, run.folders[parent], folder);
    run.folders.push_back(at);
    const int index = static_cast<int>(run.folders.size()) - 1;
    DirectoryNames names;
    for (const ListedDocument& listed : onServer.documents) {
        DocumentStep step{DocumentStep::Kind::Download};
        step.folder = index;
        step.uniqueId = listed.uniqueId;
        step.name = names.Claim(DisplayName(listed.listed), true);
        run.pass.ForItem(at.Shown(step.name), listed.listed, kDocumentIssue, [&] { Download(run, step); });
    }
    for (const std::wstring& uniqueId : onServer.subFolders) {
        const ServerFolder& child = run.server.folders.at(uniqueId);
        Restore(run, index, child, names.Claim(child.title, false));
    }
}

// Deletes the folder on the server; true when it is deleted.
bool DeleteOnServer(PassContext& pass, const JournalItem& folder, const std::string& shown) {
    const SendResult result = pass.host.Delete(CopyWithout(folder.map, {kFolderIssue}));
    pass.listing.Forget();
    if (!result.done()) {
        ++pass.summary.failed;
        pass.console.Error(result.Label() + "deletion of folder \"" + shown + "\": " + result.reason +
                           "; it is downloaded again");
        pass.journal.Remove(folder.id); // the server's folder comes down again as a new one
        return false;
    }
    pass.summary.deletedOnServer += static_cast<unsigned>(pass.journal.CountDocumentsUnder(folder.id));
    pass.journal.Remove(folder.id);
    ++pass.summary.foldersDeleted;
    pass.console.Line("  deleted  folder " + shown + " on the server");
    return true;
}

// Whether the server's folder, and every folder below it, lists no document now.
bool EmptyOnServer(PassContext& pass, const MapRef& folder) {
    pass.listing.Bind(folder);
    USHORT count = 0;
    Check(pass.filter->raw_GetItemCount(&count), "raw_GetItemCount");
    if (count != 0) {
        return false;
    }
    Check(pass.filter->raw_GetSubFolderCount(&count), "raw_GetSubFolderCount");
    std::vector<MapRef> subFolders;
    for (USHORT index = 0; index < count; ++index) {
        MapRef listed;
        Check(pass.filter->raw_GetSubFolderBasicProps(index, listed.get()), "raw_GetSubFolderBasicProps");
        Check(pass.filter->raw_SetSubFolderProperties(index, listed.get()), "raw_SetSubFolderProperties");
        subFolders.push_back(listed);
    }
    pass.listing.Forget();
    for (const MapRef& subFolder : subFolders) {
        if (!EmptyOnServer(pass, subFolder)) {
            return false;
        }
    }
    return true;
}

} // namespace

void MakeFolders(Propagation& run) {
    PassContext& pass = run.pass;
    run.folders.resize(run.plan.folders.size());
    for (std::size_t index = 0; index < run.plan.folders.size(); ++index) {
        const PlanFolder& folder = run.plan.folders[index];
        FolderAt& at = run.folders[index];
        at.path = folder.path;
        if (folder.parent >= 0 && !run.folders[folder.parent].ready) {
            continue; // its parent could not be made: it waits for the next pass
        }
        const std::string shown = folder.path;
        pass.ForItem(shown, MapRef(), kFolderIssue, [&] {
            switch (folder.make) {
            case PlanFolder::Make::None:
                KeepSynced(run, at, folder);
                break;
            case PlanFolder::Make::Locally:
                MakeHere(run, at, run.folders[folder.parent], folder);
                break;
            case PlanFolder::Make::OnServer:
                MakeNew(run, at, run.folders[folder.parent], folder);
                break;
            case PlanFolder::Make::Remade:
                Remake(run, at, run.folders[folder.parent], folder);
                break;
            }
        });
    }
}

void RemoveFolders(Propagation& run) {
    PassContext& pass = run.pass;
    for (const FolderRemoval& removal : run.plan.removals) {
        const std::optional<JournalItem> folder = pass.journal.Find(removal.journalId);
        if (!folder) {
            continue;
        }
        pass.ForItem(removal.path, folder->map, kFolderIssue, [&] {
            if (removal.side == FolderRemoval::Side::Server) {
                const ServerFolder* onServer = run.server.Folder(folder->uniqueId);
                if (!DeleteOnServer(pass, *folder, removal.path) && onServer != nullptr &&
                    run.folders[removal.parent].ready) {
                    Restore(run, removal.parent, *onServer, folder->localName);
                }
            } else if (IsDeletedOnServer(pass, *folder)) {
                RemoveFolderHere(pass, *folder, pass.PathOf(removal.path), removal.path);
            }
        });
    }
}

void DeleteRemadeSources(Propagation& run) {
    PassContext& pass = run.pass;
    for (const auto& [journalId, uniqueId] : run.remadeSources) {
        const ServerFolder& source = run.server.folders.at(uniqueId);
        if (run.server.Folder(source.parent) != nullptr &&
            std::any_of(run.remadeSources.begin(), run.remadeSources.end(),
                        [&](const auto& other) { return other.second == source.parent; })) {
            continue; // deleted with the folder above it
        }
        const std::string shown = Platform::WideToUtf8(DisplayName(source.map));
        pass.ForItem(shown, source.map, kFolderIssue, [&] {
            if (!EmptyOnServer(pass, source.map)) {
                pass.console.Line(
                    "  kept     folder \"" + shown +
                    "\" on the server: it holds documents that did not move; it comes down again");
                return;
            }
            const SendResult result = pass.host.Delete(CopyWithout(source.map, {kFolderIssue}));
            pass.listing.Forget();
            if (!result.done()) {
                ++pass.summary.failed;
                pass.console.Error(result.Label() + "deletion of the moved folder's old place \"" + shown +
                                   "\": " + result.reason);
            }
        });
    }
}

} // namespace KovaSync

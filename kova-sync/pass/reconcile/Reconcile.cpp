#include "kova-sync/pass/reconcile/Reconcile.h"

#include "Platform/Utf.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/reconcile/LocalMatch.h"
#include "kova-sync/plugin/HostCalls.h"

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

namespace KovaSync {
namespace {

using Kind = DocumentStep::Kind;

class Reconciler {
public:
    Reconciler(const std::vector<JournalEntry>& entries, const LocalTree& local, const ServerTree& server,
               const ReconcileOptions& options)
        : base_(entries), local_(local), server_(server), options_(options), match_(base_, local) {}

    Plan Run() {
        if (base_.main == nullptr) {
            return std::move(plan_);
        }
        const PlanFolder main{
            PlanFolder::Make::None, base_.main->id, base_.main->uniqueId, {}, -1, ".", "", "", true, false};
        FindMovedDirectories();
        Add(main, server_.Folder(main.uniqueId), false);
        PlaceRemadeFolders();
        for (const auto& [id, entry] : base_.byId) {
            if (!entry->isFolder) {
                DecideDocument(*entry);
            }
        }
        ClaimFollowedNames();
        TakeNewServerDocuments();
        TakeNewLocalFiles();
        CountMissing();
        plan_.identities = match_.identities();
        plan_.touched = match_.touched();
        CountRemovals();
        return std::move(plan_);
    }

private:
    // Adds the folder to the plan and decides its sub-folders.
    int Add(PlanFolder folder, const ServerFolder* onServer, bool restoring) {
        const int index = static_cast<int>(plan_.folders.size());
        plan_.folders.push_back(folder);
        byPath_[folder.path] = index;
        if (folder.journalId != 0) {
            byJournal_[folder.journalId] = index;
        }
        if (onServer != nullptr && folder.make != PlanFolder::Make::Remade) {
            byServer_[onServer->uniqueId] = index;
        } else if (!folder.uniqueId.empty()) {
            byServer_[folder.uniqueId] = index;
        }
        DecideSubFolders(index, onServer, restoring);
        return index;
    }

    DirectoryNames& NamesIn(const std::string& path) {
        auto found = names_.find(path);
        if (found != names_.end()) {
            return found->second;
        }
        DirectoryNames& names = names_[path];
        if (const LocalDirectory* directory = local_.Find(path)) {
            for (const std::string& name : directory->names) {
                // A re-adopted mirror's new files are paired or put aside: their names are free.
                const bool putAside = options_.readopt && !options_.sendUnmatched &&
                                      !match_.Claimed(path, name) && local_.FindFile(path, name) != nullptr;
                if (!putAside) {
                    names.Take(name);
                }
            }
        }
        if (path == ".") {
            names.Take(".kova-sync");
        }
        const auto folder = byPath_.find(path);
        if (folder != byPath_.end() && plan_.folders[folder->second].journalId != 0) {
            const auto children = base_.children.find(plan_.folders[folder->second].journalId);
            if (children != base_.children.end()) {
                for (const JournalEntry* child : children->second) {
                    names.Take(child->localName);
                }
            }
        }
        return names;
    }

    void DecideSubFolders(int index, const ServerFolder* onServer, bool restoring) {
        const PlanFolder folder = plan_.folders[index];
        std::set<std::wstring> known;
        const auto children = base_.children.find(folder.journalId);
        if (folder.journalId != 0 && children != base_.children.end()) {
            for (const JournalEntry* child : children->second) {
                if (child->isFolder) {
                    known.insert(child->uniqueId);
                    DecideSyncedFolder(index, *child, restoring);
                }
            }
        }
        if (onServer != nullptr && folder.make != PlanFolder::Make::Remade) {
            for (const std::wstring& uniqueId : onServer->subFolders) {
                if (known.count(uniqueId) == 0) {
                    AddServerFolder(index, server_.folders.at(uniqueId));
                }
            }
        }
        if (folder.directoryExists) {
            AddLocalDirectories(index);
        }
    }

    void DecideSyncedFolder(int parent, const JournalEntry& entry, bool restoring) {
        const ServerFolder* onServer = server_.Folder(entry.uniqueId);
        const FolderHere& here = match_.Folder(entry.id);
        const std::string path = JoinShown(plan_.folders[parent].path, entry.localName);
        if (here.state == FolderHere::State::Unreadable) {
            if (!here.reason.empty()) {
                plan_.unreadable.push_back("folder " + here.path + ": " + here.reason);
            }
            return; // left as it is on both sides
        }
        if (plan_.folders[parent].make == PlanFolder::Make::Remade &&
            here.state == FolderHere::State::Present && ParentPath(here.path) == plan_.folders[parent].path) {
            AddRemade(parent, entry, onServer); // its folder on the server is made again with its parent's
            return;
        }
        if (onServer == nullptr && remadeTarget_.count(entry.id) != 0 &&
            here.state == FolderHere::State::Present && !options_.downloadOnly) {
            remade_.push_back({entry.id, nullptr}); // moved there too: the folder made there becomes its
            return;
        }
        if (onServer == nullptr) {
            if (!server_.complete) {
                plan_.held.push_back(
                    "folder " + path +
                    ": what it holds on the server could not be listed; it is left as it is");
                return;
            }
            // Gone from the server: its synced files go here (what changed here stays).
            plan_.removals.push_back({FolderRemoval::Side::Local, entry.id,
                                      here.state == FolderHere::State::Present ? here.path : path,
                                      here.state == FolderHere::State::Present ? CountDocuments(entry.id) : 0,
                                      parent});
            MarkRemoved(entry.id);
            return;
        }
        PlanFolder folder;
        folder.journalId = entry.id;
        folder.uniqueId = entry.uniqueId;
        folder.parent = parent;
        if (here.state == FolderHere::State::Missing) {
            if (!restoring && !options_.downloadOnly && !ListedWhole(*onServer)) {
                plan_.held.push_back(
                    "folder " + path +
                    ": what it holds on the server could not be listed; it is not deleted in this pass");
                return;
            }
            if (!restoring && !options_.downloadOnly && UnchangedOnServer(entry, *onServer)) {
                plan_.removals.push_back(
                    {FolderRemoval::Side::Server, entry.id, path, CountDocuments(entry.id), parent});
                MarkRemoved(entry.id);
                return;
            }
            // Changed on the server since the last pass: it comes back as the server has it.
            folder.path = path;
            folder.name = entry.localName;
            folder.restored = true;
            Add(folder, onServer, true);
            return;
        }
        folder.path = here.path;
        folder.name = here.path == "." ? "" : here.path.substr(here.path.rfind('/') + 1);
        folder.directoryExists = true;
        if (ParentPath(here.path) != plan_.folders[parent].path) {
            // Moved into another directory here: placed once every folder of the plan is known.
            if (!options_.downloadOnly) {
                remade_.push_back({entry.id, onServer});
            }
            return;
        }
        if (folder.name != entry.localName) {
            folder.renamedFrom = entry.localName;
        }
        Add(folder, onServer, false);
    }

    // Synced folders whose directory is now in another directory than their parent's, by their new path.
    void FindMovedDirectories() {
        for (const auto& [id, entry] : base_.byId) {
            const FolderHere& here = match_.Folder(id);
            if (entry->isFolder && entry->parent && here.state == FolderHere::State::Present &&
                ParentPath(here.path) != match_.Folder(*entry->parent).path) {
                movedHere_[here.path] = id;
                FindRemadeTarget(*entry, here.path);
            }
        }
    }

    // A folder of the moved directory's name that the server lists, new to the journal, under the
    // folder of its new parent directory: made there for it by a pass cut short, or by another mirror
    // that moved it too. It becomes the folder's, instead of a second one.
    void FindRemadeTarget(const JournalEntry& entry, const std::string& path) {
        const std::string parentPath = ParentPath(path);
        for (const auto& [id, parent] : base_.byId) {
            if (!parent->isFolder || match_.Folder(id).state != FolderHere::State::Present ||
                match_.Folder(id).path != parentPath) {
                continue;
            }
            const ServerFolder* onServer = server_.Folder(parent->uniqueId);
            if (onServer == nullptr) {
                return;
            }
            for (const std::wstring& uniqueId : onServer->subFolders) {
                const bool known = std::any_of(base_.byId.begin(), base_.byId.end(), [&](const auto& other) {
                    return other.second->isFolder && other.second->uniqueId == uniqueId;
                });
                if (!known &&
                    JoinShown(parentPath, CandidateName(server_.folders.at(uniqueId).title, false)) == path) {
                    remadeTarget_[entry.id] = uniqueId;
                    remadeTargets_.insert(uniqueId);
                    return;
                }
            }
            return;
        }
    }

    // Folders whose directory moved into another directory of the mirror: made there on the server,
    // under the folder of their new parent directory, once that folder has its place in the plan.
    void PlaceRemadeFolders() {
        for (bool progress = true; progress && !remade_.empty();) {
            progress = false;
            for (auto folder = remade_.begin(); folder != remade_.end();) {
                const FolderHere& here = match_.Folder(folder->first);
                const auto parent = byPath_.find(ParentPath(here.path));
                if (parent == byPath_.end()) {
                    ++folder;
                    continue;
                }
                AddRemade(parent->second, *base_.byId.at(folder->first), folder->second);
                folder = remade_.erase(folder);
                progress = true;
            }
        }
        for (const auto& [id, onServer] : remade_) {
            plan_.held.push_back("folder " + match_.Folder(id).path +
                                 ": moved into a directory that is not synced; it is left as it is");
        }
    }

    // onServer is the folder's old place, none when it is gone there (moved there too).
    void AddRemade(int parent, const JournalEntry& entry, const ServerFolder* onServer) {
        const FolderHere& here = match_.Folder(entry.id);
        PlanFolder folder;
        folder.make = PlanFolder::Make::Remade;
        folder.journalId = entry.id;
        folder.serverSource = onServer != nullptr ? onServer->uniqueId : L"";
        folder.parent = parent;
        folder.path = here.path;
        folder.name = here.path.substr(here.path.rfind('/') + 1);
        folder.directoryExists = true;
        if (const auto target = remadeTarget_.find(entry.id); target != remadeTarget_.end()) {
            folder.uniqueId = target->second;
        } else if (const ServerFolder* in = server_.Folder(plan_.folders[parent].uniqueId);
                   in != nullptr && plan_.folders[parent].make == PlanFolder::Make::Remade) {
            // Below a folder made there already: its own sub-folder of the name, when there is one.
            for (const std::wstring& uniqueId : in->subFolders) {
                if (CandidateName(server_.folders.at(uniqueId).title, false) == folder.name) {
                    folder.uniqueId = uniqueId;
                }
            }
        }
        if (folder.serverSource.empty() && folder.uniqueId.empty()) {
            return; // neither its old place nor a new one is on the server: it goes up as new next time
        }
        Add(folder, onServer, false);
    }

    void AddServerFolder(int parent, const ServerFolder& onServer) {
        const PlanFolder& in = plan_.folders[parent];
        PlanFolder folder;
        folder.make = PlanFolder::Make::Locally;
        folder.uniqueId = onServer.uniqueId;
        folder.parent = parent;
        // A new directory of its name is its directory: made by a pass cut short before it was
        // recorded, or by the user.
        const std::string candidate = CandidateName(onServer.title, false);
        const std::string candidatePath = JoinShown(in.path, candidate);
        if (remadeTargets_.count(onServer.uniqueId) != 0) {
            return; // a moved directory's folder
        }
        if (in.directoryExists && local_.Find(candidatePath) != nullptr && !match_.Claimed(candidatePath)) {
            match_.Claim(candidatePath);
            folder.name = candidate;
            folder.directoryExists = true;
        } else {
            folder.name = NamesIn(in.path).Claim(onServer.title, false);
        }
        folder.path = JoinShown(in.path, folder.name);
        Add(folder, &onServer, false);
    }

    void AddLocalDirectories(int parent) {
        const std::string path = plan_.folders[parent].path;
        const LocalDirectory* directory = local_.Find(path);
        if (directory == nullptr) {
            return;
        }
        for (const std::string& name : directory->subDirectories) {
            const std::string childPath = JoinShown(path, name);
            if (match_.Claimed(childPath) || !local_.Find(childPath)->unreadable.empty()) {
                continue;
            }
            match_.Claim(childPath);
            if (options_.downloadOnly) {
                continue;
            }
            if (options_.readopt && !options_.sendUnmatched) {
                KeepAsideBelow(childPath);
                continue;
            }
            PlanFolder folder;
            folder.make = PlanFolder::Make::OnServer;
            folder.parent = parent;
            folder.path = childPath;
            folder.name = name;
            folder.directoryExists = true;
            Add(folder, nullptr, false);
        }
    }

    void KeepAsideBelow(const std::string& path) {
        const LocalDirectory* directory = local_.Find(path);
        for (const LocalFile& file : directory->files) {
            DocumentStep step{Kind::KeepAside};
            step.file = file;
            step.fromPath = path;
            step.name = file.name;
            plan_.steps.push_back(step);
        }
        for (const std::string& name : directory->subDirectories) {
            KeepAsideBelow(JoinShown(path, name));
        }
    }

    // Whether the folder's listing, and those of the folders below it, were read whole.
    bool ListedWhole(const ServerFolder& onServer) const {
        return onServer.complete && std::all_of(onServer.subFolders.begin(), onServer.subFolders.end(),
                                                [&](const std::wstring& uniqueId) {
                                                    return ListedWhole(server_.folders.at(uniqueId));
                                                });
    }

    // Whether the server holds under the folder only what the journal last synced there: the same
    // documents at the same versions, the same folders, each listed whole.
    bool UnchangedOnServer(const JournalEntry& entry, const ServerFolder& onServer) const {
        if (!onServer.complete) {
            return false;
        }
        std::unordered_map<std::wstring_view, const JournalEntry*> known;
        const auto children = base_.children.find(entry.id);
        if (children != base_.children.end()) {
            for (const JournalEntry* child : children->second) {
                known[child->uniqueId] = child;
            }
        }
        for (const ListedDocument& document : onServer.documents) {
            const auto found = known.find(document.uniqueId);
            if (found == known.end() || found->second->isFolder ||
                found->second->serverVersion != VersionStamp(document.listed)) {
                return false;
            }
        }
        for (const std::wstring& uniqueId : onServer.subFolders) {
            const auto found = known.find(uniqueId);
            if (found == known.end() || !found->second->isFolder ||
                !UnchangedOnServer(*found->second, server_.folders.at(uniqueId))) {
                return false;
            }
        }
        return true;
    }

    // The folder and the folders below it go with its removal.
    void MarkRemoved(std::int64_t folderId) {
        removed_.insert(folderId);
        const auto children = base_.children.find(folderId);
        if (children != base_.children.end()) {
            for (const JournalEntry* child : children->second) {
                if (child->isFolder) {
                    MarkRemoved(child->id);
                }
            }
        }
    }

    std::int64_t CountDocuments(std::int64_t folderId) const {
        std::int64_t count = 0;
        const auto children = base_.children.find(folderId);
        if (children != base_.children.end()) {
            for (const JournalEntry* child : children->second) {
                count += child->isFolder ? CountDocuments(child->id) : leaving_.count(child->id) != 0 ? 0 : 1;
            }
        }
        return count;
    }

    // The folder whose server side lists the document now, other than where the journal has it, and
    // whose journal entry holds no document of that UniqueId: the document moved there on the server.
    int MovedOnServer(const JournalEntry& document) const {
        const std::vector<std::wstring>* listing = server_.FoldersListing(document.uniqueId);
        for (const std::wstring& folder : listing == nullptr ? std::vector<std::wstring>() : *listing) {
            const auto index = byServer_.find(folder);
            if (index == byServer_.end()) {
                continue;
            }
            const std::int64_t journalId = plan_.folders[index->second].journalId;
            const auto children = base_.children.find(journalId);
            const bool known =
                journalId != 0 && children != base_.children.end() &&
                std::any_of(children->second.begin(), children->second.end(), [&](const JournalEntry* child) {
                    return !child->isFolder && child->uniqueId == document.uniqueId;
                });
            if (!known) {
                return index->second;
            }
        }
        return -1;
    }

    DocumentStep Step(Kind kind, int folder, const JournalEntry& document) {
        DocumentStep step{kind};
        step.folder = folder;
        step.document = document.id;
        step.uniqueId = document.uniqueId;
        step.name = document.localName;
        return step;
    }

    void DecideDocument(const JournalEntry& document) {
        const std::int64_t parentId = *document.parent;
        const DocumentHere& here = match_.Document(document.id);
        const auto placed = byJournal_.find(parentId);
        const bool removedFolder = removed_.count(parentId) != 0;
        if (placed == byJournal_.end() && !removedFolder) {
            return; // its folder is left as it is in this pass
        }
        if (here.state == Here::Unreadable) {
            if (!here.reason.empty()) {
                plan_.unreadable.push_back(JoinShown(FolderPathOf(parentId), document.localName) + ": " +
                                           here.reason);
            }
            return;
        }
        const PlanFolder* folder = placed == byJournal_.end() ? nullptr : &plan_.folders[placed->second];
        const bool fromOldPlace =
            folder != nullptr && folder->make == PlanFolder::Make::Remade && !folder->serverSource.empty();
        const std::wstring serverFolder = folder == nullptr ? base_.byId.at(parentId)->uniqueId
                                          : fromOldPlace    ? folder->serverSource
                                                            : folder->uniqueId;
        const ListedDocument* listed = server_.Document(serverFolder, document.uniqueId);
        const int movedTo = listed == nullptr ? MovedOnServer(document) : -1;
        // Gone only from listings read whole: the tree's, and that of the folder it was in.
        const ServerFolder* listing = server_.Folder(serverFolder);
        const bool gone = listed == nullptr && movedTo < 0 && server_.complete &&
                          (listing == nullptr || listing->complete) && !server_.Lists(document.uniqueId);
        const ListedDocument* now = listed;
        if (movedTo >= 0) {
            now = server_.Document(plan_.folders[movedTo].uniqueId, document.uniqueId);
        }
        const bool serverChanged = now != nullptr && document.serverVersion != VersionStamp(now->listed);

        if (removedFolder) {
            // The folder's removal deals with its files; what moved out of it on either side goes on.
            if (movedTo >= 0 && here.state != Here::Missing && here.state != Here::Excluded) {
                Follow(document, here, movedTo, serverChanged);
            } else if (here.state == Here::Moved && listed != nullptr) {
                Relocate(document, here, listed, serverFolder, serverChanged);
            }
            return;
        }
        const int at = placed->second;
        if (here.state == Here::Excluded) {
            plan_.excluded.push_back(JoinShown(here.directory, here.file->name) + " (" + here.reason + ")");
            return;
        }
        if (listed == nullptr && movedTo < 0 && !gone) {
            return; // not listed whole: nothing of it counts as gone
        }
        if (here.state == Here::Moved) {
            if (gone) {
                SendAgain(document, here, "");
            } else if (movedTo >= 0) {
                if (byPath_.count(here.directory) != 0 && byPath_.at(here.directory) == movedTo) {
                    Relocate(document, here, now, plan_.folders[movedTo].uniqueId, serverChanged);
                } else {
                    Follow(document, here, movedTo, serverChanged); // moved on both sides: the server's place
                }
            } else {
                Relocate(document, here, listed, serverFolder, serverChanged);
            }
            return;
        }
        if (movedTo >= 0) {
            if (here.state == Here::Missing) {
                plan_.steps.push_back(Step(Kind::Forget, at, document)); // it comes down in its new folder
            } else {
                Follow(document, here, movedTo, serverChanged);
            }
            return;
        }
        if (gone) {
            if (here.state == Here::Changed) {
                SendAgain(document, here, "deleted on the server, changed here");
            } else {
                plan_.steps.push_back(Step(Kind::Remove, at, document));
            }
            return;
        }
        switch (here.state) {
        case Here::Unchanged:
            if (RenamedOnServer(document, *listed)) {
                Follow(document, here, at, serverChanged);
            } else if (serverChanged) {
                plan_.steps.push_back(Step(Kind::Download, at, document));
            } else if (document.listingDigest != listed->digest) {
                plan_.steps.push_back(Step(Kind::Record, at, document));
            }
            break;
        case Here::Changed: {
            DocumentStep step = Step(serverChanged ? Kind::Merge : Kind::Upload, at, document);
            step.file = *here.file;
            plan_.steps.push_back(step);
            break;
        }
        case Here::Missing: {
            DocumentStep step =
                Step(serverChanged || options_.downloadOnly || plan_.folders[at].restored ? Kind::Download
                                                                                          : Kind::Delete,
                     at, document);
            if (step.kind == Kind::Delete) {
                step.why = WhyNotDeleted(listed->listed);
                step.kind = step.why.empty() ? Kind::Delete : Kind::Download;
            }
            plan_.steps.push_back(step);
            break;
        }
        default:
            break;
        }
    }

    // A removed folder's documents that move out of it on either side are not removed with it.
    void CountRemovals() {
        for (FolderRemoval& removal : plan_.removals) {
            if (removal.documents != 0) {
                removal.documents = CountDocuments(removal.journalId);
            }
        }
    }

    // The documents whose files are gone here, moved nowhere.
    void CountMissing() {
        for (const auto& [id, entry] : base_.byId) {
            if (!entry->isFolder && match_.Document(id).state == Here::Missing) {
                ++plan_.missingHere;
            }
        }
    }

    // Why this user may not delete the document (a lock is weighed when the deletion is sent: the
    // listing does not name its holder).
    static std::string WhyNotDeleted(const MapRef& listed) {
        return IsReadOnlyOnServer(listed) ? "the document is read-only on the server" : "";
    }

    // A new title on the server, letter case included, that the local name does not show yet (a
    // name with the number the driver added to keep it unique shows it).
    bool RenamedOnServer(const JournalEntry& document, const ListedDocument& listed) const {
        const std::wstring title = DisplayName(listed.listed);
        return !title.empty() && title != document.title && !IsCandidateName(document.localName, title, true);
    }

    void Relocate(const JournalEntry& document, const DocumentHere& here, const ListedDocument* listed,
                  const std::wstring& source, bool serverChanged) {
        const auto target = byPath_.find(here.directory);
        if (target == byPath_.end() || listed == nullptr) {
            return; // moved into a directory that is not synced in this pass
        }
        if (options_.downloadOnly) {
            return;
        }
        DocumentStep step = Step(Kind::Relocate, target->second, document);
        step.file = *here.file;
        step.name = here.file->name;
        step.fromPath = FolderPathOf(*document.parent);
        step.sourceFolder = source;
        step.edited = here.edited;
        step.serverChanged = serverChanged;
        claimed_.insert({document.uniqueId, target->second});
        leaving_.insert(document.id);
        plan_.steps.push_back(step);
    }

    void Follow(const JournalEntry& document, const DocumentHere& here, int to, bool serverChanged) {
        const ListedDocument* listed = server_.Document(plan_.folders[to].uniqueId, document.uniqueId);
        DocumentStep step = Step(Kind::Follow, to, document);
        step.fromPath = here.directory.empty() ? FolderPathOf(*document.parent) : here.directory;
        const std::string fromName = here.file != nullptr ? here.file->name : document.localName;
        if (here.file != nullptr) {
            step.file = *here.file;
        }
        NamesIn(step.fromPath).Release(fromName); // its name is free once it moved, for another to take
        followTitles_.emplace_back(plan_.steps.size(), DisplayName(listed->listed));
        step.edited = here.state == Here::Changed || (here.state == Here::Moved && here.edited);
        step.serverChanged = serverChanged;
        if (step.file) {
            step.file->name = fromName;
        }
        claimed_.insert({document.uniqueId, to});
        leaving_.insert(document.id);
        plan_.steps.push_back(step);
    }

    // The names documents renamed or moved on the server take, once every name they leave is free:
    // a name another of them gives up in the same pass is taken as it is, not with a number.
    void ClaimFollowedNames() {
        for (const auto& [index, title] : followTitles_) {
            DocumentStep& step = plan_.steps[index];
            step.name = NamesIn(plan_.folders[step.folder].path).Claim(title, true);
        }
    }

    void SendAgain(const JournalEntry& document, const DocumentHere& here, const std::string& why) {
        const auto target =
            byPath_.find(here.file != nullptr && !here.directory.empty() ? here.directory
                                                                         : FolderPathOf(*document.parent));
        if (target == byPath_.end() || options_.downloadOnly) {
            return;
        }
        DocumentStep step = Step(Kind::Send, target->second, document);
        step.file = *here.file;
        step.name = here.file->name;
        step.why = why;
        if (step.name == document.localName && IsCandidateName(step.name, document.title, true)) {
            step.serverName = CandidateName(document.title, true); // without the number added here
        }
        plan_.steps.push_back(step);
    }

    std::string FolderPathOf(std::int64_t folderId) const {
        const FolderHere& here = match_.Folder(folderId);
        if (here.state == FolderHere::State::Present) {
            return here.path;
        }
        const JournalEntry* folder = base_.byId.at(folderId);
        return folder->parent ? JoinShown(FolderPathOf(*folder->parent), folder->localName) : ".";
    }

    void TakeNewServerDocuments() {
        for (int index = 0; index < static_cast<int>(plan_.folders.size()); ++index) {
            const PlanFolder& folder = plan_.folders[index];
            const ServerFolder* onServer = folder.make == PlanFolder::Make::Remade || folder.uniqueId.empty()
                                               ? nullptr
                                               : server_.Folder(folder.uniqueId);
            if (onServer == nullptr) {
                continue;
            }
            std::unordered_set<std::wstring_view> known;
            const auto children = base_.children.find(folder.journalId);
            if (folder.journalId != 0 && children != base_.children.end()) {
                known.reserve(children->second.size());
                for (const JournalEntry* child : children->second) {
                    known.insert(child->uniqueId);
                }
            }
            for (const ListedDocument& document : onServer->documents) {
                if (known.count(document.uniqueId) != 0 ||
                    (!claimed_.empty() && claimed_.count({document.uniqueId, index}) != 0)) {
                    continue;
                }
                DocumentStep step{Kind::Download};
                step.folder = index;
                step.uniqueId = document.uniqueId;
                step.name = NamesIn(folder.path).Claim(DisplayName(document.listed), true);
                plan_.steps.push_back(step);
            }
        }
    }

    void TakeNewLocalFiles() {
        for (int index = 0; index < static_cast<int>(plan_.folders.size()); ++index) {
            const PlanFolder& folder = plan_.folders[index];
            const LocalDirectory* directory = folder.directoryExists ? local_.Find(folder.path) : nullptr;
            if (directory == nullptr || !directory->unreadable.empty()) {
                continue;
            }
            for (const LocalFile& file : directory->files) {
                if (match_.Claimed(folder.path, file.name)) {
                    continue;
                }
                const std::string shown = JoinShown(folder.path, file.name);
                if (!file.excluded.empty()) {
                    plan_.excluded.push_back(shown + " (" + file.excluded + ")");
                    continue;
                }
                if (const auto pattern =
                        options_.localOnly ? options_.localOnly->Match(file.name) : std::nullopt) {
                    plan_.localOnly.push_back(shown + ": its name matches \"" + *pattern + "\"");
                    continue;
                }
                if (!file.unreadable.empty()) {
                    plan_.unreadable.push_back(shown + ": " + file.unreadable);
                    continue;
                }
                if (options_.downloadOnly) {
                    continue;
                }
                DocumentStep step{options_.readopt ? Kind::Adopt : Kind::Send};
                step.folder = index;
                step.file = file;
                step.name = file.name;
                plan_.steps.push_back(step);
            }
        }
    }

    Base base_;
    const LocalTree& local_;
    const ServerTree& server_;
    ReconcileOptions options_;
    LocalMatch match_;
    Plan plan_;
    std::map<std::string, int> byPath_;
    std::map<std::int64_t, int> byJournal_;
    std::map<std::wstring, int> byServer_;
    std::map<std::string, DirectoryNames> names_;
    std::set<std::int64_t> removed_;
    std::set<std::int64_t> leaving_; // documents that move out of their folder in this pass
    std::vector<std::pair<std::size_t, std::wstring>> followTitles_; // Follow steps and their new titles
    std::vector<std::pair<std::int64_t, const ServerFolder*>> remade_;
    std::map<std::string, std::int64_t> movedHere_;     // synced folders' directories moved elsewhere
    std::map<std::int64_t, std::wstring> remadeTarget_; // the folder made there for a moved directory
    std::set<std::wstring> remadeTargets_;
    std::set<std::pair<std::wstring, int>> claimed_; // documents that come into a folder by a move
};

} // namespace

Plan Reconcile(const std::vector<JournalEntry>& base, const LocalTree& local, const ServerTree& server,
               const ReconcileOptions& options) {
    return Reconciler(base, local, server, options).Run();
}

} // namespace KovaSync

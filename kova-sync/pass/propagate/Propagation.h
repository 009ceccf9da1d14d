// Carries out a plan in a safe order: folders made (on the server, here, or again under their new
// parent), then documents moved and renamed, new versions and new documents sent, the server's
// versions taken down, and deletions last. Every step binds the folder it is about. The journal
// learns each step once it is done on both sides; a send is recorded as pending before it goes up.
#pragma once

#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/pass/propagate/PassContext.h"
#include "kova-sync/pass/reconcile/Plan.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace KovaSync {

// A folder of the plan as the steps find it: its journal entry (with the map that binds it) and its
// directory. ready is false while it is not on both sides (its making failed or was refused).
struct FolderAt {
    JournalItem item;
    std::string path;
    bool ready = false;

    std::string Shown(const std::string& name) const { return JoinShown(path, name); }
};

// A document whose content went up in this pass: the listing's row is stored once the folder is
// listed again, with the copy that went up as the server's content.
struct SentUp {
    int folder;
    std::int64_t document;
    std::filesystem::path copy;
    // A document linked by its server file id: its listing row is found by that id.
    std::wstring serverId = {};
};

struct Propagation {
    PassContext& pass;
    const Plan& plan;
    const ServerTree& server;
    std::vector<FolderAt> folders;
    std::vector<SentUp> sentUp;
    std::vector<std::pair<std::int64_t, std::wstring>> remadeSources; // journal id, old folder
    // A folder's listed documents by their names, made once (Sends.cpp).
    std::map<int, std::multimap<std::string, const ListedDocument*>> listedByName;
};

void Propagate(PassContext& pass, const Plan& plan, const ServerTree& server);

// Folders.cpp
void MakeFolders(Propagation& run);
void RemoveFolders(Propagation& run);
void DeleteRemadeSources(Propagation& run);

// Sends.cpp
void Upload(Propagation& run, const DocumentStep& step);
void Merge(Propagation& run, const DocumentStep& step);
void Send(Propagation& run, const DocumentStep& step);
void Delete(Propagation& run, const DocumentStep& step);
// Documents cut-short passes stored but did not put in their folder, whose files are gone since: linked
// and deleted.
void LinkLeftOver(Propagation& run);

// Locks.cpp
// Releases the locks unfinished uploads left, as the journal remembers them; gives the names of the
// documents whose lock stays because the server could not be reached.
std::vector<std::string> ReleaseRememberedLocks(PassContext& pass);

// Moves.cpp
void Relocate(Propagation& run, const DocumentStep& step);
void Follow(Propagation& run, const DocumentStep& step);

// Takes.cpp
void Download(Propagation& run, const DocumentStep& step);
void Record(Propagation& run, const DocumentStep& step);
// The document's stored map with the folder's listing of it taken over, as the filter writes it;
// the folder is bound.
MapRef TakeCurrentListing(PassContext& pass, const MapRef& folder, JournalItem& document);
void Remove(Propagation& run, const DocumentStep& step);
void RecordSentUp(Propagation& run);
// Whether the filter tells the item deleted on the server (not only gone from the listing).
bool IsDeletedOnServer(PassContext& pass, const JournalItem& item);
// The synced document's file goes, unless it changed here since the last sync; the journal forgets it.
void RemoveDocumentFile(PassContext& pass, const JournalEntry& document, const std::filesystem::path& file,
                        const std::string& shown);

// Adoption.cpp
void Adopt(Propagation& run, const DocumentStep& step);
void KeepAside(Propagation& run, const DocumentStep& step);

// LocalFiles.cpp
// A copy of the file to send, when it still holds the content the scan saw.
std::optional<std::filesystem::path> Snapshot(PassContext& pass, const LocalFile& file,
                                              const std::string& shown);
// Moves the local file aside under a free conflict name, which it gives.
std::string MoveAside(const std::filesystem::path& directory, const std::string& name);
// Keeps the local file under a conflict name; the server's version then takes its name.
void KeepConflictCopy(PassContext& pass, const FolderAt& folder, const std::string& name);
// Whether a download may take the name: what stands there now is what the pass expects (the file as
// last synced, or nothing), looked at again just before. A file saved there meanwhile is moved aside
// as a conflict copy first; anything else there is left as it is.
bool MayReplace(PassContext& pass, const FolderAt& folder, const std::string& name,
                const std::optional<ContentState>& expected);
// The content hash of the document's current version on the server, downloaded into copy; the
// folder is bound.
std::string ServerContent(PassContext& pass, const MapRef& folder, const std::wstring& uniqueId,
                          std::filesystem::path& copy);

} // namespace KovaSync

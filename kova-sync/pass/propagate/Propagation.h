// Carries out a plan in a safe order: folders made (on the server, here, or again under their new
// parent), then documents moved and renamed, new versions and new documents sent, the server's
// versions taken down, and deletions last. Every step binds the folder it is about. The journal
// learns each step once it is done on both sides; a send is recorded as pending before it goes up.
#pragma once

#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/pass/propagate/PassContext.h"
#include "kova-sync/pass/reconcile/Plan.h"
#include "kova-sync/plugin/DocumentSearch.h"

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

// The user the filter logs in as (Sends.cpp).
std::wstring LoginUser();

// StoredCopies.cpp
// The documents in no folder that a new document's send (the pending row, its file going up under
// uploadName) stored before its pass was cut short, the latest stored first; none when they could not
// be looked for, and then why.
struct StoredCopies {
    std::string title; // the title the upload gives, when the filter told it
    std::vector<std::wstring> serverIds;
    std::string unsearched;
};
// Whether the document found by the search is one the pending send stored: in no folder, of the title
// its upload gives, added by the user, no earlier than the row was recorded (less a few minutes for
// the server's clock), of the size sent when the server tells.
bool IsStoredCopy(const FoundDocument& found, const PendingSend& pending, const std::string& title,
                  const std::wstring& user);
StoredCopies FindStoredCopies(PassContext& pass, const FolderAt& folder, const PendingSend& pending,
                              const std::string& uploadName);
// Tells the user that a copy the search could not look for may remain on the server, and whether the
// file is sent again.
void NoteUnsearched(PassContext& pass, const std::string& shown, const StoredCopies& copies, bool sentAgain);
// Removes a stored document that is in no folder: it is linked into the folder, then deleted as a file
// deleted here is.
SendResult RemoveStored(PassContext& pass, const FolderAt& folder, const std::wstring& serverId);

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

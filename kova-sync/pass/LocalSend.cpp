// The local side of a pass: what changed in the mirror directory goes up through the host calls,
// and what the server's side then does with each document is planned. Nothing local is lost: a
// conflict keeps the local file under a conflict name, an edit beats a deletion, a refused change
// leaves the file as it is.
#include "kova-sync/mirror/ConflictCopies.h"
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/pass/SyncPass.h"
#include "kova-sync/plugin/HostCalls.h"

#include <algorithm>
#include <ctime>
#include <set>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Properties the driver keeps on a document whose local change was refused: the content refused and
// why. The change is sent again only when the file changes again.
const wchar_t* const kRefusedHash = L"KovaSync.RefusedContentHash";
// Saved beside kRefusedHash by Refused and printed when the same content comes up again; both are
// dropped from the document's map once a new version goes up in SendChangedDocument.
const wchar_t* const kRefusedReason = L"KovaSync.RefusedReason";
// Compared as an exact string with the permission properties read below: any other text counts as
// writable.
const std::wstring kReadOnly = L"0x0000000000000001";

// Checked in SendChangedDocument before a snapshot is made, so a read-only document is refused
// without a host call.
bool IsReadOnlyDocument(const MapRef& document) {
    return document.String(L"ows-PermMask") == kReadOnly;
}

// Reads a different property than the document check; SendNewFile tests it before adopting or
// uploading anything.
bool IsReadOnlyFolder(const MapRef& folder) {
    return folder.String(L"KOVA.PermMask2") == kReadOnly;
}

// A plain decimal count with no unit scaling: 2048 gives "2048 bytes".
std::string Bytes(std::int64_t size) {
    return std::to_string(size) + " bytes";
}

} // namespace

// Holds the pass when more than half of the mirror's documents are gone locally. Doubling avoids
// integer division: with documentsBefore 10, 5 missing gives 10 <= 10 and goes on, while 6 gives
// 12 > 10 and holds. With documentsBefore 0, any missing document holds. Download-only passes send
// no deletions and --allow-mass-delete waives the check, so both return false.
bool SyncPass::HoldsLocalDeletions(std::int64_t documentsBefore) {
    const std::int64_t documents = local_.missingDocuments;
    if (options_.downloadOnly || options_.allowMassDelete || documents * 2 <= documentsBefore) {
        return false;
    }
    // Kept in the summary so the held count is reported with the rest of the pass.
    summary_.heldRemovals = documents;
    console_.Error("kova-sync: not deleting " + std::to_string(documents) + " of the mirror's " +
                   std::to_string(documentsBefore) + " documents on the server: their files are gone from " +
                   mirror_.root().string() +
                   ". Nothing was changed on either side. If that is right, run the pass again with "
                   "--allow-mass-delete.");
    return true;
}

// Returns the scan ScanMirror made for a known folder. A folder absent from local_.folders is
// scanned now and stored, so later calls for the same folder reuse that scan. The returned
// reference stays valid while other folders are added, as std::map insertion moves no existing
// node.
FolderChanges& SyncPass::ChangesOf(const Visit& visit) {
    auto found = local_.folders.find(visit.folder.id);
    if (found == local_.folders.end()) {
        // A folder made in this pass: whatever its directory holds is new.
        found = local_.folders
                    .emplace(visit.folder.id, ScanFolder(journal_, visit.folder.id, visit.directory,
                                                         visit.shown, !visit.folder.parent, rules_, local_))
                    .first;
    }
    return found->second;
}

// Maps each listed document's unique id to its index in the bound folder's listing, the index that
// raw_HasChanges and the send calls take. An item whose properties cannot be read is skipped and
// clears complete, so callers can avoid taking its absence as a deletion; complete is never set
// back to true here. On duplicate ids emplace keeps the first index.
std::map<std::wstring, USHORT> SyncPass::ListedDocuments(bool& complete) {
    std::map<std::wstring, USHORT> listed;
    USHORT count = 0;
    Check(filter_->raw_GetItemCount(&count), "raw_GetItemCount");
    for (USHORT index = 0; index < count; ++index) {
        MapRef item;
        if (FAILED(filter_->raw_GetItemBasicProps(index, item.get()))) {
            complete = false; // reported when the content is synced
            continue;
        }
        listed.emplace(item.String(kUniqueId), index);
    }
    return listed;
}

// The temporary copy keeps the file's extension, and its hash must equal the scan's: a file
// written between scan and copy is skipped for this pass, so no content goes up that matches
// neither the scan nor the journal. The copy is what the plans keep after a send.
std::optional<fs::path> SyncPass::Snapshot(const LocalFile& file, const std::string& shown) {
    const fs::path copy = mirror_.TemporaryFile(fs::path(file.name).extension().string());
    if (CopyFileOut(file.path, copy).hash != file.content.hash) {
        console_.Line("  skipped  " + shown + ": it changed while it was read; it goes up at the next pass");
        return std::nullopt;
    }
    return copy;
}

// The refused hash goes into the journal so SendChangedDocument can tell the same content from a
// new edit on later passes and report it without sending it again.
void SyncPass::Refused(JournalItem& document, const std::string& shown, const std::string& what,
                       const std::string& reason, const std::string& hash) {
    document.map->Set(kRefusedHash, Platform::Utf8ToWide(hash));
    document.map->Set(kRefusedReason, Platform::Utf8ToWide(reason));
    journal_.Update(document);
    ++summary_.failed;
    console_.Error("  refused  " + what + " of \"" + shown + "\": " + reason +
                   "; the local file is kept as it is");
}

// The conflict name is built from the current time; while a name is taken, numbered names from 2
// upward are tried until Look finds nothing there. This fs::rename overload throws on failure.
std::string SyncPass::MoveAside(const Visit& visit, const std::string& localName) {
    const std::time_t now = std::time(nullptr);
    std::string name = ConflictName(localName, now);
    for (unsigned number = 2; Look(visit.directory / name).type != fs::file_type::not_found; ++number) {
        name = ConflictName(localName, now, number);
    }
    fs::rename(visit.directory / localName, visit.directory / name);
    return name;
}

// The local file is moved aside first, so the planned download can write the server's version
// under the document's own name.
void SyncPass::KeepConflictCopy(const Visit& visit, const JournalItem& document) {
    const std::string name = MoveAside(visit, document.localName);
    ++summary_.conflicts;
    plans_[document.id] = {Plan::Kind::Download, {}};
    console_.Line(
        "  conflict " + JoinShown(visit.shown, document.localName) +
        ": changed here and on the server; the server's version takes its name, yours is kept as \"" + name +
        "\"");
}

// Walks the parents up to the main folder, which has no parent and adds nothing: a folder b in a
// folder a below the main folder gives "a/b", and the main folder itself gives ".". A parent
// missing from the journal ends the walk early.
std::string SyncPass::ShownPath(const JournalItem& folder) {
    std::string shown = ".";
    for (std::optional<JournalItem> at = folder; at && at->parent; at = journal_.Find(*at->parent)) {
        shown = shown == "." ? at->localName : at->localName + "/" + shown;
    }
    return shown;
}

// Sends a rename, a move or both for a document paired with a file elsewhere, and changes the
// journal only after the server accepted each step. Returns true only when the relocation ended
// recorded, by adopting or finishing a move a cut-short pass left, or by sending it now; on false
// the document stays where the journal had it.
bool SyncPass::Relocate(const Relocation& relocation) {
    std::optional<JournalItem> document = journal_.Find(relocation.document);
    const std::optional<JournalItem> from = journal_.Find(relocation.fromFolder);
    const std::optional<JournalItem> to = journal_.Find(relocation.toFolder);
    if (!document || !from || !to) {
        return false;
    }
    const bool moved = relocation.fromFolder != relocation.toFolder;
    const bool renamed = document->localName != relocation.file.name;
    const std::string oldName = JoinShown(ShownPath(*from), document->localName);
    const std::string newName = JoinShown(ShownPath(*to), relocation.file.name);
    bool done = false;
    ForItem(oldName, document->map, kDocumentIssue, [&] {
        // The listing used below is the old folder's, where the document still stands on the
        // server.
        Bind(from->map);
        bool complete = true;
        const auto listed = ListedDocuments(complete);
        const auto found = listed.find(document->uniqueId);
        // A move recorded by an earlier pass that was cut short, found only when the document
        // changes folder.
        const std::optional<PendingSend> leftMove = moved ? pending_.FindMove(document->id) : std::nullopt;
        // The document is no longer listed in its old folder.
        if (found == listed.end()) {
            // Moved by a pass that was cut short; else gone from the server: a deletion and a new file.
            if (leftMove && leftMove->folder == to->id &&
                AdoptMove(*document, *to, relocation, leftMove->id)) {
                ++summary_.relocated;
                console_.Line("  moved    " + oldName + " -> " + newName +
                              " (moved on the server by a pass that was cut short)");
                done = true;
            }
            return;
        }
        MapRef work = UnchangedCopy(document->map);
        LONG change = kNoChange;
        Check(filter_->raw_HasChanges(found->second, work.get(), &change), "raw_HasChanges");
        // Changed on the server: the old file comes back, the new one goes up; unless the server
        // holds the file's content still (a rename that went up before the journal heard of it).
        if (ServerChanged(change) && !ServerHolds(found->second, work, relocation.file.content.hash)) {
            return;
        }
        // A move left from a cut-short pass to this same folder is finished without sending when
        // the new folder already lists the document. Otherwise the old folder is bound again
        // before the sends below, which act on from->map.
        if (leftMove && leftMove->folder == to->id) {
            if (Lists(*to, document->uniqueId)) {
                // Never a deletion and a new file: the document is in both folders already.
                FinishMove(*document, *from, *to, relocation, leftMove->id);
                done = true;
                return;
            }
            Bind(from->map);
        }
        // An edit over the size limit is not sent: only the rename goes up, and no copy is made.
        const bool sendsContent = relocation.edited && !relocation.oversized;
        std::optional<fs::path> copy;
        // A copy is made unless an edit is over the size limit. For an unedited file the content
        // carries the journal's hash, so Snapshot also checks the file still holds the synced
        // content.
        if (!(relocation.edited && relocation.oversized)) {
            copy = Snapshot(relocation.file, relocation.file.name);
            if (!copy) {
                return;
            }
        }
        // With no new name and no new content, only the move, if any, is sent.
        if (renamed || sendsContent) {
            // A new version and a new name go up in one update: the document keeps its history.
            const SendResult result =
                sendsContent ? host_.Update(from->map, *copy, relocation.file.name, work, renamed)
                             : host_.Rename(from->map, copy.value_or(relocation.file.path),
                                            relocation.file.name, work);
            // Nothing in the journal changes here and done stays false.
            if (!result.done()) {
                ++summary_.failed;
                console_.Error("  refused  " + std::string(sendsContent ? "new version" : "rename") +
                               " of \"" + oldName + "\": " + result.reason +
                               "; it is sent as a deletion and a new file");
                return;
            }
        }
        // 0: no move, and a rename the next pass may send again as it is.
        std::int64_t pendingId = 0;
        if (moved) {
            bool offered = true;
            // Recorded before the host call, so a pass cut short during the move finds it through
            // FindMove and adopts it instead of sending it again.
            pendingId = pending_.Record(PendingSend::Kind::Move, to->id, document->id, relocation.file.name,
                                        std::nullopt);
            const SendResult result = host_.Move(from->map, to->map, work, offered);
            // When offered is false the host made no attempt, so no failure is counted or printed.
            if (!offered || !result.done()) {
                if (offered) {
                    ++summary_.failed;
                    console_.Error("  refused  move of \"" + oldName + "\": " + result.reason +
                                   "; it is sent as a deletion and a new file");
                }
                if (renamed || sendsContent) {
                    // What went up stands on the server: the document stays in its folder.
                    document->map = work;
                    journal_.Update(*document);
                }
                return;
            }
            // A moved item is the server's new copy in its new folder, which has no server version yet.
            work = CopyWithout(work, {L"Mavisto.FromServerVersion"});
        }
        document->map = work;
        document->localName = relocation.file.name;
        document->local = relocation.file.local;
        // An edit over the size limit leaves the journal's old content, so the file still counts
        // as edited on later passes.
        if (copy) {
            document->content = relocation.file.content;
        }
        // Move, Update and Forget commit together, so the journal never shows the document in its
        // new folder while its pending move is still recorded, or the reverse.
        Transaction transaction(journal_.database());
        journal_.Move(document->id, to->id, relocation.file.name);
        journal_.Update(*document);
        pending_.Forget(pendingId);
        transaction.Commit();
        if (copy) {
            plans_[document->id] = {Plan::Kind::SentUp, *copy};
        } else {
            // Kept here as it is, never overwritten, while it is over the size limit.
            local_.folders[relocation.toFolder].documents[document->id] = LocalState::Excluded;
            local_.excluded.push_back(relocation.file.excludedNote);
        }
        ++summary_.relocated;
        // Gives lines such as "moved    a/x -> b/x (moved on the server, nothing uploaded)" or
        // "renamed  a/x -> a/y (with a new version of 2048 bytes)".
        const std::string version = "with a new version of " + Bytes(relocation.file.content.size);
        console_.Line(std::string(moved ? "  moved    " : "  renamed  ") + oldName + " -> " + newName +
                      (moved ? " (moved on the server, " + (sendsContent ? version : "nothing uploaded") + ")"
                       : sendsContent ? " (" + version + ")"
                                      : ""));
        if (sendsContent) {
            ++summary_.uploaded;
            summary_.bytesUp += static_cast<std::uintmax_t>(relocation.file.content.size);
        }
        done = true;
    });
    return done;
}

// Claims the pending move whose inode matches this new file and relocates the document into this
// folder. The move is erased before Relocate runs, so it is tried at most once; on false the
// caller treats the file as new or excluded.
bool SyncPass::TakePendingMove(const Visit& visit, Stored& stored, const LocalFile& file, bool oversized) {
    const auto pending =
        std::find_if(local_.pendingMoves.begin(), local_.pendingMoves.end(),
                     [&](const PendingMove& move) { return move.local.IsSameFile(file.local); });
    if (pending == local_.pendingMoves.end()) {
        return false;
    }
    const PendingMove move = *pending;
    local_.pendingMoves.erase(pending);
    const std::optional<JournalItem> document = journal_.Find(move.document);
    // Without synced content there is nothing to compare the file with, so the file is not taken
    // as this document.
    if (!document || !document->content) {
        return false;
    }
    // edited is worked out just below against the journal's content, as Pair does for the other
    // relocations.
    Relocation relocation{move.document, move.fromFolder, visit.folder.id, file, false, oversized};
    relocation.edited = EditedSince(*document->content, file, oversized);
    if (!relocation.edited) {
        relocation.file.content = *document->content;
    }
    if (!Relocate(relocation)) {
        return false;
    }
    if (const std::optional<JournalItem> moved = journal_.Find(move.document)) {
        stored.documents.emplace(moved->uniqueId, *moved); // the listing names it here from now on
    }
    return true;
}

// The steps run in this order: pending new sends for names no longer waiting here are forgotten,
// changed and missing documents are weighed against the server's listing, oversized files are
// moved or excluded, then readoption, new files and new directories follow.
void SyncPass::SendLocalChanges(const Visit& visit, Stored& stored, DirectoryNames& names,
                                std::deque<Visit>& next, bool complete) {
    FolderChanges& changes = ChangesOf(visit);
    if (!options_.downloadOnly) {
        // Every name still waiting to go up in this folder: new directories, new files and changed
        // files.
        std::set<std::string> waiting;
        for (const LocalFile& directory : changes.newDirectories) {
            waiting.insert(directory.name);
        }
        for (const LocalFile& file : changes.newFiles) {
            waiting.insert(file.name);
        }
        for (const auto& [id, file] : changes.changedFiles) {
            waiting.insert(file.name);
        }
        pending_.ForgetNewExcept(visit.folder.id, waiting);
    }
    // Only changed and missing documents need the server's listing.
    std::vector<JournalItem> documents;
    for (const auto& [uniqueId, entry] : stored.documents) {
        const auto state = changes.documents.find(entry.id);
        if (state != changes.documents.end() &&
            (state->second == LocalState::Changed || state->second == LocalState::Missing)) {
            documents.push_back(journal_.Load(entry));
        }
    }
    bool listingComplete = true;
    // The listing is fetched only when some document needs it.
    const std::map<std::wstring, USHORT> listed =
        documents.empty() ? std::map<std::wstring, USHORT>() : ListedDocuments(listingComplete);
    for (JournalItem& document : documents) {
        const auto state = changes.documents.find(document.id);
        const std::string shown = JoinShown(visit.shown, document.localName);
        const auto index = listed.find(document.uniqueId);
        ForItem(shown, document.map, kDocumentIssue, [&] {
            if (index != listed.end()) {
                // Changed documents go to SendChangedDocument in download-only passes too: it
                // reports them as kept.
                if (state->second == LocalState::Changed) {
                    SendChangedDocument(visit, document, index->second, changes.changedFiles.at(document.id));
                } else if (state->second == LocalState::Missing && !options_.downloadOnly) {
                    SendDeletion(visit, stored, document, index->second);
                }
            } else if (state->second == LocalState::Changed && !options_.downloadOnly && complete &&
                       listingComplete && IsDeleted(document, shown)) {
                // Gone from here on the server, edited here: when no other folder lists it (moved
                // there), the edit goes up as a new document at the end of the pass.
                orphanEdits_.emplace_back(document.id, visit.folder.id);
                stored.documents.erase(document.uniqueId);
            }
        });
    }
    // In download-only passes every oversized file is reported as excluded.
    for (const LocalFile& file : std::vector<LocalFile>(changes.oversized)) {
        if (options_.downloadOnly || !TakePendingMove(visit, stored, file, true)) {
            local_.excluded.push_back(file.excludedNote);
        }
    }
    if (options_.downloadOnly) {
        return;
    }
    if (options_.readopt) {
        Readopt(visit, stored, names, changes);
    }
    // A new file is first offered to the pending moves; only an unclaimed file is sent as a new
    // document, and a sent one reserves its name and joins the stored listing.
    for (const LocalFile& file : std::vector<LocalFile>(changes.newFiles)) {
        if (TakePendingMove(visit, stored, file, false)) {
            continue;
        }
        ForItem(JoinShown(visit.shown, file.name), MapRef(), kDocumentIssue, [&] {
            if (const std::optional<JournalItem> sent = SendNewFile(visit, stored, file, "")) {
                names.Take(file.name);
                stored.documents.emplace(sent->uniqueId, *sent);
            }
        });
    }
    // Each new directory becomes a folder and is queued into next by SendNewFolder.
    for (const LocalFile& directory : changes.newDirectories) {
        ForItem(JoinShown(visit.shown, directory.name), MapRef(), kFolderIssue,
                [&] { SendNewFolder(visit, directory.name, names, next); });
    }
}

// When the server changed too, CompareWithServer decides: Changed keeps a conflict copy and plans
// a download, any result but AsLastSynced ends here, and AsLastSynced goes on as a plain local
// edit.
void SyncPass::SendChangedDocument(const Visit& visit, JournalItem& document, USHORT index,
                                   const LocalFile& file) {
    const std::string shown = JoinShown(visit.shown, document.localName);
    // Without the unchanged marker the filter weighs the local change against the server's.
    MapRef work = CopyWithout(document.map, {kDocumentIssue, kUnchangedMarker});
    LONG change = kLocalChangeOnly;
    Check(filter_->raw_HasChanges(index, work.get(), &change), "raw_HasChanges");
    // The listing's dates and locks alone make no conflict: the contents decide.
    if ((change == kBothChanged || change == kServerChange) && !OnlyTheLockChanged(index, work, change)) {
        const ServerSide server = CompareWithServer(visit, document, index, file);
        if (server == ServerSide::Changed) {
            KeepConflictCopy(visit, document);
        }
        if (server != ServerSide::AsLastSynced) {
            return;
        }
    }
    // Planned before each early return below, so all those paths keep the local file; only a sent
    // version replaces the plan with SentUp.
    plans_[document.id] = {Plan::Kind::Hold, {}};
    if (options_.downloadOnly) {
        ++summary_.keptLocal;
        console_.Line("  kept     " + shown + ": changed here; not sent (--download-only)");
        return;
    }
    // The same content was refused before: reported again without a host call until the file
    // changes.
    if (Platform::WideToUtf8(document.map.String(kRefusedHash)) == file.content.hash) {
        ++summary_.failed;
        console_.Error("  refused  \"" + shown +
                       "\" before: " + Platform::WideToUtf8(document.map.String(kRefusedReason)) +
                       "; it is sent again when it changes");
        return;
    }
    if (IsReadOnlyDocument(document.map)) {
        Refused(document, shown, "the new version", "the document is read-only on the server",
                file.content.hash);
        return;
    }
    const std::optional<fs::path> copy = Snapshot(file, shown);
    if (!copy) {
        return;
    }
    const SendResult result = host_.Update(visit.folder.map, *copy, document.localName, work);
    // On a conflict the server is compared again: when it already holds this file's content no
    // conflict copy is made, and the journal is left as it was.
    if (result.kind == SendResult::Kind::Conflict) {
        if (CompareWithServer(visit, document, index, file) != ServerSide::SameAsFile) {
            KeepConflictCopy(visit, document);
        }
        return;
    }
    if (!result.done()) {
        Refused(document, shown, "the new version", result.reason, file.content.hash);
        return;
    }
    // A successful send clears any earlier refusal marks.
    document.map = CopyWithout(work, {kRefusedHash, kRefusedReason});
    document.content = file.content;
    journal_.Update(document);
    plans_[document.id] = {Plan::Kind::SentUp, *copy};
    ++summary_.uploaded;
    summary_.bytesUp += static_cast<std::uintmax_t>(file.content.size);
    console_.Line("  sent     " + shown + " (new version, " + Bytes(file.content.size) + ")");
}

// The server's change wins over a local deletion, and a refused deletion plans a download, so a
// deleted file comes back in both cases; only an accepted deletion removes the document from the
// journal and from the stored listing.
void SyncPass::SendDeletion(const Visit& visit, Stored& stored, JournalItem& document, USHORT index) {
    const std::string shown = JoinShown(visit.shown, document.localName);
    MapRef work = UnchangedCopy(document.map);
    LONG change = kNoChange;
    Check(filter_->raw_HasChanges(index, work.get(), &change), "raw_HasChanges");
    if (ServerChanged(change)) {
        // The server's change wins over the deletion.
        plans_[document.id] = {Plan::Kind::Download, {}};
        console_.Line("  restoring " + shown + ": deleted here, but changed on the server");
        return;
    }
    const SendResult result = host_.Delete(work);
    if (!result.done()) {
        plans_[document.id] = {Plan::Kind::Download, {}};
        ++summary_.failed;
        console_.Error("  refused  deletion of \"" + shown + "\": " + result.reason +
                       "; it is downloaded again");
        return;
    }
    journal_.Remove(document.id);
    stored.documents.erase(document.uniqueId);
    ++summary_.deletedOnServer;
    console_.Line("  deleted  " + shown + " on the server");
}

// A send of the same name to this folder that a cut-short pass left is adopted first, so the file
// is not uploaded twice. why, when given, is printed in the sent line.
std::optional<JournalItem> SyncPass::SendNewFile(const Visit& visit, const Stored& stored,
                                                 const LocalFile& file, const std::string& why) {
    const std::string shown = JoinShown(visit.shown, file.name);
    if (IsReadOnlyFolder(visit.folder.map)) {
        ++summary_.failed;
        console_.Error("  refused  upload of \"" + shown +
                       "\": the folder is read-only on the server; the local file is kept as it is");
        return std::nullopt;
    }
    if (std::optional<JournalItem> adopted = AdoptSentFile(
            visit, stored, file, pending_.Find(PendingSend::Kind::Document, visit.folder.id, file.name))) {
        return adopted;
    }
    const std::optional<fs::path> copy = Snapshot(file, shown);
    if (!copy) {
        return std::nullopt;
    }
    // Kept when the send fails: the server may have stored it all the same.
    const std::int64_t pendingId =
        pending_.Record(PendingSend::Kind::Document, visit.folder.id, std::nullopt, file.name, file.content);
    MapRef item;
    const SendResult result = host_.AddNew(visit.folder.map, *copy, file.name, item);
    if (!result.done()) {
        ++summary_.failed;
        console_.Error("  refused  upload of \"" + shown + "\": " + result.reason +
                       "; the local file is kept as it is");
        return std::nullopt;
    }
    // The id is 0 until RecordSent stores the document and returns its journal id.
    JournalItem document{
        {0, visit.folder.id, false, item.String(kUniqueId), file.name, file.content, file.local},
        item,
        std::nullopt};
    document.id = RecordSent(document, pendingId);
    plans_[document.id] = {Plan::Kind::SentUp, *copy};
    ++summary_.uploaded;
    summary_.bytesUp += static_cast<std::uintmax_t>(file.content.size);
    console_.Line("  sent     " + shown + " (new document" + (why.empty() ? "" : ": " + why) + ", " +
                  Bytes(file.content.size) + ")");
    if (!result.note.empty()) {
        console_.Line("           " + result.note);
    }
    return document;
}

// Recorded as pending before the host call, like new files. A created folder is queued into next
// with its directory, so a later visit scans and sends its contents as new through ChangesOf.
void SyncPass::SendNewFolder(const Visit& visit, const std::string& name, DirectoryNames& names,
                             std::deque<Visit>& next) {
    const std::string shown = JoinShown(visit.shown, name);
    const std::int64_t pendingId =
        pending_.Record(PendingSend::Kind::Folder, visit.folder.id, std::nullopt, name, std::nullopt);
    MapRef folder;
    const SendResult result = host_.CreateFolder(mainMap_, visit.folder.map, name, folder);
    if (!result.done()) {
        ++summary_.failed;
        console_.Error("  refused  new folder \"" + shown + "\": " + result.reason +
                       "; the local directory is kept as it is");
        return;
    }
    JournalItem item{{0, visit.folder.id, true, folder.String(kUniqueId), name, std::nullopt,
                      Look(visit.directory / name).local},
                     folder,
                     std::nullopt};
    item.id = RecordSent(item, pendingId);
    names.Take(name);
    NoteVisited(folder, L"Mavisto.FolderLocation");
    next.push_back({item, visit.directory / name, shown});
    ++summary_.foldersCreated;
    console_.Line("  created  folder " + shown + " on the server");
}

// Conflict copies and excluded files set their summary counts, each unreadable path counts as a
// failure, and links are printed without being counted.
void SyncPass::ReportLocalNotes() {
    for (const std::string& copy : local_.conflictCopies) {
        console_.Line(
            "  conflict copy " + copy +
            ": not synced; delete it when you are done with it, or rename it to send it as a new file");
    }
    summary_.conflictCopies = static_cast<unsigned>(local_.conflictCopies.size());
    for (const std::string& excluded : local_.excluded) {
        console_.Line("  excluded " + excluded);
    }
    summary_.excluded = static_cast<unsigned>(local_.excluded.size());
    for (const std::string& link : local_.links) {
        console_.Line("  link     " + link + ": a symbolic link; not synced and not followed");
    }
    for (const std::string& unreadable : local_.unreadable) {
        ++summary_.failed;
        console_.Error("  failed   " + unreadable);
    }
}

} // namespace KovaSync

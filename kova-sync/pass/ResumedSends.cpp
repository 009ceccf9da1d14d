// What a pass that was cut short (a crash, a kill, a power cut) may have sent without the journal
// knowing: a new document, a new folder, a move. Each was recorded as pending before it went up; the
// next pass looks for it in the server's fresh listing and takes it over instead of sending it again.
// And a local edit that already holds the server's current bytes (a version that went up before the
// journal heard of it, or a copy the user took by hand) is stored as synced, never as a conflict.
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/SyncPass.h"
#include "kova-sync/plugin/HostCalls.h"
#include "kova-sync/settings/SettingsStore.h"

#include <algorithm>
#include <set>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

std::string Utf8(const std::wstring& text) {
    return Platform::WideToUtf8(text);
}

// Whether a deletion removes only the folder's reference while another folder holds the document
// (MeridioSync.DeleteType 2 or 3), rather than the document itself.
bool DeletionKeepsOtherReferences() {
    const std::optional<SettingValue> setting = ReadSetting(L"MeridioSync.DeleteType");
    // A missing setting, or one not stored as a DWORD, counts as 3, so by default a deletion keeps
    // other references.
    const std::wstring type = setting && setting->type == REG_DWORD ? setting->text : L"3";
    return type == L"2" || type == L"3";
}

} // namespace

// The new journal row and the forgotten pending record commit together. After a crash, the journal
// either knows the document and has no pending send for it, or still holds the pending send to
// adopt.
std::int64_t SyncPass::RecordSent(const JournalItem& item, std::optional<std::int64_t> pendingId) {
    Transaction transaction(journal_.database());
    const std::int64_t id = journal_.Insert(item);
    if (pendingId) {
        pending_.Forget(*pendingId);
    }
    transaction.Commit();
    return id;
}

// Downloads the listed document at index into a fresh temporary file named in copy and returns
// that file's hash; the caller must remove the file or hand it to a plan.
std::string SyncPass::ServerContent(USHORT index, const MapRef& listed, fs::path& copy) {
    copy = mirror_.TemporaryFile();
    MapRef scratch = CopyWithout(listed, {kDocumentIssue});
    BSTR listedName = nullptr;
    const HRESULT hr = filter_->raw_RetrieveItemToPath(index, _bstr_t(copy.c_str()), &listedName,
                                                       scratch.get(), VARIANT_FALSE, nullptr);
    SysFreeString(listedName);
    // On failure the partial download is removed before the error goes to Check, so no temporary
    // file is left behind.
    if (FAILED(hr)) {
        std::error_code ignored;
        fs::remove(copy, ignored);
        Check(hr, "raw_RetrieveItemToPath");
    }
    return DescribeFile(copy).hash;
}

// True when the server's bytes hash to hash. The download survives only when it matches and copy
// is given; otherwise it is removed at once.
bool SyncPass::ServerHolds(USHORT index, const MapRef& listed, const std::string& hash, fs::path* copy) {
    fs::path download;
    const bool same = ServerContent(index, listed, download) == hash;
    if (same && copy != nullptr) {
        *copy = download;
    } else {
        std::error_code ignored;
        fs::remove(download, ignored);
    }
    return same;
}

const std::multimap<std::string, std::pair<USHORT, MapRef>>& SyncPass::ListedByName(const Visit& visit) {
    // Built once per folder: while the same folder id is visited, later calls reuse the map and
    // read nothing from the server.
    if (listedByName_.first != visit.folder.id) {
        listedByName_ = {visit.folder.id, {}};
        unreadListedRow_ = S_OK;
        USHORT count = 0;
        Check(filter_->raw_GetItemCount(&count), "raw_GetItemCount");
        for (USHORT index = 0; index < count; ++index) {
            MapRef listed;
            const HRESULT hr = filter_->raw_GetItemBasicProps(index, listed.get());
            if (FAILED(hr)) {
                // A row that cannot be read is remembered, not thrown, so the readable rows stay
                // usable; only the last failing code is kept.
                unreadListedRow_ = hr;
            } else {
                // Each document is filed under its file name, display name and local candidate
                // name. The set drops repeats, so a document whose names agree is filed once per
                // distinct name.
                std::set<std::string> names{Utf8(listed.String(L"FileName")),
                                            Utf8(listed.String(L"DisplayName")),
                                            CandidateName(DisplayName(listed), true)};
                for (const std::string& name : names) {
                    listedByName_.second.emplace(name, std::make_pair(index, listed));
                }
            }
        }
    }
    return listedByName_.second;
}

std::optional<JournalItem> SyncPass::AdoptSentFile(const Visit& visit, const Stored& stored,
                                                   const LocalFile& file,
                                                   const std::optional<PendingSend>& pending) {
    // With a pending record, the server's copy is compared with the hash of the bytes that went
    // up; without one, with the file as it is now.
    const std::string& hash = pending ? pending->hash : file.content.hash;
    const auto [first, last] = ListedByName(visit).equal_range(file.name);
    for (auto candidate = first; candidate != last; ++candidate) {
        const auto& [index, listed] = candidate->second;
        const std::wstring uniqueId = listed.String(kUniqueId);
        fs::path copy;
        // Documents the journal already holds are skipped, so no listed document is paired with a
        // second file.
        if (stored.documents.count(uniqueId) != 0 || !ServerHolds(index, listed, hash, &copy)) {
            continue;
        }
        // The file as it went up; edited since, it goes up as a new version at the next pass.
        const ContentState content =
            file.content.hash == hash ? file.content : ContentState{pending->size, 0, pending->hash};
        JournalItem document{
            {0, visit.folder.id, false, uniqueId, file.name, content, file.local}, listed, std::nullopt};
        // Passing the pending id makes RecordSent forget that record in the same transaction as
        // the insert.
        document.id = RecordSent(document, pending ? std::optional<std::int64_t>(pending->id) : std::nullopt);
        plans_[document.id] = {Plan::Kind::SentUp, copy};
        console_.Line("  adopted  " + JoinShown(visit.shown, file.name) +
                      (pending ? ": it went up in a pass that was cut short; not sent again"
                               : ": the server's document of its name holds its content; not sent"));
        return document;
    }
    // A row that could not be read may be the document a cut-short pass sent: nothing goes up
    // until the listing can be read whole.
    if (pending && FAILED(unreadListedRow_)) {
        throw HostCallError{"raw_GetItemBasicProps", unreadListedRow_};
    }
    return std::nullopt;
}

// Finds the new local directory that stands for a listed server folder and takes it out of the
// parent's new directories, so it is not also created on the server. A pending folder record for
// this parent and title wins, though download-only passes never consult one. Failing that, a
// directory of the folder's candidate name is taken. pendingId is set only on a pending match, and
// nothing is returned when neither name is found.
std::optional<std::string> SyncPass::LocalDirectoryOf(const Visit& parent, const MapRef& listed,
                                                      std::optional<std::int64_t>& pendingId) {
    std::vector<LocalFile>& directories = ChangesOf(parent).newDirectories;
    const auto take = [&](const std::string& name) -> bool {
        const auto found =
            std::find_if(directories.begin(), directories.end(),
                         [&name](const LocalFile& directory) { return directory.name == name; });
        if (found == directories.end()) {
            return false;
        }
        directories.erase(found);
        return true;
    };
    const std::string title = Utf8(DisplayName(listed));
    const std::optional<PendingSend> pending =
        options_.downloadOnly ? std::nullopt
                              : pending_.Find(PendingSend::Kind::Folder, parent.folder.id, title);
    if (pending && take(pending->localName)) {
        pendingId = pending->id;
        console_.Line("  adopted  folder " + JoinShown(parent.shown, pending->localName) +
                      ": it was created in a pass that was cut short; not created again");
        return pending->localName;
    }
    // A directory of the folder's name is its directory: made by a pass cut short before it was
    // recorded, or by the user.
    const std::string name = CandidateName(DisplayName(listed), false);
    if (take(name)) {
        console_.Line("  paired   folder " + JoinShown(parent.shown, name) +
                      " with the server's folder of its name");
        return name;
    }
    return std::nullopt;
}

// Reports whether the listing of folder names uniqueId, binding the filter to folder first.
bool SyncPass::Lists(const JournalItem& folder, const std::wstring& uniqueId) {
    Bind(folder.map);
    bool complete = true;
    return ListedDocuments(complete).count(uniqueId) != 0;
}

// Takes over a move the server already shows. When the destination lists the document's unique id,
// the local file is snapshotted and the journal entry takes the listed map, the new name and the
// file's state. It returns false, changing nothing, when the id is not listed or no snapshot could
// be made.
bool SyncPass::AdoptMove(JournalItem& document, const JournalItem& destination, const Relocation& relocation,
                         std::int64_t pendingId) {
    Bind(destination.map);
    USHORT count = 0;
    Check(filter_->raw_GetItemCount(&count), "raw_GetItemCount");
    for (USHORT index = 0; index < count; ++index) {
        MapRef listed;
        if (FAILED(filter_->raw_GetItemBasicProps(index, listed.get())) ||
            listed.String(kUniqueId) != document.uniqueId) {
            continue;
        }
        const std::optional<fs::path> copy = Snapshot(relocation.file, relocation.file.name);
        if (!copy) {
            return false;
        }
        document.map = listed;
        document.localName = relocation.file.name;
        document.content = relocation.file.content;
        document.local = relocation.file.local;
        // The move, the update and the forgotten pending record commit together, so a crash cannot
        // leave the journal moved while the pending move stays open.
        Transaction transaction(journal_.database());
        journal_.Move(document.id, destination.id, relocation.file.name);
        journal_.Update(document);
        pending_.Forget(pendingId);
        transaction.Commit();
        plans_[document.id] = {Plan::Kind::SentUp, *copy};
        return true;
    }
    return false;
}

void SyncPass::FinishMove(JournalItem& document, const JournalItem& source, const JournalItem& destination,
                          const Relocation& relocation, std::int64_t pendingId) {
    const std::string shown = JoinShown(ShownPath(source), document.localName);
    // Removing the source's copy is tried only when a deletion takes away just a reference;
    // otherwise it would delete the document the destination also holds.
    if (!DeletionKeepsOtherReferences()) {
        ++summary_.failed;
        console_.Error("  failed   move of \"" + shown +
                       "\": a pass that was cut short left the document in both " + ShownPath(source) +
                       " and " + ShownPath(destination) +
                       " on the server, and MeridioSync.DeleteType deletes documents rather than references; "
                       "remove it from " +
                       ShownPath(source) + " on the server, then run the pass again");
        return;
    }
    Bind(source.map);
    const SendResult removed = host_.Delete(UnchangedCopy(document.map));
    if (!removed.done()) {
        ++summary_.failed;
        console_.Error("  refused  move of \"" + shown + "\": " + removed.reason +
                       "; the document stays in both folders on the server");
        return;
    }
    // relocated is counted only when the destination lists the document; otherwise the source
    // reference is gone while the journal still records the document in the source.
    if (AdoptMove(document, destination, relocation, pendingId)) {
        ++summary_.relocated;
        console_.Line("  moved    " + shown + " -> " +
                      JoinShown(ShownPath(destination), relocation.file.name) +
                      " (finished the move a pass that was cut short began)");
    }
}

// Used for a document changed both here and on the server. If the server's bytes equal the local
// file, the journal takes the file's content and the download becomes the SentUp copy. Otherwise
// the download is removed, and the result is AsLastSynced when the server still holds the last
// synced hash. It is Changed when the server holds other bytes or the journal has no synced
// content. For example, synced as A and edited here to B, a server at A gives AsLastSynced, while
// a server at C gives Changed.
SyncPass::ServerSide SyncPass::CompareWithServer(const Visit& visit, const JournalItem& document,
                                                 USHORT index, const LocalFile& file) {
    fs::path copy;
    const std::string server = ServerContent(index, document.map, copy);
    if (server == file.content.hash) {
        journal_.SetContent(document.id, file.content);
        plans_[document.id] = {Plan::Kind::SentUp, copy};
        console_.Line("  same     " + JoinShown(visit.shown, document.localName) +
                      ": changed here and on the server to the same content; nothing to send");
        return ServerSide::SameAsFile;
    }
    std::error_code ignored;
    fs::remove(copy, ignored);
    return document.content && server == document.content->hash ? ServerSide::AsLastSynced
                                                                : ServerSide::Changed;
}

} // namespace KovaSync

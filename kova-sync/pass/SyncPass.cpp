#include "kova-sync/pass/SyncPass.h"

#include "Platform/ComUtil.h"
#include "Platform/Utf.h"
#include "kova-sync/pass/MassDeletion.h"
#include "kova-sync/pass/PassReport.h"
#include "kova-sync/pass/discover/LocalTree.h"
#include "kova-sync/pass/discover/QuietRows.h"
#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/pass/propagate/Propagation.h"
#include "kova-sync/pass/reconcile/Reconcile.h"
#include "kova-sync/plugin/HostCalls.h"

#include <future>
#include <map>
#include <unordered_map>

namespace KovaSync {
namespace {

// The main folder from the journal, or, on the repository's first sync, registered from the start
// point: the filter writes the folder's properties as those of the one item it then reports.
JournalItem MainFolder(ILSSyncFilter2* filter, Journal& journal, const std::wstring& startPoint) {
    if (std::optional<JournalItem> stored = journal.MainFolder()) {
        return *stored;
    }
    const std::string shown = Platform::WideToUtf8(startPoint);
    BSTR errorText = nullptr;
    const HRESULT hr = filter->raw_SetSyncStartPointByString(_bstr_t(startPoint.c_str()), &errorText);
    const std::string message = TakeText(errorText);
    if (FAILED(hr)) {
        throw HostCallError{"raw_SetSyncStartPointByString", hr, shown, message};
    }
    JournalItem folder{{0, std::nullopt, true, {}, "", std::nullopt, {}}, MapRef(), std::nullopt};
    Check(filter->raw_GetItemBasicProps(0, folder.map.get()), "raw_GetItemBasicProps");
    Check(filter->raw_SetItemProperties(0, folder.map.get()), "raw_SetItemProperties");
    folder.uniqueId = folder.map.String(kUniqueId);
    Transaction transaction(journal.database());
    folder.id = journal.Insert(folder);
    journal.SetSetting("start_point", shown);
    transaction.Commit();
    return folder;
}

// Every journal entry, with the server version and title of an entry stored by an earlier version of
// the driver read from its map.
std::vector<JournalEntry> Baseline(Journal& journal) {
    std::vector<JournalEntry> entries = journal.AllEntries();
    for (JournalEntry& entry : entries) {
        if (!entry.serverVersion) {
            const JournalItem item = journal.Load(entry);
            entry.serverVersion = VersionStamp(item.map);
            entry.title = DisplayName(item.map);
        }
    }
    return entries;
}

// A file whose size and time are those the journal stored for its inode keeps the stored hash.
KnownContent KnownByInode(const std::vector<JournalEntry>& base) {
    struct ByInode {
        std::size_t operator()(const std::pair<std::int64_t, std::int64_t>& at) const {
            return std::hash<std::int64_t>()(at.second * 31 + at.first);
        }
    };
    auto known =
        std::make_shared<std::unordered_map<std::pair<std::int64_t, std::int64_t>, ContentState, ByInode>>();
    known->reserve(base.size());
    for (const JournalEntry& entry : base) {
        if (!entry.isFolder && entry.content && entry.local.known()) {
            (*known)[{entry.local.device, entry.local.inode}] = *entry.content;
        }
    }
    return [known](const LocalFile& file) -> std::optional<ContentState> {
        const auto found = known->find({file.local.device, file.local.inode});
        if (found == known->end() || !found->second.SameSizeAndTime(file.content)) {
            return std::nullopt;
        }
        return found->second;
    };
}

StoredFolder StoredFolders(Journal& journal, const std::vector<JournalEntry>& base) {
    auto ids = std::make_shared<std::map<std::wstring, std::int64_t>>();
    for (const JournalEntry& entry : base) {
        if (entry.isFolder) {
            (*ids)[entry.uniqueId] = entry.id;
        }
    }
    return [&journal, ids](const std::wstring& uniqueId)
               -> std::optional<std::pair<MapRef, std::optional<std::vector<std::wstring>>>> {
        const auto found = ids->find(uniqueId);
        if (found == ids->end()) {
            return std::nullopt;
        }
        const std::optional<JournalItem> item = journal.Find(found->second);
        if (!item) {
            return std::nullopt;
        }
        return std::make_pair(item->map, item->listedNames);
    };
}

PassSummary RunPhases(PassContext& pass, const JournalItem& main, const FileRules& rules) {
    const std::int64_t documentsBefore = pass.journal.CountDocuments();
    // The journal is read and the mirror scanned while the server lists the main folder; nothing here
    // uses the journal until they are done.
    std::future<std::pair<std::vector<JournalEntry>, LocalTree>> here = std::async(std::launch::async, [&] {
        std::vector<JournalEntry> entries = Baseline(pass.journal);
        LocalTree scanned = ScanMirror(pass.mirror.root(), rules, KnownByInode(entries));
        return std::make_pair(std::move(entries), std::move(scanned));
    });
    BindFolder(pass.filter, main.map);
    const auto [base, local] = here.get();
    const ServerTree server = DiscoverServer(pass.filter, pass.informer, main.map,
                                             StoredFolders(pass.journal, base), QuietRows(base, local));
    const LocalOnlyNames localOnly = LocalOnlyNames::FromFile(pass.mirror.LocalOnlyFile());
    Plan plan =
        Reconcile(base, local, server,
                  {pass.options.downloadOnly, pass.options.readopt, pass.options.sendUnmatched, &localOnly});
    pass.summary.folders = static_cast<unsigned>(server.folders.size());
    pass.summary.listedDocuments = server.documents;
    HoldMassDeletion(pass, plan, documentsBefore);
    Propagate(pass, plan, server);
    ReportNotes(pass, local, server, plan);
    return pass.summary;
}

// On the way out of a pass that was stopped or failed: the locks its uploads left are released while
// the server answers (a stopped pass lets the filter's requests through for it), else the user is told
// that the next pass releases them.
void ReleaseOnTheWayOut(PassContext& pass) {
    const bool stopped = pass.informer->IsShutdownRequested();
    pass.informer->SetShutdownRequested(false);
    std::vector<std::string> staying;
    try {
        staying = ReleaseRememberedLocks(pass);
    } catch (...) {
        try {
            for (const PendingSend& row : pass.pending.All(PendingSend::Kind::Lock)) {
                staying.push_back(row.localName);
            }
        } catch (...) {
            // the journal cannot be read (a full disk): its rows stay for the next pass
        }
    }
    pass.informer->SetShutdownRequested(stopped);
    for (const std::string& name : staying) {
        pass.console.Error(
            "The lock the upload of \"" + name +
            "\" took stays on the server, which cannot be reached now; the next pass releases it.");
    }
}

} // namespace

PassSummary RunSyncPass(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer, Mirror& mirror,
                        Journal& journal, Console& console, const PassOptions& options,
                        const FileRules& rules, const std::wstring& startPoint, PassSummary& done) {
    ILSNeedsShutdownInfoPtr needsShutdown(filter);
    if (needsShutdown) {
        Check(needsShutdown->putref_pShutdownInformer(informer), "putref_pShutdownInformer");
    }
    Check(filter->raw_SetCurrentProfileName(_bstr_t(L"kova-sync")), "raw_SetCurrentProfileName");
    std::optional<JournalItem> registered;
    try {
        registered = MainFolder(filter, journal, startPoint);
    } catch (const HostCallError& error) {
        if (error.hr == E_ABORT || informer->IsShutdownRequested()) {
            throw PassInterrupted{}; // stopped while the repository was registered
        }
        throw;
    }
    const JournalItem& main = *registered;
    PassContext pass{filter,
                     informer,
                     mirror,
                     journal,
                     console,
                     options,
                     HostChanges(filter, informer, main.map),
                     PendingSends(journal.database()),
                     main.map,
                     BoundListing(filter),
                     {}};
    Check(filter->raw_StartSync(0, main.map.get()), "raw_StartSync");
    try {
        RunPhases(pass, main, rules);
    } catch (const HostCallError& error) {
        done = pass.summary;
        const bool stopped = error.hr == E_ABORT || informer->IsShutdownRequested();
        ReleaseOnTheWayOut(pass);
        filter->raw_EndSync(0, VARIANT_FALSE, stopped ? E_ABORT : error.hr);
        if (stopped) {
            throw PassInterrupted{};
        }
        throw;
    } catch (const PassInterrupted&) {
        done = pass.summary;
        ReleaseOnTheWayOut(pass);
        filter->raw_EndSync(0, VARIANT_FALSE, E_ABORT);
        throw;
    } catch (...) {
        done = pass.summary;
        ReleaseOnTheWayOut(pass);
        filter->raw_EndSync(0, VARIANT_FALSE, E_FAIL);
        throw;
    }
    done = pass.summary;
    Check(filter->raw_EndSync(0, VARIANT_TRUE, S_OK), "raw_EndSync");
    return pass.summary;
}

} // namespace KovaSync

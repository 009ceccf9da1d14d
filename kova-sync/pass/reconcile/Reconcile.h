// The pass's decisions, made without side effects from three values: the journal's last synced state
// (the base), the mirror as scanned and the server's tree as listed. An item is the same item when it
// has the same server UniqueId there and the same file (device and inode; else, for a file, the one
// file of its content) here. A change is a difference from the base: a new version id on the server;
// another size and time, then another content hash, here. The table of what each pair of changes
// gives is in docs/ARCHITECTURE.md.
#pragma once

#include "kova-sync/journal/Journal.h"
#include "kova-sync/pass/discover/LocalTree.h"
#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/pass/reconcile/Plan.h"
#include "kova-sync/settings/LocalOnlyNames.h"

#include <vector>

namespace KovaSync {

struct ReconcileOptions {
    bool downloadOnly = false; // local changes stay local; a local edit is never overwritten
    bool readopt = false;      // a journal made afresh: new files are paired by content, not sent
    bool sendUnmatched = false;
    const LocalOnlyNames* localOnly = nullptr; // new files of these names are never sent
};

// base holds every journal entry, the main folder among them, each with its server version and title.
Plan Reconcile(const std::vector<JournalEntry>& base, const LocalTree& local, const ServerTree& server,
               const ReconcileOptions& options);

} // namespace KovaSync

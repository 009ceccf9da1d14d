// One sync pass, driven the way the host engine drives a sync filter: the informer and profile, a
// first registration of the repository from the start point, then three phases. Discover: the
// mirror from one scan and the server's tree from every folder's listing, read once. Reconcile: one
// plan from both and the journal's last synced state, without side effects. Propagate: the plan
// carried out in a safe order, each step binding the folder it is about. What the pass learns goes
// into the journal, item by item, once the item's content is in place on both sides.
#pragma once

#include "Host/ShutdownInformer.h"
#include "KOVASyncBasicsLib/KOVASyncBasicsLib.h"
#include "kova-sync/cli/Console.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/journal/Journal.h"
#include "kova-sync/mirror/Mirror.h"
#include "kova-sync/pass/PassInterrupted.h"
#include "kova-sync/pass/PassOptions.h"
#include "kova-sync/settings/FileRules.h"

#include <string>

namespace KovaSync {

// Throws HostCallError when the pass cannot run (the registration or the main folder's listing
// failed) and PassInterrupted when the user stopped it. done receives the counts of what the pass did,
// also when it ends by an exception. Locks its uploads left are released on every way out when the
// server can be reached; else the pass says that the next one releases them.
PassSummary RunSyncPass(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer, Mirror& mirror,
                        Journal& journal, Console& console, const PassOptions& options,
                        const FileRules& rules, const std::wstring& startPoint, PassSummary& done);

} // namespace KovaSync

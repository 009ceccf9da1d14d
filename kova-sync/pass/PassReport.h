// What a pass tells at its end besides what it did: what it could not read on either side, the files
// it never syncs (conflict copies, excluded files, links), and the folders it left as they are.
#pragma once

#include "kova-sync/pass/discover/LocalTree.h"
#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/pass/propagate/PassContext.h"
#include "kova-sync/pass/reconcile/Plan.h"

namespace KovaSync {

void ReportNotes(PassContext& pass, const LocalTree& local, const ServerTree& server, const Plan& plan);

} // namespace KovaSync

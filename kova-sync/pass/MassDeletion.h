// A plan that would delete much of the mirror at once is not believed, and the user confirms with
// --allow-mass-delete. When most files are gone here (a disk not mounted, say) nothing is done on
// either side; when the server lists much less than before, its deletions are held and the rest goes
// on. A move is no deletion.
#pragma once

#include "kova-sync/pass/propagate/PassContext.h"
#include "kova-sync/pass/reconcile/Plan.h"

namespace KovaSync {

// Takes the deletions (or everything) out of the plan when more than half of the documentsBefore
// would go, and says so.
void HoldMassDeletion(PassContext& pass, Plan& plan, std::int64_t documentsBefore);

} // namespace KovaSync

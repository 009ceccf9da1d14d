/*
 * Counts what a plan removes on one side, and strips every deletion from a plan.
 */
#include "kova-sync/pass/reconcile/Plan.h"

#include <algorithm>

namespace KovaSync {
namespace {

// Adds the document counts of folder removals on the given side to the number of steps of the
// given kind.
std::int64_t Count(const Plan& plan, FolderRemoval::Side side, DocumentStep::Kind kind) {
    std::int64_t count = 0;
    for (const FolderRemoval& removal : plan.removals) {
        count += removal.side == side ? removal.documents : 0;
    }
    return count + std::count_if(plan.steps.begin(), plan.steps.end(),
                                 [kind](const DocumentStep& step) { return step.kind == kind; });
}

} // namespace

std::int64_t Plan::LocalRemovals() const {
    return Count(*this, FolderRemoval::Side::Local, DocumentStep::Kind::Remove);
}

// Clears folder removals on both sides and drops Delete and Remove steps; folders and every other
// step stay.
void Plan::HoldDeletions() {
    removals.clear();
    steps.erase(std::remove_if(steps.begin(), steps.end(),
                               [](const DocumentStep& step) {
                                   return step.kind == DocumentStep::Kind::Delete ||
                                          step.kind == DocumentStep::Kind::Remove;
                               }),
                steps.end());
}

} // namespace KovaSync

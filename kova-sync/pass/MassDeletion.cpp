/*
 * Applies the half-of-the-mirror threshold to a reconciled plan before anything is propagated. The
 * files missing here are checked first, and if there are too many the whole plan is emptied.
 * Otherwise the local removals are checked, and only the deletions are held. Either case records
 * the held count in the summary and prints one error.
 */
#include "kova-sync/pass/MassDeletion.h"

namespace KovaSync {

void HoldMassDeletion(PassContext& pass, Plan& plan, std::int64_t documentsBefore) {
    if (pass.options.allowMassDelete) {
        return;
    }
    const auto tooMany = [documentsBefore](std::int64_t documents) {
        // With 100 documents before, 51 trips it and 50 does not; with none before, any positive
        // count trips it.
        return documents * 2 > documentsBefore;
    };
    const std::string of = " of the mirror's " + std::to_string(documentsBefore) + " documents";
    if (!pass.options.downloadOnly && tooMany(plan.missingHere)) {
        pass.summary.heldRemovals = plan.missingHere;
        pass.console.Error("kova-sync: not deleting " + std::to_string(plan.missingHere) + of +
                           " on the server: their files are gone from " + pass.mirror.root().string() +
                           ". Nothing was changed on either side. If that is right, run the pass again with "
                           "--allow-mass-delete.");
        plan = Plan{};
        return;
    }
    const std::int64_t here = plan.LocalRemovals();
    if (tooMany(here)) {
        pass.summary.heldRemovals = here;
        pass.console.Error("kova-sync: not removing " + std::to_string(here) + of + ": the server listed " +
                           std::to_string(pass.summary.listedDocuments) + " documents in " +
                           std::to_string(pass.summary.folders) +
                           " folders. If that is right, run the pass again with --allow-mass-delete.");
        plan.HoldDeletions();
    }
}

} // namespace KovaSync

// Locks an upload of a new version left on the server: the journal remembers one from before the
// upload until the server answered it (the filter then released it). A pass releases those it finds
// when it starts and before it ends, also on its way out when it was stopped or failed.
#include "kova-sync/pass/propagate/Propagation.h"

namespace KovaSync {

std::vector<std::string> ReleaseRememberedLocks(PassContext& pass) {
    std::vector<std::string> staying;
    for (const PendingSend& row : pass.pending.All(PendingSend::Kind::Lock)) {
        const std::optional<JournalItem> document = row.item ? pass.journal.Find(*row.item) : std::nullopt;
        if (!document) {
            pass.pending.Forget(row.id);
            continue;
        }
        const SendResult result = pass.host.ReleaseLock(document->map);
        if (!result.done() && result.transport) {
            staying.push_back(row.localName);
            continue;
        }
        pass.pending.Forget(row.id);
        if (result.done()) {
            pass.console.Line("  released the lock an unfinished upload left on \"" + row.localName + "\"");
        }
        // Refused otherwise: the document is not locked (the filter released it) or not by this user.
    }
    return staying;
}

} // namespace KovaSync

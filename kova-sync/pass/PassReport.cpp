/*
 * Prints the notes gathered while both sides were read and the plan was made, and settles the
 * summary counts tied to those notes.
 */
#include "kova-sync/pass/PassReport.h"

namespace KovaSync {

void ReportNotes(PassContext& pass, const LocalTree& local, const ServerTree& server, const Plan& plan) {
    for (const std::string& folder : server.repeated) {
        pass.console.Line("  skipped  folder \"" + folder +
                          "\": it is synced already on the path from the main folder");
    }
    // Server listing failures and the unreadable entries of either list each add a failure; held,
    // excluded, link and scratch notes do not.
    for (const HostCallError& failure : server.failures) {
        ++pass.summary.failed;
        pass.console.Error("  failed   " + Describe(failure));
    }
    for (const std::string& held : plan.held) {
        pass.console.Error("  kept     " + held);
    }
    for (const std::string& copy : local.conflictCopies) {
        pass.console.Line(
            "  conflict copy " + copy +
            ": not synced; delete it when you are done with it, or rename it to send it as a new file");
    }
    // Conflict copies are added to what the summary already holds, while the excluded count below
    // is overwritten.
    pass.summary.conflictCopies += static_cast<unsigned>(local.conflictCopies.size());
    for (const std::string& excluded : plan.excluded) {
        pass.console.Line("  excluded " + excluded);
    }
    pass.summary.excluded = static_cast<unsigned>(plan.excluded.size());
    for (const std::string& skipped : plan.localOnly) {
        pass.console.Line("  skipped  " + skipped + ", a scratch or lock file's; it stays local (" +
                          Mirror::kHiddenFolder + "/local-only)");
    }
    for (const std::string& link : local.links) {
        pass.console.Line("  link     " + link + ": a symbolic link; not synced and not followed");
    }
    for (const std::string& unreadable : local.unreadable) {
        ++pass.summary.failed;
        pass.console.Error("  failed   " + unreadable);
    }
    for (const std::string& unreadable : plan.unreadable) {
        ++pass.summary.failed;
        pass.console.Error("  failed   " + unreadable);
    }
    // Computed last because the loops above still add failures. For example, 10 listed, 3
    // downloaded, 1 followed and 2 failed gives 4 unchanged. When failures not tied to listed
    // documents push changed past the listing, the count stays 0 instead of wrapping around as
    // unsigned.
    const unsigned changed = pass.summary.downloaded + pass.summary.followed + pass.summary.failed;
    pass.summary.unchanged =
        pass.summary.listedDocuments > changed ? pass.summary.listedDocuments - changed : 0;
}

} // namespace KovaSync

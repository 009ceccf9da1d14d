// What a new document's send stored before the pass was cut short, when the server file id never
// reached the journal (the pass ended while the server stored it): no listing shows a document in no
// folder, so the filter's search by title finds it. A document counts when it is in no folder, of the
// title the upload gives, added by the user the filter logs in as, no earlier than the send was
// recorded (less a few minutes for the server's clock) and, when the server tells its size, of the size
// sent.
#include "kova-sync/pass/propagate/Propagation.h"

#include <algorithm>

namespace KovaSync {
namespace {

// How far the server's clock may be behind this machine's.
constexpr std::int64_t kClockAllowance = 5 * 60;

// The later stored first: by the time the server tells, then by the document number the id ends in.
bool StoredLater(const FoundDocument& left, const FoundDocument& right) {
    if (*left.created != *right.created) {
        return *left.created > *right.created;
    }
    const auto number = [](const std::wstring& id) { return id.substr(id.rfind(L'/') + 1); };
    const std::wstring a = number(left.serverFileId);
    const std::wstring b = number(right.serverFileId);
    return a.size() != b.size() ? a.size() > b.size() : a > b;
}

} // namespace

bool IsStoredCopy(const FoundDocument& found, const PendingSend& pending, const std::string& title,
                  const std::wstring& user) {
    return !found.linked && found.title == title && SameUser(found.creator, user) && found.created &&
           pending.recorded && *found.created >= *pending.recorded - kClockAllowance &&
           (!found.size || *found.size == pending.size);
}

StoredCopies FindStoredCopies(PassContext& pass, const FolderAt& folder, const PendingSend& pending,
                              const std::string& uploadName) {
    StoredCopies copies;
    const DocumentSearch search(pass.filter);
    if (!search.Offered()) {
        copies.unsearched = "the sync filter does not search the server's documents";
        return copies;
    }
    const std::wstring user = LoginUser();
    try {
        copies.title = search.UploadTitle(uploadName);
        if (!pending.recorded) {
            copies.unsearched = "an earlier version of kova-sync did not record when it was sent";
            return copies;
        }
        if (user.empty()) {
            copies.unsearched = "the user kova-sync logs in as is not set (MeridioSync.UserName)";
            return copies;
        }
        pass.console.Status("looking for what a cut-short pass stored of " + folder.Shown(pending.localName));
        std::vector<FoundDocument> found = search.Find(folder.item.map, copies.title);
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const FoundDocument& document) {
                                       return !IsStoredCopy(document, pending, copies.title, user);
                                   }),
                    found.end());
        std::sort(found.begin(), found.end(), StoredLater);
        for (const FoundDocument& document : found) {
            copies.serverIds.push_back(document.serverFileId);
        }
    } catch (HostCallError& error) {
        if (error.hr == E_ABORT || pass.informer->IsShutdownRequested()) {
            throw;
        }
        copies.unsearched = Describe(error);
    }
    return copies;
}

void NoteUnsearched(PassContext& pass, const std::string& shown, const StoredCopies& copies, bool sentAgain) {
    pass.console.Error("  note     " + shown +
                       ": a pass that was cut short may have stored it, and the server could not be searched "
                       "for that copy (" +
                       copies.unsearched + ")" + (sentAgain ? "; it is sent again" : "") + "; a document" +
                       (copies.title.empty() ? "" : " titled \"" + copies.title + "\"") +
                       " may remain on the server in no folder");
}

SendResult RemoveStored(PassContext& pass, const FolderAt& folder, const std::wstring& serverId) {
    pass.listing.Bind(folder.item.map);
    MapRef item;
    SendResult result = pass.host.Link(folder.item.map, serverId, item);
    pass.listing.Changed();
    if (result.done()) {
        pass.listing.Bind(folder.item.map);
        result = pass.host.Delete(UnchangedCopy(item));
        pass.listing.Changed();
    }
    return result;
}

} // namespace KovaSync

// What the steps of a pass share while they carry out its plan: the filter and its bound folder, the
// journal, the mirror, what the user sees, and the pass's counts. Each step runs through ForItem, so
// that a failure of one item is reported with its name and the pass goes on.
#pragma once

#include "Host/ShutdownInformer.h"
#include "KOVASyncBasicsLib/KOVASyncBasicsLib.h"
#include "Platform/Utf.h"
#include "kova-sync/cli/Console.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/journal/Journal.h"
#include "kova-sync/journal/PendingSends.h"
#include "kova-sync/mirror/Mirror.h"
#include "kova-sync/pass/PassInterrupted.h"
#include "kova-sync/pass/PassOptions.h"
#include "kova-sync/pass/discover/ServerTree.h"
#include "kova-sync/plugin/HostCalls.h"
#include "kova-sync/plugin/HostChanges.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace KovaSync {

// The filter's listing of one folder at a time. A call that uses a listing index finds it here for
// the folder it names: the folder is bound first when another one is.
class BoundListing {
public:
    explicit BoundListing(ILSSyncFilter2* filter) : filter_(filter) {}

    // Binds the folder unless it is the bound one.
    void Bind(const MapRef& folder);
    // The index of the document in the bound folder's listing; none when it does not list it. Throws
    // HostCallError when a row cannot be read: that row may be the document.
    std::optional<USHORT> IndexOf(const std::wstring& uniqueId);
    // The row of the bound folder's listing, with what the filter writes from it.
    ListedDocument Row(USHORT index);
    // A change was sent: the listing is read again before its indexes are used.
    void Changed() { indexes_.reset(); }
    // Another folder may be bound by a call of the filter's own.
    void Forget() {
        bound_.clear();
        indexes_.reset();
    }

private:
    ILSSyncFilter2* filter_;
    std::wstring bound_;
    std::optional<std::map<std::wstring, USHORT>> indexes_;
};

struct PassContext {
    ILSSyncFilter2* filter;
    Host::LSShutdownInformer* informer;
    Mirror& mirror;
    Journal& journal;
    Console& console;
    PassOptions options;
    HostChanges host;
    PendingSends pending;
    MapRef mainMap;
    BoundListing listing;
    PassSummary summary;

    std::filesystem::path PathOf(const std::string& relative) const {
        return relative == "." ? mirror.root() : mirror.root() / relative;
    }
    void ThrowIfStopped() const {
        if (informer->IsShutdownRequested()) {
            throw PassInterrupted{};
        }
    }
    // Runs one item's work: a failure is reported with the item's name and the filter's text and
    // counted, and the pass goes on; a stop ends the pass.
    template <class Work>
    void ForItem(const std::string& shown, const MapRef& map, const wchar_t* issue, Work work);
};

template <class Work>
void PassContext::ForItem(const std::string& shown, const MapRef& map, const wchar_t* issue, Work work) {
    ThrowIfStopped();
    ForgetFilterErrors(); // what the filter writes from here on is about this item
    try {
        work();
    } catch (HostCallError& error) {
        if (error.hr == E_ABORT || informer->IsShutdownRequested()) {
            throw PassInterrupted{};
        }
        if (error.item.empty()) {
            error.item = shown;
        }
        if (error.filterText.empty()) {
            error.filterText = Platform::WideToUtf8(map.String(issue));
        }
        ++summary.failed;
        console.Error("  failed   " + Describe(error));
    } catch (const std::filesystem::filesystem_error& error) {
        ++summary.failed;
        console.Error("  failed   \"" + shown + "\": " + error.what());
    }
}

} // namespace KovaSync

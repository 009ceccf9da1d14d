/*
 * Runs one filter call on a single mirrored document (checkout, cancel of a checkout, status or
 * link) the way a sync pass would make it. RunItemCommand finds the document and the registered
 * filter and dispatches; only checkout and cancel hold the mirror lock. Checkout, cancel and
 * status go through an ItemSession, which hands the filter a shutdown informer, starts a sync of
 * the mirror's main folder, lists the document's folder and ends the sync when destroyed.
 * StateOnServer asks the filter about the lock and online changes on a copy of the document's
 * properties, so the journal's map stays as synced.
 */
#include "kova-sync/commands/ItemCommands.h"

#include "Host/ShutdownInformer.h"
#include "Platform/ComUtil.h"
#include "Platform/Utf.h"
#include "kova-sync/cli/ExitCodes.h"
#include "kova-sync/mirror/FileState.h"
#include "kova-sync/mirror/MirrorLock.h"
#include "kova-sync/mirror/MirroredDocument.h"
#include "kova-sync/plugin/HostCalls.h"
#include "kova-sync/plugin/RegisteredFilter.h"

#include <iostream>

namespace KovaSync {
namespace {

// The byte raw_GetCheckedOutState reports for a checked-out item; any other value is read as not
// checked out.
constexpr BYTE kCheckedOut = 0xFF;
// The document's lock flag as the listing stored it at the last sync: "0" unlocked.
const wchar_t* const kStoredLock = L"Meridio-Prop-9-1-12";

// The filter in a sync of the mirror's main folder, with the document's folder listed (which logs in
// and gives the filter the folder's lock states); the sync ends with the session.
class ItemSession {
public:
    // The order matters: informer, profile name, StartSync, then the folder listing, which needs a
    // started sync.
    ItemSession(ILSSyncFilter2* filter, const MirroredDocument& document, bool listFolder)
        : filter_(filter), informer_(Host::LSShutdownInformer::Create()), shown_(document.file.string()) {
        // The smart pointer queries the filter; when it does not offer shutdown information the
        // result is null and no informer is handed over.
        ILSNeedsShutdownInfoPtr needsShutdown(filter_);
        if (needsShutdown) {
            Check(needsShutdown->putref_pShutdownInformer(informer_), "putref_pShutdownInformer", shown_);
        }
        Check(filter_->raw_SetCurrentProfileName(_bstr_t(L"kova-sync")), "raw_SetCurrentProfileName", shown_);
        // started_ is set only after StartSync returned, so the destructor owes an EndSync only
        // for a sync that began.
        Check(filter_->raw_StartSync(0, document.mainFolder.map.get()), "raw_StartSync", shown_);
        started_ = true;
        if (listFolder) {
            Check(filter_->raw_SetSyncStartPoint(document.folder.map.get(), VARIANT_FALSE, VARIANT_FALSE,
                                                 VARIANT_FALSE, 0, VARIANT_FALSE),
                  "raw_SetSyncStartPoint", shown_);
        }
    }
    // EndSync reports success with S_OK only when Succeeded was called; an exception leaving the
    // command before that ends the sync as failed with E_FAIL. The reference Create gave the
    // informer is released here.
    ~ItemSession() {
        if (started_) {
            filter_->raw_EndSync(0, succeeded_ ? VARIANT_TRUE : VARIANT_FALSE, succeeded_ ? S_OK : E_FAIL);
        }
        informer_->Release();
    }
    ItemSession(const ItemSession&) = delete;
    ItemSession& operator=(const ItemSession&) = delete;

    Host::LSShutdownInformer* informer() const { return informer_; }
    const std::string& shown() const { return shown_; }
    void Succeeded() { succeeded_ = true; }

private:
    ILSSyncFilter2* filter_;
    Host::LSShutdownInformer* informer_;
    std::string shown_;
    bool started_ = false;
    bool succeeded_ = false;
};

// Queries the filter for another interface; a null result becomes an error naming what is missing,
// e.g. "the sync filter does not offer checkouts."
template <class InterfacePtr> InterfacePtr Offered(ILSSyncFilter2* filter, const char* what) {
    InterfacePtr offered(filter);
    if (!offered) {
        throw std::runtime_error(std::string("the sync filter does not offer ") + what + ".");
    }
    return offered;
}

// The document on the server now: its lock, and whether its content changed since the last sync.
struct ServerState {
    bool checkedOut = false;
    std::string holder; // the lock's holder, when the server names one
    LONG change = LSOnlineChange::None;
};

// Both interfaces are checked before any call, so a filter lacking either fails before the server
// is asked anything.
ServerState StateOnServer(ILSSyncFilter2* filter, const MirroredDocument& document,
                          const ItemSession& session) {
    const ILSLockingSyncFilterPtr locking = Offered<ILSLockingSyncFilterPtr>(filter, "checkouts");
    const ILSOnlineCheckPtr online = Offered<ILSOnlineCheckPtr>(filter, "an online change check");
    // The check writes the lock holder on the item: a copy, so the journal's map stays as synced.
    MapRef item;
    for (const Host::Property& property : document.document.map->Properties()) {
        item->Set(property.name, property.value);
    }
    BYTE checkedOut = 0;
    Check(locking->raw_GetCheckedOutState(item.get(), &checkedOut), "raw_GetCheckedOutState",
          session.shown());
    ServerState state;
    // Only the exact kCheckedOut byte counts as locked.
    state.checkedOut = checkedOut == kCheckedOut;
    // The check counts a lock taken or given up as a change of the server's copy: with the lock as it
    // is now, its answer is about the content alone (the lock has a line of its own).
    item->Set(kStoredLock, std::wstring(state.checkedOut ? L"1" : L"0"));
    Check(online->raw_HasChangesOnline(document.mainFolder.map.get(), item.get(), &state.change,
                                       session.informer()),
          "raw_HasChangesOnline", session.shown());
    // Read after the online check, which is what writes the holder onto the copy; empty when the
    // server names no one.
    state.holder = Platform::WideToUtf8(item.String(L"ows-CheckoutUser"));
    return state;
}

// checkout true takes the lock and false cancels it. A refused checkout is enriched with the
// current holder when the server can name one.
void Lock(ILSSyncFilter2* filter, const MirroredDocument& document, bool checkout) {
    const ILSLockingSyncFilterPtr locking = Offered<ILSLockingSyncFilterPtr>(filter, "checkouts");
    ItemSession session(filter, document, true);
    if (checkout) {
        if (const HRESULT hr = locking->raw_Checkout(document.document.map.get()); FAILED(hr)) {
            HostCallError refused{"raw_Checkout", hr, session.shown()};
            // A failure of this follow-up query must not hide the refusal: its error is dropped
            // and the checkout error is thrown as built.
            try {
                const ServerState state = StateOnServer(filter, document, session);
                if (state.checkedOut && !state.holder.empty()) {
                    refused.userCause = "it is checked out by " + state.holder;
                }
            } catch (const HostCallError&) {
                // The refusal is told with the filter's records alone.
            }
            throw refused;
        }
        ForgetFilterErrors();
        std::cout << "Checked out " << session.shown() << ": it is locked on the server for you.\n";
    } else {
        Check(locking->raw_CancelCheckout(document.document.map.get()), "raw_CancelCheckout",
              session.shown());
        std::cout << "Cancelled the checkout of " << session.shown() << ": its lock is removed.\n";
    }
    // Reached only when no call threw, so only then does the session's EndSync report success.
    session.Succeeded();
}

void Status(ILSSyncFilter2* filter, const MirroredDocument& document) {
    ItemSession session(filter, document, true);
    const ServerState state = StateOnServer(filter, document, session);
    // Counts as changed here when the journal holds no content record, the file is gone, or its
    // size or time differ from the recorded ones.
    const bool localChange = !document.document.content || !std::filesystem::exists(document.file) ||
                             !SameSizeAndTime(document.file, *document.document.content);

    std::cout << session.shown() << "\n"
              << "  checked out:   "
              << (state.checkedOut ? "yes" + (state.holder.empty() ? std::string() : ", by " + state.holder)
                                   : "no")
              << "\n  on the server: "
              << (state.change == LSOnlineChange::Server        ? "changed since the last sync"
                  : state.change == LSOnlineChange::StoredLater ? "older than the copy last synced"
                                                                : "unchanged since the last sync")
              << "\n  here:          "
              << (!std::filesystem::exists(document.file) ? "deleted since the last sync"
                  : localChange                           ? "changed since the last sync"
                                                          : "unchanged since the last sync")
              << "\n";
    session.Succeeded();
}

// Runs without an ItemSession, so no sync is started for a link.
void Link(ILSSyncFilter2* filter, const MirroredDocument& document) {
    const ILSCreateSendLinkPtr sendLink = Offered<ILSCreateSendLinkPtr>(filter, "document links");
    BSTR linkText = nullptr;
    BSTR fileName = nullptr;
    const HRESULT hr =
        sendLink->raw_CreateSendLinkFiletext(document.mainFolder.map.get(), document.folder.map.get(),
                                             document.document.map.get(), &linkText, &fileName);
    // Both strings are taken before the result is checked, so a failing call does not skip them;
    // the file name is not used.
    TakeText(fileName);
    const std::string link = TakeText(linkText);
    Check(hr, "raw_CreateSendLinkFiletext", document.file.string());
    std::cout << link << "\n";
}

} // namespace

// The document is found before the filter is loaded, so a file outside any mirror fails first.
// Failures leave by exception; a normal return is always kExitSynced.
int RunItemCommand(ItemCommand command, const std::string& file) {
    const MirroredDocument document = FindMirroredDocument(file);
    const RegisteredFilter filter;
    switch (command) {
    case ItemCommand::Checkout:
    case ItemCommand::CancelCheckout: {
        // The mirror lock is held for the whole checkout or cancel and released at the end of this
        // block.
        const MirrorLock lock(document.root);
        Lock(filter.get(), document, command == ItemCommand::Checkout);
        break;
    }
    case ItemCommand::Status:
        Status(filter.get(), document);
        break;
    case ItemCommand::Link:
        Link(filter.get(), document);
        break;
    }
    return kExitSynced;
}

} // namespace KovaSync

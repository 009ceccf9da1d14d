/*
 * Sends the pass's local changes to the server through the filter's COM interfaces and turns each
 * outcome into a SendResult. Each change first copies the item's property map without stale issue
 * and change flags, then sets the flags the filter reads, makes the call and strips those flags
 * again. New documents, updates and renames all go through Upload. Optional interfaces are queried
 * on each call, and a missing one becomes a refusal. Failures go through Refusal, which gathers
 * the filter's error records and judges whether the network failed rather than the server
 * refusing; an abort or a shutdown request is thrown instead.
 */
#include "kova-sync/plugin/HostChanges.h"

#include "Host/MailItem.h"
#include "Platform/ComUtil.h"
#include "Platform/Utf.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/plugin/HostCalls.h"

#include <regex>

namespace KovaSync {
namespace {

const wchar_t* const kIssueType = L"Mavisto.SyncIssueType";

bool IsMailName(const std::string& name) {
    const std::size_t dot = name.rfind('.');
    // The extension is compared in lower case, so "Note.MSG" counts; a name with no dot has none.
    std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    for (char& c : extension) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return extension == ".msg" || extension == ".eml" || extension == ".mim" || extension == ".mme";
}

const wchar_t* const kServerFileId = L"Mavisto.FromServerFileId";

} // namespace

bool IsTransportFailure(HRESULT hr, const std::string& described) {
    const auto code = static_cast<unsigned long>(hr);
    // Facility 7 with a code from 12001 to 12200; for example 0x80072EE2 carries code 12002.
    if ((code & 0xFFFF0000UL) == 0x80070000UL && (code & 0xFFFFUL) >= 12001 && (code & 0xFFFFUL) <= 12200) {
        return true; // HRESULT_FROM_WIN32 of a WinINet error
    }
    // A WinINet code in parentheses, such as "(12002)"; the pattern covers 12000 to 12199.
    static const std::regex wininet(R"(\(12[0-1][0-9][0-9]\))");
    // A 5xx status after "HTTP status " or an opening parenthesis.
    static const std::regex status(R"((?:HTTP status |\()(5[0-9][0-9])\b)");
    if (std::regex_search(described, wininet)) {
        return true;
    }
    // Any of these phrases anywhere in the text counts as a transport failure.
    for (const char* words :
         {"Connection reset", "Connection refused", "timed out", "Timeout was reached", "No reply from",
          "Couldn't connect", "Failure when receiving data", "Empty reply from server", "Send failure",
          "Recv failure", "Bad Gateway", "Service Unavailable", "Gateway Time"}) {
        if (described.find(words) != std::string::npos) {
            return true;
        }
    }
    std::smatch found;
    if (std::regex_search(described, found, status)) {
        // A SOAP fault comes with status 500: with the server's "API Error" it is the server's refusal.
        return found[1] != "500" || described.find("API Error") == std::string::npos;
    }
    return false;
}

HostChanges::HostChanges(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer, const MapRef& mainFolder)
    : filter_(filter), informer_(informer), mainFolder_(mainFolder) {}

SendResult HostChanges::Refusal(const char* call, HRESULT hr, const std::string& text) const {
    return Refusal(call, hr, text, TakeFilterErrors(), {});
}

SendResult HostChanges::Refusal(const char* call, HRESULT hr, const std::string& text,
                                const std::vector<std::string>& records, const std::string& userCause) const {
    // Checked first, so an aborted call or one made during shutdown is thrown as E_ABORT whatever
    // code the filter gave.
    if (hr == E_ABORT || informer_->IsShutdownRequested()) {
        throw HostCallError{call, E_ABORT};
    }
    // Every error record of the call counts for the kind of failure, not only those its line tells.
    bool transport = false;
    for (const std::string& record : records) {
        // S_OK is passed so that only the record's text decides.
        transport = transport || IsTransportFailure(S_OK, record);
    }
    HostCallError error{call, hr, "", text, CausesOf(records)};
    error.userCause = userCause;
    // The last field marks a transport failure when any record, or the call's own code and detail,
    // says so.
    return {SendResult::Kind::Refused, Describe(error), "",
            transport || IsTransportFailure(hr, Detail(error))};
}

SendResult HostChanges::Upload(bool isNew, const MapRef& folder, const std::filesystem::path& path,
                               const std::string& name, MapRef& item) {
    SendResult result;
    // Only new files with a mail extension are loaded as mails; an update always goes up as a
    // plain document.
    if (isNew && IsMailName(name)) {
        Host::LSMailItem* mail = nullptr;
        std::wstring why;
        if (SUCCEEDED(Host::LoadMailItem(path.wstring(), &mail, &why))) {
            for (const Host::Property& property : item->Properties()) {
                // The item's properties are copied onto the mail and its write observer is carried
                // over, so AddNew's observer still sees the server file id the filter writes.
                mail->Set(property.name, property.value);
            }
            mail->SetWriteObserver(item->writeObserver());
            item = MapRef(mail);
        } else {
            // A file that cannot be loaded as a mail is still sent, as a document, with the reason
            // kept in the note.
            result.note = "went up as a plain document, not as a mail: " + Platform::WideToUtf8(why);
        }
    }
    const _bstr_t localPath(path.c_str());
    const _bstr_t fileName(Platform::Utf8ToWide(name).c_str());
    const char* call = isNew ? "raw_AddNewDocument" : "raw_UpdateDocument";
    const HRESULT hr = isNew ? filter_->raw_AddNewDocument(localPath, fileName, folder.get(), item.get())
                             : filter_->raw_UpdateDocument(localPath, fileName, folder.get(), item.get());
    // S_FALSE is a refusal that the filter recorded on the item; the item's sync issue gives the reason.
    if (hr == S_OK) {
        // Any other success code, S_FALSE among them, goes on to be read as a refusal.
        return result;
    }
    const std::wstring issue = item.String(kIssueType);
    // A conflict has its own kind, so it is neither a refusal nor a transport failure.
    if (issue == L"CONFLICT") {
        return {SendResult::Kind::Conflict, "the server's copy changed since the last pass", ""};
    }
    const std::string message = Platform::WideToUtf8(item.String(kDocumentIssue));
    // The issue message is preferred; when it is empty, the issue type itself is the text.
    const std::string text = message.empty() ? Platform::WideToUtf8(issue) : message;
    const std::vector<std::string> records = TakeFilterErrors(); // before the lock's holder is asked
    // A version refused for a lock names who holds it, not the server's words for the refusal.
    const std::string holder = !isNew && text.find("lock") != std::string::npos ? LockHolder(item) : "";
    // S_FALSE is passed on as E_FAIL, so the error carries a failing code.
    SendResult refused = Refusal(call, FAILED(hr) ? hr : E_FAIL, text, records,
                                 holder.empty() ? "" : "it is checked out by " + holder);
    // The note about a failed mail load is kept on the refusal.
    refused.note = result.note;
    return refused;
}

std::string HostChanges::LockHolder(const MapRef& item) const {
    const ILSOnlineCheckPtr online(filter_);
    // The online check is an optional interface; without it no holder is named.
    if (!online) {
        return {};
    }
    // The check writes the holder on the item: a copy, so the caller's map stays as it was.
    MapRef copy = CopyWithout(item, {});
    LONG change = 0;
    // Only the holder written on the copy is read; the change flag is not.
    const HRESULT hr = online->raw_HasChangesOnline(mainFolder_.get(), copy.get(), &change, informer_);
    ForgetFilterErrors(); // what the check logged is no cause of the refusal
    // A failed check names no holder, so the refusal keeps the server's text.
    return SUCCEEDED(hr) ? Platform::WideToUtf8(copy.String(L"ows-CheckoutUser")) : std::string();
}

SendResult HostChanges::AddNew(const MapRef& folder, const std::filesystem::path& path,
                               const std::string& name, MapRef& item,
                               const std::function<void(const std::wstring&)>& stored) {
    // The earlier server file id and issues are removed, so the observer fires only on an id this
    // call writes.
    item = CopyWithout(item, {kIssueType, kDocumentIssue, kServerFileId});
    if (stored) {
        // The callback runs at the moment the filter writes a non-empty id during the call, so the
        // caller hears of a stored document even when the call then returns a failure.
        item->SetWriteObserver([stored](std::wstring_view property, const Host::PropertyValue& value) {
            const auto* text = std::get_if<std::wstring>(&value);
            if (property == kServerFileId && text != nullptr && !text->empty()) {
                stored(*text);
            }
        });
    }
    SendResult result = Upload(true, folder, path, name, item);
    // Removed so that later writes to the item report nothing.
    item->SetWriteObserver(nullptr);
    return result;
}

SendResult HostChanges::Link(const MapRef& folder, const std::wstring& serverFileId, MapRef& item) {
    // A fresh map holds only the server file id, which names the document to link.
    item = MapRef();
    item->Set(kServerFileId, serverFileId);
    std::wstring action;
    // Asked as a copy, with the folder as both source and destination.
    if (SendResult asked = DirectAction(false, folder, folder, item, action); !asked.done()) {
        return asked;
    }
    if (action.empty()) {
        return {SendResult::Kind::Refused,
                "the filter does not link documents into folders (it offers no direct copies, or they are "
                "turned off)",
                ""};
    }
    ILSDirectCopyMovePtr copyMove(filter_);
    const HRESULT hr = copyMove->raw_DoMessageCopy(
        item.get(), folder.get(), _bstr_t(DirectText(action, serverFileId).c_str()), informer_);
    if (hr == STG_E_FILEALREADYEXISTS) {
        // The document already being in the folder counts as done.
        return {}; // linked before
    }
    if (FAILED(hr)) {
        return Refusal("raw_DoMessageCopy", hr, Platform::WideToUtf8(item.String(kDocumentIssue)));
    }
    return {};
}

SendResult HostChanges::ReleaseLock(const MapRef& item) {
    ILSLockingSyncFilterPtr locking(filter_);
    // Without the locking interface the release is refused, not thrown.
    if (!locking) {
        return {SendResult::Kind::Refused, "the filter does not release locks", ""};
    }
    const HRESULT hr = locking->raw_CancelCheckout(item.get());
    if (FAILED(hr)) {
        return Refusal("raw_CancelCheckout", hr, "");
    }
    return {};
}

SendResult HostChanges::Update(const MapRef& folder, const std::filesystem::path& path,
                               const std::string& name, MapRef& item, bool renamed) {
    // Stale issues, an earlier rename and the unchanged marker are dropped, so the filter weighs
    // this as a changed file.
    item = CopyWithout(item,
                       {kIssueType, kDocumentIssue, L"KOVA.RenamedFilename", L"Mavisto.MessageIsUnchanged"});
    item->Set(L"Mavisto.IsContentChanged", LONG{1});
    if (renamed) {
        item->Set(L"KOVA.RenamedFilename", Platform::Utf8ToWide(name));
    }
    SendResult result = Upload(false, folder, path, name, item);
    // Stripped again, so the map the caller keeps carries neither flag into later calls.
    item = CopyWithout(item, {L"Mavisto.IsContentChanged", L"KOVA.RenamedFilename"});
    return result;
}

SendResult HostChanges::Rename(const MapRef& folder, const std::filesystem::path& path,
                               const std::string& newName, MapRef& item) {
    // The same upload as an update, but without the content-changed flag, so only the name is sent
    // as changed.
    item = CopyWithout(item, {kIssueType, kDocumentIssue, L"Mavisto.IsContentChanged"});
    item->Set(L"KOVA.RenamedFilename", Platform::Utf8ToWide(newName));
    SendResult result = Upload(false, folder, path, newName, item);
    item = CopyWithout(item, {L"KOVA.RenamedFilename"});
    return result;
}

SendResult HostChanges::Delete(const MapRef& item) {
    ILSDeleteableSyncFilterPtr deleteable(filter_);
    if (!deleteable) {
        return {SendResult::Kind::Refused, "the filter does not delete items", ""};
    }
    BSTR text = nullptr;
    const HRESULT hr = deleteable->raw_DeleteItem(item.get(), &text);
    const std::string message = TakeText(text);
    // S_FALSE with a text is a refusal the filter caught as a message.
    if (FAILED(hr) || (hr == S_FALSE && !message.empty())) {
        return Refusal("raw_DeleteItem", FAILED(hr) ? hr : E_FAIL, message);
    }
    return {};
}

SendResult HostChanges::CreateFolder(const MapRef& mainFolder, const MapRef& parent, const std::string& name,
                                     MapRef& folder) {
    ILSCreateableFolderSyncFilterPtr creator(filter_);
    if (!creator) {
        return {SendResult::Kind::Refused, "the filter does not create folders", ""};
    }
    folder->Set(L"DisplayName", Platform::Utf8ToWide(name));
    const HRESULT hr = creator->raw_CreateFolder(mainFolder.get(), parent.get(), folder.get());
    // A folder that has no location after the call is refused even when the call succeeded; E_FAIL
    // then stands in for the code.
    if (FAILED(hr) || folder.String(L"Mavisto.FolderLocation").empty()) {
        return Refusal("raw_CreateFolder", FAILED(hr) ? hr : E_FAIL,
                       Platform::WideToUtf8(folder.String(kFolderIssue)));
    }
    return {};
}

SendResult HostChanges::Move(const MapRef& source, const MapRef& destination, MapRef& item, bool& offered) {
    std::wstring action;
    offered = false;
    if (SendResult asked = DirectAction(true, source, destination, item, action);
        !asked.done() || action.empty()) {
        return asked;
    }
    offered = true;
    ILSDirectCopyMovePtr copyMove(filter_);
    const HRESULT hr = copyMove->raw_DoMessageMove(
        item.get(), destination.get(),
        _bstr_t(DirectText(action, item.String(L"Mavisto.FromServerFileId")).c_str()), informer_);
    if (FAILED(hr)) {
        return Refusal("raw_DoMessageMove", hr, Platform::WideToUtf8(item.String(kDocumentIssue)));
    }
    return {};
}

SendResult HostChanges::DirectAction(bool move, const MapRef& source, const MapRef& destination, MapRef& item,
                                     std::wstring& action) const {
    action.clear();
    ILSDirectCopyMovePtr copyMove(filter_);
    if (!copyMove) {
        // A filter without the interface gives a done result and an empty action, the same as one
        // that allows no direct copy or move.
        return {}; // none offered
    }
    BSTR text = nullptr;
    const HRESULT hr = copyMove->raw_GetSourceForCopyOrMoveMessageIfAllowed(
        move ? VARIANT_TRUE : VARIANT_FALSE, source.get(), nullptr, nullptr, destination.get(), item.get(),
        _bstr_t(L""), &text);
    // The text is copied and freed before the code is checked, so it is freed on failure too.
    action = text == nullptr ? L"" : text;
    SysFreeString(text);
    if (FAILED(hr)) {
        return Refusal("raw_GetSourceForCopyOrMoveMessageIfAllowed", hr, "");
    }
    return {};
}

std::wstring HostChanges::DirectText(const std::wstring& action, const std::wstring& serverFileId) {
    // The host hands a direct copy or move a text whose second line is the bare server file id.
    return action.substr(0, action.find(L'\n')) + L"\n" + serverFileId;
}

} // namespace KovaSync

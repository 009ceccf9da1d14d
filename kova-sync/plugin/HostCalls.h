// What the driver's host calls share: the check of a call's HRESULT, the error text a call hands
// back and the item properties the driver reads and writes.
#pragma once

#include "Platform/ComUtil.h"
#include "Platform/Utf.h"
#include "kova-sync/plugin/FilterRecords.h"
#include "kova-sync/plugin/MapRef.h"
#include "kova-sync/plugin/PluginHost.h"

#include <algorithm>
#include <cwctype>
#include <string>

namespace KovaSync {

inline const std::wstring kUniqueId = L"UniqueId";
inline const wchar_t* const kDocumentIssue = L"Mavisto.SyncIssueMessage";
inline const wchar_t* const kFolderIssue = L"Mavisto.SyncIssueFolderMessage";
// Present on an item whose local copy did not change since the last pass.
inline const wchar_t* const kUnchangedMarker = L"Mavisto.MessageIsUnchanged";

// The lock holder the filter writes on a listed document, empty when it is not checked out.
inline const wchar_t* const kCheckoutUser = L"ows-CheckoutUser";

// Whether the server gives this user no right to change the document (or, for a folder, to add to it).
inline bool IsReadOnlyOnServer(const MapRef& item) {
    const std::wstring readOnly = L"0x0000000000000001";
    return item.String(L"ows-PermMask") == readOnly || item.String(L"KOVA.PermMask2") == readOnly;
}

// Whether a lock holder's name is the user's own ("DOMAIN\\user" or "user", in any letter case).
inline bool SameUser(const std::wstring& holder, const std::wstring& user) {
    if (user.empty()) {
        return false;
    }
    const std::size_t slash = holder.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? holder : holder.substr(slash + 1);
    return name.size() == user.size() &&
           std::equal(name.begin(), name.end(), user.begin(), [](wchar_t a, wchar_t b) {
               return std::towlower(static_cast<wint_t>(a)) == std::towlower(static_cast<wint_t>(b));
           });
}

// The stored document as the filter weighs it against the listing when its file did not change here.
inline MapRef UnchangedCopy(const MapRef& document) {
    MapRef work = CopyWithout(document, {kDocumentIssue, kUnchangedMarker});
    work->Set(kUnchangedMarker, LONG{1});
    return work;
}

inline void Check(HRESULT hr, const char* call, const std::string& item = {}) {
    if (FAILED(hr)) {
        throw HostCallError{call, hr, item};
    }
    ForgetFilterErrors();
}

// The error text a call handed back, freed.
inline std::string TakeText(BSTR text) {
    std::string narrow = text == nullptr ? std::string() : Platform::WideToUtf8(text);
    SysFreeString(text);
    return narrow;
}

} // namespace KovaSync

// The host's check of one synced document against the server without a folder listing: the server's
// modification date and lock state from the document's preview, compared with what the item stored at
// its last sync; the item's checkout user is refreshed on the way.
#include "KOVACommon/LSBaseWS.h"
#include "KOVACommon/LSFilterSupport.h"
#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "KOVAMeridioSync/MeridioLocations.h"
#include "KOVAMeridioSync/MeridioRowAttributes.h"

namespace {

// A lock flag counts as unlocked only when it is exactly "0".
bool IsLockedFlag(const CStdStr<wchar_t>& flag) {
    // Anything other than exactly "0" counts as locked, including an empty string, so an item that
    // stored no flag compares as locked.
    return flag != L"0";
}

} // namespace

// The result is Server when the server's LastModificationDate is later or its lock state differs
// from the stored one, StoredLater when the stored date is later, and otherwise None. For example,
// stored and server dates both 45000.5, with stored flag "0" and IsLocked "1", give Server.
HRESULT KOVAMeridioSyncFilterImpl::raw_HasChangesOnline(ILSPropertyMap* repository, ILSPropertyMap* item,
                                                        LONG* result, ILSShutdownInformer* informer) {
    if (result == nullptr) {
        return E_POINTER;
    }
    *result = LSOnlineChange::None;
    LSDIAG_DIAG << "HasChangesOnline start";
    if (item == nullptr) {
        LSDIAG_ERROR << "KOVAMeridioSyncFilterImpl::raw_HasChangesOnline"
                     << "Unexpected return: " << std::hex << static_cast<DWORD>(E_INVALIDARG);
        return E_INVALIDARG;
    }
    if (repository == nullptr) {
        LSDIAG_ERROR << "Failed to find top repos prop map";
        return E_INVALIDARG;
    }
    try {
        const CStdStr<wchar_t> serverFileId =
            LSPropertyHelpers::getStrProp(item, ItemProperty::MavistoFromServerFileId, L"");
        if (serverFileId.empty()) {
            LSDIAG_ERROR
                << "unable to locate MavistoFromServerFileId property for document to check for changes "
                   "online";
            return E_FAIL;
        }
        LONG objectType = MeridioObjectOther;
        LONG documentId = 0;
        ExtractUrlDetails(serverFileId, m_serverName, objectType, documentId);
        // Logs in only when no session token exists yet.
        Login(false);

        DATE storedDate = 0.0;
        // An item without a stored remote date cannot be compared, so the call succeeds with None
        // and leaves the checkout user untouched.
        if (FAILED(item->get_ItemDate(ItemProperty::RemoteFileLastModified, &storedDate))) {
            LSDIAG_DIAG << "HasChangesOnline end";
            return S_OK;
        }

        const CStdStr<wchar_t> body =
            FormatString(L"<OutlookGetDocumentPreviewPropertiesFull xmlns=\"%s\"><docId>%ld</docId>"
                         L"</OutlookGetDocumentPreviewPropertiesFull>",
                         kMeridioScwsNamespace, documentId);
        IXMLDOMDocument2Ptr reply;
        CStdStr<wchar_t> errorText;
        const HRESULT hr = ExecuteSCWSRequest(
            _variant_t(body.c_str()), reply, L"OutlookGetDocumentPreviewPropertiesFull", errorText, informer);
        if (FAILED(hr)) {
            LSDIAG_ERROR << "Failed to call OutlookGetDocumentPreviewPropertiesFull error: " << errorText;
            ThrowHResult(hr);
        }
        const IXMLDOMNodePtr properties =
            reply->selectSingleNode(L"//OutlookGetDocumentPreviewPropertiesFullResponse/propertiesAsXml");
        if (!properties) {
            LSDIAG_ERROR
                << "Unable to get OutlookGetDocumentPreviewPropertiesFullResponse node for document docid: "
                << documentId;
            ThrowHResult(E_INVALIDARG);
        }
        IXMLDOMDocument2Ptr preview;
        // propertiesAsXml carries the preview as text, so it is parsed into its own document
        // before T1 is looked up.
        LoadReplyXmlText(preview, properties->Gettext(), L"OutlookGetDocumentPreviewPropertiesFull");
        const IXMLDOMNodePtr row = preview->selectSingleNode(L"//T1");
        if (!row) {
            LSDIAG_ERROR << "Unable to get T1 node for document docid: " << documentId;
            ThrowHResult(E_INVALIDARG);
        }

        // DATE values are numbers of days, so the later modification is the larger value.
        const DATE serverDate = GetAttributeAsNumber(row, L"LastModificationDate");
        if (serverDate > storedDate) {
            *result = LSOnlineChange::Server;
        } else if (serverDate < storedDate) {
            *result = LSOnlineChange::StoredLater;
        }
        const bool storedLocked =
            IsLockedFlag(LSPropertyHelpers::getStrProp(item, MakePropertyName(L"Prop_9_1_12").c_str(), L""));
        const bool serverLocked = IsLockedFlag(GetAttributeAsString(row, L"IsLocked"));
        // Runs after the date comparison and can only raise the result to Server, never lower it.
        if (storedLocked != serverLocked) {
            *result = LSOnlineChange::Server;
        }
        // Written on every completed check: the lock holder's name when the server shows a lock,
        // otherwise an empty string. IsItemCheckedOut later compares this value with the listing.
        LSPropertyHelpers::setStrProp(item, L"ows-CheckoutUser",
                                      serverLocked ? GetCheckoutName(documentId) : CStdStr<wchar_t>());
        LSDIAG_DIAG << "HasChangesOnline end";
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_HasChangesOnline", __FILE__,
                                           __LINE__, nullptr);
    }
}

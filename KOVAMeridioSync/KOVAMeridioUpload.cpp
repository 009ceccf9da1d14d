// Upload of a local file to the server: DMWS AddObject2 receives the SOAP envelope and the file content
// as one DIME message and stores a new document (then linked to the synced folder: a container
// reference, or an entry in the current part of a records-management folder) or a new version of a
// document, which is locked for the upload and unlocked after it. A new document's server file id is
// written on the item between the two requests.
#include "KOVACommon/LSBaseWS.h"
#include "KOVACommon/LSFilterSupport.h"
#include "KOVACommon/LSLocalFiles.h"
#include "KOVACommon/LSPropertyHelpers.h"
#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "KOVAMeridioSync/MeridioDimeWriter.h"
#include "KOVAMeridioSync/MeridioLocations.h"
#include "KOVAMeridioSync/MeridioNumbers.h"
#include "KOVAMeridioSync/MeridioTitles.h"
#include "Platform/FileIoApi.h"
#include "Platform/SafeArrayShared.h"
#include "Platform/Utf.h"
#include "Platform/WideStdio.h"

#include <cerrno>
#include <cstdio>
#include <functional>
#include <future>
#include <optional>

namespace {

// Category ids for a new document, sent both as PROP_categoryId and newDocCategoryId: the mail one
// when IsMailFile holds for the encoded name, the document one otherwise. The mail one is also
// handed to SetMailCustomProperties.
constexpr LONG kDocumentCategory = 4;
constexpr LONG kMailCategory = 5;

// Deleter for the unique_ptr in ReadLocalFile, so the file is closed on every way out, throws
// included. unique_ptr never calls it with a null pointer, so a failed open closes nothing.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};

// The upload message of the file's content under the envelope, the file read straight into it, and the
// file's size and time as they were before it was read, when all of those bytes were read. Open and
// read errors are thrown as plain integers (the error number, or 2 for a read error). A file that
// shrank since its size was taken gives the bytes it still has.
struct LocalFileContent {
    UploadDimeMessage message;
    // Empty when no size and time could be taken, or when fewer bytes than that size were read.
    // The content hash is remembered only when this is set.
    std::optional<LocalFileStamp> read;
};

LocalFileContent ReadLocalFile(const CStdStr<wchar_t>& localPath, const CStdStr<wchar_t>& fileName,
                               std::string_view envelopeUtf8) {
    DWORD size = 0;
    std::optional<LocalFileStamp> stamp;
    WIN32_FILE_ATTRIBUTE_DATA attributes{};
    if (!fileName.empty() && GetFileAttributesExW(localPath.c_str(), GetFileExInfoStandard, &attributes)) {
        // DIME data lengths have 32 bits: a larger file cannot be sent whole.
        if (attributes.nFileSizeHigh != 0) {
            LSDIAG_ERROR << "File too large to upload: " << fileName;
            ThrowHResult(E_INVALIDARG);
        }
        size = attributes.nFileSizeLow;
        stamp = StampOf(attributes);
    }
    const std::unique_ptr<FILE, FileCloser> file(_wfopen(localPath.c_str(), L"rb"));
    if (!file) {
        // errno is copied before the log line, because the stream work in that line could
        // overwrite it.
        const int error = errno;
        LSDIAG_ERROR << "Failed to open file: " << fileName << " Error: " << std::hex << error;
        throw error;
    }
    // The message is sized for size content bytes after the envelope, and fread fills that space
    // directly, so no intermediate buffer is used here.
    LocalFileContent content{UploadDimeMessage(envelopeUtf8, size), stamp};
    const size_t read = std::fread(content.message.Content(), 1, size, file.get());
    // Example: the attributes give 1000 bytes and the file has since been cut to 600. fread
    // returns 600 with no stream error, so the content is cut to 600 bytes and the stamp is
    // dropped, since it describes the longer file.
    if (read < size) {
        if (std::ferror(file.get())) {
            LSDIAG_ERROR << "Error on reading file";
            throw 2;
        }
        LSDIAG_DIAG << "Got to end of file";
        content.message.ShortenContent(read);
        content.read.reset();
    }
    return content;
}

// The content hash of the message's content, taken on another thread; empty when the digest fails
// (then the file is hashed when the hash is wanted).
std::future<CStdStr<wchar_t>> HashOfContent(const UploadDimeMessage& message) {
    // The lambda holds its own copy of the message object, so when CopyFileRemote replaces its
    // message under a new envelope, the copy being hashed is not touched.
    return std::async(std::launch::async, [message] {
        try {
            LSContentHasher hasher;
            hasher.Add(message.Content(), message.ContentSize());
            return hasher.Hash();
        } catch (const std::exception& error) {
            LSDIAG_ERROR << "Unable to hash the uploaded content: " << error.what();
            return CStdStr<wchar_t>();
        }
    });
}

// Runs the release when it goes out of scope still set: a lock taken for an upload is released on
// every way out but the one that releases it itself.
struct ReleaseOnFailure {
    // Empty means disarmed: CopyFileRemote clears it before it releases the lock itself. Copying
    // is deleted so that one release cannot run from two objects.
    std::function<void()> release;
    ReleaseOnFailure() = default;
    ReleaseOnFailure(const ReleaseOnFailure&) = delete;
    ReleaseOnFailure& operator=(const ReleaseOnFailure&) = delete;
    ~ReleaseOnFailure() {
        if (!release) {
            return;
        }
        // Exceptions are swallowed here because this runs in a destructor, often while another
        // exception is unwinding, and a second exception would end the program.
        try {
            release();
        } catch (...) {
            LSDIAG_ERROR << "Unable to release the lock after a failed upload";
        }
    }
};

// The body of an upload as a byte-array VARIANT over the message's bytes, which the request then sends
// without a copy of its own.
_variant_t ByteArrayBody(const UploadDimeMessage& message) {
    SAFEARRAY* array = Platform::SafeArrayCreateVectorOver(VT_UI1, static_cast<ULONG>(message.Size()),
                                                           message.Bytes().get(), message.Bytes());
    if (array == nullptr) {
        ThrowHResult(E_OUTOFMEMORY);
    }
    VARIANT body;
    VariantInit(&body);
    body.vt = VT_ARRAY | VT_UI1;
    body.parray = array;
    // With false, _variant_t attaches to the VARIANT rather than copying it, so the returned
    // variant owns the SAFEARRAY and destroys it.
    return _variant_t(body, false);
}

// One inserted VERSIONS row naming the existing document id and the escaped file name. Unlike a
// new document, major is false in every case here.
CStdStr<wchar_t> NewVersionBody(LONG documentId, const CStdStr<wchar_t>& fileName) {
    const CStdStr<wchar_t> rows = FormatString(
        L"<VERSIONS diffgr:id=\"VERSIONS1\" msdata:rowOrder=\"0\" diffgr:hasChanges=\"inserted\">"
        L"<PROP_W_reclaimPending>false</PROP_W_reclaimPending><PROP_W_keepOnline>false</PROP_W_keepOnline>"
        L"<docId>%ld</docId><newVersionFileName>%s</newVersionFileName><PROP_A_fingerprint />"
        L"</VERSIONS>",
        static_cast<long>(documentId), XmlEscape(fileName, "the file name").c_str());
    return FormatString(
        L"<AddObject2 xmlns=\"%s\"><additionInfo>%s</additionInfo><uploadInfo />"
        L"<major>false</major></AddObject2>",
        kMeridioDmwsNamespace,
        MeridioDiffgram(L"DMDataSet", kMeridioDmDataSetNamespace, rows, CStdStr<wchar_t>()).c_str());
}

// Access rows come first, then the DOCUMENTS row, the custom property rows, policy 1 and the first
// VERSIONS row. Ids are sent as 0; the id the server gives back is read from the reply's
// PROP_documentId. The title goes through TitleOfFileName, the lock file name through
// RemoveInvalidTitleChars, and the original file name is only escaped. categoryId fills both
// category fields, e.g. 5 in each for mail.
CStdStr<wchar_t> NewDocumentBody(const CStdStr<wchar_t>& fileName, LONG categoryId,
                                 const CStdStr<wchar_t>& accessRows,
                                 const CStdStr<wchar_t>& customPropertyRows, bool major) {
    const CStdStr<wchar_t> rows = FormatString(
        L"%s<DOCUMENTS diffgr:id=\"DOCUMENTS1\" msdata:rowOrder=\"0\" diffgr:hasChanges=\"inserted\">"
        L"<PROP_documentId>0</PROP_documentId><PROP_W_title>%s</PROP_W_title>"
        L"<PROP_originalFileName>%s</PROP_originalFileName>"
        L"<PROP_W_defaultLockFileName>%s</PROP_W_defaultLockFileName>"
        L"<PROP_W_indexingType>1</PROP_W_indexingType><PROP_categoryId>%ld</PROP_categoryId>"
        L"<PROP_documentPolicyId>1</PROP_documentPolicyId><newDocCategoryId>%ld</newDocCategoryId>"
        L"</DOCUMENTS>%s"
        L"<DOCUMENT_POLICIES diffgr:id=\"DOCUMENT_POLICIES1\" msdata:rowOrder=\"0\" "
        L"diffgr:hasChanges=\"inserted\"><policyId>1</policyId></DOCUMENT_POLICIES>"
        L"<VERSIONS diffgr:id=\"VERSIONS1\" msdata:rowOrder=\"0\" diffgr:hasChanges=\"inserted\">"
        L"<PROP_W_reclaimPending>false</PROP_W_reclaimPending><PROP_W_keepOnline>false</PROP_W_keepOnline>"
        L"<docId>0</docId><newVersionFileName>%s</newVersionFileName></VERSIONS>",
        accessRows.c_str(), XmlEscape(TitleOfFileName(fileName), "the title").c_str(),
        XmlEscape(fileName, "the file name").c_str(),
        XmlEscape(RemoveInvalidTitleChars(fileName), "the file name").c_str(), static_cast<long>(categoryId),
        static_cast<long>(categoryId), customPropertyRows.c_str(),
        XmlEscape(fileName, "the file name").c_str());
    return FormatString(
        L"<AddObject2 xmlns=\"%s\"><additionInfo>%s</additionInfo><uploadInfo />"
        L"<major>%s</major></AddObject2>",
        kMeridioDmwsNamespace,
        MeridioDiffgram(L"DMDataSet", kMeridioDmDataSetNamespace, rows, CStdStr<wchar_t>()).c_str(),
        major ? L"true" : L"false");
}

} // namespace

void KOVAMeridioSyncFilterImpl::GetSyncedFolderDetails(LONG& objectType, LONG& objectId) {
    // Leading and trailing slashes are trimmed, so the location parses the same with or without
    // them. Each call parses m_folderLocation afresh.
    CStdStr<wchar_t> location = m_folderLocation;
    location.Trim(L"/");
    ExtractUrlDetails(location, m_serverName, objectType, objectId);
}

// Returns S_OK once the content is stored and, for a new document, linked; returns S_FALSE when a
// failure was recorded on the item as a sync issue. Without an item, request failures before the
// upload come back as their HRESULT, and failures from the upload on are thrown. After a failed
// send, remoteName gets existingId, which is empty for a new document; on success it gets the new
// document's URL.
HRESULT KOVAMeridioSyncFilterImpl::CopyFileRemote(const CStdStr<wchar_t>& localPath,
                                                  const CStdStr<wchar_t>& encodedFileName,
                                                  ILSPropertyMap* item, bool existsOnServer,
                                                  CStdStr<wchar_t>& remoteName) {
    LSDIAG_DIAG << "CopyFileRemote start";
    Login(false);
    const bool isMail = IsMailFile(encodedFileName);
    const LONG categoryId = isMail ? kMailCategory : kDocumentCategory;

    CStdStr<wchar_t> body;
    CStdStr<wchar_t> existingId;
    LONG documentId = 0;
    bool declareAsRecords = false;
    CStdStr<wchar_t> currentPartId;
    if (existsOnServer) {
        existingId = LSPropertyHelpers::getStrProp(item, ItemProperty::MavistoFromServerFileId, L"");
        if (existingId.empty()) {
            LSDIAG_ERROR << "unable to locate MavistoFromServerFileId property for document to checkout";
            return E_FAIL;
        }
        LSDIAG_DIAG << "Adding new verson to existing document: " << existingId;
        CStdStr<wchar_t> serverName;
        LONG objectType = MeridioObjectOther;
        // Only the document id is kept from the stored file id; its server and object type are
        // parsed and then dropped.
        ExtractUrlDetails(existingId, serverName, objectType, documentId);
        body = NewVersionBody(documentId, encodedFileName);
    } else {
        CStdStr<wchar_t> customPropertyRows;
        if (isMail) {
            SetMailCustomProperties(customPropertyRows, kMailCategory, item);
        }
        LONG folderType = MeridioObjectOther;
        LONG folderId = 0;
        GetSyncedFolderDetails(folderType, folderId);
        IXMLDOMNodeListPtr inheritedProperties;
        CStdStr<wchar_t> accessRows;
        CStdStr<wchar_t> errorText;
        // The new document takes its access rows from what the synced folder passes on to
        // documents. If this fails, nothing has been sent yet.
        HRESULT hr =
            GetInheritedACLForObject(folderId, m_dmwsUrl, SessionToken(), m_shutdownInformer,
                                     MeridioObjectDocument, inheritedProperties, accessRows, errorText);
        if (FAILED(hr)) {
            LSDIAG_ERROR << "Failed to get inherited ACL hr: " << std::hex << static_cast<DWORD>(hr)
                         << " ErrorMessage: " << errorText;
            if (item == nullptr) {
                return hr;
            }
            MarkSyncIssue(item, errorText);
            return S_FALSE;
        }
        // Only a records-management folder needs a current part and the declare-as-records
        // setting; a container link in AddDocToParent needs neither.
        if (folderType == MeridioObjectFolder) {
            // Without the current part the new document could not be entered anywhere.
            hr = GetCurrentPart(folderId, errorText, currentPartId);
            if (FAILED(hr)) {
                LSDIAG_ERROR << "GetCurrentPart failed hr: " << std::hex << static_cast<DWORD>(hr)
                             << " errMessage: " << errorText;
                if (item == nullptr) {
                    return hr;
                }
                MarkSyncIssue(item, errorText);
                return S_FALSE;
            }
            declareAsRecords = GetDeclareAsRecords(folderId);
        }
        // Major is set for mail and for a folder that declares records. For example, a plain
        // document going into a container is sent with major false.
        body = NewDocumentBody(encodedFileName, categoryId, accessRows, customPropertyRows,
                               isMail || declareAsRecords);
    }

    // body is captured by reference and is final from here on, so every envelope differs only in
    // its credential header.
    const auto envelopeFor = [&body](const CStdStr<wchar_t>& token) {
        return Platform::WideToUtf8(
            MeridioSoapEnvelope(MeridioCredentialHeader(kMeridioDmws.headerTemplate, token), body));
    };
    // The file is read before a lock is taken, so that an unreadable file leaves no lock behind.
    std::string envelope = envelopeFor(SessionToken());
    LocalFileContent content = ReadLocalFile(localPath, encodedFileName, envelope);
    UploadDimeMessage& upload = content.message;
    // Hashed while it is sent, so that the retrieve of the sent file after the upload need not read it.
    std::future<CStdStr<wchar_t>> contentHash =
        content.read ? HashOfContent(upload) : std::future<CStdStr<wchar_t>>();
    ReleaseOnFailure releaseLock;
    // A lock is taken only when IsCheckoutInternal reports none on the document, and only a lock
    // taken here is armed for release on failure.
    if (existsOnServer && !IsCheckoutInternal(existingId)) {
        CheckoutInternal(documentId);
        releaseLock.release = [this, documentId] { CancelCheckoutInternal(documentId); };
    }
    // A new session token (a renewed login) needs the content under a new envelope.
    const MessageForToken message = [&](const CStdStr<wchar_t>& token) {
        // The envelope for the given token is compared with the one already in the message. With
        // the token the message was built with, nothing is rebuilt and the same bytes are wrapped
        // again.
        std::string wanted = envelopeFor(token);
        if (wanted != envelope) {
            upload = upload.WithEnvelope(wanted);
            envelope = std::move(wanted);
        }
        return ByteArrayBody(upload);
    };
    IXMLDOMDocument2Ptr reply;
    CStdStr<wchar_t> errorText;
    const HRESULT hr = SendDMWSUpload(message, L"AddObject2", reply, errorText);
    // With an item, the sync issue is recorded and S_FALSE returned. On both paths, releaseLock is
    // still set and cancels a checkout taken above as it goes out of scope.
    if (FAILED(hr)) {
        if (item == nullptr) {
            ThrowHResult(hr);
        }
        MarkSyncIssue(item, errorText);
        remoteName = existingId;
        return S_FALSE;
    }

    // The id sits in a different table for each kind: the VERSIONS row's docId for a new version,
    // the DOCUMENTS row's PROP_documentId for a new document. A missing or empty id throws, which
    // still releases a lock taken above.
    const IXMLDOMNodePtr idNode =
        reply->selectSingleNode(existsOnServer ? L"//VERSIONS/docId" : L"//DOCUMENTS/PROP_documentId");
    const CStdStr<wchar_t> newId = idNode ? CStdStr<wchar_t>(idNode->Gettext()) : CStdStr<wchar_t>();
    if (newId.empty()) {
        LSDIAG_ERROR << "Unable to retrieve document id";
        ThrowHResult(E_INVALIDARG);
    }
    if (existsOnServer) {
        // Disarmed first, so the release does not run a second time if this cancel throws.
        releaseLock.release = nullptr;
        CancelCheckoutInternal(ParseDecimal(newId));
        remoteName = existingId;
    } else {
        const IXMLDOMNodePtr recordType = reply->selectSingleNode(L"//DOCUMENTS/PROP_recordType");
        // Any non-empty PROP_recordType makes the URL a record's; an absent or empty node gives a
        // document URL.
        const bool isRecord = recordType && !CStdStr<wchar_t>(recordType->Gettext()).empty();
        remoteName = BuildDocumentUrl(isRecord, newId);
        // The document exists from here on, in no folder until it is linked: the host learns its id
        // before the link, so that a host cut short between the two links it instead of storing it
        // again.
        if (item != nullptr) {
            item->put_ItemStr(ItemProperty::MavistoFromServerFileId, _bstr_t(remoteName.c_str()));
        }
        // Takes remoteName by reference: for a folder that declares records, it is rebuilt as a
        // record URL. This call throws rather than returns on failure, so the hash below is then
        // not remembered.
        AddDocToParent(newId, remoteName, item, declareAsRecords, currentPartId);
    }
    if (contentHash.valid()) {
        // get() waits here for the hashing thread if it has not finished. The stamp passed is the
        // size and time taken before the read.
        const CStdStr<wchar_t> hash = contentHash.get();
        if (!hash.empty()) {
            RememberSentContentHash(localPath, hash, *content.read);
        }
    }
    LSDIAG_DIAG << "CopyFileRemote end";
    return S_OK;
}

// Asks SCWS for the folder's addition info. A failed request reads as false without an error, but
// a reply lacking the result node throws. The result's text is itself an XML document, parsed into
// a second DOM; its T8 element carries the setting. DeclareAsRecords="1" gives true, while "0",
// "true" or a missing attribute give false.
bool KOVAMeridioSyncFilterImpl::GetDeclareAsRecords(LONG folderId) {
    CStdStr<wchar_t> errorText;
    IXMLDOMDocument2Ptr reply;
    const HRESULT hr = ExecuteSCWSRequest(
        _variant_t(FormatString(L"<OutlookGetDocAdditionInfo xmlns=\"%s\"><containerId>%ld</containerId>"
                                L"<isMapiClient>1</isMapiClient><categoryName /><getKeyWordFullPath>0"
                                L"</getKeyWordFullPath></OutlookGetDocAdditionInfo>",
                                kMeridioScwsNamespace, static_cast<long>(folderId))
                       .c_str()),
        reply, L"OutlookGetDocAdditionInfo", errorText, m_shutdownInformer);
    if (FAILED(hr)) {
        return false;
    }
    const IXMLDOMNodePtr result = reply->selectSingleNode(L"//OutlookGetDocAdditionInfoResult");
    if (!result) {
        LSDIAG_ERROR << "Unable to get OutlookGetDocAdditionInfo node for container: " << folderId;
        ThrowHResult(E_INVALIDARG);
    }
    IXMLDOMDocument2Ptr info;
    CreateDOMDocument(info, CStdStr<wchar_t>(result->Gettext()));
    const IXMLDOMElementPtr settings = info->selectSingleNode(L"//T8");
    bool declareAsRecords = false;
    if (!settings) {
        LSDIAG_DIAG
            << "No T8 element in OutlookGetDocAdditionInfo result so assuming declareAsRecords isFalse ";
    } else {
        const _variant_t value = settings->getAttribute(_bstr_t(L"DeclareAsRecords"));
        declareAsRecords = value.vt == VT_BSTR && CStdStr<wchar_t>(value.bstrVal) == L"1";
    }
    LSDIAG_DIAG << "Declare as record setting for folder: " << declareAsRecords;
    return declareAsRecords;
}

// Links a new document to the synced folder: a container gets a document reference, and a records
// folder gets an entry in currentPartId. It never returns a failure. A failed link throws S_FALSE
// after recording a sync issue on the item, or the HRESULT itself when there is no item. An
// unknown folder type throws S_FALSE.
void KOVAMeridioSyncFilterImpl::AddDocToParent(const CStdStr<wchar_t>& documentId,
                                               CStdStr<wchar_t>& serverFileId, ILSPropertyMap* item,
                                               bool declareAsRecord, const CStdStr<wchar_t>& currentPartId) {
    LSDIAG_DIAG << "AddDocToParent start docId: " << documentId;
    LONG folderType = MeridioObjectOther;
    LONG folderId = 0;
    GetSyncedFolderDetails(folderType, folderId);
    HRESULT hr = S_OK;
    CStdStr<wchar_t> errorText;
    if (folderType == MeridioObjectContainer) {
        hr = AddDocToContainer(folderId, ParseDecimal(documentId), errorText);
    } else if (folderType == MeridioObjectFolder) {
        hr = AddToPart(currentPartId, documentId, declareAsRecord, errorText);
        // serverFileId is rewritten as a record URL, built from the document id alone, whenever
        // records are declared.
        if (declareAsRecord) {
            serverFileId = BuildDocumentUrl(true, documentId);
        }
    } else {
        LSDIAG_ERROR
            << "Unable to add document to container/folder as unexpected typeof container to add to: "
            << folderType;
        if (item != nullptr) {
            MarkSyncIssue(item, L"Unexpected container type");
        }
        ThrowHResult(S_FALSE);
    }
    if (FAILED(hr)) {
        LSDIAG_ERROR << "AddDocToParent failed hr: " << std::hex << static_cast<DWORD>(hr) << " errorMessage"
                     << errorText;
        if (item == nullptr) {
            ThrowHResult(hr);
        }
        MarkSyncIssue(item, errorText);
        ThrowHResult(S_FALSE);
    }
    LSDIAG_DIAG << "AddDocToParent end";
}

// Sends one inserted CONTAINER_DOCUMENTREFS row with no before rows. The reply is not read; only
// the HRESULT and errorText go back.
HRESULT KOVAMeridioSyncFilterImpl::AddDocToContainer(LONG containerId, LONG documentId,
                                                     CStdStr<wchar_t>& errorText) {
    LSDIAG_DIAG << "AddDocToContainer start docId: " << documentId << " containerId: " << containerId;
    const CStdStr<wchar_t> row = FormatString(
        L"<CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS1\" msdata:rowOrder=\"0\" "
        L"diffgr:hasChanges=\"inserted\"><ContainerId>%ld</ContainerId><DocumentRefId>%ld</DocumentRefId>"
        L"</CONTAINER_DOCUMENTREFS>",
        static_cast<long>(containerId), static_cast<long>(documentId));
    IXMLDOMDocument2Ptr reply;
    const HRESULT hr = SendDMWSRequest(MeridioDmApplyChangesBody(row, CStdStr<wchar_t>()), L"ApplyChanges",
                                       reply, errorText);
    LSDIAG_DIAG << "AddDocToContainer end";
    return hr;
}

// Reads the folder through RMWS GetFolder2 and takes rm2vFolder/currentPartId. A failed request is
// returned so the caller can record it, but a reply without a non-empty part id throws E_FAIL
// instead.
HRESULT KOVAMeridioSyncFilterImpl::GetCurrentPart(LONG folderId, CStdStr<wchar_t>& errorText,
                                                  CStdStr<wchar_t>& currentPartId) {
    LSDIAG_DIAG << "GetCurrentPart start folderId: " << folderId;
    const CStdStr<wchar_t> body = FormatString(
        L"<GetFolder2 xmlns=\"%s\"><id>%ld</id><getPropDefs>false</getPropDefs><getActivities>true"
        L"</getActivities><getParts>false</getParts><getRecords>false</getRecords><getCustomProperties>true"
        L"</getCustomProperties></GetFolder2>",
        kMeridioRmwsNamespace, static_cast<long>(folderId));
    IXMLDOMDocument2Ptr reply;
    const HRESULT hr = SendRMWSRequest(body, L"GetFolder2", reply, errorText);
    if (FAILED(hr)) {
        return hr;
    }
    const IXMLDOMNodePtr part = reply->selectSingleNode(L"//RMDataSet/rm2vFolder/currentPartId");
    if (!part || CStdStr<wchar_t>(part->Gettext()).empty()) {
        LSDIAG_ERROR << "Unable to get current partId for folder: " << folderId;
        ThrowHResult(E_FAIL);
    }
    currentPartId = CStdStr<wchar_t>(part->Gettext());
    LSDIAG_DIAG << "GetCurrentPart end currentPartId: " << currentPartId;
    return S_OK;
}

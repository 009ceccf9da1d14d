// Documents found by their title: DMWS SearchDocuments gives the hits, and for each hit
// GetDocumentDataRefPaths what the search does not: who added it and when, its latest version's size
// and the containers that reference it; a document no container references is looked up in the
// records-management parts too.
#include "KOVACommon/LSFilterSupport.h"
#include "KOVACommon/LSHostArguments.h"
#include "KOVACommon/LSPropertyHelpers.h"
#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "KOVAMeridioSync/MeridioNumbers.h"
#include "KOVAMeridioSync/MeridioSearchInfo.h"
#include "KOVAMeridioSync/MeridioTitles.h"

#include <set>

namespace {

// Arguments: the DMWS namespace, the searchInfo and the maximum hits.
constexpr wchar_t kSearchDocumentsBody[] =
    L"<SearchDocuments xmlns=\"%s\"><searchInfo>%s</searchInfo>"
    L"<maxHitsToReturn>%d</maxHitsToReturn><startPositionOfHits>0</startPositionOfHits>"
    L"<permissionFilter>READ</permissionFilter><searchAll>true</searchAll><scope>BOTH</scope>"
    L"<useThesaurus>false</useThesaurus><searchChildren>true</searchChildren>"
    L"<searchKeywordHierarchy>false</searchKeywordHierarchy><keywordOperator>AND</keywordOperator>"
    L"</SearchDocuments>";

// The text of the reply's first node the query selects; empty when there is none.
CStdStr<wchar_t> TextAt(const IXMLDOMDocument2Ptr& reply, const wchar_t* query) {
    const IXMLDOMNodePtr node = reply->selectSingleNode(query);
    return node ? CStdStr<wchar_t>(node->Gettext()) : CStdStr<wchar_t>();
}

// The text of the row's child; a missing child fails the search.
CStdStr<wchar_t> RequiredChildText(const IXMLDOMNodePtr& row, const wchar_t* child) {
    const IXMLDOMNodePtr node = row->selectSingleNode(child);
    if (!node) {
        LSDIAG_ERROR << "A document search result has no " << CStdStr<wchar_t>(child);
        // The throw is turned into an HRESULT by the catch of the raw_ method that started the
        // search.
        ThrowHResult(E_INVALIDARG);
    }
    return CStdStr<wchar_t>(node->Gettext());
}

} // namespace

// Returns the upload title that TitleOfFileName derives from the file name; a bad out pointer is
// refused through LSHostArguments, and any exception becomes an HRESULT instead of leaving the COM
// method.
HRESULT KOVAMeridioSyncFilterImpl::raw_GetUploadTitle(BSTR fileName, BSTR* title) {
    try {
        if (const HRESULT bad =
                LSHostArguments("KOVAMeridioSyncFilterImpl::raw_GetUploadTitle").Out(title).Result();
            FAILED(bad)) {
            return bad;
        }
        *title = TitleOfFileName(CStdStr<wchar_t>(fileName)).AllocSysString();
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_GetUploadTitle", __FILE__,
                                           __LINE__, nullptr);
    }
}

// Runs one title search, then one GetDocumentDataRefPaths request per distinct hit, and returns
// one tab-separated line per document not marked for deletion, lines joined by newlines; errors
// after the argument checks throw and are turned into an HRESULT.
HRESULT KOVAMeridioSyncFilterImpl::raw_FindDocumentsByTitle(ILSPropertyMap* folder, BSTR title,
                                                            LONG maximumHits, BSTR* hits) {
    try {
        if (const HRESULT bad = LSHostArguments("KOVAMeridioSyncFilterImpl::raw_FindDocumentsByTitle")
                                    .Map(folder)
                                    .Out(hits)
                                    .Result();
            FAILED(bad)) {
            return bad;
        }
        // Zero passes through to the search as the maximum; only negative values are refused.
        if (maximumHits < 0) {
            LSDIAG_ERROR << "KOVAMeridioSyncFilterImpl::raw_FindDocumentsByTitle: negative maximum hits";
            return E_INVALIDARG;
        }
        LONG folderKind = MeridioObjectOther;
        LONG folderId = 0;
        // The folder's location is parsed against m_serverName before logging in; a location that
        // cannot be read comes through as an empty string.
        ExtractUrlDetails(LSPropertyHelpers::getStrProp(folder, ItemProperty::MavistoFolderLocation, L""),
                          m_serverName, folderKind, folderId);
        Login(false);

        const CStdStr<wchar_t> searchInfo = MeridioSearchInfo(
            {{L"PROP_W_title", CStdStr<wchar_t>(title), "the title", MeridioStringRelation::Equals}},
            {{L"PROP_W_title"}}, true);
        IXMLDOMDocument2Ptr reply;
        CStdStr<wchar_t> errorText;
        // The body fixes the start position at 0 and the permission filter at READ; only the
        // search terms and the maximum vary.
        const HRESULT hr = SendDMWSRequest(FormatString(kSearchDocumentsBody, kMeridioDmwsNamespace,
                                                        searchInfo.c_str(), static_cast<int>(maximumHits)),
                                           L"SearchDocuments", reply, errorText);
        if (FAILED(hr)) {
            LSDIAG_ERROR << "Document search failed: " << errorText;
            ThrowHResult(hr);
        }
        // A successful call whose reply lacks the response element still fails the search.
        if (!reply->selectSingleNode(L"//SearchDocumentsResponse")) {
            LSDIAG_ERROR << "Document search failed: the reply holds no SearchDocumentsResponse";
            ThrowHResult(E_INVALIDARG);
        }
        // A hit may come once per version or rendition that met the terms: each document is told once.
        std::set<LONG> told;
        std::vector<CStdStr<wchar_t>> lines;
        const IXMLDOMNodeListPtr rows = reply->selectNodes(L"//SEARCHRESULTS_DOCUMENTS");
        // No result rows give an empty list and so no lines.
        const LONG count = rows ? rows->Getlength() : 0;
        for (LONG index = 0; index < count; ++index) {
            const IXMLDOMNodePtr row = rows->Getitem(index);
            LONG documentId = 0;
            // One unparsable docId fails the whole search rather than skipping the row.
            if (!ParseObjectId(RequiredChildText(row, L"./docId"), documentId)) {
                LSDIAG_ERROR << "A document search result has a docId that names no document";
                ThrowHResult(E_INVALIDARG);
            }
            // Only the first row of a document is used, so its str_value is the title kept; rows
            // for ids 7, 7 and 9 give lines for 7 and 9.
            if (!told.insert(documentId).second) {
                continue;
            }
            const CStdStr<wchar_t> line =
                FoundDocumentLine(documentId, RequiredChildText(row, L"./str_value"));
            // An empty line means the document is marked for deletion, so it is left out.
            if (!line.empty()) {
                lines.push_back(line);
            }
        }
        *hits = JoinStrings(lines, L"\n").AllocSysString();
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_FindDocumentsByTitle", __FILE__,
                                           __LINE__, nullptr);
    }
}

// Builds a hit's line from the document's properties and references: URL, title, a 1 or 0 linked
// flag, who added it, when, and the VERSIONS row's original size, separated by tabs; an empty
// result means the document is marked for deletion.
CStdStr<wchar_t> KOVAMeridioSyncFilterImpl::FoundDocumentLine(LONG documentId,
                                                              const CStdStr<wchar_t>& title) {
    IXMLDOMDocument2Ptr reply;
    CStdStr<wchar_t> errorText;
    const HRESULT hr = SendDMWSRequest(
        MeridioDocumentDataRefPathsBody(documentId, {.properties = true, .referencingContainers = true}),
        L"GetDocumentDataRefPaths", reply, errorText);
    if (FAILED(hr)) {
        LSDIAG_ERROR << "Failed to GetDocumentDataRefPaths for doc: " << documentId
                     << " errorMessage: " << errorText;
        ThrowHResult(hr);
    }
    // A reply without a DOCUMENTS row fails the search, since the line's fields come from it.
    if (!reply->selectSingleNode(L"//DOCUMENTS")) {
        LSDIAG_ERROR << "GetDocumentDataRefPaths gave no DOCUMENTS row for doc: " << documentId;
        ThrowHResult(E_INVALIDARG);
    }
    const CStdStr<wchar_t> markedForDelete = TextAt(reply, L"//DOCUMENTS/PROP_markedForDelete");
    // Both the textual and the numeric form of a true flag are accepted.
    if (markedForDelete == L"true" || markedForDelete == L"1") {
        return CStdStr<wchar_t>();
    }
    const IXMLDOMNodeListPtr references = reply->selectNodes(L"//CONTAINER_DOCUMENTREFS");
    bool linked = references && references->Getlength() > 0;
    // A document in no container still counts as linked when a records-management part holds it;
    // GetDocPartInfo is asked with container 0, and any part count above 0 counts.
    if (!linked) {
        LONG partId = -1;
        LONG partCount = 0;
        const HRESULT parts = GetDocPartInfo(documentId, 0, partId, partCount);
        if (FAILED(parts)) {
            ThrowHResult(parts);
        }
        linked = partCount > 0;
    }
    const CStdStr<wchar_t> listedTitle = TextAt(reply, L"//DOCUMENTS/PROP_W_title");
    // The server's title wins over the search's str_value, which is used only when the server's is
    // empty. Each field except the URL and the flag goes through MeridioResultField.
    return JoinStrings({BuildDocumentUrl(false, FormatString(L"%ld", static_cast<long>(documentId))),
                        MeridioResultField(listedTitle.empty() ? title : listedTitle), linked ? L"1" : L"0",
                        MeridioResultField(TextAt(reply, L"//DOCUMENTS/PROP_addedByUser")),
                        MeridioResultField(TextAt(reply, L"//DOCUMENTS/PROP_dateAdded")),
                        MeridioResultField(TextAt(reply, L"//VERSIONS/PROP_originalFileSize"))},
                       L"\t");
}

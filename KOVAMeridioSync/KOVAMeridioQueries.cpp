// Repository queries: the host searches a Meridio server (the query's scope) for containers by title,
// so that a user can pick one to sync. Each hit becomes one line of five TAB-separated fields: title,
// location, parent path, kind and repository type.
#include "KOVACommon/LSFilterSupport.h"
#include "KOVACommon/LSHostArguments.h"
#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "KOVAMeridioSync/MeridioLocations.h"
#include "KOVAMeridioSync/MeridioNumbers.h"
#include "KOVAMeridioSync/MeridioSearchInfo.h"

namespace {

// Ids passed to CStdStr for the kind field and for the scope prompt.
constexpr UINT IDS_CLASS = 101;
constexpr UINT IDS_FOLDER = 102;
constexpr UINT IDS_CONTAINER = 103;
constexpr UINT IDS_SCOPE_PROMPT = 4262;

// The search: containers whose title holds the text and whose owner is not the keyword user; per hit
// the title (sorted by), folder type, parent title path and owner name. Arguments: the DMWS
// namespace, the searchInfo and the maximum hits.
constexpr wchar_t kSearchContainersBody[] =
    L"<SearchContainers xmlns=\"%s\"><searchInfo>%s</searchInfo>"
    L"<maxHitsToReturn>%d</maxHitsToReturn><startPositionOfHits>0</startPositionOfHits>"
    L"<permissionFilter>READ</permissionFilter><searchChildren>true</searchChildren>"
    L"<searchKeywordHierarchy>false</searchKeywordHierarchy><keywordOperator>AND</keywordOperator>"
    L"</SearchContainers>";

// The trimmed scope: the name of the server to search.
CStdStr<wchar_t> ScopeServerName(BSTR scope) {
    CStdStr<wchar_t> serverName(scope);
    // Trimming turns a scope of blanks into an empty name, which raw_ValidateScopeParameter
    // refuses.
    serverName.Trim();
    return serverName;
}

// The text of the node's child that the query names; a missing child is logged and throws E_FAIL. A
// missing node raises E_POINTER.
CStdStr<wchar_t> RequiredValue(const IXMLDOMNodePtr& node, const wchar_t* query, const char* missingText) {
    const IXMLDOMNodePtr value = node->selectSingleNode(query);
    if (!value) {
        LSDIAG_ERROR << missingText;
        ThrowHResult(E_FAIL);
    }
    return CStdStr<wchar_t>(value->Gettext());
}

// An empty folder type is shown as a plain container. A number other than the folder and class
// kinds is logged and shown as a container too.
CStdStr<wchar_t> KindText(const CStdStr<wchar_t>& folderType) {
    if (folderType.empty()) {
        return CStdStr<wchar_t>(IDS_CONTAINER);
    }
    switch (ToInt(folderType)) {
    case MeridioObjectFolder:
        return CStdStr<wchar_t>(IDS_FOLDER);
    case MeridioObjectClass:
        return CStdStr<wchar_t>(IDS_CLASS);
    default:
        LSDIAG_ERROR << "Unknown result type:" << folderType;
        return CStdStr<wchar_t>(IDS_CONTAINER);
    }
}

// The line of the hit whose four result rows (title, folder type, parent path, owner name) begin at
// `first`.
CStdStr<wchar_t> ResultLine(KOVAMeridioSyncFilterImpl& filter, const IXMLDOMNodeListPtr& rows, LONG first) {
    // Each hit spans four rows, in the order of the search's result properties. So first indexes
    // the title row, and first+1 to first+3 hold folder type, parent path and owner. The container
    // id is read from the title row.
    const IXMLDOMNodePtr titleRow = rows->Getitem(first);
    const CStdStr<wchar_t> containerId =
        RequiredValue(titleRow, L"./containerId", "Failed to locate containerId for search result");
    const CStdStr<wchar_t> title =
        RequiredValue(titleRow, L"./str_value", "Failed to locate value for container title search result");
    const CStdStr<wchar_t> folderType =
        RequiredValue(rows->Getitem(first + 1), L"./str_value",
                      "Failed to locate value for container folder type search result");
    CStdStr<wchar_t> path = RequiredValue(rows->Getitem(first + 2), L"./str_value",
                                          "Failed to locate value for parentTitlePath search result");
    // An empty path of folder type "20" becomes "/". Any other empty path is filled from location
    // and owner; for example, location L and owner Admin give "L (Admin)".
    if (path.empty() && folderType.Equals(L"20", false)) {
        path = L"/";
    }
    const CStdStr<wchar_t> location = filter.BuildContainerUrl(folderType, ParseDecimal(containerId));
    if (path.empty()) {
        // The owner row is read only here, so a hit that has a path never needs its owner value.
        const CStdStr<wchar_t> ownerName = RequiredValue(
            rows->Getitem(first + 3), L"./str_value", "Failed to locate value for ownername search result");
        path = FormatString(L"%s (%s)", location.c_str(), ownerName.c_str());
    }
    // Title and path go through MeridioResultField while location and kind do not. The fifth field
    // is the filter's repository type.
    return JoinStrings({MeridioResultField(title), location, MeridioResultField(path), KindText(folderType),
                        filter.GetRepositoryType()},
                       L"\t");
}

} // namespace

// Tells the host this query method is available, without any condition.
HRESULT KOVAMeridioSyncFilterImpl::raw_QueryRepositoryMethod1(VARIANT_BOOL* available) {
    if (const HRESULT bad =
            LSHostArguments("KOVAMeridioSyncFilterImpl::raw_QueryRepositoryMethod1").Out(available).Result();
        FAILED(bad)) {
        return bad;
    }
    *available = VARIANT_TRUE;
    return S_OK;
}

HRESULT KOVAMeridioSyncFilterImpl::raw_GetScopeParameterPrompt(BSTR* prompt) {
    try {
        if (const HRESULT bad = LSHostArguments("KOVAMeridioSyncFilterImpl::raw_GetScopeParameterPrompt")
                                    .Out(prompt)
                                    .Result();
            FAILED(bad)) {
            return bad;
        }
        *prompt = CStdStr<wchar_t>(IDS_SCOPE_PROMPT).AllocSysString();
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_GetScopeParameterPrompt", __FILE__,
                                           __LINE__, nullptr);
    }
}

// A scope is valid only when its trimmed text is non-empty and a forced login to that server
// succeeds. The host gets the trimmed server name back, and m_serverName keeps it.
HRESULT KOVAMeridioSyncFilterImpl::raw_ValidateScopeParameter(BSTR scope, BSTR* validatedScope) {
    try {
        if (const HRESULT bad = LSHostArguments("KOVAMeridioSyncFilterImpl::raw_ValidateScopeParameter")
                                    .Out(validatedScope)
                                    .Result();
            FAILED(bad)) {
            return bad;
        }
        LSDIAG_DIAG << "raw_ValidateScopeParameter scopeParam: " << CStdStr<wchar_t>(scope);
        const CStdStr<wchar_t> serverName = ScopeServerName(scope);
        if (serverName.empty()) {
            LSDIAG_ERROR << "Scope parameter cannot be empty";
            return E_INVALIDARG;
        }
        m_serverName = serverName;
        // force=true ignores any cached token, so the check proves the credentials against this
        // server. A login failure throws and becomes the returned HRESULT.
        Login(true);
        *validatedScope = serverName.AllocSysString();
        LSDIAG_DIAG << "raw_ValidateScopeParameter end ";
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_ValidateScopeParameter", __FILE__,
                                           __LINE__, nullptr);
    }
}

// Finds containers whose title contains searchText and whose owner differs from "Keywords User",
// at most maximumHits of them. Each hit is one line and lines are joined by line feeds, so no hits
// give an empty string. The fourth and fifth arguments are not used.
HRESULT KOVAMeridioSyncFilterImpl::raw_RunQuery(LONG maximumHits, BSTR scope, BSTR searchText, BSTR, LONG,
                                                BSTR* results) {
    try {
        if (const HRESULT bad =
                LSHostArguments("KOVAMeridioSyncFilterImpl::raw_RunQuery").Out(results).Result();
            FAILED(bad)) {
            return bad;
        }
        LSDIAG_DIAG << "raw_RunQuery searchQuery:  " << CStdStr<wchar_t>(searchText);
        // Trims the scope but, unlike validation, does not check it for emptiness. Login(true)
        // then forces a new session for that server.
        m_serverName = ScopeServerName(scope);
        Login(true);

        // The four result properties fix the row order that ResultLine reads: title, folder type,
        // parent title path, owner name. The true on the title marks it as the sort key.
        const CStdStr<wchar_t> searchInfo = MeridioSearchInfo(
            {{L"PROP_W_title", CStdStr<wchar_t>(searchText), "the search text",
              MeridioStringRelation::Contains},
             {L"PROP_ownerName", L"Keywords User", "the owner name", MeridioStringRelation::DiffersFrom}},
            {{L"PROP_W_title", true},
             {L"PROP_folderType"},
             {L"PROP_rmFolderParentTitlePath"},
             {L"PROP_ownerName"}},
            false);
        const CStdStr<wchar_t> body = FormatString(kSearchContainersBody, kMeridioDmwsNamespace,
                                                   searchInfo.c_str(), static_cast<int>(maximumHits));
        IXMLDOMDocument2Ptr reply;
        CStdStr<wchar_t> errorText;
        const HRESULT hr = SendDMWSRequest(body, L"SearchContainers", reply, errorText);
        if (FAILED(hr)) {
            LSDIAG_ERROR << "KOVAMeridioSyncFilterImpl::raw_RunQuery"
                         << "Unexpected return: " << std::hex << static_cast<DWORD>(hr);
            ThrowHResult(hr);
        }
        // A reply without SearchContainersResponse is treated as a failed search, not as zero
        // hits.
        if (!reply->selectSingleNode(L"//SearchContainersResponse")) {
            LSDIAG_ERROR << "Container search failed";
            ThrowHResult(E_INVALIDARG);
        }
        const IXMLDOMNodeListPtr rows = reply->selectNodes(L"//SEARCHRESULTS_CONTAINERS");
        if (!rows) {
            LSDIAG_ERROR << "Failed to get list of SEARCHRESULTS_CONTAINERS results";
            ThrowHResult(E_INVALIDARG);
        }
        std::vector<CStdStr<wchar_t>> lines;
        const LONG count = rows->Getlength();
        // Steps by four because each hit spans four SEARCHRESULTS_CONTAINERS rows; for example, 8
        // rows give hits starting at 0 and 4.
        for (LONG first = 0; first < count; first += 4) {
            lines.push_back(ResultLine(*this, rows, first));
        }
        *results = JoinStrings(lines, L"\n").AllocSysString();
        LSDIAG_DIAG << "raw_RunQuery end";
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException("KOVAMeridioSyncFilterImpl::raw_RunQuery", __FILE__, __LINE__,
                                           nullptr);
    }
}

// Returns the scope unchanged as a new copy. A null scope gives an empty string, because
// SysStringLen of null is 0.
HRESULT KOVAMeridioSyncFilterImpl::raw_FormatScopeParameter(BSTR scope, BSTR* formattedScope) {
    if (const HRESULT bad = LSHostArguments("KOVAMeridioSyncFilterImpl::raw_FormatScopeParameter")
                                .Out(formattedScope)
                                .Result();
        FAILED(bad)) {
        return bad;
    }
    *formattedScope = SysAllocStringLen(scope, SysStringLen(scope));
    return S_OK;
}

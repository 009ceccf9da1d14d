// Download of listed items and of single items in header-only sync, with the content hash that
// later change tests compare against.
#include "KOVACommon/LSBaseFileSyncFilter.h"

#include "KOVACommon/LSFilterSupport.h"
#include "KOVACommon/LSHostArguments.h"

namespace {

// Writes the hash as the item's MavistoFromServerETag. An empty hash writes nothing, and a refused
// write is only logged, so callers never see it fail.
void StoreDownloadHash(ILSPropertyMap* item, const CStdStr<wchar_t>& hash) {
    if (hash.empty()) {
        return;
    }
    const HRESULT hr = item->put_ItemStr(ItemProperty::MavistoFromServerETag, _bstr_t(hash.c_str()));
    if (FAILED(hr)) {
        LSDIAG_ERROR << "Error setting hash" << std::hex << static_cast<DWORD>(hr);
    }
}

} // namespace

// Checks the map and that the index is listed, then discards any remembered hash and refuses an
// item with no known remote date. It hands back the listed name and downloads unless the content
// is already local. It then hashes the local file and records the hash in m_localHashes under the
// index and as the item's ETag. Any download result other than S_OK, including S_FALSE, is
// returned before hashing and leaves m_localHashes as it was.
HRESULT LSBaseFileSyncFilter::raw_RetrieveItemToPath(USHORT index, BSTR localPath, BSTR* listedName,
                                                     ILSPropertyMap* item, VARIANT_BOOL contentAlreadyLocal,
                                                     BSTR extraText) {
    static const char method[] = "LSBaseFileSyncFilter::raw_RetrieveItemToPath";
    try {
        if (const HRESULT bad = LSHostArguments(method).Map(item).Listed(index, m_itemNames, "item").Result();
            FAILED(bad)) {
            return bad;
        }
        // Whatever was remembered serves this retrieve at most; a download remembers its own.
        std::optional<RememberedContentHash> remembered = TakeRememberedContentHash();
        // The remembered hash is already taken by this point, so even this E_FAIL leaves none
        // behind for a later call.
        if (CacheLastModified(index) == LSNoRemoteDate) {
            return E_FAIL;
        }
        const CStdStr<wchar_t> remoteName = GetItemName(index);
        // The name is optional. When asked for, it is a newly allocated BSTR of the listed name,
        // written before the download, so it is set even if the download fails.
        if (listedName != nullptr) {
            *listedName = m_itemNames[index].AllocSysString();
        }
        const CStdStr<wchar_t> path(static_cast<const wchar_t*>(localPath));
        // With content already local there is no download, so the hash taken above goes to
        // HashForRetrieve, together with true for contentAlreadyLocal.
        if (contentAlreadyLocal == VARIANT_FALSE) {
            if (const HRESULT hr = DownloadForRetrieve(method, remoteName, path, item, extraText);
                hr != S_OK) {
                return hr;
            }
            // Replaces the earlier value with whatever the download itself remembered, or with
            // none.
            remembered = TakeRememberedContentHash();
        }
        // With download hashing skipped, success returns here and neither m_localHashes nor the
        // ETag is touched.
        if (IsDownloadHashSkipped()) {
            return S_OK;
        }
        const CStdStr<wchar_t> hash =
            HashForRetrieve(method, path, remembered, contentAlreadyLocal != VARIANT_FALSE);
        if (hash.empty()) {
            // No hash, no ETag: the download counts as failed, so the item is fetched again.
            m_localHashes.erase(index);
            return MissingLocalHashResult();
        }
        // Overwrites any hash an earlier retrieve stored for the same index.
        m_localHashes[index] = hash;
        StoreDownloadHash(item, hash);
        return S_OK;
    } catch (...) {
        return HResultFromCurrentException(method, __FILE__, __LINE__, nullptr);
    }
}

HRESULT LSBaseFileSyncFilter::raw_RetrieveIndividualItemToPath(ILSPropertyMap* item, BSTR localPath,
                                                               BSTR* name, VARIANT_BOOL contentAlreadyLocal,
                                                               BSTR extraText) {
    static const char method[] = "LSBaseFileSyncFilter::raw_RetrieveIndividualItemToPath";
    try {
        if (const HRESULT bad = LSHostArguments(method).Map(item).Result(); FAILED(bad)) {
            return bad;
        }
        return RetrieveIndividualItemToPathInternal(item, localPath, name, contentAlreadyLocal, extraText);
    } catch (...) {
        return HResultFromCurrentException(method, __FILE__, __LINE__, nullptr);
    }
}

// Folds the copy's result into three outcomes. S_FALSE comes back with only a diagnostic line, a
// failure code comes back logged as an error, and every other success code becomes S_OK.
HRESULT LSBaseFileSyncFilter::DownloadForRetrieve(const char* method, const CStdStr<wchar_t>& remoteName,
                                                  const CStdStr<wchar_t>& localPath, ILSPropertyMap* item,
                                                  BSTR extraText) {
    const HRESULT hr = CopyFileToLocal(remoteName, localPath, item,
                                       CStdStr<wchar_t>(static_cast<const wchar_t*>(extraText)));
    if (hr == S_FALSE) {
        LSDIAG_DIAG << "Failed to download local content - suppressing error";
        return S_FALSE;
    }
    if (FAILED(hr)) {
        LSDIAG_ERROR << method << "Unexpected return: " << std::hex << static_cast<DWORD>(hr);
        return hr;
    }
    return S_OK;
}

// Hashes through HashOfRetrievedFile and only adds an error line naming the file when the result
// is empty.
CStdStr<wchar_t> LSBaseFileSyncFilter::HashForRetrieve(const char* method, const CStdStr<wchar_t>& localPath,
                                                       const std::optional<RememberedContentHash>& remembered,
                                                       bool contentAlreadyLocal) {
    CStdStr<wchar_t> hash = HashOfRetrievedFile(localPath, remembered, contentAlreadyLocal);
    if (hash.empty()) {
        LSDIAG_ERROR << method << ": Unable to hash the local copy " << localPath;
    }
    return hash;
}

// Reads the file name from MavistoFromServerFileName (empty when absent), resolves it to a remote
// id and downloads to the path, unless the content is already local. With download hashing
// skipped, the server's hash is fetched before the download and stored as the ETag; otherwise the
// local file is hashed. Unlike the listed retrieve, nothing goes into m_localHashes.
HRESULT LSBaseFileSyncFilter::RetrieveIndividualItemToPathInternal(ILSPropertyMap* item, BSTR localPath,
                                                                   BSTR* name,
                                                                   VARIANT_BOOL contentAlreadyLocal,
                                                                   BSTR extraText) {
    static const char method[] = "LSBaseFileSyncFilter::RetrieveIndividualItemToPathInternal";
    if (item == nullptr) {
        LSDIAG_ERROR << "pPropMap cannot be NULL";
        return E_INVALIDARG;
    }
    CStdStr<wchar_t> fileName =
        LSPropertyHelpers::getStrProp(item, ItemProperty::MavistoFromServerFileName, L"");
    if (name != nullptr) {
        *name = fileName.AllocSysString();
    }
    TakeRememberedContentHash(); // what an upload remembered serves no retrieve of this kind
    const CStdStr<wchar_t> path(static_cast<const wchar_t*>(localPath));
    CStdStr<wchar_t> serverHash;
    if (contentAlreadyLocal == VARIANT_FALSE) {
        CStdStr<wchar_t> remoteId;
        HRESULT hr = GetRemoteFileName(fileName, item, remoteId);
        if (FAILED(hr)) {
            LSDIAG_ERROR << method << "Unexpected return: " << std::hex << static_cast<DWORD>(hr);
            return hr;
        }
        // The server hash is asked for only when local hashing is skipped, and before the
        // download, so a failed lookup stops the retrieve with nothing downloaded.
        if (IsDownloadHashSkipped()) {
            hr = GetHashForRemoteFile(remoteId, serverHash);
            if (FAILED(hr)) {
                LSDIAG_ERROR << method << "Unexpected return: " << std::hex << static_cast<DWORD>(hr);
                return hr;
            }
        }
        hr = DownloadForRetrieve(method, remoteId, path, item, extraText);
        if (hr != S_OK) {
            return hr;
        }
    }
    // When content was already local, serverHash is still empty here, so StoreDownloadHash writes
    // no ETag.
    if (IsDownloadHashSkipped()) {
        StoreDownloadHash(item, serverHash);
        return S_OK;
    }
    // Takes what the download remembered, or none when no download ran. False is passed for
    // contentAlreadyLocal even when the content was already local.
    const CStdStr<wchar_t> hash = HashForRetrieve(method, path, TakeRememberedContentHash(), false);
    if (hash.empty()) {
        return MissingLocalHashResult();
    }
    StoreDownloadHash(item, hash);
    return S_OK;
}

// The flag is only set here, never cleared.
HRESULT LSBaseFileSyncFilter::raw_SetHeaderOnly() {
    m_headerOnly = true;
    return S_OK;
}

HRESULT LSBaseFileSyncFilter::raw_HeaderOnlyMethod5() {
    return S_OK;
}

// Resolves the remote id with an empty name and hands it to
// RetrieveIndividualItemToPathProperties. A failed lookup is returned with an error line.
HRESULT LSBaseFileSyncFilter::raw_RetrieveIndividualItemToPathProperties(ILSPropertyMap* item,
                                                                         BSTR extraText) {
    static const char method[] = "LSBaseFileSyncFilter::raw_RetrieveIndividualItemToPathProperties";
    try {
        if (const HRESULT bad = LSHostArguments(method).Map(item).Result(); FAILED(bad)) {
            return bad;
        }
        LSDIAG_DIAG << "raw_RetrieveIndividualItemToPathProperties ";
        CStdStr<wchar_t> name;
        CStdStr<wchar_t> remoteId;
        const HRESULT hr = GetRemoteFileName(name, item, remoteId);
        if (FAILED(hr)) {
            LSDIAG_ERROR << "Unable to locate document id hr:" << std::hex << static_cast<DWORD>(hr);
            return hr;
        }
        return RetrieveIndividualItemToPathProperties(item, remoteId, extraText);
    } catch (...) {
        return HResultFromCurrentException(method, __FILE__, __LINE__, nullptr);
    }
}

// The base answer is S_OK with no change to the item.
HRESULT LSBaseFileSyncFilter::RetrieveIndividualItemToPathProperties(ILSPropertyMap*, const CStdStr<wchar_t>&,
                                                                     BSTR) {
    LSDIAG_DIAG
        << "Base function RetrieveIndividualItemToPathProperties, doesn't do anything, need to override in "
           "each filter";
    return S_OK;
}

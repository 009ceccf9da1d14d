// The server's side of the mirror as plain values, read once before anything of the pass changes:
// from the main folder down, every folder's sub-folders and documents as the filter lists them, with
// the properties the filter writes from the listing (the lock holder, say). A document listed in
// several folders is listed in each. A row that could not be read leaves its folder incomplete: what
// such a listing does not name is never taken as gone.
#pragma once

#include "KOVASyncBasicsLib/KOVASyncBasicsLib.h"
#include "kova-sync/plugin/MapRef.h"
#include "kova-sync/plugin/PluginHost.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace Host {
class LSShutdownInformer;
}

namespace KovaSync {

struct ListedDocument {
    std::wstring uniqueId;
    MapRef listed;                   // the row's properties and, when whole, those the filter writes from it
    std::vector<std::wstring> names; // whole: the names of those properties
    std::string digest;              // of the row's own properties (PropertyDigest)
    // Whether the properties the filter writes from the row were read too. A row the journal holds
    // as it is, with its file unchanged here, is read without them: nothing of the pass needs them.
    bool whole = true;
};

struct ServerFolder {
    std::wstring uniqueId;
    std::wstring parent; // empty for the main folder
    std::wstring title;
    MapRef map; // the folder's properties as the filter wrote them on the stored ones: what binds it
    std::vector<std::wstring> listedNames;
    std::vector<std::wstring> subFolders; // UniqueIds, in listing order
    std::vector<ListedDocument> documents;
    std::unordered_map<std::wstring, std::size_t> documentIndex; // by UniqueId, into documents
    bool complete = true;                                        // every row of its listing was read
};

struct ServerTree {
    std::wstring root;
    std::map<std::wstring, ServerFolder> folders;
    bool complete = true;                // every listing was read whole
    std::vector<HostCallError> failures; // the rows and folders that could not be read
    std::vector<std::string> repeated;   // folders reached again below themselves, as shown
    unsigned documents = 0;              // rows listed

    // Adds the document to the folder's listing, and the folder to those that list it.
    void List(ServerFolder& folder, ListedDocument document);
    const ServerFolder* Folder(const std::wstring& uniqueId) const;
    const ListedDocument* Document(const std::wstring& folder, const std::wstring& uniqueId) const;
    // The folders (UniqueIds) that list the document, in the order they were listed; null when none
    // does. Indexed on first use: a pass in which every document is where it was never asks.
    const std::vector<std::wstring>* FoldersListing(const std::wstring& uniqueId) const;
    // Whether any folder lists the document.
    bool Lists(const std::wstring& uniqueId) const { return FoldersListing(uniqueId) != nullptr; }

private:
    mutable std::optional<std::unordered_map<std::wstring, std::vector<std::wstring>>> documentFolders_;
};

// The stored map and listed names of a folder the journal knows, by UniqueId.
using StoredFolder = std::function<std::optional<std::pair<MapRef, std::optional<std::vector<std::wstring>>>>(
    const std::wstring& uniqueId)>;

// Whether the row (its own properties read) of the folder (UniqueId) is one the journal holds as it
// is, with its file unchanged here: the properties the filter writes from it are not read.
using QuietRow = std::function<bool(const std::wstring& folder, const ListedDocument& row)>;

// Lists the tree below the main folder, which the caller bound (BindFolder). Throws HostCallError when
// the main folder cannot be listed, and PassInterrupted when the user stops the pass.
ServerTree DiscoverServer(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer,
                          const MapRef& mainFolder, const StoredFolder& stored, const QuietRow& quiet);

// Reads the row of the bound folder's listing, with the properties the filter writes from it.
HRESULT ReadListedDocument(ILSSyncFilter2* filter, USHORT index, ListedDocument& document);
// Reads the row's own properties only: not whole.
HRESULT ReadRow(ILSSyncFilter2* filter, USHORT index, ListedDocument& document);
// Adds what the filter writes from the row, read with ReadRow: whole.
HRESULT ReadWrittenProperties(ILSSyncFilter2* filter, USHORT index, ListedDocument& document);

// Binds the folder: the filter's listing calls are about it until the next bind.
void BindFolder(ILSSyncFilter2* filter, const MapRef& folder);

// The names of the map's properties.
std::vector<std::wstring> NamesOf(const MapRef& map);

// Copies the listing onto the stored map. What the item's last listing gave and this one no longer
// gives (a lock that was removed, say) goes from the map; names becomes this listing's names.
void TakeListing(const MapRef& listed, const std::vector<std::wstring>& listedNames, MapRef& work,
                 std::optional<std::vector<std::wstring>>& names);

} // namespace KovaSync

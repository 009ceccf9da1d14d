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
#include <vector>

namespace Host {
class LSShutdownInformer;
}

namespace KovaSync {

struct ListedDocument {
    std::wstring uniqueId;
    MapRef listed;                   // the row's properties and those the filter writes from it
    std::vector<std::wstring> names; // the names of those properties
};

struct ServerFolder {
    std::wstring uniqueId;
    std::wstring parent; // empty for the main folder
    std::wstring title;
    MapRef map; // the folder's properties as the filter wrote them on the stored ones: what binds it
    std::vector<std::wstring> listedNames;
    std::vector<std::wstring> subFolders; // UniqueIds, in listing order
    std::vector<ListedDocument> documents;
    std::map<std::wstring, std::size_t> documentIndex; // by UniqueId, into documents
    bool complete = true;                              // every row of its listing was read
};

struct ServerTree {
    std::wstring root;
    std::map<std::wstring, ServerFolder> folders;
    // The folders that list a document, by its UniqueId.
    std::multimap<std::wstring, std::wstring> documentFolders;
    bool complete = true;                // every listing was read whole
    std::vector<HostCallError> failures; // the rows and folders that could not be read
    std::vector<std::string> repeated;   // folders reached again below themselves, as shown
    unsigned documents = 0;              // rows listed

    // Adds the document to the folder's listing, and the folder to those that list it.
    void List(ServerFolder& folder, ListedDocument document);
    const ServerFolder* Folder(const std::wstring& uniqueId) const;
    const ListedDocument* Document(const std::wstring& folder, const std::wstring& uniqueId) const;
    // Whether any folder lists the document.
    bool Lists(const std::wstring& uniqueId) const { return documentFolders.count(uniqueId) != 0; }
};

// The stored map and listed names of a folder the journal knows, by UniqueId.
using StoredFolder = std::function<std::optional<std::pair<MapRef, std::optional<std::vector<std::wstring>>>>(
    const std::wstring& uniqueId)>;

// Lists the tree below the main folder. Throws HostCallError when the main folder cannot be listed,
// and PassInterrupted when the user stops the pass.
ServerTree DiscoverServer(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer,
                          const MapRef& mainFolder, const StoredFolder& stored);

// Reads the row of the bound folder's listing, with the properties the filter writes from it.
HRESULT ReadListedDocument(ILSSyncFilter2* filter, USHORT index, ListedDocument& document);

// Binds the folder: the filter's listing calls are about it until the next bind.
void BindFolder(ILSSyncFilter2* filter, const MapRef& folder);

// The names of the map's properties.
std::vector<std::wstring> NamesOf(const MapRef& map);

// Copies the listing onto the stored map. What the item's last listing gave and this one no longer
// gives (a lock that was removed, say) goes from the map; names becomes this listing's names.
void TakeListing(const MapRef& listed, const std::vector<std::wstring>& listedNames, MapRef& work,
                 std::optional<std::vector<std::wstring>>& names);

} // namespace KovaSync

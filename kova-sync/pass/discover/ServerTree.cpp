/*
 * Walks the server's folders breadth-first from the main folder, binding each in turn and reading
 * its sub-folder rows and document rows into a ServerTree of plain values. Each sub-folder passes
 * through Visited: one reached again by UniqueId or by location is noted in repeated, and any
 * other has the filter write its properties onto its stored map before it is queued. Document rows
 * that the QuietRow test accepts keep only their own properties, while all other rows also get the
 * properties the filter writes from them. A failed row marks its folder and the tree incomplete,
 * but a failure listing the main folder is rethrown.
 */
#include "kova-sync/pass/discover/ServerTree.h"

#include "Host/ShutdownInformer.h"
#include "Platform/Utf.h"
#include "kova-sync/journal/PropertyCodec.h"
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/PassInterrupted.h"
#include "kova-sync/pass/discover/LocalTree.h"
#include "kova-sync/plugin/HostCalls.h"

#include <algorithm>
#include <deque>
#include <set>

namespace KovaSync {
namespace {

// Case-folds each wide character on its own with towlower, so location keys match regardless of
// case: "X:\Docs" and "x:\docs" give the same key.
std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

// The folders entered so far, by UniqueId and by location, so that a folder listed again below
// itself is not entered twice.
class Visited {
public:
    // Returns false, recording nothing, when the folder's UniqueId or its non-empty location was
    // entered before; otherwise it records both. The "id:" and "at:" prefixes keep a UniqueId from
    // matching a location of the same text, and an empty location is never recorded.
    bool Enter(const MapRef& folder, const wchar_t* locationProperty) {
        const std::wstring id = L"id:" + folder.String(kUniqueId);
        const std::wstring location = folder.String(locationProperty);
        const std::wstring at = location.empty() ? L"" : L"at:" + Lower(location);
        if (seen_.count(id) != 0 || (!at.empty() && seen_.count(at) != 0)) {
            return false;
        }
        seen_.insert(id);
        if (!at.empty()) {
            seen_.insert(at);
        }
        return true;
    }

private:
    std::set<std::wstring> seen_;
};

// The state of one DiscoverServer call; stored, quiet and tree are references, so a Walk must not
// outlive the caller's objects.
struct Walk {
    ILSSyncFilter2* filter;
    Host::LSShutdownInformer* informer;
    const StoredFolder& stored;
    const QuietRow& quiet;
    ServerTree& tree;
    Visited visited;
};

// Marks the folder and the whole tree incomplete, so a listing missing this row is not read as its
// items being gone, and records the failing call and HRESULT under the shown path.
void Failed(Walk& walk, ServerFolder& folder, const std::string& shown, const char* call, HRESULT hr) {
    folder.complete = false;
    walk.tree.complete = false;
    walk.tree.failures.push_back(HostCallError{call, hr, shown});
}

// Each sub-folder entered is stored in the tree, appended to the folder's subFolders in listing
// order and queued in next with its shown path for a later bind. A failed count throws through
// Check and abandons the folder; a failed row skips only that row.
void ListSubFolders(Walk& walk, ServerFolder& folder, const std::string& shown,
                    std::deque<std::pair<std::wstring, std::string>>& next) {
    USHORT count = 0;
    Check(walk.filter->raw_GetSubFolderCount(&count), "raw_GetSubFolderCount");
    for (USHORT index = 0; index < count; ++index) {
        MapRef listed;
        const HRESULT hr = walk.filter->raw_GetSubFolderBasicProps(index, listed.get());
        if (FAILED(hr)) {
            // Positions shown are one-based: index 0 appears as "sub-folder 1".
            Failed(walk, folder, JoinShown(shown, "sub-folder " + std::to_string(index + 1)),
                   "raw_GetSubFolderBasicProps", hr);
            continue;
        }
        const std::wstring title = DisplayName(listed);
        const std::string childShown = JoinShown(shown, CandidateName(title, false));
        // Entering a folder reached again would list its subtree a second time, and a folder
        // listed below itself would keep the queue from ever emptying.
        if (!walk.visited.Enter(listed, L"Mavisto.RepositoryLocation")) {
            walk.tree.repeated.push_back(childShown);
            continue;
        }
        ServerFolder child;
        child.uniqueId = listed.String(kUniqueId);
        child.parent = folder.uniqueId;
        child.title = title;
        child.listedNames = NamesOf(listed);
        std::optional<std::vector<std::wstring>> names;
        MapRef work = listed;
        // For a folder the journal knows, the filter writes on a copy of the stored map without
        // kFolderIssue. TakeListing copies this listing in and drops what the last listing gave
        // but this one does not.
        if (auto known = walk.stored(child.uniqueId)) {
            work = CopyWithout(known->first, {kFolderIssue});
            names = known->second;
            TakeListing(listed, child.listedNames, work, names);
        }
        // The child is kept only if the filter fills its properties, since that map is what
        // BindFolder later binds.
        const HRESULT written = walk.filter->raw_SetSubFolderProperties(index, work.get());
        if (FAILED(written)) {
            Failed(walk, folder, childShown, "raw_SetSubFolderProperties", written);
            continue;
        }
        // The UniqueId is copied into subFolders and next before child is moved into folders.
        child.map = work;
        folder.subFolders.push_back(child.uniqueId);
        next.emplace_back(child.uniqueId, childShown);
        walk.tree.folders.emplace(child.uniqueId, std::move(child));
    }
}

// ReadRow runs first so the QuietRow test sees the row's own properties and digest; only rows it
// rejects pay for ReadWrittenProperties. A failure in either read is reported under
// raw_GetItemBasicProps and skips the row.
void ListDocuments(Walk& walk, ServerFolder& folder, const std::string& shown) {
    USHORT count = 0;
    Check(walk.filter->raw_GetItemCount(&count), "raw_GetItemCount");
    folder.documents.reserve(count);
    folder.documentIndex.reserve(count);
    for (USHORT index = 0; index < count; ++index) {
        ListedDocument document;
        HRESULT hr = ReadRow(walk.filter, index, document);
        if (SUCCEEDED(hr) && !walk.quiet(folder.uniqueId, document)) {
            hr = ReadWrittenProperties(walk.filter, index, document);
        }
        if (FAILED(hr)) {
            Failed(walk, folder, JoinShown(shown, "document " + std::to_string(index + 1)),
                   "raw_GetItemBasicProps", hr);
            continue;
        }
        walk.tree.List(folder, std::move(document));
    }
}

} // namespace

// Dropping the index makes FoldersListing rebuild it on its next call. documentIndex takes size()
// before the push, so the third document gets 2.
void ServerTree::List(ServerFolder& folder, ListedDocument document) {
    documentFolders_.reset();
    ++documents;
    folder.documentIndex.emplace(document.uniqueId, folder.documents.size());
    folder.documents.push_back(std::move(document));
}

const ServerFolder* ServerTree::Folder(const std::wstring& uniqueId) const {
    const auto found = folders.find(uniqueId);
    return found == folders.end() ? nullptr : &found->second;
}

// Built on first call by a breadth-first walk from root over subFolders, the order the folders
// were listed. The seen set skips a folder reached twice; a UniqueId with no folder gives null and
// is skipped.
const std::vector<std::wstring>* ServerTree::FoldersListing(const std::wstring& uniqueId) const {
    if (!documentFolders_) {
        documentFolders_.emplace();
        std::set<const ServerFolder*> seen;
        std::deque<const ServerFolder*> next{Folder(root)};
        while (!next.empty()) {
            const ServerFolder* folder = next.front();
            next.pop_front();
            if (folder == nullptr || !seen.insert(folder).second) {
                continue;
            }
            for (const ListedDocument& document : folder->documents) {
                (*documentFolders_)[document.uniqueId].push_back(folder->uniqueId);
            }
            for (const std::wstring& child : folder->subFolders) {
                next.push_back(Folder(child));
            }
        }
    }
    const auto found = documentFolders_->find(uniqueId);
    return found == documentFolders_->end() ? nullptr : &found->second;
}

// Null when the tree has no such folder or the folder does not list the document; the pointer is
// invalidated if that folder's documents vector grows.
const ListedDocument* ServerTree::Document(const std::wstring& folder, const std::wstring& uniqueId) const {
    const ServerFolder* in = Folder(folder);
    if (in == nullptr) {
        return nullptr;
    }
    const auto found = in->documentIndex.find(uniqueId);
    return found == in->documentIndex.end() ? nullptr : &in->documents[found->second];
}

HRESULT ReadListedDocument(ILSSyncFilter2* filter, USHORT index, ListedDocument& document) {
    const HRESULT hr = ReadRow(filter, index, document);
    return FAILED(hr) ? hr : ReadWrittenProperties(filter, index, document);
}

// The digest is taken before anything else is written into listed, so it covers the row's own
// properties only.
HRESULT ReadRow(ILSSyncFilter2* filter, USHORT index, ListedDocument& document) {
    const HRESULT hr = filter->raw_GetItemBasicProps(index, document.listed.get());
    if (FAILED(hr)) {
        return hr;
    }
    document.uniqueId = document.listed.String(kUniqueId);
    document.digest = PropertyDigest(document.listed);
    document.whole = false;
    return S_OK;
}

// The filter writes into a fresh map. Each written property is set on listed, replacing a row
// property of the same name. names becomes the row's names plus the written ones, sorted and
// unique: {b, a} with {a, c} gives {a, b, c}.
HRESULT ReadWrittenProperties(ILSSyncFilter2* filter, USHORT index, ListedDocument& document) {
    MapRef written;
    const HRESULT hr = filter->raw_SetItemProperties(index, written.get());
    if (FAILED(hr)) {
        return hr;
    }
    document.names = NamesOf(document.listed);
    written->ForEach([&document](std::wstring_view name, const Host::PropertyValue& value) {
        document.listed->Set(name, value);
        document.names.emplace_back(name);
    });
    std::sort(document.names.begin(), document.names.end());
    document.names.erase(std::unique(document.names.begin(), document.names.end()), document.names.end());
    document.whole = true;
    return S_OK;
}

void BindFolder(ILSSyncFilter2* filter, const MapRef& folder) {
    Check(filter->raw_SetSyncStartPoint(folder.get(), VARIANT_FALSE, VARIANT_FALSE, VARIANT_FALSE, 0,
                                        VARIANT_FALSE),
          "raw_SetSyncStartPoint");
}

std::vector<std::wstring> NamesOf(const MapRef& map) {
    std::vector<std::wstring> names;
    map->ForEach([&names](std::wstring_view name, const Host::PropertyValue&) { names.emplace_back(name); });
    return names;
}

// With stored names {a, lock} and listedNames {a}, lock is removed from work before every listed
// property is set over the stored values. A names without a value removes nothing. names always
// ends as listedNames sorted and unique.
void TakeListing(const MapRef& listed, const std::vector<std::wstring>& listedNames, MapRef& work,
                 std::optional<std::vector<std::wstring>>& names) {
    if (names) {
        for (const std::wstring& name : *names) {
            if (std::find(listedNames.begin(), listedNames.end(), name) == listedNames.end()) {
                work->Remove(name.c_str());
            }
        }
    }
    for (const Host::Property& property : listed->Properties()) {
        work->Set(property.name, property.value);
    }
    std::vector<std::wstring> sorted = listedNames;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    names = std::move(sorted);
}

ServerTree DiscoverServer(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer,
                          const MapRef& mainFolder, const StoredFolder& stored, const QuietRow& quiet) {
    ServerTree tree;
    Walk walk{filter, informer, stored, quiet, tree, {}};
    tree.root = mainFolder.String(kUniqueId);
    ServerFolder& main = tree.folders[tree.root];
    main.uniqueId = tree.root;
    main.map = mainFolder;
    main.title = DisplayName(mainFolder);
    // The main folder is entered first, so a sub-folder that names it again by UniqueId or
    // location is only noted as repeated.
    walk.visited.Enter(mainFolder, L"Mavisto.FolderLocation");
    // The main folder is shown as "." and was bound by the caller, which is why only other folders
    // are bound below.
    std::deque<std::pair<std::wstring, std::string>> next{{tree.root, "."}};
    while (!next.empty()) {
        // Checked once per folder, before its bind, so a stop never leaves a half-read folder in
        // the tree.
        if (informer->IsShutdownRequested()) {
            throw PassInterrupted{};
        }
        const auto [uniqueId, shown] = next.front();
        next.pop_front();
        ServerFolder& folder = tree.folders.at(uniqueId);
        ForgetFilterErrors();
        try {
            if (uniqueId != tree.root) {
                BindFolder(filter, folder.map);
            }
            ListSubFolders(walk, folder, shown, next);
            ListDocuments(walk, folder, shown);
        } catch (HostCallError& error) {
            // E_ABORT and a requested shutdown stop the pass. Any other failure in a sub-folder
            // costs only that folder's listing, and sub-folders it queued before the failure are
            // still listed.
            if (uniqueId == tree.root || error.hr == E_ABORT || informer->IsShutdownRequested()) {
                throw; // without the main folder's listing the pass cannot run
            }
            error.item = shown;
            folder.complete = false;
            tree.complete = false;
            tree.failures.push_back(std::move(error));
        }
    }
    return tree;
}

} // namespace KovaSync

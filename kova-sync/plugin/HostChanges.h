// The host calls that send one local change to the server, in the form and order the filter expects
// of the engine: a new document (a mail file as a mail item), a new version, a rename through the
// update call, a deletion, a new folder, a direct move. Each answers what became of the change; a
// stop of the pass is thrown (HostCallError with E_ABORT).
#pragma once

#include "Host/ShutdownInformer.h"
#include "KOVASyncBasicsLib/KOVASyncBasicsLib.h"
#include "kova-sync/plugin/MapRef.h"
#include "kova-sync/plugin/PluginHost.h"

#include <filesystem>
#include <functional>
#include <string>

namespace KovaSync {

struct SendResult {
    enum class Kind {
        Done,
        Refused,  // the filter or the server refused it; reason says why
        Conflict, // the server's copy changed since the last pass
    };
    Kind kind = Kind::Done;
    std::string reason;
    // A remark on a change that was made, e.g. a mail file that went up as a plain document.
    std::string note;
    // Refused: the server was not reached or did not answer (a refused or reset connection, a time-out,
    // a 5xx status without the server's own refusal). Not the server's word on the change: it is
    // sent again at the next pass.
    bool transport = false;

    bool done() const { return kind == Kind::Done; }
    // The word a line about the change begins with: a change the server never saw was not refused.
    std::string Label() const { return transport ? "  failed   " : "  refused  "; }
};

// Whether a failure told as the text (with the call's HRESULT) is one of the way to the server, not
// the server's refusal.
bool IsTransportFailure(HRESULT hr, const std::string& described);

class HostChanges {
public:
    // mainFolder: the repository's map, for the online check that names a lock's holder.
    HostChanges(ILSSyncFilter2* filter, Host::LSShutdownInformer* informer, const MapRef& mainFolder);

    // The file at path goes up as a new document named name in the bound folder; item receives the
    // document's properties. stored is told the server file id as soon as the filter writes it: the
    // document exists on the server from then on, even when it could not be linked into the folder.
    SendResult AddNew(const MapRef& folder, const std::filesystem::path& path, const std::string& name,
                      MapRef& item, const std::function<void(const std::wstring&)>& stored = nullptr);
    // Links the stored document of the server file id into the folder (a direct copy by id); done when
    // the folder holds it already. item receives the document's properties.
    SendResult Link(const MapRef& folder, const std::wstring& serverFileId, MapRef& item);
    // Releases the lock on the document of the map (its server file id).
    SendResult ReleaseLock(const MapRef& item);
    // A new version of the document from the file at path; renamed: the document takes the name too.
    SendResult Update(const MapRef& folder, const std::filesystem::path& path, const std::string& name,
                      MapRef& item, bool renamed = false);
    // The document takes the new name; its content stays.
    SendResult Rename(const MapRef& folder, const std::filesystem::path& path, const std::string& newName,
                      MapRef& item);
    // Deletes the document or folder of the map on the server.
    SendResult Delete(const MapRef& item);
    // A new folder of that name below the parent; folder receives its properties.
    SendResult CreateFolder(const MapRef& mainFolder, const MapRef& parent, const std::string& name,
                            MapRef& folder);
    // Moves the document from the bound source folder into the destination folder on the server. Not
    // offered (the filter answers no source-action text): offered is false and nothing is done.
    SendResult Move(const MapRef& source, const MapRef& destination, MapRef& item, bool& offered);

private:
    // The source action text the filter gives a direct copy or move of the item; empty when it offers
    // none.
    SendResult DirectAction(bool move, const MapRef& source, const MapRef& destination, MapRef& item,
                            std::wstring& action) const;
    static std::wstring DirectText(const std::wstring& action, const std::wstring& serverFileId);
    SendResult Upload(bool isNew, const MapRef& folder, const std::filesystem::path& path,
                      const std::string& name, MapRef& item);
    // Throws for a stopped pass; otherwise the refusal in words, from the call's error records (taken
    // here when not given), userCause the driver's own words for the cause when it has them.
    SendResult Refusal(const char* call, HRESULT hr, const std::string& text) const;
    SendResult Refusal(const char* call, HRESULT hr, const std::string& text,
                       const std::vector<std::string>& records, const std::string& userCause) const;
    // Who holds the document's lock on the server, as the online check names them; empty when it is
    // not locked or the check cannot tell.
    std::string LockHolder(const MapRef& item) const;

    ILSSyncFilter2* filter_;
    Host::LSShutdownInformer* informer_;
    MapRef mainFolder_;
};

} // namespace KovaSync

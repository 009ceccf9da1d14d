// The filter's search of the server's documents by title: what an upload cut short may have stored
// in no folder is found this way, since no listing shows it.
#pragma once

#include "KOVAMeridioSync/KOVAMeridioDocumentSearch.h"
#include "KOVASyncBasicsLib/KOVASyncBasicsLib.h"
#include "kova-sync/plugin/MapRef.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KovaSync {

struct FoundDocument {
    std::wstring serverFileId;
    std::string title;
    bool linked = false; // a folder of the server holds it
    std::wstring creator;
    std::optional<std::int64_t> created; // seconds since 1970 (UTC); none when the server's text is no date
    std::optional<std::int64_t> size;    // of its latest version, when the server tells
};

// Seconds since 1970 (UTC) of an XML date and time ("2024-03-05T07:08:09", fractions of a second and a
// zone "Z" or "+01:00" allowed; without a zone it is UTC); none for any other text.
std::optional<std::int64_t> XmlDateTimeSeconds(const std::string& text);

class DocumentSearch {
public:
    explicit DocumentSearch(ILSSyncFilter2* filter);

    // Whether the filter searches documents at all.
    bool Offered() const { return search_ != nullptr; }
    // The title the filter gives a new document uploaded under the file name. Throws HostCallError.
    std::string UploadTitle(const std::string& fileName) const;
    // The documents of exactly that title on the folder's server. Throws HostCallError.
    std::vector<FoundDocument> Find(const MapRef& folder, const std::string& title) const;

private:
    IKOVAMeridioDocumentSearchPtr search_;
};

} // namespace KovaSync

// What a pass is about to send, recorded in the journal in its own committed transaction before the
// send: a new document (the file's name, size and content hash), a new folder, a document's move to
// another folder. The row goes in the same transaction that records the server's answer. A row left
// behind by a pass that was cut short tells the next pass to look in the server's listing for what was
// sent before it sends again.
//
// A new document is two requests: the document is stored, then linked into its folder. The server
// file id of the stored document is noted on its row as soon as the filter writes it (before the
// link), so a pass cut short between the two leaves the next one a document to link, not to send
// again. A pass cut short while the server stored the document leaves a row without the id: the next
// pass looks for the document by its title among those added since the row was recorded. A lock a new
// version's upload may have left on the server is a row of its own until it is known to be released.
#pragma once

#include "kova-sync/journal/Journal.h"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace KovaSync {

struct PendingSend {
    enum class Kind { Document = 1, Folder = 2, Move = 3, Lock = 4 };
    std::int64_t id = 0;
    Kind kind = Kind::Document;
    std::int64_t folder = 0;          // the journal id of the folder it goes into
    std::optional<std::int64_t> item; // the document moved, or locked
    std::string localName;            // the file's or directory's name
    std::int64_t size = 0;            // documents: the content sent
    std::string hash;                 // SHA-256, hexadecimal
    std::wstring serverId;            // documents: the server file id once the server stored it
    // When the row was recorded, in seconds since 1970 (UTC); none for a row of an earlier journal.
    std::optional<std::int64_t> recorded;
};

class PendingSends {
public:
    // Makes the table when the journal has none yet.
    explicit PendingSends(Database& db);

    // Records the send with the time, committed at once, in place of an earlier row for the same name
    // or document; gives the row's id.
    std::int64_t Record(PendingSend::Kind kind, std::int64_t folder, std::optional<std::int64_t> item,
                        const std::string& localName, const std::optional<ContentState>& content);
    // The row left for that name in that folder.
    std::optional<PendingSend> Find(PendingSend::Kind kind, std::int64_t folder,
                                    const std::string& localName);
    // Notes the server file id of the document the row sends, committed at once (outside any
    // transaction of the caller's: it must outlive the process).
    void NoteServerId(std::int64_t id, const std::wstring& serverId);
    // A lock an upload of the document takes, recorded before the upload, committed at once.
    std::int64_t RecordLock(std::int64_t folder, std::int64_t item, const std::string& localName);
    // Every row of the kind, oldest first.
    std::vector<PendingSend> All(PendingSend::Kind kind);
    // Forgets the row; within the caller's transaction when one is open.
    void Forget(std::int64_t id);

private:
    Database& db_;
};

} // namespace KovaSync

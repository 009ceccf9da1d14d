/*
 * Keeps, in the journal's database, a table of sends a pass has recorded and not yet forgotten.
 * Each row names a folder, and optionally an item, by a foreign key that cascades, so removing a
 * journal item also drops its pending rows. Record keeps one row for each kind, folder and local
 * name, and drops any earlier Move of the same item. RecordLock keeps one lock for each item.
 * NoteServerId adds the server's id to a row, and a row lasts until Forget removes it.
 */
#include "kova-sync/journal/PendingSends.h"

#include "Platform/Utf.h"

#include <ctime>
#include <vector>

namespace KovaSync {
namespace {

// server_id and recorded are not created here; the constructor adds them, so older tables get them
// as well.
constexpr const char* kSchema = R"(
CREATE TABLE IF NOT EXISTS pending_sends(
    id INTEGER PRIMARY KEY,
    kind INTEGER NOT NULL,
    folder INTEGER NOT NULL REFERENCES items(id) ON DELETE CASCADE,
    item INTEGER REFERENCES items(id) ON DELETE CASCADE,
    local_name TEXT NOT NULL,
    size INTEGER,
    content_hash TEXT);
CREATE INDEX IF NOT EXISTS pending_sends_by_folder ON pending_sends(folder, kind, local_name);
)";

// ReadFirst reads the columns in this order. The trailing space lets a WHERE clause be appended
// directly.
const char* const kColumns = "SELECT id, kind, folder, item, local_name, size, content_hash, server_id, "
                             "recorded FROM pending_sends ";

// Steps only once, so a single row can be read; All calls it repeatedly to walk every row.
std::optional<PendingSend> ReadFirst(Statement& query) {
    if (!query.Step()) {
        return std::nullopt;
    }
    PendingSend row;
    row.id = query.Number(0);
    row.kind = static_cast<PendingSend::Kind>(query.Number(1));
    row.folder = query.Number(2);
    if (!query.IsNull(3)) {
        row.item = query.Number(3);
    }
    row.localName = query.Text(4);
    row.size = query.Number(5);
    row.hash = query.Text(6);
    if (!query.IsNull(7)) {
        row.serverId = Platform::Utf8ToWide(query.Text(7));
    }
    if (!query.IsNull(8)) {
        row.recorded = query.Number(8);
    }
    return row;
}

} // namespace

// The table references items, so it must be built on the journal's database.
PendingSends::PendingSends(Database& db) : db_(db) {
    db_.Execute(kSchema);
    db_.AddColumnIfMissing("pending_sends", "server_id", "TEXT");
    db_.AddColumnIfMissing("pending_sends", "recorded", "INTEGER");
}

// AND binds tighter than OR, so a row is deleted when it matches this kind, folder and local name,
// or when it is a Move of the same item. Example: recording a Move of item 7 drops an earlier Move
// of item 7 made from any folder under any name.
std::int64_t PendingSends::Record(PendingSend::Kind kind, std::int64_t folder,
                                  std::optional<std::int64_t> item, const std::string& localName,
                                  const std::optional<ContentState>& content) {
    Transaction transaction(db_);
    Statement earlier(db_, "DELETE FROM pending_sends WHERE kind = ? AND folder = ? AND local_name = ? "
                           "OR kind = ? AND item = ?");
    earlier.Bind(1, static_cast<std::int64_t>(kind)).Bind(2, folder).Bind(3, localName);
    earlier.Bind(4, static_cast<std::int64_t>(PendingSend::Kind::Move)).Bind(5, item).Run();
    Statement insert(db_, "INSERT INTO pending_sends(kind, folder, item, local_name, size, content_hash, "
                          "recorded) VALUES(?, ?, ?, ?, ?, ?, ?)");
    insert.Bind(1, static_cast<std::int64_t>(kind)).Bind(2, folder).Bind(3, item).Bind(4, localName);
    // Recorded in seconds since the epoch.
    insert.Bind(7, static_cast<std::int64_t>(std::time(nullptr)));
    // Size and hash are bound only when content is given.
    if (content) {
        insert.Bind(5, content->size).Bind(6, content->hash);
    }
    insert.Run();
    // The new id is read inside the transaction, before the commit.
    const std::int64_t id = sqlite3_last_insert_rowid(db_.handle());
    transaction.Commit();
    return id;
}

// The newest matching row is taken (highest id), in case more than one is stored.
std::optional<PendingSend> PendingSends::Find(PendingSend::Kind kind, std::int64_t folder,
                                              const std::string& localName) {
    Statement query(db_, (std::string(kColumns) +
                          "WHERE folder = ? AND kind = ? AND local_name = ? ORDER BY id DESC LIMIT 1")
                             .c_str());
    query.Bind(1, folder).Bind(2, static_cast<std::int64_t>(kind)).Bind(3, localName);
    return ReadFirst(query);
}

void PendingSends::NoteServerId(std::int64_t id, const std::wstring& serverId) {
    Statement note(db_, "UPDATE pending_sends SET server_id = ? WHERE id = ?");
    note.Bind(1, Platform::WideToUtf8(serverId)).Bind(2, id).Run();
}

// Any earlier lock of the item is replaced. The lock row carries no size or hash.
std::int64_t PendingSends::RecordLock(std::int64_t folder, std::int64_t item, const std::string& localName) {
    Transaction transaction(db_);
    Statement earlier(db_, "DELETE FROM pending_sends WHERE kind = ? AND item = ?");
    earlier.Bind(1, static_cast<std::int64_t>(PendingSend::Kind::Lock)).Bind(2, item).Run();
    Statement insert(db_, "INSERT INTO pending_sends(kind, folder, item, local_name) VALUES(?, ?, ?, ?)");
    insert.Bind(1, static_cast<std::int64_t>(PendingSend::Kind::Lock)).Bind(2, folder).Bind(3, item);
    insert.Bind(4, localName).Run();
    const std::int64_t id = sqlite3_last_insert_rowid(db_.handle());
    transaction.Commit();
    return id;
}

// Rows come back in id order, the order in which they were recorded.
std::vector<PendingSend> PendingSends::All(PendingSend::Kind kind) {
    Statement query(db_, (std::string(kColumns) + "WHERE kind = ? ORDER BY id").c_str());
    query.Bind(1, static_cast<std::int64_t>(kind));
    std::vector<PendingSend> rows;
    while (std::optional<PendingSend> row = ReadFirst(query)) {
        rows.push_back(std::move(*row));
    }
    return rows;
}

// Removes only that row; other pending rows for the same item remain.
void PendingSends::Forget(std::int64_t id) {
    Statement remove(db_, "DELETE FROM pending_sends WHERE id = ?");
    remove.Bind(1, id).Run();
}

} // namespace KovaSync

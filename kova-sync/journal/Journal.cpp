/*
 * Implements the journal over one SQLite database. The schema creates the tables, and Upgrade adds
 * columns and indexes that older journals lack. The statements a pass runs for each item are
 * prepared once in the constructor and reused by resetting, binding and stepping them. Rarer
 * operations prepare a statement for each call. Rows are read in two widths: ReadEntry reads the
 * columns without the property map, and ReadItem also decodes the map and the listed names.
 */
#include "kova-sync/journal/Journal.h"

#include "Platform/Utf.h"
#include "kova-sync/journal/PropertyCodec.h"
#include "kova-sync/mirror/LocalNames.h"

namespace KovaSync {
namespace {

// foreign_keys makes deleting a folder cascade to everything below it. items_by_parent allows,
// within one parent, a single folder and a single document for each UniqueId. main_folder allows
// at most one parentless row for each is_folder value.
constexpr const char* kSchema = R"(
PRAGMA foreign_keys = ON;
PRAGMA journal_mode = WAL;
CREATE TABLE IF NOT EXISTS settings(
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS items(
    id INTEGER PRIMARY KEY,
    parent INTEGER REFERENCES items(id) ON DELETE CASCADE,
    is_folder INTEGER NOT NULL,
    unique_id TEXT NOT NULL,
    local_name TEXT NOT NULL,
    properties TEXT NOT NULL,
    size INTEGER,
    modified_ns INTEGER,
    content_hash TEXT);
CREATE UNIQUE INDEX IF NOT EXISTS items_by_parent ON items(parent, is_folder, unique_id);
CREATE UNIQUE INDEX IF NOT EXISTS main_folder ON items(is_folder) WHERE parent IS NULL;
)";

// Columns a journal of an earlier version lacks: they are added when it is opened.
void Upgrade(Database& db) {
    // These columns are nullable with no default, so the rows of an older journal hold NULL in
    // them. ReadEntry then treats a NULL inode as an unknown identity and a NULL server_version as
    // none.
    db.AddColumnIfMissing("items", "device", "INTEGER");
    db.AddColumnIfMissing("items", "inode", "INTEGER");
    db.AddColumnIfMissing("items", "birth_ns", "INTEGER");
    db.AddColumnIfMissing("items", "listed_names", "TEXT");
    db.AddColumnIfMissing("items", "server_version", "TEXT");
    db.AddColumnIfMissing("items", "title", "TEXT");
    db.AddColumnIfMissing("items", "listing_digest", "TEXT");
    // Lists a folder's entries in id order from the index alone, without reading the stored maps.
    db.Execute("CREATE INDEX IF NOT EXISTS items_by_unique_id ON items(unique_id);"
               "DROP INDEX IF EXISTS items_entries;"
               "CREATE INDEX IF NOT EXISTS items_entry_rows ON items(parent, id, is_folder, unique_id, "
               "local_name, size, modified_ns, content_hash, device, inode, birth_ns, server_version, title, "
               "listing_digest);");
}

// Listed property names are stored one to a line.
std::string JoinNames(const std::vector<std::wstring>& names) {
    // Each name is followed by a newline: ["a", "b"] gives "a\nb\n", and an empty list gives "".
    std::string joined;
    for (const std::wstring& name : names) {
        joined += Platform::WideToUtf8(name) + "\n";
    }
    return joined;
}

std::vector<std::wstring> SplitNames(const std::string& joined) {
    std::vector<std::wstring> names;
    // Only pieces that end in a newline are read: "a\nb\n" gives a and b, and "" gives an empty
    // list. That empty list is still known, unlike a NULL column.
    for (std::size_t begin = 0, end; (end = joined.find('\n', begin)) != std::string::npos; begin = end + 1) {
        names.push_back(Platform::Utf8ToWide(joined.substr(begin, end - begin)));
    }
    return names;
}

// The columns ReadEntry reads; ReadItem reads the properties after them.
const std::string kEntryColumns =
    "id, parent, is_folder, unique_id, local_name, size, modified_ns, "
    "content_hash, device, inode, birth_ns, server_version, title, listing_digest";
// In a row read with these columns, properties is column 14 and listed_names is column 15.
const std::string kItemColumns = kEntryColumns + ", properties, listed_names";

// The column indexes follow the order of kEntryColumns. The main folder has no parent and an empty
// name, so it skips the single-name check.
JournalEntry ReadEntry(const Statement& row) {
    JournalEntry entry;
    entry.id = row.Number(0);
    if (!row.IsNull(1)) {
        entry.parent = row.Number(1);
    }
    entry.isFolder = row.Number(2) != 0;
    entry.uniqueId = Platform::Utf8ToWide(row.Text(3));
    entry.localName = row.Text(4);
    // Every path the pass makes joins stored names to the mirror's root: a name that is not one file
    // name (a crafted "../../file") would reach outside the mirror.
    if (entry.parent && !IsSingleName(entry.localName)) {
        throw SqliteError("journal: the stored local name \"" + entry.localName +
                          "\" is malformed: it is not a single file name; nothing was changed there");
    }
    // Content counts as present when size is not NULL; the time and the hash are read along with
    // it.
    if (!row.IsNull(5)) {
        entry.content = ContentState{row.Number(5), row.Number(6), row.Text(7)};
    }
    // The identity is read only when the inode is not NULL. BindLocal stores all three columns
    // only for a known identity, so an unknown one reads back as zeros.
    if (!row.IsNull(9)) {
        entry.local = {row.Number(8), row.Number(9), row.Number(10)};
    }
    if (!row.IsNull(11)) {
        entry.serverVersion = Platform::Utf8ToWide(row.Text(11));
    }
    entry.title = Platform::Utf8ToWide(row.Text(12));
    entry.listingDigest = row.Text(13);
    return entry;
}

// When listed_names is NULL, listedNames stays none (an item stored by an earlier version). When
// it is an empty string, it becomes a known, empty list.
JournalItem ReadItem(const Statement& row) {
    JournalItem item{ReadEntry(row), MapRef(), std::nullopt};
    DecodeProperties(row.Text(14), item.map);
    if (!row.IsNull(15)) {
        item.listedNames = SplitNames(row.Text(15));
    }
    return item;
}

// Binds size, time and hash to three consecutive parameters starting at first. Nothing is bound
// when there is no content.
void BindContent(Statement& statement, int first, const std::optional<ContentState>& content) {
    if (content) {
        statement.Bind(first, content->size)
            .Bind(first + 1, content->modifiedNs)
            .Bind(first + 2, content->hash);
    }
}

void BindLocal(Statement& statement, int first, const LocalIdentity& local) {
    if (local.known()) {
        statement.Bind(first, local.device).Bind(first + 1, local.inode).Bind(first + 2, local.birthNs);
    }
}

void BindNames(Statement& statement, int index, const std::optional<std::vector<std::wstring>>& names) {
    if (names) {
        statement.Bind(index, JoinNames(*names));
    }
}

} // namespace

// db_ is declared before the statements, so the database is opened and upgraded before they are
// prepared against it. Reordering the members in the header would break this.
Journal::Journal(const std::filesystem::path& file)
    : db_(file, kSchema, Upgrade),
      find_(db_, ("SELECT " + kItemColumns + " FROM items WHERE id = ?").c_str()),
      entries_(db_, ("SELECT " + kEntryColumns + " FROM items WHERE parent = ? ORDER BY id").c_str()),
      insert_(db_,
              "INSERT INTO items(parent, is_folder, unique_id, local_name, properties, size, modified_ns, "
              "content_hash, device, inode, birth_ns, listed_names, server_version, title, "
              "listing_digest) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
      update_(db_,
              "UPDATE items SET local_name = ?, properties = ?, size = ?, modified_ns = ?, "
              "content_hash = ?, device = ?, inode = ?, birth_ns = ?, listed_names = ?, server_version = ?, "
              "title = ?, listing_digest = ? WHERE id = ?"),
      setContent_(db_, "UPDATE items SET size = ?, modified_ns = ?, content_hash = ? WHERE id = ?"),
      setLocal_(db_, "UPDATE items SET device = ?, inode = ?, birth_ns = ? WHERE id = ?"),
      holdsDocument_(db_,
                     "SELECT 1 FROM items WHERE parent = ? AND is_folder = 0 AND unique_id = ? LIMIT 1") {}

// Prepared on each call. Gives none for a journal with no main folder yet, such as a freshly made
// one.
std::optional<JournalItem> Journal::MainFolder() {
    Statement query(db_, ("SELECT " + kItemColumns + " FROM items WHERE parent IS NULL").c_str());
    if (!query.Step()) {
        return std::nullopt;
    }
    return ReadItem(query);
}

// Reset first as well as last: ReadItem throws on a malformed local name, which skips the closing
// Reset. The next call still starts from a clean statement.
std::optional<JournalItem> Journal::Find(std::int64_t id) {
    find_.Reset();
    find_.Bind(1, id);
    std::optional<JournalItem> found;
    if (find_.Step()) {
        found = ReadItem(find_);
    }
    find_.Reset();
    return found;
}

// Both overloads go through Find and differ only in their error message.
JournalItem Journal::Load(const JournalEntry& entry) {
    std::optional<JournalItem> item = Find(entry.id);
    if (!item) {
        throw SqliteError("journal: the entry of \"" + entry.localName + "\" is no longer stored");
    }
    return std::move(*item);
}

JournalItem Journal::Load(std::int64_t id) {
    std::optional<JournalItem> item = Find(id);
    if (!item) {
        throw SqliteError("journal: entry " + std::to_string(id) + " is no longer stored");
    }
    return std::move(*item);
}

// ReadEntry can throw partway through the loop; the leading Reset of the next call recovers the
// statement.
std::vector<JournalEntry> Journal::Entries(std::int64_t folderId) {
    entries_.Reset();
    entries_.Bind(1, folderId);
    std::vector<JournalEntry> children;
    while (entries_.Step()) {
        children.push_back(ReadEntry(entries_));
    }
    entries_.Reset();
    return children;
}

// Only documents (is_folder = 0) are matched, so a folder with the same UniqueId does not count.
bool Journal::HoldsDocument(std::int64_t folderId, const std::wstring& uniqueId) {
    holdsDocument_.Reset();
    holdsDocument_.Bind(1, folderId).Bind(2, Platform::WideToUtf8(uniqueId));
    const bool holds = holdsDocument_.Step();
    holdsDocument_.Reset();
    return holds;
}

// The version stamp and the title are derived from the map at store time; the item's serverVersion
// and title fields are not written. The item's id is ignored, and the new id comes from the
// connection's last inserted rowid.
std::int64_t Journal::Insert(const JournalItem& item) {
    insert_.Reset();
    insert_.Bind(1, item.parent).Bind(2, std::int64_t{item.isFolder ? 1 : 0});
    insert_.Bind(3, Platform::WideToUtf8(item.uniqueId))
        .Bind(4, item.localName)
        .Bind(5, EncodeProperties(item.map));
    BindContent(insert_, 6, item.content);
    BindLocal(insert_, 9, item.local);
    BindNames(insert_, 12, item.listedNames);
    insert_.Bind(13, Platform::WideToUtf8(VersionStamp(item.map)))
        .Bind(14, Platform::WideToUtf8(DisplayName(item.map)));
    insert_.Bind(15, item.listingDigest);
    insert_.Run();
    return sqlite3_last_insert_rowid(db_.handle());
}

// Parent and UniqueId are left as they are; Move and Rebind change those.
void Journal::Update(const JournalItem& item) {
    update_.Reset();
    update_.Bind(1, item.localName).Bind(2, EncodeProperties(item.map));
    BindContent(update_, 3, item.content);
    BindLocal(update_, 6, item.local);
    BindNames(update_, 9, item.listedNames);
    update_.Bind(10, Platform::WideToUtf8(VersionStamp(item.map)))
        .Bind(11, Platform::WideToUtf8(DisplayName(item.map)));
    update_.Bind(12, item.listingDigest).Bind(13, item.id).Run();
}

// An unknown identity binds nothing to the three columns.
void Journal::SetLocal(std::int64_t id, const LocalIdentity& local) {
    setLocal_.Reset();
    BindLocal(setLocal_, 1, local);
    setLocal_.Bind(4, id).Run();
}

void Journal::SetContent(std::int64_t id, const ContentState& content) {
    setContent_.Reset();
    BindContent(setContent_, 1, content);
    setContent_.Bind(4, id).Run();
}

// The unique index on parent, kind and UniqueId rejects a move into a folder that already holds an
// item of that kind with that UniqueId.
void Journal::Move(std::int64_t id, std::int64_t parent, const std::string& localName) {
    Statement move(db_, "UPDATE items SET parent = ?, local_name = ? WHERE id = ?");
    move.Bind(1, parent).Bind(2, localName).Bind(3, id).Run();
}

void Journal::Rebind(std::int64_t id, std::int64_t parent, const std::wstring& uniqueId,
                     const std::string& localName) {
    Statement rebind(db_, "UPDATE items SET parent = ?, unique_id = ?, local_name = ? WHERE id = ?");
    rebind.Bind(1, parent).Bind(2, Platform::WideToUtf8(uniqueId)).Bind(3, localName).Bind(4, id).Run();
}

// Forces the covering index that Upgrade makes. SQLite refuses to prepare an INDEXED BY query
// whose index does not exist, so the index name and this query must stay in step.
std::vector<JournalEntry> Journal::AllEntries() {
    // From the index that holds every entry column: the stored maps are not read.
    Statement all(
        db_, ("SELECT " + kEntryColumns + " FROM items INDEXED BY items_entry_rows ORDER BY id").c_str());
    std::vector<JournalEntry> entries;
    while (all.Step()) {
        entries.push_back(ReadEntry(all));
    }
    return entries;
}

void Journal::Remove(std::int64_t id) {
    Statement remove(db_, "DELETE FROM items WHERE id = ?");
    remove.Bind(1, id).Run();
}

// Counts every document in the journal, at any depth.
std::int64_t Journal::CountDocuments() {
    Statement count(db_, "SELECT count(*) FROM items WHERE is_folder = 0");
    count.Step();
    return count.Number(0);
}

std::int64_t Journal::CountDocumentsUnder(std::int64_t folderId) {
    // The recursive query starts at the folder's id and adds each child folder in turn. Documents
    // whose parent is any folder in that set are counted. Example: if folder 1 holds one document
    // and folder 2, and folder 2 holds two documents, the count for folder 1 is 3. An id with no
    // documents gives 0.
    Statement count(db_, "WITH RECURSIVE tree(id) AS (SELECT ? UNION SELECT items.id FROM items JOIN tree "
                         "ON items.parent = tree.id WHERE items.is_folder = 1) "
                         "SELECT count(*) FROM items WHERE is_folder = 0 AND parent IN tree");
    count.Bind(1, folderId);
    count.Step();
    return count.Number(0);
}

// Gives none when the key has never been set.
std::optional<std::string> Journal::Setting(const std::string& key) {
    Statement query(db_, "SELECT value FROM settings WHERE key = ?");
    query.Bind(1, key);
    if (!query.Step()) {
        return std::nullopt;
    }
    return query.Text(0);
}

// A second call with the same key replaces the value.
void Journal::SetSetting(const std::string& key, const std::string& value) {
    Statement upsert(db_, "INSERT INTO settings(key, value) VALUES(?, ?) "
                          "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    upsert.Bind(1, key).Bind(2, value).Run();
}

} // namespace KovaSync

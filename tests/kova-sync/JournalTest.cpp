// The journal keeps items with their maps, names and content state across openings, refuses a second
// copy of an item under one folder, and forgets a folder with everything below it.
#include "kova-sync/journal/Journal.h"

#include "tests/Support/TempDirectory.h"

#include <gtest/gtest.h>

namespace KovaSync {
namespace {

// Builds an unsaved item (id 0, no content state, listedNames unset) with a new map holding three
// properties of different kinds, so a reload can be compared property by property.
JournalItem Item(std::optional<std::int64_t> parent, bool isFolder, const std::wstring& uniqueId,
                 const std::string& name) {
    // The first braces fill the entry part in order: id, parent, folder flag, unique id, local
    // name, content state and local identity. The map and listedNames follow.
    JournalItem item{{0, parent, isFolder, uniqueId, name, std::nullopt, {}}, MapRef(), std::nullopt};
    item.map->Set(L"UniqueId", uniqueId);
    // The many fractional digits show whether a date survives storage exactly, not just
    // approximately.
    item.map->Set(L"RemoteFileLastModified", Host::DateValue{45321.123456789});
    item.map->Set(L"VersionId", LONG{3});
    return item;
}

TEST(JournalTest, KeepsItemsAcrossOpenings) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    {
        // The inner scope closes the journal before it is reopened, so the reads below come from
        // the file and not from memory.
        Journal journal(file);
        // The main folder is the one item with no parent, and its name is empty.
        const std::int64_t main = journal.Insert(Item(std::nullopt, true, L"{main}", ""));
        JournalItem document = Item(main, false, L"{doc}", "Report (2).txt");
        // ContentState holds the size, the modification time in nanoseconds and the hash, in that
        // order.
        document.content = ContentState{12, 1700000000123456789, "abc"};
        // Insert returns the new row's id. The id is stored in document so that Update rewrites
        // that same row.
        document.id = journal.Insert(document);
        document.localName = "Report.txt";
        document.map->Set(L"VersionId", LONG{4});
        // Update stores both the new local name and the changed VersionId. The reload checks 4,
        // not the inserted 3.
        journal.Update(document);
        journal.SetSetting("start_point", "Meridio://server/container/1");
    }
    Journal journal(file);
    const std::optional<JournalItem> main = journal.MainFolder();
    ASSERT_TRUE(main);
    EXPECT_EQ(main->uniqueId, L"{main}");
    // Entries lists children without their maps; Load then reads the map of one entry.
    const std::vector<JournalEntry> children = journal.Entries(main->id);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].localName, "Report.txt");
    ASSERT_TRUE(children[0].content);
    EXPECT_EQ(children[0].content->modifiedNs, 1700000000123456789);
    EXPECT_EQ(children[0].content->hash, "abc");
    const JournalItem loaded = journal.Load(children[0]);
    EXPECT_EQ(loaded.localName, "Report.txt");
    EXPECT_EQ(*loaded.map->Find(L"VersionId"), Host::PropertyValue(LONG{4}));
    // Dates read back exactly: the change test compares them for equality.
    EXPECT_EQ(*loaded.map->Find(L"RemoteFileLastModified"),
              Host::PropertyValue(Host::DateValue{45321.123456789}));
    EXPECT_EQ(journal.Setting("start_point"), "Meridio://server/container/1");
    // A key that was never set reads back as no value, not as an empty string.
    EXPECT_FALSE(journal.Setting("other"));
}

TEST(JournalTest, RefusesASecondCopyOfAnItemInOneFolder) {
    TestSupport::TempDirectory dir;
    Journal journal(dir.path() / "journal.db");
    const std::int64_t main = journal.Insert(Item(std::nullopt, true, L"{main}", ""));
    journal.Insert(Item(main, false, L"{doc}", "a.txt"));
    // The same unique id under the same parent is refused even with a different name. The refusal
    // comes from the database as a SqliteError.
    EXPECT_THROW(journal.Insert(Item(main, false, L"{doc}", "b.txt")), SqliteError);
    // A second item without a parent is refused as well, so there is at most one main folder.
    EXPECT_THROW(journal.Insert(Item(std::nullopt, true, L"{other main}", "")), SqliteError);
    const std::int64_t folder = journal.Insert(Item(main, true, L"{folder}", "sub"));
    EXPECT_NO_THROW(journal.Insert(Item(folder, false, L"{doc}", "a.txt"))); // one document in two folders
}

TEST(JournalTest, ForgetsAFolderWithEverythingBelowIt) {
    TestSupport::TempDirectory dir;
    Journal journal(dir.path() / "journal.db");
    const std::int64_t main = journal.Insert(Item(std::nullopt, true, L"{main}", ""));
    const std::int64_t folder = journal.Insert(Item(main, true, L"{folder}", "sub"));
    const std::int64_t inner = journal.Insert(Item(folder, true, L"{inner}", "inner"));
    journal.Insert(Item(main, false, L"{a}", "a.txt"));
    journal.Insert(Item(folder, false, L"{b}", "b.txt"));
    journal.Insert(Item(inner, false, L"{c}", "c.txt"));
    // Only documents are counted: 3 of the 6 items. CountDocumentsUnder(folder) gives 2, because
    // it counts b.txt in the folder and also c.txt in the nested inner folder.
    EXPECT_EQ(journal.CountDocuments(), 3);
    EXPECT_EQ(journal.CountDocumentsUnder(folder), 2);
    // Removing the folder also removes inner, b.txt and c.txt. Only a.txt remains, and it is
    // main's only entry.
    journal.Remove(folder);
    EXPECT_EQ(journal.CountDocuments(), 1);
    EXPECT_EQ(journal.Entries(main).size(), 1u);
    // An entry read before its folder was forgotten is not loaded as an empty item.
    EXPECT_THROW(journal.Load(JournalEntry{inner, folder, true, L"{inner}", "inner", std::nullopt, {}}),
                 SqliteError);
}

TEST(JournalTest, ANewContentStateKeepsTheMap) {
    TestSupport::TempDirectory dir;
    Journal journal(dir.path() / "journal.db");
    const std::int64_t main = journal.Insert(Item(std::nullopt, true, L"{main}", ""));
    JournalItem document = Item(main, false, L"{doc}", "a.txt");
    document.content = ContentState{1, 10, "old"};
    document.id = journal.Insert(document);
    // Only the modification time changes, from 10 to 20. Size and hash stay the same, and the
    // stored map must not be replaced.
    journal.SetContent(document.id, ContentState{1, 20, "old"});
    const JournalItem loaded = journal.Load(document);
    ASSERT_TRUE(loaded.content);
    EXPECT_EQ(loaded.content->modifiedNs, 20);
    EXPECT_TRUE(loaded.map->HasSameProperties(*document.map.get()));
}

TEST(JournalTest, KeepsEachItemsIdentityAndListedNames) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    std::int64_t id = 0;
    {
        Journal journal(file);
        const std::int64_t main = journal.Insert(Item(std::nullopt, true, L"{main}", ""));
        JournalItem document = Item(main, false, L"{doc}", "a.txt");
        // The local identity has three parts, with inode second and birthNs third.
        document.local = {2049, 1234, 1700000000000000001};
        document.listedNames = std::vector<std::wstring>{L"DisplayName", L"ows-CheckoutUser"};
        id = journal.Insert(document);
        // SetLocal replaces all three parts at once, so the birth time becomes 0 along with the
        // new inode.
        journal.SetLocal(id, {2049, 5678, 0});
    }
    Journal journal(file);
    const std::optional<JournalItem> loaded = journal.Find(id);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->local.inode, 5678);
    EXPECT_EQ(loaded->local.birthNs, 0);
    // A stored birth time of 0 does not rule out a match: a file with a real birth time still
    // counts as the same file. A difference in the first part does rule it out, as the next check
    // shows.
    EXPECT_TRUE(loaded->local.IsSameFile({2049, 5678, 1700000000000000001}));
    EXPECT_FALSE(loaded->local.IsSameFile({2050, 5678, 0}));
    ASSERT_TRUE(loaded->listedNames);
    EXPECT_EQ(*loaded->listedNames, (std::vector<std::wstring>{L"DisplayName", L"ows-CheckoutUser"}));
}

// A journal an earlier version wrote gets the new columns and keeps its items.
TEST(JournalTest, AnEarlierJournalIsUpgradedWhenOpened) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    {
        // This schema has no columns for the local identity or the listed names. Opening it as a
        // Journal must add them.
        Database earlier(file,
                         "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                         "CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES items(id) "
                         "ON DELETE CASCADE, is_folder INTEGER NOT NULL, unique_id TEXT NOT NULL, "
                         "local_name TEXT NOT NULL, properties TEXT NOT NULL, size INTEGER, "
                         "modified_ns INTEGER, content_hash TEXT);"
                         "CREATE INDEX items_entries ON items(parent, id, is_folder, unique_id, local_name, "
                         "size, modified_ns, content_hash);");
        // The second insert gives values for all nine columns in table order: id, parent,
        // is_folder, unique_id, local_name, properties, size, modified_ns, content_hash.
        earlier.Execute("INSERT INTO items(id, parent, is_folder, unique_id, local_name, properties) "
                        "VALUES(1, NULL, 1, '{main}', '', '[]');"
                        "INSERT INTO items VALUES(2, 1, 0, '{doc}', 'a.txt', '[]', 5, 10, 'abc');");
    }
    Journal journal(file);
    const std::vector<JournalEntry> children = journal.Entries(1);
    ASSERT_EQ(children.size(), 1u);
    EXPECT_EQ(children[0].localName, "a.txt");
    // Rows from before the new columns were added have no known local identity.
    EXPECT_FALSE(children[0].local.known());
    // SetLocal works on such a row, which shows that the added column can be written.
    journal.SetLocal(2, {1, 2, 3});
    EXPECT_EQ(journal.Entries(1)[0].local.inode, 2);
    const std::optional<JournalItem> loaded = journal.Find(2);
    ASSERT_TRUE(loaded);
    // Older rows have no listed names at all, not an empty list.
    EXPECT_FALSE(loaded->listedNames);
}

} // namespace
} // namespace KovaSync

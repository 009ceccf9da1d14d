// The journal's pending sends: a journal written before they existed opens and gets their table; a
// row is replaced by a later one for the same name or document, outlives its pass, and goes with its
// folder or once its file is no longer waiting to go up.
#include "kova-sync/journal/PendingSends.h"

#include "tests/Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <ctime>

namespace KovaSync {
namespace {

using Kind = PendingSend::Kind;

JournalItem Folder(std::optional<std::int64_t> parent, const std::wstring& uniqueId,
                   const std::string& name) {
    return {{0, parent, true, uniqueId, name, std::nullopt, {}}, MapRef(), std::nullopt};
}

TEST(PendingSendsTest, AJournalOfAnEarlierVersionOpensAndKeepsItsItems) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    {
        // The tables as an earlier version of the driver wrote them.
        Database earlier(file, "CREATE TABLE settings(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
                               "CREATE TABLE items(id INTEGER PRIMARY KEY, parent INTEGER REFERENCES "
                               "items(id) ON DELETE CASCADE, is_folder INTEGER NOT NULL, unique_id TEXT NOT "
                               "NULL, local_name TEXT NOT NULL, properties TEXT NOT NULL, size INTEGER, "
                               "modified_ns INTEGER, content_hash TEXT);"
                               "INSERT INTO items(parent, is_folder, unique_id, local_name, properties) "
                               "VALUES(NULL, 1, '{main}', '', '[]');");
    }
    Journal journal(file);
    PendingSends pending(journal.database());
    const std::optional<JournalItem> main = journal.MainFolder();
    ASSERT_TRUE(main);
    const std::int64_t id =
        pending.Record(Kind::Document, main->id, std::nullopt, "a.txt", ContentState{3, 0, "abc"});
    const std::optional<PendingSend> found = pending.Find(Kind::Document, main->id, "a.txt");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, id);
    EXPECT_EQ(found->size, 3);
    EXPECT_EQ(found->hash, "abc");
}

// A row keeps when it was recorded: the next pass looks for what a cut-short send stored no earlier.
// A row an earlier version recorded has no time.
TEST(PendingSendsTest, ARowKeepsTheTimeItWasRecordedAndAnEarlierVersionsRowHasNone) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    std::int64_t main = 0;
    {
        Journal journal(file);
        main = journal.Insert(Folder(std::nullopt, L"{main}", ""));
        // The table as the version before the time was kept wrote it.
        journal.database().Execute(
            "CREATE TABLE pending_sends(id INTEGER PRIMARY KEY, kind INTEGER NOT NULL, folder INTEGER NOT "
            "NULL "
            "REFERENCES items(id) ON DELETE CASCADE, item INTEGER REFERENCES items(id) ON DELETE CASCADE, "
            "local_name TEXT NOT NULL, size INTEGER, content_hash TEXT, server_id TEXT);");
        journal.database().Execute(
            ("INSERT INTO pending_sends(kind, folder, local_name, size, content_hash) VALUES(1, " +
             std::to_string(main) + ", 'old.txt', 3, 'abc');")
                .c_str());
    }
    Journal journal(file);
    PendingSends pending(journal.database());
    const std::optional<PendingSend> old = pending.Find(Kind::Document, main, "old.txt");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->recorded);

    const auto before = static_cast<std::int64_t>(std::time(nullptr));
    pending.Record(Kind::Document, main, std::nullopt, "new.txt", ContentState{1, 0, "n"});
    const auto after = static_cast<std::int64_t>(std::time(nullptr));
    const std::optional<PendingSend> recorded = pending.Find(Kind::Document, main, "new.txt");
    ASSERT_TRUE(recorded && recorded->recorded);
    EXPECT_GE(*recorded->recorded, before);
    EXPECT_LE(*recorded->recorded, after);
}

TEST(PendingSendsTest, RowsOutliveTheirPassUntilForgotten) {
    TestSupport::TempDirectory dir;
    const auto file = dir.path() / "journal.db";
    std::int64_t main = 0;
    std::int64_t sub = 0;
    {
        Journal journal(file);
        PendingSends pending(journal.database());
        main = journal.Insert(Folder(std::nullopt, L"{main}", ""));
        sub = journal.Insert(Folder(main, L"{sub}", "Sub"));
        pending.Record(Kind::Document, main, std::nullopt, "a.txt", ContentState{1, 0, "first"});
        pending.Record(Kind::Document, main, std::nullopt, "a.txt", ContentState{2, 0, "second"});
        pending.Record(Kind::Document, main, std::nullopt, "b.txt", ContentState{1, 0, "b"});
        pending.Record(Kind::Folder, main, std::nullopt, "New", std::nullopt);
        pending.Record(Kind::Document, sub, std::nullopt, "c.txt", ContentState{1, 0, "c"});
    }
    Journal journal(file);
    PendingSends pending(journal.database());
    const std::optional<PendingSend> a = pending.Find(Kind::Document, main, "a.txt");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->hash, "second");

    EXPECT_TRUE(pending.Find(Kind::Folder, main, "New"));

    journal.Remove(sub);
    EXPECT_FALSE(pending.Find(Kind::Document, sub, "c.txt"));
    pending.Forget(a->id);
    EXPECT_FALSE(pending.Find(Kind::Document, main, "a.txt"));
}

} // namespace
} // namespace KovaSync

// Nothing is lost when both sides changed: a conflict keeps both versions, an edit beats a deletion
// on either side, a refused change leaves the local file alone, excluded files are left out,
// --download-only sends nothing and overwrites no local edit.
#include "tests/kova-sync/TwoWayFixture.h"

#include <regex>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Pair;

// Adds to the two-way fixture a way to change a document on the server as another user, and a way
// to find the conflict copies in the mirror.
class ConflictTest : public TwoWayFixture {
protected:
    // Adds a version by "someone else" with a fixed time. Together with a local edit of the same
    // file, this gives a test a change on both sides.
    void ChangeOnServer(long id, const std::string& content) {
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            repository.AddVersion(id, content, "2025-02-01T10:00:00Z", "", "someone else");
        });
    }

    // The mirror's files whose names mark them as conflict copies of the name's stem.
    std::map<std::string, std::string> ConflictCopies(const std::string& stem) {
        std::map<std::string, std::string> copies;
        // stem goes into the regex unescaped, so it must hold no regex characters. A match is the
        // stem, then "(conflict " with a four-digit year, month and day and four more digits, then
        // ").txt", so only .txt copies are found.
        const std::regex name(stem + R"( \(conflict \d{4}-\d{2}-\d{2} \d{4}\)\.txt)");
        for (const auto& [path, content] : MirrorFiles()) {
            if (std::regex_match(path, name)) {
                copies[path] = content;
            }
        }
        return copies;
    }
};

// The server's version takes the file's name and the local edit moves to a copy. Exit 1 reports
// the conflict, and the server keeps its own content.
TEST_F(ConflictTest, BothVersionsAreKeptAndTheCopyIsNeverSent) {
    ServeLibrary();
    WriteText(Local("notes.txt"), "my notes");
    ChangeOnServer(101, "their notes");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_EQ(ReadText(Local("notes.txt")), "their notes");
    const auto copies = ConflictCopies("notes");
    ASSERT_EQ(copies.size(), 1u) << Printed();
    EXPECT_EQ(copies.begin()->second, "my notes");
    EXPECT_EQ(ServerDocument(101).content, "their notes");

    // Every pass lists the copy until the user deals with it; it is never sent.
    const std::size_t mark = Mark();
    const DriverResult again = Sync();
    EXPECT_EQ(again.exitCode, 1) << Printed();
    EXPECT_THAT(again.out, HasSubstr("conflict copy " + copies.begin()->first));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);

    // Renamed to an ordinary name, it is a new file like any other.
    fs::rename(Local(copies.begin()->first), Local("my notes.txt"));
    // Once its name no longer matches the conflict pattern, the file is sent as a new document
    // titled by its name without the extension.
    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_THAT(ServerDocuments(1), ::testing::Contains(Pair("my notes", "my notes")));
    ExpectQuietPass();
}

// Document 101 is notes.txt. The local edit wins over the server's deletion, so the file goes up
// as a new document titled "notes" and the local file stays as it is.
TEST_F(ConflictTest, AnEditOfADocumentDeletedOnTheServerGoesUpAsANewDocument) {
    ServeLibrary();
    WriteText(Local("notes.txt"), "still needed");
    Server().ChangeRepository([](DemoMeridio::Repository& repository) { repository.DeleteDocument(101); });

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(ServerDocuments(1), ::testing::Contains(Pair("notes", "still needed")));
    EXPECT_EQ(ReadText(Local("notes.txt")), "still needed");
    ExpectQuietPass();
}

// The reverse case: the server's edit wins over the local deletion. The file is downloaded again,
// and document 101 is neither marked for deletion nor taken out of container 1.
TEST_F(ConflictTest, AFileDeletedHereComesBackWhenTheServerChangedIt) {
    ServeLibrary();
    fs::remove(Local("notes.txt"));
    ChangeOnServer(101, "changed there");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(ReadText(Local("notes.txt")), "changed there");
    EXPECT_FALSE(ServerDocument(101).markedForDelete);
    EXPECT_TRUE(ContainerReferences(1, 101));
    ExpectQuietPass();
}

// The server refuses to delete this record. The pass reports the refusal, exits 1 and restores the
// file with the server's content.
TEST_F(ConflictTest, ADeletedRecordIsDownloadedAgain) {
    ServeLibrary();
    fs::remove(Local("Records/Folder/contract.txt"));

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr("refused  deletion of \"Records/Folder/contract.txt\""));
    EXPECT_EQ(ReadText(Local("Records/Folder/contract.txt")), "signed");
    EXPECT_FALSE(ServerDocument(301).markedForDelete);
    ExpectQuietPass();
}

// label names the test instance, file and id pick a library document whose new version the server
// refuses, and reason is text the error must contain.
struct RefusedCase {
    const char* label;
    const char* file;
    long id;
    const char* reason;
};

class RefusedChangeTest : public ConflictTest, public ::testing::WithParamInterface<RefusedCase> {};

// After the refusal the local edit is kept. The next pass sends nothing for it, neither an upload
// nor an ApplyChanges, and only says that it waits for the next change.
TEST_P(RefusedChangeTest, LeavesTheFileAloneAndIsTriedAgainOnlyAfterTheNextEdit) {
    const RefusedCase& c = GetParam();
    ServeLibrary();
    const std::string before = ServerDocument(c.id).content;
    WriteText(Local(c.file), "an edit");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr(std::string("refused  the new version of \"") + c.file + "\""));
    EXPECT_THAT(pass.err, HasSubstr(c.reason));
    EXPECT_EQ(ReadText(Local(c.file)), "an edit");
    EXPECT_EQ(ServerDocument(c.id).content, before);

    const std::size_t mark = Mark();
    const DriverResult again = Sync();
    EXPECT_THAT(again.err, HasSubstr("it is sent again when it changes")) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(CountAction(mark, "ApplyChanges"), 0u);
    EXPECT_EQ(ReadText(Local(c.file)), "an edit");
}

// The lambda names the instances after their label, readOnly and locked.
INSTANTIATE_TEST_SUITE_P(Documents, RefusedChangeTest,
                         ::testing::Values(RefusedCase{"readOnly", "read-only.txt", 103, "read-only"},
                                           RefusedCase{"locked", "locked.txt", 104,
                                                       "\": it is checked out by someone else; the local "
                                                       "file is kept as it is"}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST_F(ConflictTest, ExcludedFilesAreNeitherSentNorErrors) {
    ServeLibrary();
    ASSERT_EQ(Run({"config", "set", "MeridioSync.ExcludeFileRegEx", "^~\\$\\n\\.TMP$"}).exitCode, 0);
    // The limit is in KB, so big.txt's 2048 bytes are over it and kept.txt's 5 bytes are under it.
    ASSERT_EQ(Run({"config", "set", "MeridioSync.MaxFileSizeInKB", "1", "--dword"}).exitCode, 0);
    WriteText(Local("~$notes.txt"), "lock file");
    WriteText(Local("draft.tmp"), "scratch");
    WriteText(Local("big.txt"), std::string(2048, 'x'));
    WriteText(Local("kept.txt"), "small");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    // Three files are excluded: the two that the pattern setting names, and big.txt, which is over
    // the size limit.
    EXPECT_THAT(pass.out, HasSubstr("3 excluded"));
    EXPECT_THAT(pass.out, HasSubstr("excluded big.txt (larger than MeridioSync.MaxFileSizeInKB"));
    const auto documents = ServerDocuments(1);
    // Titles on the server drop the extension, so these checks use the stems.
    EXPECT_EQ(documents.count("~$notes"), 0u);
    EXPECT_EQ(documents.count("draft"), 0u);
    EXPECT_EQ(documents.count("big"), 0u);
    EXPECT_THAT(documents, ::testing::Contains(Pair("kept", "small")));
}

// Each file meets a different case. notes.txt, edited only here, is kept and not sent. plan.md,
// edited on both sides, takes the server's version and its local edit goes to a copy.
// Sub/inner.txt, deleted here and changed there, comes back. new.txt stays local only.
TEST_F(ConflictTest, DownloadOnlySendsNothingAndOverwritesNoLocalEdit) {
    ServeLibrary();
    WriteText(Local("notes.txt"), "my notes");
    WriteText(Local("plan.md"), "my plan");
    WriteText(Local("new.txt"), "not sent");
    fs::remove(Local("Sub/inner.txt"));
    ChangeOnServer(102, "their plan");
    ChangeOnServer(201, "inner, changed there");

    const std::size_t mark = Mark();
    const DriverResult pass = Sync({"--download-only"});
    EXPECT_EQ(pass.exitCode, 1) << Printed(); // the conflict of plan.md
    EXPECT_THAT(pass.out, HasSubstr("kept     notes.txt: changed here; not sent (--download-only)"));
    EXPECT_EQ(ReadText(Local("notes.txt")), "my notes");
    EXPECT_EQ(ReadText(Local("plan.md")), "their plan");
    EXPECT_EQ(ReadText(Local("Sub/inner.txt")), "inner, changed there");
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(ServerDocument(101).content, "notes");
    EXPECT_EQ(ServerDocument(102).content, "their plan");
    EXPECT_EQ(ServerDocuments(1).count("new"), 0u);
    bool mine = false;
    for (const auto& [path, content] : MirrorFiles()) {
        // rfind from position 0 tests for a prefix. ConflictCopies only matches .txt copies, so
        // the copy of plan.md is found by the start of its name and by its content.
        mine = mine || (path.rfind("plan (conflict ", 0) == 0 && content == "my plan");
    }
    EXPECT_TRUE(mine) << Printed();
}

} // namespace
} // namespace KovaSyncTest

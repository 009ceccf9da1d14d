// A directory moved into another synced directory: the server cannot move a container, so the pass
// makes one of that title in the new place, moves each document into it by id (its versions kept),
// does the same for the sub-folders, and deletes the old containers once empty. The mirror that moved
// it keeps its files; the other person's mirror moves its directory without downloading the documents
// again, and an edit made there before its pass becomes a new version of the moved document.
#include "tests/kova-sync/TwoMirrorsFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::ElementsAre;

// Deep's documents: with Sub's own, more than half of the mirror's, so that a move counted as
// deletions would meet the mass-deletion guard.
constexpr int kDeepDocuments = 8;
constexpr int kFirstDeepId = 501;

class DirectoryMovedIntoFolderTest : public TwoMirrorsFixture {
protected:
    // The library with a second folder Other (3) holding other.txt (401), and Sub (2) holding a
    // sub-folder Deep (5) with deep-0.txt ... (501 ...).
    void ServeWithOtherFolder() {
        std::string deep = "<container id=\"5\" title=\"Deep\" dir=\"deep\">";
        std::map<std::string, std::string> files = {{"lib/other/other.txt", "other"}};
        for (int i = 0; i < kDeepDocuments; ++i) {
            const std::string name = "deep-" + std::to_string(i) + ".txt";
            deep += DocumentXml(kFirstDeepId + i, name);
            files["lib/sub/deep/" + name] = name;
        }
        ServeLibraryToBoth("<container id=\"3\" title=\"Other\" dir=\"other\">" +
                               DocumentXml(401, "other.txt") + "</container>",
                           files, deep + "</container>");
    }

    void MoveSubIntoOther(Person person) { fs::rename(LocalOf(person, "Sub"), LocalOf(person, "Other/Sub")); }
};

TEST_F(DirectoryMovedIntoFolderTest, TheFolderMovesWithItsDocumentsAndTakesTheNewFile) {
    ServeWithOtherFolder();
    const std::size_t versions = ServerDocument(201).versions.size();
    MoveSubIntoOther(Person::A);
    WriteText(LocalOf(Person::A, "Other/Sub/added.txt"), "added");
    const std::map<std::string, std::string> made = FilesOf(Person::A);

    std::size_t mark = Mark();
    const DriverResult pass = SyncOf(Person::A);
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "GetLatestVersionFile"), 0u);
    EXPECT_EQ(CountAction(mark, "AddObject2"), 1u) << "only the new file";
    EXPECT_EQ(FilesOf(Person::A), made);
    const long moved = ChildContainer(3, "Sub");
    ASSERT_NE(moved, 0) << Printed();
    const long deep = ChildContainer(moved, "Deep");
    ASSERT_NE(deep, 0) << Printed();
    EXPECT_FALSE(ContainerExists(2));
    EXPECT_FALSE(ContainerExists(5));
    EXPECT_THAT(ContainersListing(201), ElementsAre(moved));
    for (long id = kFirstDeepId; id < kFirstDeepId + kDeepDocuments; ++id) {
        EXPECT_THAT(ContainersListing(id), ElementsAre(deep)) << id;
    }
    EXPECT_EQ(ServerDocument(201).versions.size(), versions);
    EXPECT_EQ(ServerDocuments(moved),
              (std::map<std::string, std::string>{{"added", "added"}, {"inner", "inner"}}));

    mark = Mark();
    const DriverResult followed = SyncOf(Person::B);
    EXPECT_EQ(followed.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "GetLatestVersionFile"), 1u) << "only the new file's content";
    EXPECT_EQ(FilesOf(Person::B), made);
    ExpectQuietRound();
}

TEST_F(DirectoryMovedIntoFolderTest, AnEditMadeThereBeforeItsPassIsANewVersionOfTheMovedDocument) {
    ServeWithOtherFolder();
    MoveSubIntoOther(Person::A);
    EXPECT_EQ(SyncOf(Person::A).exitCode, 0) << Printed();
    const long moved = ChildContainer(3, "Sub");
    ASSERT_NE(moved, 0) << Printed();
    const std::size_t versions = ServerDocument(201).versions.size();
    const std::string edit = "inner, edited by B";
    WriteText(LocalOf(Person::B, "Sub/inner.txt"), edit);

    const std::size_t mark = Mark();
    const DriverResult pass = SyncOf(Person::B);
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    // The new version's own conflict check reads the server's copy once; nothing else comes down.
    EXPECT_EQ(CountAction(mark, "GetLatestVersionFile"), 1u);
    EXPECT_EQ(CountAction(mark, "AddObject2"), 1u) << "the edit's version";
    EXPECT_THAT(DocumentsTitled("inner"), ElementsAre(201));
    EXPECT_THAT(ContainersListing(201), ElementsAre(moved));
    EXPECT_EQ(ServerDocument(201).content, edit);
    EXPECT_EQ(ServerDocument(201).versions.size(), versions + 1);
    EXPECT_EQ(ChildContainer(1, "Sub"), 0);
    EXPECT_FALSE(fs::exists(LocalOf(Person::B, "Sub")));
    EXPECT_EQ(ReadText(LocalOf(Person::B, "Other/Sub/inner.txt")), edit);

    EXPECT_EQ(SyncOf(Person::A).exitCode, 0) << Printed();
    EXPECT_EQ(FilesOf(Person::A), FilesOf(Person::B));
    ExpectQuietRound();
}

} // namespace
} // namespace KovaSyncTest

// One person renames a file while the other edits it and syncs first: the document keeps its id,
// takes the new title and keeps the edit as its latest version, and both mirrors end with the renamed
// file holding the edit. The edit may carry the same modification second as the version the renaming
// mirror synced (the server's clock frozen at that version's date).
#include "tests/kova-sync/TwoMirrorsFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::ElementsAre;

// The date of notes.txt's one version in the library.
const char* const kSyncedVersionDate = "2024-01-05T09:12:00Z";

struct EditCase {
    const char* label;
    bool sameSecond;
};

void PrintTo(const EditCase& c, std::ostream* out) {
    *out << c.label;
}

class RenamedHereEditedThereTest : public TwoMirrorsFixture,
                                   public ::testing::WithParamInterface<EditCase> {};

TEST_P(RenamedHereEditedThereTest, OneDocumentKeepsTheNewTitleAndTheEdit) {
    ServeLibraryToBoth();
    if (GetParam().sameSecond) {
        Server().FreezeClockAt(kSyncedVersionDate);
    }
    const std::string edit = "notes, edited by B";
    fs::rename(LocalOf(Person::A, "notes.txt"), LocalOf(Person::A, "notes renamed.txt"));
    WriteText(LocalOf(Person::B, "notes.txt"), edit);
    ASSERT_EQ(SyncOf(Person::B).exitCode, 0) << Printed();
    const DemoMeridio::Document edited = ServerDocument(101);
    ASSERT_EQ(edited.content, edit);
    ASSERT_EQ(edited.Latest().date == kSyncedVersionDate, GetParam().sameSecond);

    const DriverResult pass = SyncOf(Person::A);
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(DocumentsTitled("notes"), ElementsAre(101)) << Printed();
    const DemoMeridio::Document renamed = ServerDocument(101);
    EXPECT_FALSE(renamed.markedForDelete);
    EXPECT_EQ(renamed.title, "notes renamed");
    EXPECT_EQ(renamed.content, edit);
    EXPECT_EQ(renamed.versions.size(), edited.versions.size());
    EXPECT_THAT(ContainersListing(101), ElementsAre(1));
    EXPECT_EQ(ReadText(LocalOf(Person::A, "notes renamed.txt")), edit);
    EXPECT_FALSE(fs::exists(LocalOf(Person::A, "notes.txt")));

    const std::size_t mark = Mark();
    const DriverResult followed = SyncOf(Person::B);
    EXPECT_EQ(followed.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_THAT(DocumentsTitled("notes"), ElementsAre(101));
    EXPECT_EQ(ReadText(LocalOf(Person::B, "notes renamed.txt")), edit);
    EXPECT_FALSE(fs::exists(LocalOf(Person::B, "notes.txt")));
    EXPECT_EQ(FilesOf(Person::B), FilesOf(Person::A));
    ExpectQuietRound();
}

INSTANTIATE_TEST_SUITE_P(EditTimes, RenamedHereEditedThereTest,
                         ::testing::Values(EditCase{"editInALaterSecond", false},
                                           EditCase{"editInTheSameSecond", true}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace KovaSyncTest

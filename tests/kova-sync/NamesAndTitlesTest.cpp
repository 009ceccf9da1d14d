// Names and titles between the mirror and the server: a file whose name begins with its only dot
// goes up with its whole name as its title; the number the driver adds to keep a local name unique
// never becomes a title; a title changed there only in letter case renames the file here; a name
// another document gives up in the same pass is taken as it is.
#include "tests/kova-sync/TwoWayFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;

class NamesAndTitlesTest : public TwoWayFixture {};

TEST_F(NamesAndTitlesTest, AFileNamedWithALeadingDotGoesUpUnderItsWholeName) {
    ServeLibrary();
    WriteText(Local(".hidden"), "a dot file");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocuments(1).count(".hidden"), 1u) << Printed();
    ExpectQuietPass();
}

TEST_F(NamesAndTitlesTest, TheNumberAddedHereNeverBecomesATitle) {
    ServeLibrary(DocumentXml(105, "Alpha.txt") + DocumentXml(106, "alpha.txt"),
                 {{"lib/Alpha.txt", "first"}, {"lib/alpha.txt", "second"}});
    ASSERT_TRUE(fs::exists(Local("alpha (2).txt"))) << Printed();
    WriteText(Local("alpha (2).txt"), "second, edited here");
    Server().ChangeRepository([](DemoMeridio::Repository& repository) { repository.DeleteDocument(106); });

    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    const auto documents = ServerDocuments(1);
    EXPECT_EQ(documents.count("alpha (2)"), 0u);
    EXPECT_EQ(documents.count("alpha"), 1u) << Printed();
}

TEST_F(NamesAndTitlesTest, ATitleChangedThereInLetterCaseRenamesTheFile) {
    ServeLibrary();
    Server().ChangeRepository(
        [](DemoMeridio::Repository& repository) { repository.FindDocument(101)->title = "NOTES"; });

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(pass.out, HasSubstr("renamed  notes.txt -> NOTES.txt (renamed on the server)"));
    EXPECT_EQ(ReadText(Local("NOTES.txt")), "notes");
    EXPECT_FALSE(fs::exists(Local("notes.txt")));
    ExpectQuietPass();
}

TEST_F(NamesAndTitlesTest, ANameAnotherDocumentGivesUpInTheSamePassIsTakenAsItIs) {
    ServeLibrary(DocumentXml(105, "alpha.txt") + DocumentXml(106, "beta.txt"),
                 {{"lib/alpha.txt", "first"}, {"lib/beta.txt", "second"}});
    Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        repository.FindDocument(106)->title = "alpha";
        repository.FindDocument(105)->title = "gamma";
    });

    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(ReadText(Local("alpha.txt")), "second") << Printed();
    EXPECT_EQ(ReadText(Local("gamma.txt")), "first");
    EXPECT_FALSE(fs::exists(Local("beta.txt")));
    ExpectQuietPass();
}

} // namespace
} // namespace KovaSyncTest

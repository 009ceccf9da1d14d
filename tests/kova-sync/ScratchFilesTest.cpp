// The scratch and lock files editors and office programs make beside an open document stay local:
// listed once a pass as skipped, never sent, no failure; the user adds and removes patterns in the
// mirror's .kova-sync/local-only. A document the server holds under such a name still syncs.
#include "tests/kova-sync/TwoWayFixture.h"

#include "kova-sync/settings/LocalOnlyNames.h"

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;

struct NameCase {
    const char* name;
    bool localOnly;
};

class LocalOnlyDefaultsTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(LocalOnlyDefaultsTest, MatchesScratchFilesAndNoOrdinaryName) {
    const KovaSync::LocalOnlyNames names(KovaSync::LocalOnlyNames::Defaults());
    EXPECT_EQ(names.Match(GetParam().name).has_value(), GetParam().localOnly) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    Names, LocalOnlyDefaultsTest,
    ::testing::Values(NameCase{".~lock.Project plan 2024.md#", true}, NameCase{"~$oject plan 2024.md", true},
                      NameCase{".Project plan 2024.md.swp", true}, NameCase{".notes.txt.swo", true},
                      NameCase{"~WRL0001.tmp", true}, NameCase{"Budget Q1 & Q2.csv.tmp", true},
                      NameCase{"Project plan 2024.md~", true}, NameCase{"video.mp4.part", true},
                      NameCase{"Thumbs.db", true}, NameCase{".DS_Store", true}, NameCase{"desktop.ini", true},
                      NameCase{"Project plan 2024.md", false}, NameCase{"~ notes.txt", false},
                      NameCase{"movie.swf", false}, NameCase{".profile", false}, NameCase{"temp.txt", false},
                      NameCase{"partners.csv", false}, NameCase{"lock.md", false}));

class ScratchFilesTest : public TwoWayFixture {};

TEST_F(ScratchFilesTest, StayLocalAndAreListedAsSkipped) {
    ServeLibrary();
    for (const char* name : {".~lock.plan.md#", "~$an.md", ".plan.md.swp", "~WRL0001.tmp", "plan.md~"}) {
        WriteText(Local(name), "scratch");
    }
    const std::size_t mark = Mark();

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_THAT(pass.out, HasSubstr("skipped  ~WRL0001.tmp: its name matches \"*.tmp\""));
    EXPECT_THAT(pass.out, HasSubstr("skipped  plan.md~: its name matches \"*~\""));
    EXPECT_EQ(ServerDocuments(1).size(), 4u); // the library's own four
    EXPECT_EQ(ReadText(Local("plan.md~")), "scratch");
    ExpectQuietPass();
}

TEST_F(ScratchFilesTest, TheMirrorsListAddsAndTakesAwayPatterns) {
    ServeLibrary();
    WriteText(Local(".kova-sync/local-only"), "# ours\n*.bak\n!*.tmp\n");
    WriteText(Local("report.bak"), "old report");
    WriteText(Local("figures.tmp"), "wanted");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(pass.out, HasSubstr("skipped  report.bak: its name matches \"*.bak\""));
    const auto documents = ServerDocuments(1);
    EXPECT_EQ(documents.count("report"), 0u);
    EXPECT_EQ(documents.count("figures"), 1u);
}

TEST_F(ScratchFilesTest, ADocumentOfSuchANameOnTheServerStillSyncs) {
    ServeLibrary(DocumentXml(105, "draft.tmp"), {{"lib/draft.tmp", "kept on the server"}});
    EXPECT_EQ(ReadText(Local("draft.tmp")), "kept on the server");
    WriteText(Local("draft.tmp"), "edited here");

    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocument(105).content, "edited here");
    ExpectQuietPass();
}

} // namespace
} // namespace KovaSyncTest

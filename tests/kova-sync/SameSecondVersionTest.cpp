// A version stored on the server in the same second as the one the mirror synced, with content of the
// same size: only its version id tells it from the synced one, and the pass downloads it.
#include "tests/kova-sync/TwoWayFixture.h"

namespace KovaSyncTest {
namespace {

class SameSecondVersionTest : public TwoWayFixture {};

TEST_F(SameSecondVersionTest, ANewVersionInTheSyncedSecondIsDownloaded) {
    ServeLibrary();
    const std::string synced = ReadText(Local("notes.txt"));
    const std::string saved = "NOTES";
    ASSERT_EQ(saved.size(), synced.size());
    Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
        const std::string syncedDate = repository.FindDocument(101)->Latest().date;
        repository.AddVersion(101, saved, syncedDate);
    });

    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "GetLatestVersionFile"), 1u);
    EXPECT_EQ(ReadText(Local("notes.txt")), saved);
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    ExpectQuietPass();
}

} // namespace
} // namespace KovaSyncTest

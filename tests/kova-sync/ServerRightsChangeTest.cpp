// What the server says of a document's rights and lock, changed while its file stays as it is here,
// is what an edit or a deletion of the file later meets: a pass in which the file did not change
// records nothing of it, the pass in which it changed reads it from the server's listing.
#include "tests/kova-sync/TwoWayFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;

class ServerRightsChangeTest : public TwoWayFixture {
protected:
    void ChangeDocument(long id, const std::function<void(DemoMeridio::Document&)>& change) {
        Server().ChangeRepository(
            [&](DemoMeridio::Repository& repository) { change(*repository.FindDocument(id)); });
    }
};

TEST_F(ServerRightsChangeTest, AnEditOfADocumentMadeReadOnlySinceIsRefused) {
    ServeLibrary();
    ChangeDocument(101, [](DemoMeridio::Document& document) { document.canDo = 1; });
    ExpectQuietPass();
    WriteText(Local("notes.txt"), "edited here");
    const std::size_t mark = Mark();

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr("refused  the new version of \"notes.txt\": the document is read-only "
                                    "on the server"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(ReadText(Local("notes.txt")), "edited here");
}

TEST_F(ServerRightsChangeTest, ADeletionOfADocumentCheckedOutByAnotherSinceIsRefused) {
    ServeLibrary();
    ChangeDocument(101, [](DemoMeridio::Document& document) {
        document.lock = DemoMeridio::Lock{"someone else", "2025-02-01T10:00:00Z"};
    });
    ExpectQuietPass();
    fs::remove(Local("notes.txt"));

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr("refused  deletion of \"notes.txt\": the document is checked out by"));
    EXPECT_FALSE(ServerDocument(101).markedForDelete);
    EXPECT_EQ(ReadText(Local("notes.txt")), "notes");
}

} // namespace
} // namespace KovaSyncTest

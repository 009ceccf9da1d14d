// An editor that saves by writing a new file and renaming it over the old one gives the document's file
// another inode: the journal learns it, so that a later rename of the file is still a rename.
#include "tests/kova-sync/TwoWayFixture.h"

namespace KovaSyncTest {
namespace {

class SavedByRenameTest : public TwoWayFixture {};

TEST_F(SavedByRenameTest, ALaterRenameKeepsTheDocument) {
    ServeLibrary();
    WriteText(Local("notes.txt.new"), "notes, saved anew");
    fs::rename(Local("notes.txt.new"), Local("notes.txt"));
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocument(101).content, "notes, saved anew");

    // Renamed and edited: only the inode tells it is the same file.
    fs::rename(Local("notes.txt"), Local("minutes.txt"));
    WriteText(Local("minutes.txt"), "minutes");
    const std::size_t mark = Mark();
    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 1u) << "the new version, not a new document";
    EXPECT_EQ(ServerDocument(101).title, "minutes");
    EXPECT_EQ(ServerDocument(101).content, "minutes");
    EXPECT_FALSE(ServerDocument(101).markedForDelete);
    ExpectQuietPass();
}

} // namespace
} // namespace KovaSyncTest

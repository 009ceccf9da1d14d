// A local deletion of a document this user may not change, or that someone else holds checked out,
// is not sent: the file comes back and the pass says why, as for records.
#include "tests/kova-sync/TwoWayFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;

struct ProtectedCase {
    const char* file;
    long id;
    const char* why;
};

class ProtectedDeletionTest : public TwoWayFixture, public ::testing::WithParamInterface<ProtectedCase> {};

TEST_P(ProtectedDeletionTest, IsRefusedAndTheFileComesBack) {
    const ProtectedCase& c = GetParam();
    ServeLibrary();
    const std::string content = ReadText(Local(c.file));
    fs::remove(Local(c.file));
    const std::size_t mark = Mark();

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr(std::string("refused  deletion of \"") + c.file + "\": " + c.why));
    EXPECT_EQ(CountAction(mark, "ApplyChanges"), 0u);
    EXPECT_FALSE(ServerDocument(c.id).markedForDelete);
    EXPECT_EQ(ReadText(Local(c.file)), content);
    ExpectQuietPass();
}

INSTANTIATE_TEST_SUITE_P(
    Documents, ProtectedDeletionTest,
    ::testing::Values(ProtectedCase{"read-only.txt", 103, "the document is read-only on the server"},
                      ProtectedCase{"locked.txt", 104,
                                    "the document is checked out by someone else on the server"}),
    [](const auto& info) { return std::string(info.param.id == 103 ? "ReadOnly" : "LockedByAnother"); });

TEST_F(ProtectedDeletionTest, ADocumentTheUserHoldsCheckedOutIsDeleted) {
    ServeLibrary();
    ASSERT_EQ(Run({"checkout", Local("notes.txt").string()}).exitCode, 0) << Printed();
    fs::remove(Local("notes.txt"));

    EXPECT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_TRUE(ServerDocument(101).markedForDelete);
}

} // namespace
} // namespace KovaSyncTest

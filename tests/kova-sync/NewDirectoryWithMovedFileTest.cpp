// A new directory that receives a moved file and new files in one pass: the directory becomes a
// container holding the moved document (its id kept) and the new ones, the source folder keeps its
// other documents, the mirror keeps what its user made, and the other person's mirror follows without
// downloading the moved file again. The moved file's name sorts before the new files' or after them.
#include "tests/kova-sync/TwoMirrorsFixture.h"

namespace KovaSyncTest {
namespace {

using ::testing::ElementsAre;

struct NewFilesCase {
    const char* label;
    const char* prefix; // of the new files' names, beside "notes.txt"
};

void PrintTo(const NewFilesCase& c, std::ostream* out) {
    *out << c.label;
}

class NewDirectoryWithMovedFileTest : public TwoMirrorsFixture,
                                      public ::testing::WithParamInterface<NewFilesCase> {};

TEST_P(NewDirectoryWithMovedFileTest, TheMovedDocumentAndTheNewFilesGoIntoTheNewContainer) {
    ServeLibraryToBoth();
    const DemoMeridio::Document moved = ServerDocument(101);
    std::map<std::string, std::string> library = ServerDocuments(1);
    library.erase("notes");
    std::map<std::string, std::string> archived = {{"notes", "notes"}};
    fs::create_directory(LocalOf(Person::A, "Archive"));
    fs::rename(LocalOf(Person::A, "notes.txt"), LocalOf(Person::A, "Archive/notes.txt"));
    for (int i = 0; i < 5; ++i) {
        const std::string name = GetParam().prefix + std::to_string(i);
        WriteText(LocalOf(Person::A, "Archive/" + name + ".txt"), "new file " + name);
        archived[name] = "new file " + name;
    }
    const std::map<std::string, std::string> made = FilesOf(Person::A);

    const DriverResult pass = SyncOf(Person::A);
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    const long archive = ChildContainer(1, "Archive");
    ASSERT_NE(archive, 0) << Printed();
    EXPECT_THAT(ContainersListing(101), ElementsAre(archive));
    EXPECT_EQ(ServerDocument(101).versions.size(), moved.versions.size());
    EXPECT_EQ(ServerDocuments(archive), archived);
    EXPECT_EQ(ServerDocuments(1), library);
    EXPECT_EQ(FilesOf(Person::A), made);

    const std::size_t mark = Mark();
    const DriverResult followed = SyncOf(Person::B);
    EXPECT_EQ(followed.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "GetLatestVersionFile"), 5u) << "only the new files' contents";
    EXPECT_EQ(FilesOf(Person::B), made);
    ExpectQuietRound();
}

INSTANTIATE_TEST_SUITE_P(Orders, NewDirectoryWithMovedFileTest,
                         ::testing::Values(NewFilesCase{"movedFileSortsFirst", "p"},
                                           NewFilesCase{"movedFileSortsLast", "k"}),
                         [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace KovaSyncTest

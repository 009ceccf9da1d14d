// The two-way pass knows a file by its inode: a file renamed or moved (also over the size limit, also
// edited) keeps its document, a directory renamed keeps its container, content alone pairs nothing
// ambiguous; a save while the pass runs is kept; symbolic links are neither sent nor followed.
#include "tests/kova-sync/TwoWayFixture.h"

#include <unistd.h>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// report.txt (105) in the library: 3000 bytes, over a size limit of 1 KB.
const std::string kReport(3000, 'r');

// Fixture for the tests below; it adds ServeWithReport to the two-way fixture, so a test can serve
// a library that also holds the 3000-byte report.txt.
class LocalIdentityTest : public TwoWayFixture {
protected:
    // Builds the served library from document 105 plus any extra document XML, and its files from
    // lib/report.txt plus extraFiles. std::map::insert keeps an existing key, so an extra entry
    // for lib/report.txt would not replace kReport.
    void ServeWithReport(const std::string& extraDocuments = {},
                         const std::map<std::string, std::string>& extraFiles = {}) {
        std::map<std::string, std::string> files = {{"lib/report.txt", kReport}};
        files.insert(extraFiles.begin(), extraFiles.end());
        ServeLibrary(DocumentXml(105, "report.txt") + extraDocuments, files);
    }
};

// One row per way of relocating report.txt. container is the server container expected to hold
// document 105 afterwards (1 is the library, 2 is Sub), and title is the expected title: the new
// file name without its extension.
struct RelocationCase {
    const char* label;
    const char* to;   // where report.txt goes, below the mirror
    const char* edit; // its new content; nullptr: unchanged
    bool sizeLimit;   // MeridioSync.MaxFileSizeInKB is 1 from the second pass on
    bool copied;      // copied and deleted (a new inode) instead of renamed
    long container;
    const char* title;
};

// Lets GoogleTest print a failing row by its label instead of dumping the struct's bytes.
void PrintTo(const RelocationCase& c, std::ostream* out) {
    *out << c.label;
}

class RelocationTest : public LocalIdentityTest, public ::testing::WithParamInterface<RelocationCase> {};

// Each row relocates the mirrored report.txt, runs one pass, then checks both sides. The same
// document 105 must end up in the target container under the new title, with exactly one more
// version if the row edited the file.
TEST_P(RelocationTest, KeepsTheDocumentWithItsHistory) {
    const RelocationCase& c = GetParam();
    ServeWithReport();
    // The limit is set only after the library is served. So the file is already mirrored and is
    // over the limit (3000 bytes against 1 KB) when the pass meets it at its new path.
    if (c.sizeLimit) {
        ASSERT_EQ(Run({"config", "set", "MeridioSync.MaxFileSizeInKB", "1", "--dword"}).exitCode, 0);
    }
    // Taken before the change, so the check after the pass can demand one new version for an edit
    // and none for a bare move.
    const std::size_t versions = ServerDocument(105).versions.size();
    // The edit is written at the old path before the move, so the pass only ever sees the moved
    // file already changed.
    if (c.edit) {
        WriteText(Local("report.txt"), c.edit);
    }
    // The copy must exist before the original is removed. The copy keeps the content but has a new
    // inode, so the file's old inode is gone when the pass runs.
    if (c.copied) {
        fs::copy_file(Local("report.txt"), Local(c.to));
        fs::remove(Local("report.txt"));
    } else {
        fs::rename(Local("report.txt"), Local(c.to));
    }

    // CountAction(mark, ...) counts from this mark, so only requests made by the pass below are
    // counted.
    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    const DemoMeridio::Document document = ServerDocument(105);
    // The old path is gone, yet the document must not be treated as deleted.
    EXPECT_FALSE(document.markedForDelete) << Printed();
    EXPECT_TRUE(ContainerReferences(c.container, 105)) << Printed();
    // Container 1 must still reference 105 only for rows that stay in the library. For
    // MoveUnderANewName, container is 2, so the library must no longer reference it.
    EXPECT_EQ(ContainerReferences(1, 105), c.container == 1);
    // For example, "Sub/minutes.txt" gives "minutes", while MoveAndEdit keeps "report" because
    // only the directory changed.
    EXPECT_EQ(document.title, c.title);
    EXPECT_EQ(document.content, c.edit ? c.edit : kReport);
    EXPECT_EQ(document.versions.size(), versions + (c.edit ? 1 : 0));
    // Only a new version goes up; no new document.
    EXPECT_EQ(CountAction(mark, "AddObject2"), c.edit ? 1u : 0u);
    // Exactly one document with this title in the target container: no second document was added
    // beside the relocated one.
    EXPECT_EQ(ServerDocuments(c.container).count(c.title), 1u);
    EXPECT_FALSE(fs::exists(Local("report.txt")));
    EXPECT_EQ(ReadText(Local(c.to)), c.edit ? c.edit : kReport);
    ExpectQuietPass();
}

// The test names come from each row's label. Rows mix rename, move, edit, the size limit and
// copy-then-delete. The "Sub/" targets go to container 2.
INSTANTIATE_TEST_SUITE_P(
    Changes, RelocationTest,
    ::testing::Values(
        RelocationCase{"Rename", "minutes.txt", nullptr, false, false, 1, "minutes"},
        RelocationCase{"RenameAndEdit", "minutes.txt", "edited", false, false, 1, "minutes"},
        RelocationCase{"MoveUnderANewName", "Sub/minutes.txt", nullptr, false, false, 2, "minutes"},
        RelocationCase{"MoveAndEdit", "Sub/report.txt", "edited", false, false, 2, "report"},
        RelocationCase{"MoveEditAndRename", "Sub/minutes.txt", "edited", false, false, 2, "minutes"},
        RelocationCase{"RenameOverTheSizeLimit", "minutes.txt", nullptr, true, false, 1, "minutes"},
        RelocationCase{"MoveOverTheSizeLimit", "Sub/report.txt", nullptr, true, false, 2, "report"},
        RelocationCase{"CopiedAndDeleted", "minutes.txt", nullptr, false, true, 1, "minutes"}),
    [](const auto& info) { return std::string(info.param.label); });

// Both files hold the same content, so content cannot tell them apart. 106 must become "first" in
// the library and 107 "second" in Sub, not the other way round.
TEST_F(LocalIdentityTest, FilesOfOneContentRenamedTogetherKeepTheirOwnDocuments) {
    ServeLibrary(DocumentXml(106, "a.txt") + DocumentXml(107, "b.txt"),
                 {{"lib/a.txt", "from the template"}, {"lib/b.txt", "from the template"}});
    fs::rename(Local("a.txt"), Local("first.txt"));
    fs::rename(Local("b.txt"), Local("Sub/second.txt"));

    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocument(106).title, "first");
    EXPECT_TRUE(ContainerReferences(1, 106));
    EXPECT_EQ(ServerDocument(107).title, "second");
    EXPECT_TRUE(ContainerReferences(2, 107));
    ExpectQuietPass();
}

// A deleted empty file and a new empty file have equal content. The pass must not report them as a
// move: 106 leaves both containers, and "other" goes up as a new empty document in container 2.
TEST_F(LocalIdentityTest, AnEmptyFileIsNoMoveOfADeletedEmptyDocument) {
    ServeLibrary(DocumentXml(106, "empty.txt"), {{"lib/empty.txt", ""}});
    fs::remove(Local("empty.txt"));
    WriteText(Local("Sub/other.txt"), "");

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    // The padded word matches the report's column layout, as in "renamed  " and "link     ".
    EXPECT_THAT(pass.out, Not(HasSubstr("moved    ")));
    EXPECT_FALSE(ContainerReferences(1, 106));
    EXPECT_FALSE(ContainerReferences(2, 106));
    EXPECT_THAT(ServerDocuments(2), ::testing::Contains(Pair("other", "")));
    ExpectQuietPass();
}

// The directory is renamed only locally. The server container 2 keeps the title "Sub", holds
// document 201, and no document is added.
TEST_F(LocalIdentityTest, ARenamedDirectoryKeepsItsContainerAndDocuments) {
    ServeLibrary();
    fs::rename(Local("Sub"), Local("Subsection"));

    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(pass.out, HasSubstr("renamed  folder Sub -> Subsection (renamed here only: the server keeps "
                                    "the title \"Sub\")"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(ChildContainer(1, "Sub"), 2);
    EXPECT_TRUE(ContainerReferences(2, 201));
    EXPECT_FALSE(ServerDocument(201).markedForDelete);
    EXPECT_EQ(ReadText(Local("Subsection/inner.txt")), "inner");
    EXPECT_FALSE(fs::exists(Local("Sub")));
    ExpectQuietPass();

    // It keeps syncing with its container under the new name.
    Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        // A later server version of 201 must land in Subsection/inner.txt. This shows the link
        // between container 2 and the new local name survives the rename.
        repository.AddVersion(201, "inner, saved by someone else", kLaterDate);
    });
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_EQ(ReadText(Local("Subsection/inner.txt")), "inner, saved by someone else");
    EXPECT_FALSE(fs::exists(Local("Sub")));
}

// Unlike a rename, a move builds Archive/Sub on the server, and container 2 is gone. Document 201
// is referenced from the new Sub without being uploaded again.
TEST_F(LocalIdentityTest, AMovedDirectoryMovesItsDocuments) {
    ServeLibrary();
    fs::create_directory(Local("Archive"));
    fs::rename(Local("Sub"), Local("Archive/Sub"));

    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    const long archive = ChildContainer(1, "Archive");
    ASSERT_NE(archive, 0) << Printed();
    const long sub = ChildContainer(archive, "Sub");
    ASSERT_NE(sub, 0) << Printed();
    EXPECT_TRUE(ContainerReferences(sub, 201));
    EXPECT_FALSE(ServerDocument(201).markedForDelete);
    // ChangeRepository is used here only to look into the repository; nothing is changed.
    Server().ChangeRepository(
        [](DemoMeridio::Repository& repository) { EXPECT_EQ(repository.FindContainer(2), nullptr); });
    EXPECT_EQ(ReadText(Local("Archive/Sub/inner.txt")), "inner");
    ExpectQuietPass();
}

TEST_F(LocalIdentityTest, FilesMovedOutOfARemovedDirectoryAreMoves) {
    ServeLibrary();
    fs::rename(Local("Sub/inner.txt"), Local("inner.txt"));
    // fs::remove deletes only an empty directory, so the file has to be moved out first.
    fs::remove(Local("Sub"));

    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_TRUE(ContainerReferences(1, 201));
    EXPECT_FALSE(ServerDocument(201).markedForDelete);
    Server().ChangeRepository(
        [](DemoMeridio::Repository& repository) { EXPECT_EQ(repository.FindContainer(2), nullptr); });
    EXPECT_EQ(ReadText(Local("inner.txt")), "inner");
    ExpectQuietPass();
}

// A save after the listing and before the download: the server's slow reply gives the window.
struct SaveDuringPassCase {
    const char* label;
    const char* file;
    // Applied to the repository before the pass, so the pass has a download to make for file.
    std::function<void(DemoMeridio::Repository&)> change;
    // The content expected at file after the pass: the server's side takes the original name.
    const char* fromServer;
};

void PrintTo(const SaveDuringPassCase& c, std::ostream* out) {
    *out << c.label;
}

class SaveDuringPassTest : public LocalIdentityTest,
                           public ::testing::WithParamInterface<SaveDuringPassCase> {};

TEST_P(SaveDuringPassTest, KeepsBothVersions) {
    const SaveDuringPassCase& c = GetParam();
    ServeLibrary();
    Server().ChangeRepository(c.change);
    // The hook writes the local file just before the next download request. That is after the
    // listing was taken, so the listing knows nothing of this save.
    Server().BeforeNextRequest("GetLatestVersionFile",
                               [&] { WriteText(Local(c.file), "saved here meanwhile"); });

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed(); // a conflict copy waits for the user
    EXPECT_THAT(pass.out, HasSubstr("conflict " + std::string(c.file) + ": saved here while the pass ran"));
    EXPECT_EQ(ReadText(Local(c.file)), c.fromServer);
    // Counts mirror files that hold the local save under a name containing "(conflict ". Exactly
    // one must exist, so the save is neither lost nor duplicated.
    std::size_t kept = 0;
    for (const auto& [path, content] : MirrorFiles()) {
        kept += content == "saved here meanwhile" && path.find("(conflict ") != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(kept, 1u) << Printed();
    // The argument 1 matches this pass's exit code, since the conflict copy is still there on the
    // next pass.
    ExpectQuietPass(1);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveDuringPassTest,
                         ::testing::Values(SaveDuringPassCase{"NewVersion", "notes.txt",
                                                              [](DemoMeridio::Repository& repository) {
                                                                  repository.AddVersion(101, "their notes",
                                                                                        kLaterDate);
                                                              },
                                                              "their notes"},
                                           SaveDuringPassCase{"NewDocument", "fresh.txt",
                                                              [](DemoMeridio::Repository& repository) {
                                                                  // Unlike NewVersion, fresh.txt does not exist
                                                                  // locally before the pass, so the local write
                                                                  // creates the file the download is about to write.
                                                                  AddDocumentTo(repository, 1, "fresh.txt",
                                                                                "fresh from the server");
                                                              },
                                                              "fresh from the server"}),
                         [](const auto& info) { return std::string(info.param.label); });

// The link targets lie in a directory beside the mirror. One link points at a file, one at a
// directory, and neither target must reach the server.
TEST_F(LocalIdentityTest, LinksAreNeitherSentNorFollowed) {
    ServeLibrary();
    const fs::path outside = work_.path() / "outside";
    WriteText(outside / "secret.txt", "outside the mirror");
    fs::create_symlink(outside / "secret.txt", Local("secret.txt"));
    fs::create_directory_symlink(outside, Local("Elsewhere"));

    const std::size_t mark = Mark();
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(pass.out, HasSubstr("link     secret.txt: a symbolic link; not synced and not followed"));
    EXPECT_THAT(pass.out, HasSubstr("link     Elsewhere: a symbolic link"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    // ChildContainer returns 0 when no such child exists.
    EXPECT_EQ(ChildContainer(1, "Elsewhere"), 0);
    EXPECT_EQ(ServerDocuments(1).count("secret"), 0u);
    ExpectQuietPass();
    // Checked last, after the quiet pass, so no pass wrote through the file link.
    EXPECT_EQ(ReadText(outside / "secret.txt"), "outside the mirror");
}

// Sub is moved outside the mirror and a link takes its place. The pass reports an error (exit 1)
// but keeps container 2 and its reference to 201. It does not write the server's new version
// through the link, so the moved inner.txt still holds "inner".
TEST_F(LocalIdentityTest, ASyncedDirectoryReplacedByALinkIsKeptOnBothSides) {
    ServeLibrary();
    const fs::path moved = work_.path() / "other disk" / "Sub";
    fs::create_directories(moved.parent_path());
    fs::rename(Local("Sub"), moved);
    fs::create_directory_symlink(moved, Local("Sub"));
    Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        repository.AddVersion(201, "inner, saved by someone else", kLaterDate);
    });

    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr("folder Sub: a symbolic link"));
    EXPECT_NE(ChildContainer(1, "Sub"), 0);
    EXPECT_TRUE(ContainerReferences(2, 201));
    EXPECT_EQ(ReadText(moved / "inner.txt"), "inner");
    EXPECT_TRUE(fs::is_symlink(Local("Sub")));
    ExpectQuietPass(1);
}

TEST_F(LocalIdentityTest, AnUnreadableDirectoryOrFileIsReportedAndThePassGoesOn) {
    ServeLibrary();
    WriteText(Local("after.txt"), "sent all the same");
    WriteText(Local("notes.txt"), "notes, edited and then locked away");
    fs::permissions(Local("notes.txt"), fs::perms::none);
    fs::permissions(Local("Sub"), fs::perms::none);

    // Root reads every file the modes forbid: as root the pass runs without that capability.
    std::vector<std::string> args{"sync", StartPoint(), "--into", MirrorDir().string()};
    // setpriv takes its own options, then the binary, then the original sync arguments. It drops
    // the two capabilities from the inheritable and bounding sets, so the child cannot read past
    // the modes.
    if (::geteuid() == 0) {
        args.insert(args.begin(), {"--inh-caps=-dac_override,-dac_read_search",
                                   "--bounding-set=-dac_override,-dac_read_search", KOVA_SYNC_BINARY});
    }
    const DriverResult pass = ::geteuid() == 0 ? RunProgram("/usr/bin/setpriv", args) : Run(args);
    // Modes are restored right after the run and before any check, so the later ReadText of
    // notes.txt works and the work directory can be cleaned up.
    fs::permissions(Local("Sub"), fs::perms::owner_all);
    fs::permissions(Local("notes.txt"), fs::perms::owner_all);
    EXPECT_EQ(pass.exitCode, 1) << Printed();
    EXPECT_THAT(pass.err, HasSubstr("folder Sub: permission denied"));
    EXPECT_THAT(pass.err, HasSubstr("notes.txt: permission denied"));
    EXPECT_THAT(pass.err, Not(HasSubstr("before: ;")));
    EXPECT_EQ(ServerDocument(101).content, "notes");
    EXPECT_EQ(ReadText(Local("notes.txt")), "notes, edited and then locked away");
    EXPECT_THAT(ServerDocuments(1), ::testing::Contains(Pair("after", "sent all the same")));
    // An unreadable directory is not taken as deleted: document 201 stays in container 2.
    EXPECT_TRUE(ContainerReferences(2, 201));
}

} // namespace
} // namespace KovaSyncTest

namespace KovaSyncTest {
namespace {

// A lock that came and went is no change of the document: it leaves no trace in the mirror's map.
using RepositoryChange = std::function<void(DemoMeridio::Repository&)>;

// Each row describes how a document was locked and unlocked, or checked out, before an edit that
// must go up without a conflict.
struct LockCase {
    const char* label;
    const char* file;
    long id;
    RepositoryChange lock;   // a pass follows; nullptr: none
    RepositoryChange unlock; // a pass follows
    bool checkoutHere;       // checked out through the mirror instead
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.label;
}

class LockTest : public LocalIdentityTest, public ::testing::WithParamInterface<LockCase> {};

TEST_P(LockTest, LeavesNoFalseConflict) {
    const LockCase& c = GetParam();
    ServeLibrary();
    // The lock change runs before the unlock change, and each non-null one is followed by its own
    // pass.
    for (const RepositoryChange& change : {c.lock, c.unlock}) {
        if (change) {
            Server().ChangeRepository(change);
            ASSERT_EQ(Sync().exitCode, 0) << Printed();
        }
    }
    if (c.checkoutHere) {
        ASSERT_EQ(Run({"checkout", Local(c.file).string()}).exitCode, 0) << Printed();
    }
    // Counted after the lock passes and checkout, so the edit must add exactly one version.
    const std::size_t versions = ServerDocument(c.id).versions.size();
    // The lock history alone must leave nothing for a further pass to do.
    ExpectQuietPass();

    WriteText(Local(c.file), "edited after the lock");
    const DriverResult pass = Sync();
    EXPECT_EQ(pass.exitCode, 0) << Printed();
    EXPECT_THAT(pass.out, Not(HasSubstr("conflict")));
    EXPECT_EQ(ServerDocument(c.id).content, "edited after the lock");
    EXPECT_EQ(ServerDocument(c.id).versions.size(), versions + 1);
    ExpectQuietPass();
}

const RepositoryChange kLockNotes = [](DemoMeridio::Repository& repository) {
    // Sets a lock held by another user on notes.txt (101).
    repository.FindDocument(101)->lock = DemoMeridio::Lock{"someone else", kLaterDate};
};

// FindDocument's result is dereferenced directly, so id must name a document in the repository.
RepositoryChange Unlock(long id) {
    return [id](DemoMeridio::Repository& repository) { repository.FindDocument(id)->lock.reset(); };
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LockTest,
    ::testing::Values(LockCase{"UnlockedByItsHolder", "locked.txt", 104, nullptr, Unlock(104), false},
                      LockCase{"LockedAndUnlockedByAnother", "notes.txt", 101, kLockNotes, Unlock(101),
                               false},
                      LockCase{"CheckedOutHere", "plan.md", 102, nullptr, nullptr, true}),
    [](const auto& info) { return std::string(info.param.label); });

} // namespace
} // namespace KovaSyncTest

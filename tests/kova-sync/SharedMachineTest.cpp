// The driver on a machine other users share: it trusts no mirror or log folder another user owns or
// may write, follows no link planted in its own files' places, never joins a stored name that could
// reach outside the mirror, keeps its state and logs private at umask 022, takes the password from
// standard input rather than the command line, and keeps core dumps off.
#include "kova-sync/journal/Sqlite.h"
#include "tests/kova-sync/DriverFixture.h"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include <cstdlib>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

const std::string kLibrary = "<container id=\"1\" title=\"Library\" dir=\"lib\">";
const std::string kPassword = "Demo & Co 2024";

// Runs the shell command as a second local user when the test runs as root, else as this user: a test
// that is not root plants the links itself.
void AsAnotherUser(const std::string& command) {
    const std::string shell = "sh -c '" + command + "'";
    const std::string line =
        ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " + shell : shell;
    ASSERT_EQ(std::system(line.c_str()), 0) << line;
}

fs::perms Mode(const fs::path& path) {
    return fs::symlink_status(path).permissions() & fs::perms::mask;
}

class SharedMachineTest : public DriverFixture {
protected:
    SharedMachineTest() : umask_(::umask(022)) {}
    ~SharedMachineTest() override { ::umask(umask_); }

    void ServeOneDocument() {
        Serve(kLibrary + DocumentXml(11, "a.txt", "Report.txt") + "</container>", {{"lib/a.txt", "server"}});
    }
    // A file of the user's own outside the mirror, which no pass may touch.
    fs::path Victim() {
        const fs::path victim = work_.path() / "home" / "private.txt";
        WriteText(victim, "private");
        return victim;
    }

private:
    mode_t umask_;
};

TEST_F(SharedMachineTest, AMirrorAnotherUserMayWriteIsRefusedWithoutFollowingWhatTheyPlanted) {
    ServeOneDocument();
    const fs::path victim = Victim();
    fs::create_directories(MirrorDir());
    fs::permissions(MirrorDir(), fs::perms::all);
    AsAnotherUser("mkdir " + (MirrorDir() / ".kova-sync").string() + " && ln -s " + victim.string() + " " +
                  (MirrorDir() / ".kova-sync" / "lock").string() + " && ln -s " + victim.string() + " " +
                  (MirrorDir() / ".kova-sync" / "journal.db").string());
    DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, AllOf(HasSubstr("can be written by other users"),
                                  HasSubstr("nothing was changed"), HasSubstr("chmod go-w")));
    // The way out named: the directory no longer writable by others. Its hidden folder is still the
    // other user's (as root) or holds the planted links: refused either way.
    fs::permissions(MirrorDir(), fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove);
    result = Sync();
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_EQ(ReadText(victim), "private");
}

class PlantedLinkTest : public SharedMachineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(PlantedLinkTest, ALinkInTheHiddenFolderIsNotFollowed) {
    ServeOneDocument();
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    const fs::path victim = Victim();
    const fs::path planted = MirrorDir() / ".kova-sync" / GetParam();
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::remove(planted.string() + suffix);
    }
    fs::create_symlink(victim, planted);
    const DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, HasSubstr("a link is never followed")) << Printed();
    EXPECT_EQ(ReadText(victim), "private");
}

INSTANTIATE_TEST_SUITE_P(HiddenFiles, PlantedLinkTest, ::testing::Values("lock", "journal.db"));

TEST_F(SharedMachineTest, AStoredNameThatIsNoSingleFileNameIsRefused) {
    ServeOneDocument();
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    const fs::path victim = Victim();
    {
        KovaSync::Database journal(MirrorDir() / ".kova-sync" / "journal.db", "");
        journal.Execute("UPDATE items SET local_name = '../home/private.txt' WHERE is_folder = 0");
    }
    const DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, AllOf(HasSubstr("\"../home/private.txt\" is malformed"), HasSubstr("--readopt")));
    EXPECT_EQ(ReadText(victim), "private");
}

TEST_F(SharedMachineTest, StateAndLogsArePrivateAndDocumentsFollowTheUmask) {
    ServeOneDocument();
    ASSERT_EQ(Run({"config", "set", "KOVA.LogDir", (work_.path() / "logs").string()}).exitCode, 0);
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    const fs::path logs = work_.path() / "logs" / "KOVA Logs";
    EXPECT_EQ(Mode(MirrorDir() / ".kova-sync"), fs::perms::owner_all);
    EXPECT_EQ(Mode(MirrorDir() / ".kova-sync" / "journal.db"),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Mode(logs), fs::perms::owner_all);
    for (const fs::directory_entry& log : fs::directory_iterator(logs)) {
        EXPECT_EQ(Mode(log.path()), fs::perms::owner_read | fs::perms::owner_write) << log.path();
    }
    EXPECT_EQ(Mode(MirrorDir() / "Report.txt"), fs::perms::owner_read | fs::perms::owner_write |
                                                    fs::perms::group_read | fs::perms::others_read);
}

TEST_F(SharedMachineTest, ALogFolderOfAnotherUserGetsNoPassLog) {
    ServeOneDocument();
    const fs::path logs = work_.path() / "logs";
    fs::create_directories(logs);
    fs::permissions(logs, fs::perms::all);
    AsAnotherUser("mkdir -m 777 \"" + (logs / "KOVA Logs").string() + "\"");
    ASSERT_EQ(Run({"config", "set", "KOVA.LogDir", logs.string()}).exitCode, 0);
    const DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.err, HasSubstr("so no pass log is written there; set KOVA.LogDir"));
    EXPECT_TRUE(fs::is_empty(logs / "KOVA Logs"));
}

TEST_F(SharedMachineTest, ThePasswordReadFromStandardInputLogsIn) {
    ServeOneDocument();
    ASSERT_EQ(Run({"config", "unset", "MeridioSync.UserPassword"}).exitCode, 0);
    DriverResult result = RunWithInput({"config", "set", "MeridioSync.UserPassword"}, kPassword + "\n");
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.out, HasSubstr("MeridioSync.UserPassword = ********"));
    EXPECT_THAT(result.out + result.err, Not(HasSubstr(kPassword)));
    EXPECT_THAT(result.err, Not(HasSubstr("warning")));
    result = Sync();
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_EQ(MirrorFiles(), (std::map<std::string, std::string>{{"Report.txt", "server"}}));
    // On the command line it still works, with a warning.
    result = Run({"config", "set", "MeridioSync.UserPassword", kPassword});
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.err, HasSubstr("warning: a password on the command line can be read by other users"));
    // No line at all stores nothing.
    result = RunWithInput({"config", "set", "MeridioSync.UserPassword"}, "");
    EXPECT_EQ(result.exitCode, 2) << Printed();
}

TEST_F(SharedMachineTest, CoreDumpsAreOffWhileThePasswordIsAskedFor) {
    const fs::path pipe = work_.path() / "stdin";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    ReadInputFrom(pipe);
    const pid_t pid = Start({"config", "set", "MeridioSync.UserPassword"});
    // The driver waits for the password until it is written below: the limit is looked at meanwhile.
    const fs::path limits = "/proc/" + std::to_string(pid) + "/limits";
    std::string coreLimit;
    while (coreLimit.find("Max core file size        0                    0") == std::string::npos) {
        coreLimit = ReadText(limits);
        ASSERT_FALSE(coreLimit.empty());
    }
    std::ofstream(pipe) << kPassword << "\n";
    EXPECT_EQ(Wait(pid).exitCode, 0) << Printed();
}

TEST_F(SharedMachineTest, ControlCharactersFromTheServerReachNeitherTheTerminalNorAName) {
    Serve(kLibrary + DocumentXml(11, "a.txt", "Report&#10;removed Contracts_Secret.docx&#27;[2J.txt") +
              "</container>",
          {{"lib/a.txt", "server"}});
    const DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.out + result.err,
                AllOf(Not(HasSubstr("\nremoved Contracts")), Not(HasSubstr("\x1B"))));
    EXPECT_EQ(MirrorFiles(), (std::map<std::string, std::string>{
                                 {"Report_removed Contracts_Secret.docx_[2J.txt", "server"}}));
}

TEST_F(SharedMachineTest, ABackslashInTheMirrorPathOrAUserBeforeTheServerIsRefused) {
    ServeOneDocument();
    DriverResult result = Run({"sync", StartPoint(), "--into", (work_.path() / "a\\b").string()});
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, HasSubstr("holds a backslash"));
    EXPECT_FALSE(fs::exists(work_.path() / "a\\b"));
    const std::string withUser =
        "Meridio://demo@127.0.0.1:" + std::to_string(Server().Port()) + "/container/1";
    result = Run({"sync", withUser, "--into", MirrorDir().string()});
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, HasSubstr("names a user before '@'"));
}

TEST_F(SharedMachineTest, APlainHttpServiceOnAnotherMachineGetsNoPassword) {
    ServeOneDocument();
    ASSERT_EQ(Run({"config", "set", "MeridioSync.RMWS", "http://192.0.2.1/rmws/meridiormws.asmx"}).exitCode,
              0);
    const DriverResult result = Sync();
    EXPECT_EQ(result.exitCode, 2) << Printed();
    EXPECT_THAT(result.err, AllOf(HasSubstr("MeridioSync.RMWS (http://192.0.2.1/rmws/meridiormws.asmx)"),
                                  HasSubstr("MeridioSync.AllowPlainHttp")));
}

} // namespace
} // namespace KovaSyncTest

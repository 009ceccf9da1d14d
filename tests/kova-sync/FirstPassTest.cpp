// A first pass into a directory that holds the user's files is refused and touches nothing; a
// directory mirrored from another start point is refused too.
#include "tests/kova-sync/DriverFixture.h"

#include <gmock/gmock.h>

namespace KovaSyncTest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::Pair;

// Every test starts from a server whose container 1, titled Library with dir lib, holds document
// 11, Welcome.txt, whose text "the server's welcome" is 20 bytes long.
class FirstPassTest : public DriverFixture {
protected:
    void SetUp() override {
        // The second argument gives each document's content under a path built from the
        // containers' dir attributes, so lib/Welcome.txt is the file behind DocumentXml(11,
        // "Welcome.txt").
        Serve("<container id=\"1\" title=\"Library\" dir=\"lib\">" + DocumentXml(11, "Welcome.txt") +
                  "</container>",
              {{"lib/Welcome.txt", "the server's welcome"}});
    }
};

TEST_F(FirstPassTest, ADirectoryHoldingTheUsersFilesIsRefusedWithNothingTouched) {
    // The user's file has the same name as the server's document, so only the refusal keeps the
    // server's copy from replacing the user's notes.
    WriteText(MirrorDir() / "Welcome.txt", "my own notes");
    const DriverResult result = Sync();
    // A refused pass ends with exit code 2, the same code that bad arguments get below.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err,
                HasSubstr("already holds files and is not a kova-sync mirror; nothing was changed"));
    EXPECT_THAT(MirrorFiles(), ElementsAre(Pair("Welcome.txt", "my own notes")));
    // The refusal writes nothing at all, not even the .kova-sync state, so a later run still finds
    // a directory that is not a mirror.
    EXPECT_FALSE(fs::exists(MirrorDir() / ".kova-sync"));
}

TEST_F(FirstPassTest, AnEmptyDirectoryIsMirroredAndThenRefusesAnotherStartPoint) {
    // A directory that exists but is empty holds no user files, so the first pass may use it.
    fs::create_directories(MirrorDir());
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    EXPECT_THAT(MirrorFiles(), ElementsAre(Pair("Welcome.txt", "the server's welcome")));
    // Appending "0" names a different container of the same server. The run is refused because of
    // the start point the mirror recorded, not because the container is missing.
    const DriverResult other =
        Run({"sync", StartPoint() + "0", "--into", MirrorDir().string()}); // container 10
    EXPECT_EQ(other.exitCode, 2);
    EXPECT_THAT(other.err, HasSubstr("mirrors " + StartPoint() + ", not"));
}

TEST_F(FirstPassTest, OptionsMayComeFirstAndTheProgressSaysWhatItDoes) {
    // Options may come before the start point: the start point still parses after --into and its
    // value.
    const DriverResult result = Run({"sync", "--into", MirrorDir().string(), StartPoint()});
    ASSERT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.out, HasSubstr("Connecting to " + StartPoint() + "\n"));
    // 20 is the byte length of "the server's welcome", as served for lib/Welcome.txt.
    EXPECT_THAT(result.out, HasSubstr("  new      Welcome.txt (20 bytes)\n"));
    EXPECT_THAT(result.out, HasSubstr("; 20 bytes downloaded\n"));
}

TEST_F(FirstPassTest, AMirrorRefusesAnotherStartPointEvenOfAServerThatDoesNotExist) {
    ASSERT_EQ(Sync().exitCode, 0) << Printed();
    // Nothing listens on port 1 of the loopback address, so a refusal naming the mirror's own
    // start point shows that the mirror check comes before any connection attempt.
    const std::string other = "Meridio://127.0.0.1:1/container/3";
    const DriverResult result = Run({"sync", other, "--into", MirrorDir().string()});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_THAT(result.err, HasSubstr(MirrorDir().string() + " mirrors " + StartPoint() + ", not " + other +
                                      "; nothing was changed."));
    EXPECT_THAT(MirrorFiles(), ElementsAre(Pair("Welcome.txt", "the server's welcome")));
}

// A first pass that cannot run takes away the directory it made, and keeps one the user made.
TEST_F(FirstPassTest, AFailedFirstPassLeavesNoDirectoryItMade) {
    // The three cases fail in different ways: a start point without a container id is a usage
    // error, port 1 cannot be reached, and container 99 is not on the server.
    const struct {
        std::string startPoint;
        std::string says;
    } cases[] = {
        {"Meridio://127.0.0.1:" + std::to_string(Server().Port()) + "/container", "see kova-sync help sync"},
        {"Meridio://127.0.0.1:1/container/1",
         "cannot open the start point \"Meridio://127.0.0.1:1/container/1\": cannot reach the server at "
         "127.0.0.1 port 1: connection refused"},
        {"Meridio://127.0.0.1:" + std::to_string(Server().Port()) + "/container/99",
         "API Error 22001: The container 99 does not exist."},
    };
    for (const auto& c : cases) {
        const DriverResult result = Run({"sync", c.startPoint, "--into", MirrorDir().string()});
        EXPECT_EQ(result.exitCode, 2) << Printed();
        EXPECT_THAT(result.err, HasSubstr(c.says)) << Printed();
        EXPECT_THAT(result.err, Not(HasSubstr("turn the filter's log on")));
        // MirrorDir did not exist before the run, so the failed pass must remove the directory it
        // created.
        EXPECT_FALSE(fs::exists(MirrorDir())) << c.startPoint;
    }
    // A directory the user made stays after the same failure, and it stays empty.
    fs::create_directories(MirrorDir());
    EXPECT_EQ(Run({"sync", cases[1].startPoint, "--into", MirrorDir().string()}).exitCode, 2);
    EXPECT_TRUE(fs::is_empty(MirrorDir()));
}

TEST_F(FirstPassTest, WithLoggingOnTheLastLineNamesTheLogFile) {
    // Settings are stored through the config command before the sync. The pass's log then goes
    // under "KOVA Logs" inside the LogDir set here.
    ASSERT_EQ(Run({"config", "set", "KOVA.LogDir", (work_.path() / "logs").string()}).exitCode, 0);
    ASSERT_EQ(Run({"config", "set", "KOVA.Log.Error", "1"}).exitCode, 0);
    const DriverResult result = Sync();
    ASSERT_EQ(result.exitCode, 0) << Printed();
    const std::string folder = (work_.path() / "logs" / "KOVA Logs").string();
    // rfind finds the last "\nLog: " line. The test then checks that the output ends with a
    // newline.
    const std::size_t named = result.out.rfind("\nLog: " + folder + "/kova-sync-");
    ASSERT_NE(named, std::string::npos) << Printed();
    EXPECT_EQ(result.out.back(), '\n');
    // The pass's file holds what the user's setting adds: here the log's set-up record.
    const std::string file = result.out.substr(named + 6, result.out.size() - named - 7);
    EXPECT_THAT(ReadText(file), HasSubstr("Logging initialised for "));
}

TEST_F(FirstPassTest, BadArgumentsExitWithTwo) {
    // Without --into there is no directory to mirror into, so the arguments are refused.
    EXPECT_EQ(Run({"sync", StartPoint()}).exitCode, 2);
    EXPECT_EQ(Run({"sync", StartPoint(), "--into", MirrorDir().string(), "--bogus"}).exitCode, 2);
    const DriverResult help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The help text lists exit codes, including 130 for an interrupted run.
    EXPECT_THAT(help.out, HasSubstr("130  stopped by Ctrl-C"));
}

} // namespace
} // namespace KovaSyncTest

// The command line as git-style tools have it: help on standard output with exit 0 from every
// command, options before or after the operands, unknown options and commands named, and settings
// checked by name and type before they are stored. Each case: arguments, exit code, first line.
#include "tests/kova-sync/DriverFixture.h"

#include <gmock/gmock.h>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// One row of the table: the arguments after the program name, the expected exit code (0 for
// success, 1 for a setting that is not set, 2 for a mistake on the command line), and what each
// stream must start with.
struct Case {
    std::vector<std::string> args;
    int exitCode;
    std::string firstOut; // the first line on standard output; empty: nothing there
    std::string firstErr; // the first line on standard error, or its start; empty: nothing there
};

// Returns the text up to the first newline. When there is none, find gives npos and substr(0,
// npos) keeps the whole text, so output without a newline is compared whole; "a\nb" gives "a".
std::string FirstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// Lets gtest show a failing row as its arguments joined by spaces, such as "sync --help ", instead
// of the struct's bytes.
void PrintTo(const Case& c, std::ostream* out) {
    for (const std::string& arg : c.args) {
        *out << arg << " ";
    }
}

// Only the first line of the general help. The help requests expect it on standard output and the
// empty command line on standard error.
const std::string kGeneral =
    "kova-sync plays the sync engine's part for the Meridio sync filter: it registers the";
// The first line of sync's help, which three different ways of asking must all print.
const std::string kSync = "mirror a repository folder into a local directory";

// The DWORD rows trace the check. "0x1" is read as hex 1, and the lower-case name is stored under
// its known spelling. 4294967295 (2^32 - 1) is the largest value taken, and 4294967296, one past
// it, is refused. "-1", "abc" and a bare "0x" are refused too. --force stores an unknown name, and
// --dword may also come before the name. Only the 4294967296 row spells out the whole refusal,
// because the others are compared by their start.
const Case kCases[] = {
    // Help, from anywhere, on standard output.
    {{"--help"}, 0, kGeneral, ""},
    {{"-h"}, 0, kGeneral, ""},
    {{"help"}, 0, kGeneral, ""},
    {{"help", "sync"}, 0, kSync, ""},
    {{"sync", "--help"}, 0, kSync, ""},
    {{"sync", "Meridio://srv/container/1", "--help"}, 0, kSync, ""},
    {{"register", "--help"},
     0,
     "register the sync filter (by default the one installed beside kova-sync)",
     ""},
    {{"help", "config", "set"}, 0, "set a setting for the current user", ""},
    {{"config", "unset", "--help"}, 0, "remove the current user's setting", ""},
    {{"search", "--help"}, 0, "find containers, folders and classes by title on a server", ""},
    {{"checkout", "--help"}, 0, "check a mirrored document out on the server (lock it)", ""},
    {{"cancel-checkout", "--help"}, 0, "cancel the checkout (remove the lock)", ""},
    {{"status", "--help"}, 0, "whether a mirrored document is checked out and changed on the server", ""},
    {{"link", "--help"}, 0, "the link text a mail carries in place of the document", ""},
    // Mistakes: named, on standard error, exit 2.
    {{}, 2, "", kGeneral},
    {{"frob"}, 2, "", "kova-sync: 'frob' is not a kova-sync command."},
    {{"help", "frob"}, 2, "", "kova-sync help: 'frob' is not a kova-sync command."},
    {{"sync", "Meridio://srv/container/1"}, 2, "", "kova-sync sync: --into is required"},
    {{"sync", "--into", "dir"}, 2, "", "kova-sync sync: START-POINT is required"},
    {{"sync", "Meridio://srv/container/1", "--into", "dir", "--bogus"},
     2,
     "",
     "kova-sync sync: The following argument was not expected: --bogus"},
    {{"config"}, 2, "", "kova-sync config: A subcommand is required"},
    {{"config", "set", "MeridioSync.DeleteType"}, 2, "", "kova-sync: MeridioSync.DeleteType needs a value"},
    // Settings: known names take their own type; a DWORD is checked.
    {{"config", "set", "MeridioSync.DeleteType", "2"},
     0,
     "MeridioSync.DeleteType = 2  (DWORD, user settings)",
     ""},
    {{"config", "set", "MeridioSync.DeleteType", "--dword", "3"},
     0,
     "MeridioSync.DeleteType = 3  (DWORD, user settings)",
     ""},
    {{"config", "set", "meridiosync.deletetype", "0x1"},
     0,
     "MeridioSync.DeleteType = 1  (DWORD, user settings)",
     ""},
    {{"config", "set", "KOVA.Log.Error", "4294967295"},
     0,
     "KOVA.Log.Error = 4294967295  (DWORD, user settings)",
     ""},
    {{"config", "set", "MeridioSync.DeleteType", "3", "--dword", "extra"},
     2,
     "",
     "kova-sync config set: The following argument was not expected: extra"},
    {{"config", "set", "MeridioSync.DeleteType", "4294967296"},
     2,
     "",
     "kova-sync: MeridioSync.DeleteType takes a DWORD: a number from 0 to 4294967295, in decimal or as 0x "
     "hex, not "
     "\"4294967296\"; nothing was stored."},
    {{"config", "set", "MeridioSync.DeleteType", "99999999999"},
     2,
     "",
     "kova-sync: MeridioSync.DeleteType takes a DWORD"},
    {{"config", "set", "MeridioSync.DeleteType", "abc"},
     2,
     "",
     "kova-sync: MeridioSync.DeleteType takes a DWORD"},
    {{"config", "set", "MeridioSync.DeleteType", "-1"},
     2,
     "",
     "kova-sync: MeridioSync.DeleteType takes a DWORD"},
    {{"config", "set", "MeridioSync.DeleteType", "0x"},
     2,
     "",
     "kova-sync: MeridioSync.DeleteType takes a DWORD"},
    {{"config", "set", "MeridioSync.UserName", "5", "--dword"},
     2,
     "",
     "kova-sync: MeridioSync.UserName is a string setting, not a DWORD; nothing was stored."},
    {{"config", "set", "MeridioSync.UsrName", "bob"},
     2,
     "",
     "kova-sync: MeridioSync.UsrName is not a setting kova-sync knows (did you mean MeridioSync.UserName?); "
     "nothing was stored."},
    {{"config", "set", "MeridioSync.UsrName", "bob", "--force"},
     0,
     "MeridioSync.UsrName = bob  (string, user settings)",
     ""},
    {{"config", "set", "--force", "--dword", "Custom.Count", "7"},
     0,
     "Custom.Count = 7  (DWORD, user settings)",
     ""},
    {{"config", "get", "MeridioSync.AlwaysInherit"},
     1,
     "MeridioSync.AlwaysInherit is not set  (DWORD, default 0)",
     ""},
    {{"config", "unset", "MeridioSync.AlwaysInherit"},
     1,
     "MeridioSync.AlwaysInherit is not set in the user settings",
     ""},
};

// Each instance runs the driver through the fixture with one row of kCases.
class CommandLineTest : public DriverFixture, public ::testing::WithParamInterface<Case> {};

TEST_P(CommandLineTest, ExitsWithItsCodeAndSaysSoFirst) {
    const Case& c = GetParam();
    // Run gives the exit code and the full text of both streams.
    const DriverResult result = Run(c.args);
    EXPECT_EQ(result.exitCode, c.exitCode) << Printed();
    // An empty expectation means the stream must be wholly empty, not just have an empty first
    // line.
    if (c.firstOut.empty()) {
        EXPECT_EQ(result.out, "");
    } else {
        EXPECT_EQ(FirstLine(result.out), c.firstOut) << Printed();
    }
    if (c.firstErr.empty()) {
        EXPECT_EQ(result.err, "");
    } else {
        // Only the start of the first line is compared, so a row can give just the opening of a
        // long message. A first line shorter than the expectation is kept whole by substr, and
        // then it fails to match.
        EXPECT_EQ(FirstLine(result.err).substr(0, c.firstErr.size()), c.firstErr) << Printed();
    }
}

// ValuesIn makes one test per row. The instances are named by index, and PrintTo shows the
// arguments.
INSTANTIATE_TEST_SUITE_P(Arguments, CommandLineTest, ::testing::ValuesIn(kCases));

class VersionTest : public DriverFixture {};

// The driver's version, then the registered filter's with its file; before registration, that none is.
TEST_F(VersionTest, VersionTellsTheDriversAndTheFiltersVersion) {
    const DriverResult before = Run({"--version"});
    EXPECT_EQ(before.exitCode, 0) << Printed();
    EXPECT_THAT(before.out, ::testing::MatchesRegex("kova-sync [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+\n"
                                                    "Meridio sync filter: not registered .*\n"));
    // Registering for the current user turns the filter line from "not registered" into a version
    // and a file path. An ASSERT stops here, because the check after it would mean nothing without
    // the registration.
    ASSERT_EQ(Run({"register", "--user"}).exitCode, 0) << Printed();
    const DriverResult after = Run({"--version"});
    EXPECT_EQ(after.exitCode, 0) << Printed();
    // The filter line must give a four-part version and, in parentheses, a path starting with a
    // slash whose file name begins KOVAMeridioSync64.
    EXPECT_THAT(after.out, ::testing::MatchesRegex("kova-sync ([0-9.]+)\n"
                                                   "Meridio sync filter [0-9]+\\.[0-9]+\\.[0-9]+\\.[0-9]+ "
                                                   "\\(/.*KOVAMeridioSync64[^/]*\\)\n"));
    EXPECT_EQ(after.err, "");
}

class SettingsCommandTest : public DriverFixture {};

// get and list both show the value as eight asterisks, while the registry file the fixture keeps
// in its work directory holds the real value. That shows the password was stored, not dropped.
TEST_F(SettingsCommandTest, ThePasswordIsStoredButNeverShown) {
    ASSERT_EQ(Run({"config", "set", "MeridioSync.UserPassword", "s3cret"}).exitCode, 0);
    const DriverResult get = Run({"config", "get", "MeridioSync.UserPassword"});
    EXPECT_EQ(get.out, "MeridioSync.UserPassword = ********  (string, user settings)\n");
    const DriverResult list = Run({"config", "list"});
    EXPECT_THAT(list.out, HasSubstr("MeridioSync.UserPassword = ********"));
    EXPECT_THAT(list.out + get.out, Not(HasSubstr("s3cret")));
    EXPECT_THAT(ReadText(work_.path() / "registry" / "HKEY_CURRENT_USER.reg"), HasSubstr("s3cret"));
}

// After unset, get exits 1 as it does for any unset setting. list still names the removed DWORD
// with its default of 3 and no source, and the string set earlier keeps its value line.
TEST_F(SettingsCommandTest, UnsetRemovesTheSettingAndListShowsTheRestWithDefaults) {
    ASSERT_EQ(Run({"config", "set", "MeridioSync.DeleteType", "1"}).exitCode, 0);
    ASSERT_EQ(Run({"config", "set", "MeridioSync.UserName", "alice"}).exitCode, 0);
    EXPECT_EQ(Run({"config", "unset", "MeridioSync.DeleteType"}).out,
              "Removed MeridioSync.DeleteType from the user settings\n");
    EXPECT_EQ(Run({"config", "get", "MeridioSync.DeleteType"}).exitCode, 1);
    const DriverResult list = Run({"config", "list"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_THAT(list.out, HasSubstr("  MeridioSync.UserName = alice  (string, user settings)\n"));
    // The expected text ends at the space after the colon, so whatever list prints after it is not
    // checked.
    EXPECT_THAT(list.out, HasSubstr("  MeridioSync.DeleteType  (DWORD, default 3): "));
}

} // namespace
} // namespace KovaSyncTest

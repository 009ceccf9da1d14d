// On a terminal a pass shows a progress line, rewritten in place: the items done of the pass's items
// and the download under way. In a pipe or a file, and with --quiet, none of it is written; the
// summary line is there either way.
#include "tests/kova-sync/DriverFixture.h"

#include <gmock/gmock.h>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ProgressLineTest : public DriverFixture {
protected:
    void ServeThreeDocuments() {
        Serve("<container id=\"1\" title=\"Library\" dir=\"lib\">" + DocumentXml(11, "a.txt") +
                  DocumentXml(12, "b.txt") + DocumentXml(13, "c.txt") + "</container>",
              {{"lib/a.txt", "a"}, {"lib/b.txt", "b"}, {"lib/c.txt", "c"}});
    }
};

const std::string kSummary = "Summary: 1 folders; documents: 3 downloaded";

TEST_F(ProgressLineTest, ATerminalShowsTheItemsDoneAndTheDownloadUnderWay) {
    ServeThreeDocuments();
    const DriverResult result = RunOnTerminal({"sync", StartPoint(), "--into", MirrorDir().string()});
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.out, HasSubstr("\r\033[K[0/3] downloading "));
    EXPECT_THAT(result.out, HasSubstr("\r\033[K[2/3] downloading "));
    EXPECT_THAT(result.out, HasSubstr(kSummary));
    // The line is gone before the summary is written.
    EXPECT_EQ(result.out.find('\033', result.out.find(kSummary)), std::string::npos);
}

TEST_F(ProgressLineTest, ALargeDownloadShowsItsBytes) {
    Serve("<container id=\"1\" title=\"Library\" dir=\"lib\">" + DocumentXml(11, "scan.tif") + "</container>",
          {{"lib/scan.tif", std::string(3 * 1024 * 1024, 's')}});
    const DriverResult result = RunOnTerminal({"sync", StartPoint(), "--into", MirrorDir().string()});
    EXPECT_EQ(result.exitCode, 0) << Printed();
    EXPECT_THAT(result.out, HasSubstr("downloading scan.tif: 3.0 MB of 3.0 MB"));
    EXPECT_THAT(result.out, HasSubstr("new      scan.tif (3.0 MB"));
}

TEST_F(ProgressLineTest, APipeAndQuietShowNoProgress) {
    ServeThreeDocuments();
    const struct {
        const char* how;
        DriverResult result;
    } runs[] = {
        {"into a file", Sync()},
        {"--quiet on a terminal",
         RunOnTerminal({"sync", StartPoint(), "--into", MirrorDir().string() + "-2", "--quiet"})},
    };
    for (const auto& run : runs) {
        EXPECT_EQ(run.result.exitCode, 0) << run.how << "\n" << run.result.out << run.result.err;
        EXPECT_THAT(run.result.out, HasSubstr(kSummary)) << run.how;
        EXPECT_THAT(run.result.out, Not(HasSubstr("downloading"))) << run.how;
        EXPECT_THAT(run.result.out, Not(HasSubstr("\033"))) << run.how;
        EXPECT_THAT(run.result.out, Not(HasSubstr("[1/3]"))) << run.how;
    }
}

} // namespace
} // namespace KovaSyncTest

// A file is read once, from one descriptor opened without following a link: a name swapped for a link
// or a pipe between the scan and the read is refused, never read, and a copy for the server is made
// afresh and private from that same descriptor.
#include "kova-sync/mirror/FileState.h"
#include "tests/Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

namespace KovaSyncTest {
namespace {
namespace fs = std::filesystem;

class FileStateTest : public ::testing::Test {
protected:
    FileStateTest() {
        std::ofstream(Path("private.txt")) << "the user's private text";
        std::ofstream(Path("doc.txt")) << "the document";
        fs::create_symlink(Path("private.txt"), Path("link.txt"));
        ::mkfifo(Path("pipe").c_str(), 0600);
    }
    fs::path Path(const char* name) const { return dir_.path() / name; }

    TestSupport::TempDirectory dir_;
};

TEST_F(FileStateTest, ALinkOrPipeIsNeitherDescribedNorCopied) {
    for (const char* name : {"link.txt", "pipe"}) {
        EXPECT_THROW(KovaSync::DescribeFile(Path(name)), fs::filesystem_error) << name;
        EXPECT_THROW(KovaSync::CopyFileOut(Path(name), Path("copy")), fs::filesystem_error) << name;
        EXPECT_FALSE(fs::exists(Path("copy"))) << name;
    }
}

TEST_F(FileStateTest, ACopyIsNewPrivateAndDescribedAsTheFileIs) {
    const mode_t before = ::umask(022);
    const KovaSync::ContentState copied = KovaSync::CopyFileOut(Path("doc.txt"), Path("copy"));
    ::umask(before);
    const KovaSync::ContentState described = KovaSync::DescribeFile(Path("doc.txt"));
    EXPECT_EQ(copied.hash, described.hash);
    EXPECT_EQ(copied.size, described.size);
    EXPECT_EQ(KovaSync::DescribeFile(Path("copy")).hash, described.hash);
    EXPECT_EQ(fs::status(Path("copy")).permissions() & fs::perms::mask,
              fs::perms::owner_read | fs::perms::owner_write);
    // A name that is taken, or a link planted in the copy's place, is never written through.
    fs::create_symlink(Path("private.txt"), Path("planted"));
    for (const char* taken : {"copy", "planted"}) {
        EXPECT_THROW(KovaSync::CopyFileOut(Path("doc.txt"), Path(taken)), fs::filesystem_error) << taken;
    }
    EXPECT_EQ(KovaSync::DescribeFile(Path("private.txt")).size, 23);
}

} // namespace
} // namespace KovaSyncTest

/*
 * Exercises the platform layer's CopyFileExW and GetTempFileNameW against real files in a fresh
 * temporary directory per test. Each test writes its inputs with the standard library, calls the
 * Windows-style function with wide paths built by Path, then checks file content, existence, mode
 * and the thread's last error. Progress callbacks go to ScriptedProgress, which records every call
 * into a ProgressScript and answers from its script, so a test can cancel, stop or quiet a copy at
 * a chosen call and then count the calls.
 */
#include "Platform/FileCopy.h"
#include "Platform/FileApi.h"
#include "Platform/WinBase.h"
#include "Platform/WinError.h"
#include "tests/Support/TempDirectory.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

// Reads the whole file as raw bytes by streaming its buffer into a string.
std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

// Creates or truncates the file and writes content in binary mode; the temporary stream flushes
// and closes at the end of the statement.
void WriteFile(const std::filesystem::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
}

// Records each call and answers with the scripted verdicts (PROGRESS_CONTINUE once they run out).
struct ProgressScript {
    // Verdicts by call position: the first call gets answers[0], the second answers[1], and so on.
    std::vector<DWORD> answers;
    // Reason code of each call in call order; its size is the number of calls made so far.
    std::vector<DWORD> reasons;
    // Bytes done at each call, kept parallel to reasons.
    std::vector<LONGLONG> transferred;
};

// Progress routine whose data pointer is a ProgressScript. It checks that done never exceeds
// total, records the call, then answers by the call's position. With answers {CONTINUE, CANCEL},
// the first call continues, the second cancels, and any third would get PROGRESS_CONTINUE.
DWORD CALLBACK ScriptedProgress(LARGE_INTEGER total, LARGE_INTEGER done, LARGE_INTEGER, LARGE_INTEGER, DWORD,
                                DWORD reason, HANDLE, HANDLE, LPVOID data) {
    auto* script = static_cast<ProgressScript*>(data);
    EXPECT_GE(total.QuadPart, done.QuadPart);
    script->reasons.push_back(reason);
    script->transferred.push_back(done.QuadPart);
    // Zero-based index of this call, taken after the push, so the first call is 0.
    const size_t call = script->reasons.size() - 1;
    return call < script->answers.size() ? script->answers[call] : PROGRESS_CONTINUE;
}

class FileCopy : public ::testing::Test {
protected:
    std::wstring Path(const char* name) const { return (dir.path() / name).wstring(); }

    TestSupport::TempDirectory dir;
};

// Copies 204807 bytes (200 * 1024 + 7) over an existing three-byte file. The first progress call
// must be the stream switch at 0 bytes, the last a finished chunk at the full size, and the copy
// must carry the source's write time.
TEST_F(FileCopy, CopiesLargeContentAndReplacesTheDestination) {
    const std::string content(200 * 1024 + 7, 'x');
    WriteFile(dir.path() / "src.bin", content);
    WriteFile(dir.path() / "dst.bin", "old");
    ProgressScript script;
    ASSERT_TRUE(
        CopyFileExW(Path("src.bin").c_str(), Path("dst.bin").c_str(), ScriptedProgress, &script, nullptr, 0));
    EXPECT_EQ(ReadAll(dir.path() / "dst.bin"), content);
    // At least two calls are required so that front and back are distinct calls.
    ASSERT_GE(script.reasons.size(), 2u);
    EXPECT_EQ(script.reasons.front(), CALLBACK_STREAM_SWITCH);
    EXPECT_EQ(script.transferred.front(), 0);
    EXPECT_EQ(script.reasons.back(), CALLBACK_CHUNK_FINISHED);
    EXPECT_EQ(script.transferred.back(), static_cast<LONGLONG>(content.size()));
    EXPECT_EQ(std::filesystem::last_write_time(dir.path() / "dst.bin"),
              std::filesystem::last_write_time(dir.path() / "src.bin"));
}

// Each failing case must return FALSE with its own last error; a directory used as either source
// or destination counts as access denied. The final check shows that the fail-if-exists case left
// there.txt untouched.
TEST_F(FileCopy, ReportsWindowsErrors) {
    WriteFile(dir.path() / "src.txt", "abc");
    WriteFile(dir.path() / "there.txt", "keep");
    struct Case {
        std::wstring source;
        std::wstring destination;
        DWORD flags;
        LONG error;
    };
    const std::vector<Case> cases = {
        {Path("missing.txt"), Path("out.txt"), 0, ERROR_FILE_NOT_FOUND},
        {Path("src.txt"), Path("no-dir") + L"\\out.txt", 0, ERROR_PATH_NOT_FOUND},
        {Path("src.txt"), Path("there.txt"), COPY_FILE_FAIL_IF_EXISTS, ERROR_FILE_EXISTS},
        {dir.wide(), Path("out.txt"), 0, ERROR_ACCESS_DENIED},
        {Path("src.txt"), dir.wide(), 0, ERROR_ACCESS_DENIED},
    };
    for (const Case& c : cases) {
        // Cleared first so that a code left over from the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(
            CopyFileExW(c.source.c_str(), c.destination.c_str(), nullptr, nullptr, nullptr, c.flags));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(c.error));
    }
    EXPECT_EQ(ReadAll(dir.path() / "there.txt"), "keep");
}

TEST_F(FileCopy, ReadOnlyDestinationIsRefusedAndKept) {
    WriteFile(dir.path() / "src.txt", "new");
    WriteFile(dir.path() / "locked.txt", "old");
    // Owner read only, so replacing this file must fail with access denied and leave the old
    // content.
    std::filesystem::permissions(dir.path() / "locked.txt", std::filesystem::perms::owner_read);
    EXPECT_FALSE(
        CopyFileExW(Path("src.txt").c_str(), Path("locked.txt").c_str(), nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));
    EXPECT_EQ(ReadAll(dir.path() / "locked.txt"), "old");
}

TEST_F(FileCopy, ACopyOntoItselfIsASharingViolationAndKeepsTheFile) {
    WriteFile(dir.path() / "doc.txt", "content");
    std::filesystem::create_directory(dir.path() / "sub");
    std::filesystem::create_symlink(dir.path() / "doc.txt", dir.path() / "symlink.txt");
    std::filesystem::create_hard_link(dir.path() / "doc.txt", dir.path() / "hardlink.txt");
    // Names of the same file: the path itself, a detour through sub and back with .., a symbolic
    // link and a hard link. The content is checked after each attempt, so a copy that truncated
    // its source would show.
    for (const std::wstring& destination :
         {Path("doc.txt"), Path("sub") + L"\\..\\doc.txt", Path("symlink.txt"), Path("hardlink.txt")}) {
        SetLastError(0);
        EXPECT_FALSE(CopyFileExW(Path("doc.txt").c_str(), destination.c_str(), nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
        EXPECT_EQ(ReadAll(dir.path() / "doc.txt"), "content");
    }
    // From the link onto the file it names, too.
    EXPECT_FALSE(
        CopyFileExW(Path("symlink.txt").c_str(), Path("doc.txt").c_str(), nullptr, nullptr, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(ReadAll(dir.path() / "doc.txt"), "content");
}

TEST_F(FileCopy, ASourceInAMissingFolderIsPathNotFound) {
    WriteFile(dir.path() / "file.txt", "x");
    // A missing folder and a regular file used as a folder both give path-not-found, and no output
    // file may appear.
    for (const std::wstring& source : {Path("no-dir") + L"\\src.txt", Path("file.txt") + L"\\src.txt"}) {
        SetLastError(0);
        EXPECT_FALSE(CopyFileExW(source.c_str(), Path("out.txt").c_str(), nullptr, nullptr, nullptr, 0));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
    }
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "out.txt"));
}

TEST_F(FileCopy, CancelRemovesThePartialCopyStopKeepsIt) {
    WriteFile(dir.path() / "src.bin", std::string(200 * 1024, 'y'));
    // Both scripts let the first call continue and end the copy at the second. Cancel deletes the
    // partial destination while stop leaves it in place; both report ERROR_REQUEST_ABORTED.
    ProgressScript cancel{{PROGRESS_CONTINUE, PROGRESS_CANCEL}, {}, {}};
    EXPECT_FALSE(CopyFileExW(Path("src.bin").c_str(), Path("cancelled.bin").c_str(), ScriptedProgress,
                             &cancel, nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    // Exactly two calls: no further call follows the cancel.
    EXPECT_EQ(cancel.reasons.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "cancelled.bin"));

    ProgressScript stop{{PROGRESS_CONTINUE, PROGRESS_STOP}, {}, {}};
    EXPECT_FALSE(CopyFileExW(Path("src.bin").c_str(), Path("stopped.bin").c_str(), ScriptedProgress, &stop,
                             nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "stopped.bin"));
}

TEST_F(FileCopy, CancelAtTheStartAndCancelFlag) {
    WriteFile(dir.path() / "src.txt", "abc");
    // A cancel on the very first call, and then a cancel flag already TRUE before the call, both
    // abort without leaving a destination file.
    ProgressScript cancelAtStart{{PROGRESS_CANCEL}, {}, {}};
    EXPECT_FALSE(CopyFileExW(Path("src.txt").c_str(), Path("a.txt").c_str(), ScriptedProgress, &cancelAtStart,
                             nullptr, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.txt"));

    BOOL cancelled = TRUE;
    EXPECT_FALSE(
        CopyFileExW(Path("src.txt").c_str(), Path("b.txt").c_str(), nullptr, nullptr, &cancelled, 0));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_REQUEST_ABORTED));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.txt"));
}

TEST_F(FileCopy, QuietStopsTheCallsButNotTheCopy) {
    WriteFile(dir.path() / "src.bin", std::string(200 * 1024, 'z'));
    // PROGRESS_QUIET on the first call ends the callbacks, so one call is recorded, yet all 204800
    // bytes still arrive.
    ProgressScript quiet{{PROGRESS_QUIET}, {}, {}};
    EXPECT_TRUE(
        CopyFileExW(Path("src.bin").c_str(), Path("dst.bin").c_str(), ScriptedProgress, &quiet, nullptr, 0));
    EXPECT_EQ(quiet.reasons.size(), 1u);
    EXPECT_EQ(ReadAll(dir.path() / "dst.bin").size(), 200u * 1024);
}

TEST_F(FileCopy, TempFileNamesAreNumberedAndReserved) {
    wchar_t first[MAX_PATH];
    wchar_t second[MAX_PATH];
    // Unique 0 lets the function pick the number and create the file, so two calls give two
    // different existing files.
    const UINT a = GetTempFileNameW(dir.wide().c_str(), L"LSxyz", 0, first);
    const UINT b = GetTempFileNameW(dir.wide().c_str(), L"LSxyz", 0, second);
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    EXPECT_NE(std::wstring(first), std::wstring(second));
    EXPECT_NE(GetFileAttributesW(first), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesW(second), INVALID_FILE_ATTRIBUTES);

    wchar_t named[MAX_PATH];
    // A nonzero unique is used as given: 0x1A2B becomes LS1A2B.TMP, the number returned, and no
    // file is created.
    EXPECT_EQ(GetTempFileNameW(dir.wide().c_str(), L"LS", 0x1A2B, named), 0x1A2Bu);
    EXPECT_EQ(std::wstring(named), dir.wide() + L"\\LS1A2B.TMP");
    EXPECT_EQ(GetFileAttributesW(named), INVALID_FILE_ATTRIBUTES);

    // A directory that does not exist gives 0 and ERROR_DIRECTORY.
    EXPECT_EQ(GetTempFileNameW((dir.wide() + L"\\missing").c_str(), L"LS", 0, named), 0u);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_DIRECTORY));
}

TEST_F(FileCopy, TheCopyHasTheModeOfANewFileUnderTheUmaskAndKeepsOnlyReadOnly) {
    // With umask 022 a new file gets 0666 & ~022 = 0644. Setuid, setgid, sticky and narrower owner
    // bits of the source are dropped (06777, 01777 and 0600 all give 0644); only a source with no
    // write bits, such as 0555, gives 0444.
    const mode_t umaskBefore = umask(022);
    struct Case {
        mode_t source;
        mode_t copy;
    };
    for (const Case& c : {Case{06777, 0644}, Case{01777, 0644}, Case{0600, 0644}, Case{0555, 0444}}) {
        SCOPED_TRACE(c.source);
        WriteFile(dir.path() / "share.bin", "content");
        ASSERT_EQ(chmod((dir.path() / "share.bin").c_str(), c.source), 0);
        // Removed so that each case creates the copy anew instead of replacing the previous one.
        std::filesystem::remove(dir.path() / "copy.bin");
        ASSERT_TRUE(
            CopyFileExW(Path("share.bin").c_str(), Path("copy.bin").c_str(), nullptr, nullptr, nullptr, 0));
        struct stat copied {};
        ASSERT_EQ(stat((dir.path() / "copy.bin").c_str(), &copied), 0);
        EXPECT_EQ(copied.st_mode & 07777, c.copy);
        // Gives the copy full owner permissions again after a read-only case.
        std::filesystem::permissions(dir.path() / "copy.bin", std::filesystem::perms::owner_all);
    }
    // Restores the process-wide umask so the change does not reach later tests.
    umask(umaskBefore);
}

} // namespace

// Uploads: the host adds a new local item to a synced folder or updates a changed one, and the filter
// sends the content as a DIME message (DMWS AddObject2), then links a new document to the folder.
#include "tests/KOVAMeridioSync/MeridioUploadFixture.h"

#include "Platform/Utf.h"
#include "tests/Support/TempDirectory.h"
#include "tests/VantrelCommon/ChildScenarios.h"
#include "tools/demo-meridio/soap/SoapReply.h"

#include <algorithm>
#include <fstream>
#include <functional>

namespace {

using namespace MeridioTest;

// One new-file upload: label names the instance; title, category and major are what the server
// must store and what AddObject2 must carry for fileName.
struct NewDocumentCase {
    const char* label;
    std::wstring fileName;
    std::string content;
    std::string title;
    int category;
    const char* major;
};

class MeridioNewDocument : public MeridioUpload, public ::testing::WithParamInterface<NewDocumentCase> {};

// After listing container 2, AddNew uploads the file. Newest reads back the newest stored document
// with the containers and parts that hold it.
TEST_P(MeridioNewDocument, IsStoredWithItsContentAndTitleAndLinkedToTheContainer) {
    const NewDocumentCase& c = GetParam();
    ASSERT_EQ(host.Register(host.Location(L"container", 2)), S_OK);
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    const auto item = NewMap();
    ASSERT_EQ(AddNew(c.fileName, c.content, item.get()), S_OK);

    const Stored stored = Newest();
    EXPECT_EQ(stored.document.content, c.content);
    EXPECT_EQ(stored.document.title, c.title);
    EXPECT_EQ(stored.document.categoryId, c.category);
    EXPECT_EQ(stored.containers, std::vector<long>{2});
    EXPECT_TRUE(stored.parts.empty());
    // The new item learns the document's server location as its file id.
    EXPECT_EQ(TestSupport::StrProp(*item, L"Mavisto.FromServerFileId").value_or(L""),
              host.Location(L"document", stored.document.id));
    EXPECT_NE(LastBodyOf("AddObject2").find(std::string("<major>") + c.major + "</major>"),
              std::string::npos);
    const auto actions = host.Actions();
    // An upload to a plain container needs no folder lookup and no mail information.
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "GetFolder2"), 0);
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "OutlookGetDocAdditionInfo"), 0);
}

// The cases show that only the last extension leaves the title and a name without a dot is kept
// whole. Empty and binary content are stored byte for byte, and a name with "&" and "<" is carried
// intact. The binary string is built with an explicit length of 5 because it holds NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, MeridioNewDocument,
    ::testing::Values(NewDocumentCase{"dotted", L"report.final.docx", "abc", "report.final", 4, "false"},
                      NewDocumentCase{"noExtension", L"README", "0123456789", "README", 4, "false"},
                      NewDocumentCase{"empty", L"empty.txt", "", "empty", 4, "false"},
                      NewDocumentCase{"binary", L"b&w <1>.bin", std::string("\0\x01\xff\x7f\0", 5), "b&w <1>",
                                      4, "false"},
                      NewDocumentCase{"mail", L"note.msg", "mail body", "note", 5, "true"}),
    [](const auto& info) { return std::string(info.param.label); });

// declareAsRecords is the setting on folder 21, where nullopt means the folder has none. kind is
// the location kind the item's server file id must use.
struct RecordsFolderCase {
    const char* label;
    std::optional<bool> declareAsRecords;
    bool isRecord;
    const wchar_t* kind; // of the server file id
    const char* major;
};

class MeridioRecordsFolderUpload : public MeridioUpload,
                                   public ::testing::WithParamInterface<RecordsFolderCase> {};

// Folder 21's current part is 212. The document is entered in that part and linked to no
// container.
TEST_P(MeridioRecordsFolderUpload, EntersTheDocumentInTheCurrentPart) {
    const RecordsFolderCase& c = GetParam();
    host.Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
        // Changes only folder 21's setting in the demo repository, before the folder is listed.
        repository.FindContainer(21)->declareAsRecords = c.declareAsRecords;
    });
    ASSERT_EQ(host.ListFolder(host.Location(L"folder", 21)), S_OK);
    const auto item = NewMap();
    ASSERT_EQ(AddNew(L"contract.pdf", "signed", item.get()), S_OK);

    const Stored stored = Newest();
    EXPECT_EQ(stored.document.content, "signed");
    EXPECT_EQ(stored.document.isRecord, c.isRecord);
    EXPECT_EQ(stored.parts, std::vector<long>{212});
    EXPECT_TRUE(stored.containers.empty());
    EXPECT_EQ(TestSupport::StrProp(*item, L"Mavisto.FromServerFileId").value_or(L""),
              host.Location(c.kind, stored.document.id));
    EXPECT_NE(LastBodyOf("AddObject2").find(std::string("<major>") + c.major + "</major>"),
              std::string::npos);
}

// A folder without the setting stores a plain document, just as one set to false does.
INSTANTIATE_TEST_SUITE_P(Settings, MeridioRecordsFolderUpload,
                         ::testing::Values(RecordsFolderCase{"noSetting", std::nullopt, false, L"document",
                                                             "false"},
                                           RecordsFolderCase{"documents", false, false, L"document", "false"},
                                           RecordsFolderCase{"records", true, true, L"record", "true"}),
                         [](const auto& info) { return std::string(info.param.label); });

// An update is a new version of document 102: one more version, the new content, the latest file
// name taken from the second argument, and no lock left afterwards.
TEST_F(MeridioUpload, AnUpdateAddsAVersionUnderTheLockAndReleasesIt) {
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    const auto item = host.Item(IndexOf(host, 102));
    item->Set(L"Mavisto.IsContentChanged", LONG(1));
    const auto localPath = temp.path() / "plan.md";
    std::ofstream(localPath) << "new plan";

    // The version count before the update, to check that exactly one is added.
    size_t versions = 0;
    host.Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
        versions = repository.FindDocument(102)->versions.size();
    });

    ASSERT_EQ(host.Sync()->raw_UpdateDocument(_bstr_t(localPath.c_str()), _bstr_t(L"Project plan 2024.md"),
                                              nullptr, item.get()),
              S_OK);
    host.Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
        const DemoMeridio::Document& document = *repository.FindDocument(102);
        EXPECT_EQ(document.content, "new plan");
        EXPECT_EQ(document.versions.size(), versions + 1);
        EXPECT_EQ(document.Latest().fileName, "Project plan 2024.md");
        EXPECT_FALSE(document.lock.has_value());
    });
    const std::string body = LastBodyOf("AddObject2");
    EXPECT_NE(body.find("<docId>102</docId>"), std::string::npos) << body;
    EXPECT_NE(body.find("<major>false</major>"), std::string::npos) << body;
    // The AddObject2 body names docId 102 and has no DOCUMENTS table.
    EXPECT_EQ(body.find("DOCUMENTS"), std::string::npos) << body;
}

struct FailureCase {
    const char* label;
    // true makes the folder disappear before the upload.
    bool deleteFolder; // else the server refuses the new document with a fault
};

class MeridioFailedUpload : public MeridioUpload, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(MeridioFailedUpload, MarksTheItemAndStoresNothing) {
    const FailureCase& c = GetParam();
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 3)), S_OK);
    // A snapshot of the newest stored document; the same id afterwards shows nothing new was
    // stored.
    const Stored before = Newest();
    if (c.deleteFolder) {
        host.Server().ChangeRepository(
            [](DemoMeridio::Repository& repository) { repository.DeleteContainer(3); });
    } else {
        host.Server().RefuseNextRequest("/dmws/", "AddObject2",
                                        "API Error 21020: A document's title cannot be empty.");
    }
    const auto item = NewMap();
    // The refusal recorded on the item is reported as one, and the item gets no server identity.
    EXPECT_EQ(AddNew(L"a.txt", "content", item.get()), S_FALSE);
    EXPECT_EQ(TestSupport::StrProp(*item, L"Mavisto.SyncIssueType").value_or(L""), L"ERROR");
    EXPECT_FALSE(TestSupport::StrProp(*item, L"Mavisto.SyncIssueMessage").value_or(L"").empty());
    // None of the item's server identity properties may be set after a failed upload.
    for (const wchar_t* name : {L"UniqueId", L"Mavisto.FromServerFileId", L"Mavisto.FromServerFileName",
                                L"DisplayName", L"Mavisto.FromServerFileUrl"}) {
        EXPECT_FALSE(TestSupport::StrProp(*item, name)) << Platform::WideToUtf8(name);
    }
    EXPECT_FALSE(TestSupport::NumProp(*item, L"VersionId"));
    EXPECT_EQ(Newest().document.id, before.document.id);
}

INSTANTIATE_TEST_SUITE_P(Failures, MeridioFailedUpload,
                         ::testing::Values(FailureCase{"folderGone", true},
                                           FailureCase{"refusedByServer", false}),
                         [](const auto& info) { return std::string(info.param.label); });

// With the lock held by someone else, UpdateDocument returns E_FAIL. The content stays as it was
// and AddObject2 is never sent.
TEST_F(MeridioUpload, AnUpdateOfADocumentLockedByAnotherUserFails) {
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    host.Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        repository.FindDocument(102)->lock = DemoMeridio::Lock{"someone else", "2024-01-01T00:00:00Z"};
    });
    const auto item = host.Item(IndexOf(host, 102));
    item->Set(L"Mavisto.IsContentChanged", LONG(1));
    const auto localPath = temp.path() / "plan.md";
    std::ofstream(localPath) << "new plan";
    EXPECT_EQ(host.Sync()->raw_UpdateDocument(_bstr_t(localPath.c_str()), _bstr_t(L"Project plan 2024.md"),
                                              nullptr, item.get()),
              E_FAIL);
    EXPECT_EQ(host.ContentOf(102).find("new plan"), std::string::npos);
    const auto actions = host.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddObject2"), 0);
}

// A local file that cannot be read fails with E_FAIL before AddObject2 is sent.
TEST_F(MeridioUpload, AMissingLocalFileFailsBeforeAnythingIsStored) {
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    const auto item = NewMap();
    EXPECT_EQ(host.Sync()->raw_AddNewDocument(_bstr_t((temp.path() / "missing.txt").c_str()),
                                              _bstr_t(L"missing.txt"), nullptr, item.get()),
              E_FAIL);
    const auto actions = host.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddObject2"), 0);
}

TEST_F(MeridioUpload, AFileTooLargeForOneDimeRecordIsRefusedBeforeItsContentIsSent) {
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    const auto localPath = temp.path() / "huge.bin";
    std::ofstream(localPath).close();
    // 2^32 + 1 bytes is one byte more than a DIME record's 32-bit data length can describe. The
    // size must be refused with E_INVALIDARG before any content goes out.
    std::filesystem::resize_file(localPath, (std::uintmax_t{1} << 32) + 1); // sparse: takes no disk space
    const auto item = NewMap();
    EXPECT_EQ(host.Sync()->raw_AddNewDocument(_bstr_t(localPath.c_str()), _bstr_t(L"huge.bin"), nullptr,
                                              item.get()),
              E_INVALIDARG);
    const auto actions = host.Actions();
    EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddObject2"), 0);
}

struct FailedUpdateCase {
    const char* label;
    bool localFileMissing;
    // Applied to the reply of AddObject2 when given.
    std::function<void(DemoMeridio::HttpReply&)> rewrite;
};

class MeridioFailedUpdate : public MeridioUpload, public ::testing::WithParamInterface<FailedUpdateCase> {};

// The result of UpdateDocument is not checked here; each failure only has to leave document 102
// without a lock.
TEST_P(MeridioFailedUpdate, LeavesTheDocumentUnlocked) {
    const FailedUpdateCase& c = GetParam();
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    const auto item = host.Item(IndexOf(host, 102));
    item->Set(L"Mavisto.IsContentChanged", LONG(1));
    const auto localPath = temp.path() / "plan.md";
    if (!c.localFileMissing) {
        std::ofstream(localPath) << "new plan";
    }
    // Only the next AddObject2 reply is rewritten, and only in the cases that give a rewrite.
    if (c.rewrite) {
        host.Server().RewriteNextReply("AddObject2", c.rewrite);
    }
    host.Sync()->raw_UpdateDocument(_bstr_t(localPath.c_str()), _bstr_t(L"Project plan 2024.md"), nullptr,
                                    item.get());
    host.Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        EXPECT_FALSE(repository.FindDocument(102)->lock.has_value());
    });
    if (c.localFileMissing) {
        // The file is read before the lock would be taken.
        const auto actions = host.Actions();
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "ApplyChanges"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, MeridioFailedUpdate,
    ::testing::Values(FailedUpdateCase{"localFileMissing", true, nullptr},
                      FailedUpdateCase{"uploadRefused", false,
                                       [](DemoMeridio::HttpReply& reply) {
                                           reply = DemoMeridio::FaultReply(DemoMeridio::ServerFault(
                                               "API Error 21050: The disk is full."));
                                       }},
                      FailedUpdateCase{"replyWithoutDocumentId", false,
                                       [](DemoMeridio::HttpReply& reply) {
                                           const std::string id = "<docId>102</docId>";
                                           reply.body.replace(reply.body.find(id), id.size(), "");
                                       }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(MeridioUpload, ARecordsFolderWithoutItsCurrentPartStoresNothing) {
    // The document could not be entered in any part: it would be stored in no folder at all.
    const struct {
        const char* label;
        std::function<void(DemoMeridio::HttpReply&)> rewrite;
        HRESULT hr;
        const wchar_t* issue; // the sync issue marked on the item
    } cases[] = {
        {"refused",
         [](DemoMeridio::HttpReply& reply) {
             reply =
                 DemoMeridio::FaultReply(DemoMeridio::ServerFault("API Error 30001: Folder unavailable."));
         },
         S_FALSE, L"ERROR"},
        {"noPart",
         [](DemoMeridio::HttpReply& reply) {
             const std::string part = "<currentPartId>212</currentPartId>";
             reply.body.replace(reply.body.find(part), part.size(), "<currentPartId />");
         },
         E_FAIL, L""},
    };
    const auto localPath = temp.path() / "contract.pdf";
    std::ofstream(localPath) << "signed";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case uses its own host, so its GetFolder2 rewrite and the sync state it leaves
        // cannot reach the other case.
        MeridioHost fresh;
        ASSERT_EQ(fresh.ListFolder(fresh.Location(L"folder", 21)), S_OK);
        // The rewrite is set after the listing, so it hits the folder lookup made during the
        // upload.
        fresh.Server().RewriteNextReply("GetFolder2", c.rewrite);
        const auto item = NewMap();
        EXPECT_EQ(fresh.Sync()->raw_AddNewDocument(_bstr_t(localPath.c_str()), _bstr_t(L"contract.pdf"),
                                                   nullptr, item.get()),
                  c.hr);
        EXPECT_EQ(TestSupport::StrProp(*item, L"Mavisto.SyncIssueType").value_or(L""), c.issue);
        const auto actions = fresh.Actions();
        // No content is sent and no change is applied in either case.
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "AddObject2"), 0);
        EXPECT_EQ(std::count(actions.begin(), actions.end(), "ApplyChanges"), 0);
    }
}

} // namespace

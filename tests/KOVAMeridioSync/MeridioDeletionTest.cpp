// Documents deleted through the host's interfaces. MeridioSync.DeleteType is read once per process, so
// each setting runs in a child process: what the server is asked (part list, reference count, the
// document row, the removal diffgrams) and what is left on it afterwards. Records are never deleted.
#include "tests/KOVAMeridioSync/MeridioServerFixture.h"
#include "tests/KOVAMeridioSync/RepositoryState.h"
#include "tests/VantrelCommon/ChildScenarios.h"

#include "Platform/Utf.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

namespace {

using namespace MeridioTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;

// What one raw_DeleteItem call returned: the HRESULT and the error text copied out of its BSTR,
// empty when none was set.
struct Deleted {
    HRESULT hr = E_FAIL;
    std::wstring errorText;
};

// Deletes the listed document at the location as the host does.
Deleted DeleteDocument(MeridioHost& host, const std::wstring& location) {
    // The host names the document only through the server file id on the item map; nothing else is
    // set.
    auto item = NewMap();
    item->Set(L"Mavisto.FromServerFileId", location);
    BSTR errorText = nullptr;
    Deleted deleted;
    deleted.hr = host.Query<ILSDeleteableSyncFilter>()->raw_DeleteItem(item.get(), &errorText);
    // The text is copied into the wstring before SysFreeString, so it outlives the BSTR;
    // SysFreeString on a null BSTR does nothing.
    deleted.errorText = errorText == nullptr ? L"" : errorText;
    SysFreeString(errorText);
    return deleted;
}

// The child lists $KOVA_DELETE_FOLDER (kind/id), deletes the document $KOVA_DELETE_DOCUMENT (kind/id)
// and reports to $KOVA_DELETE_REPORT: the result, the error text, the document's state on the server,
// then one line per request after the listing: action, TAB, body.
KOVA_CHILD_SCENARIO(MeridioDelete) {
    // The listing below binds the filter to the folder, and that binding is what the deletion then
    // runs against.
    MeridioHost host;
    // Turns "kind/id", such as "document/102", into the host's location: the text before the slash
    // is the kind and the number after it is the id.
    const auto location = [&](const char* variable) {
        const std::string text = std::getenv(variable);
        const std::size_t slash = text.find('/');
        return host.Location(Platform::Utf8ToWide(text.substr(0, slash)), std::stol(text.substr(slash + 1)));
    };
    ASSERT_EQ(host.ListFolder(location("KOVA_DELETE_FOLDER")), S_OK);
    // The count is taken now, so the report holds only the requests that the deletion caused and
    // not those of the listing.
    const std::size_t listed = host.Server().ReceivedRequests().size();
    const std::wstring document = location("KOVA_DELETE_DOCUMENT");
    const Deleted deleted = DeleteDocument(host, document);
    // Binary mode writes bare newlines, which RunDeletion then splits on with getline.
    std::ofstream report(std::getenv("KOVA_DELETE_REPORT"), std::ios::binary);
    report << deleted.hr << "\n"
           << Platform::WideToUtf8(deleted.errorText) << "\n"
           << StateOf(host, DocumentIdOf(document)) << "\n";
    const std::vector<DemoMeridio::IncomingRequest> requests = host.Server().ReceivedRequests();
    // Each request after the listing becomes one line: the action name, a TAB, then the body.
    for (std::size_t i = listed; i < requests.size(); ++i) {
        report << ActionOf(requests[i]) << "\t" << requests[i].body << "\n";
    }
}

// The parsed report: hr from the first line, the error text from the second, the state from the
// third, and then actions[i] and bodies[i] from the same request line.
struct Report {
    HRESULT hr = E_FAIL;
    std::string errorText;
    std::string state;
    std::vector<std::string> actions;
    std::vector<std::string> bodies;
};

// The delete setting is read once per process, so each setting runs the MeridioDelete scenario in
// a fresh child and then parses the report file that the child wrote.
Report RunDeletion(const TestSupport::Settings& settings, const std::string& folder,
                   const std::string& document) {
    TestSupport::TempDirectory work;
    ChildScenarios::Options options;
    options.settings = settings;
    options.environment = {{"KOVA_DELETE_FOLDER", folder},
                           {"KOVA_DELETE_DOCUMENT", document},
                           {"KOVA_DELETE_REPORT", (work.path() / "report.txt").string()}};
    const ChildScenarios::Result result = ChildScenarios::Run("MeridioDelete", work, options);
    // This is an EXPECT, not an ASSERT, so a failed child still has its report read; if the first
    // line is empty, hr falls back to E_FAIL.
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
    std::istringstream lines(ChildScenarios::ReadFile(work.path() / "report.txt"));
    Report report;
    std::string line;
    std::getline(lines, line);
    // The child streamed the HRESULT as a signed long, so a failure code comes back as a negative
    // decimal, which stol reads.
    report.hr = line.empty() ? E_FAIL : static_cast<HRESULT>(std::stol(line));
    std::getline(lines, report.errorText);
    std::getline(lines, report.state);
    while (std::getline(lines, line)) {
        // The body keeps everything after the first TAB; a line without a TAB gives npos, so the
        // action is the whole line and, since npos + 1 wraps to 0, the body is too.
        const std::size_t tab = line.find('\t');
        report.actions.push_back(line.substr(0, tab));
        report.bodies.push_back(line.substr(tab + 1));
    }
    return report;
}

// The opening of the DOCUMENTS row of a removal diffgram, matched as a prefix because the row's
// namespace and content follow it.
constexpr const char* kDocumentsRow = "<DOCUMENTS diffgr:id=\"DOCUMENTS1\" msdata:rowOrder=\"0\"";

// The exact CONTAINER_DOCUMENTREFS row that unlinks a document from a container; for (2, 102) it
// holds ContainerId 2 and DocumentRefId 102.
std::string ReferenceRow(long containerId, long documentId) {
    return "<CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS1\" msdata:rowOrder=\"0\" "
           "xmlns=\"http://www.meridio.com/DMDataSet.xsd\"><ContainerId>" +
           std::to_string(containerId) + "</ContainerId><DocumentRefId>" + std::to_string(documentId) +
           "</DocumentRefId></CONTAINER_DOCUMENTREFS>";
}

// For each setting the test checks the requests that follow the listing, the document's state
// afterwards, and which of the two rows the last request removes.
TEST(MeridioDeletion, TheSettingDecidesWhatIsRemoved) {
    // documentsRow and referenceRow say whether the final body removes the DOCUMENTS row and
    // container 2's reference row.
    struct Case {
        const char* name;
        TestSupport::Settings settings;
        const char* folder;
        const char* document;
        std::vector<std::string> actions;
        bool documentsRow;
        bool referenceRow;
        const char* state;
    };
    // The default setting on a document whose only reference is container 2: the part list, the
    // reference paths, the properties, then the single removing ApplyChanges.
    const std::vector<std::string> markAndUnlink = {"GetDocumentPartList", "GetDocumentDataRefPaths",
                                                    "GetPropertiesForDocuments", "ApplyChanges"};
    // Document 105 starts referenced by containers 2 and 3: setting 3 only unlinks it (refs=3,
    // unmarked), 1 marks it and keeps both links (refs=2,3), 0 does both, and 2 only unlinks 102.
    const Case cases[] = {
        {"default: the folder holds the only reference",
         {},
         "container/2",
         "document/102",
         markAndUnlink,
         true,
         true,
         "refs= parts= marked=1"},
        {"3: another container references it too",
         {{"MeridioSync.DeleteType", std::uint32_t{3}}},
         "container/2",
         "document/105",
         {"GetDocumentPartList", "GetDocumentDataRefPaths", "ApplyChanges"},
         false,
         true,
         "refs=3, parts= marked=0"},
        {"0: document and reference",
         {{"MeridioSync.DeleteType", std::uint32_t{0}}},
         "container/2",
         "document/105",
         {"GetDocumentPartList", "GetPropertiesForDocuments", "ApplyChanges"},
         true,
         true,
         "refs=3, parts= marked=1"},
        {"1: only the document",
         {{"MeridioSync.DeleteType", std::uint32_t{1}}},
         "container/2",
         "document/105",
         {"GetDocumentPartList", "GetPropertiesForDocuments", "ApplyChanges"},
         true,
         false,
         "refs=2,3, parts= marked=1"},
        {"2: only the reference",
         {{"MeridioSync.DeleteType", std::uint32_t{2}}},
         "container/2",
         "document/102",
         {"GetDocumentPartList", "ApplyChanges"},
         false,
         true,
         "refs= parts= marked=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh child per case, because each case needs its own value of the setting.
        const Report report = RunDeletion(c.settings, c.folder, c.document);
        EXPECT_EQ(report.hr, S_OK);
        EXPECT_EQ(report.actions, c.actions);
        EXPECT_EQ(report.state, c.state);
        ASSERT_FALSE(report.bodies.empty());
        // The last request is the removing ApplyChanges, so its body is the diffgram the checks
        // below read.
        const std::string& removal = report.bodies.back();
        const std::size_t documentsRow = removal.find(kDocumentsRow);
        const long documentId = DocumentIdOf(Platform::Utf8ToWide(c.document));
        // The reference row is always sought for container 2, the folder that every case lists.
        const std::size_t referenceRow = removal.find(ReferenceRow(2, documentId));
        EXPECT_EQ(documentsRow != std::string::npos, c.documentsRow) << removal;
        EXPECT_EQ(referenceRow != std::string::npos, c.referenceRow) << removal;
        if (c.documentsRow && c.referenceRow) {
            // When both rows are removed, the DOCUMENTS row must come before the reference row in
            // the diffgram.
            EXPECT_LT(documentsRow, referenceRow);
        }
        // The current DMDataSet is empty and the rows follow as before-images, which a diffgram
        // reads as deletions.
        EXPECT_THAT(removal,
                    HasSubstr("<DMDataSet xmlns=\"http://www.meridio.com/DMDataSet.xsd\"></DMDataSet>"
                              "<diffgr:before>"));
        // The first request after the listing always asks for the part list of the document being
        // deleted.
        EXPECT_THAT(
            report.bodies.front(),
            HasSubstr("<GetDocumentPartList xmlns=\"http://www.meridio.com/MeridioRMWS\"><documentId>" +
                      std::to_string(documentId) + "</documentId></GetDocumentPartList>"));
    }
}

TEST(MeridioDeletion, ADocumentInTheFoldersPartLeavesThePartAndTheServer) {
    // Document 108 is linked to the folder only through part 212, so the folder's link is removed
    // from the part rather than from a container.
    const Report report = RunDeletion({}, "folder/21", "document/108");
    EXPECT_EQ(report.hr, S_OK);
    EXPECT_THAT(report.actions, ElementsAre("GetDocumentPartList", "GetDocumentDataRefPaths", "ApplyChanges",
                                            "GetPropertiesForDocuments", "ApplyChanges"));
    EXPECT_EQ(report.state, "refs= parts= marked=1");
    // Five requests: the part list, the reference paths, the part entry's removal, the properties,
    // and the document's removal.
    ASSERT_EQ(report.bodies.size(), 5u);
    // The reference-path request asks only for the referencing containers of the latest version
    // and nothing else.
    EXPECT_THAT(report.bodies[1],
                HasSubstr("<docId>108</docId><getPropList>false</getPropList><getAcl>false"
                          "</getAcl><getCanDo>false</getCanDo><getPolicy>false</getPolicy>"
                          "<getVersions>LATEST</getVersions><getKeywords>false</getKeywords>"
                          "<getReferencingContainers>true</getReferencingContainers>"));
    EXPECT_THAT(
        report.bodies[2],
        HasSubstr("<ApplyChanges xmlns=\"http://www.meridio.com/MeridioRMWS\"><ds>"
                  "<diffgr:diffgram xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
                  "xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">"
                  "<RMDataSet xmlns=\"http://www.meridio.com/RMDataSet.xsd\"></RMDataSet><diffgr:before>"
                  "<rm2Part_Document diffgr:id=\"rm2Part_Document2\" msdata:rowOrder=\"0\" "
                  "xmlns=\"http://www.meridio.com/RMDataSet.xsd\"><parentObjectId>212</parentObjectId>"
                  "<documentId>108</documentId></rm2Part_Document></diffgr:before></diffgr:diffgram></ds>"));
    // The part entry was the folder's reference: the folder holds no container reference to remove.
    EXPECT_THAT(report.bodies[4], HasSubstr("<PROP_documentId>108</PROP_documentId>"));
    // The second ApplyChanges marks the document but carries no container reference row.
    EXPECT_THAT(report.bodies[4], Not(HasSubstr("CONTAINER_DOCUMENTREFS")));
}

TEST(MeridioDeletion, AnInvalidSettingRefusesEveryDeletion) {
    // Setting 7 lies outside the 0 to 3 used above: the child still exits cleanly, but the
    // deletion fails before any request, and document 102 keeps container 2.
    const Report report =
        RunDeletion({{"MeridioSync.DeleteType", std::uint32_t{7}}}, "container/2", "document/102");
    EXPECT_EQ(report.hr, E_FAIL);
    EXPECT_THAT(report.actions, IsEmpty());
    EXPECT_EQ(report.state, "refs=2, parts= marked=0");
}

TEST(MeridioDeletion, RecordsAreNotDeleted) {
    // No setting is involved, so this test runs in the test process itself, with no child.
    MeridioHost host;
    ASSERT_EQ(host.ListFolder(host.Location(L"folder", 21)), S_OK);
    const std::size_t listed = host.Server().ReceivedRequests().size();
    const Deleted deleted = DeleteDocument(host, host.Location(L"record", 107));
    EXPECT_EQ(deleted.hr, E_INVALIDARG);
    // The error text equals the string that CStdStr builds from 4266u, and it mentions a record.
    EXPECT_EQ(deleted.errorText, static_cast<const wchar_t*>(CStdStr<wchar_t>(4266u).c_str()));
    EXPECT_THAT(Platform::WideToUtf8(deleted.errorText), HasSubstr("record"));
    // The request count is unchanged since the listing: a record is refused before the server is
    // asked anything.
    EXPECT_EQ(host.Server().ReceivedRequests().size(), listed);
    // Record 107 keeps its part 211 and stays unmarked.
    EXPECT_EQ(StateOf(host, 107), "refs= parts=211, marked=0");
}

TEST(MeridioDeletion, AFailedRemovalIsReported) {
    MeridioHost host;
    ASSERT_EQ(host.ListFolder(host.Location(L"container", 2)), S_OK);
    // Document 999 is unknown to the demo server; the deletion fails without any ApplyChanges, and
    // host.Actions() covers the listing's requests as well.
    EXPECT_EQ(DeleteDocument(host, host.Location(L"document", 999)).hr, E_FAIL);
    EXPECT_THAT(host.Actions(), Not(::testing::Contains("ApplyChanges")));
}

} // namespace

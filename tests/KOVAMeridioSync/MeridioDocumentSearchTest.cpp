// Documents found by their title through the filter's IKOVAMeridioDocumentSearch against the demo
// server: one line per document with whether a folder holds it, its creator, creation time and size;
// the title an upload gives; a search the server cannot answer fails.
#include "tests/KOVAMeridioSync/MeridioServerFixture.h"

#include <gmock/gmock.h>

namespace {

using namespace MeridioTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Each test gets its own MeridioHost; SetUp points that host's folder map at container 2 before
// any search runs.
class MeridioDocumentSearch : public ::testing::Test {
protected:
    // Runs one title search with at most 10 hits and copies the answer into hits, which is empty
    // when no string came back. It frees the BSTR and returns the call's HRESULT unchanged.
    HRESULT Find(const std::wstring& title, std::wstring& hits) {
        BSTR answer = nullptr;
        const HRESULT hr =
            search->raw_FindDocumentsByTitle(host.folder.get(), _bstr_t(title.c_str()), 10, &answer);
        // A failed call must leave the out parameter null, so a failure never hands back a string
        // to free.
        EXPECT_TRUE(SUCCEEDED(hr) || answer == nullptr);
        // The copy uses SysStringLen, so the whole BSTR is kept even past an embedded null.
        hits = answer == nullptr ? L"" : std::wstring(answer, SysStringLen(answer));
        SysFreeString(answer);
        return hr;
    }

    // A document of the title in no folder, added by "demo"; gives its id.
    long AddUnlinked(const std::string& title, const std::string& content) {
        // The document is written straight into the demo repository, with no container or part, so
        // no folder holds it. Its single version 1 is named after the title plus ".txt", and the
        // id comes from AddNewDocument.
        long id = 0;
        host.Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            DemoMeridio::Document document;
            document.title = title;
            document.createdBy = "demo";
            document.created = "2024-05-01T10:00:00Z";
            document.versions.push_back({1, title + ".txt", document.created, "demo"});
            document.content = content;
            id = repository.AddNewDocument(std::move(document));
        });
        return id;
    }

    // Builds one expected hit line: the document's location, then a tab and the tab-separated rest
    // (title, 1 or 0 for whether a folder holds it, creator, creation time, size). For example,
    // content "abc" gives size 3.
    std::wstring Line(long id, const std::wstring& rest) {
        return host.Location(L"document", id) + L"\t" + rest;
    }

    // The search reads the folder location from this property; a map without it is refused (see
    // ArgumentsAHostGetsWrongAreRefusedUnsent).
    void SetUp() override { host.folder->Set(L"Mavisto.FolderLocation", host.Location(L"container", 2)); }

    MeridioHost host;
    // Queried from the host while the fixture is built, before SetUp runs.
    Owned<IKOVAMeridioDocumentSearch> search = host.Query<IKOVAMeridioDocumentSearch>();
};

TEST_F(MeridioDocumentSearch, GivesEachDocumentOfTheTitleWithWhereItIsWhoAddedItWhenAndItsSize) {
    const long unlinked = AddUnlinked("Empty notes", "abc");
    struct Case {
        std::wstring title;
        std::wstring hits;
        // The server actions this one search must cause, in order, counted after the warm-up.
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases = {
        // One in a container, one in no folder.
        {L"Empty notes",
         Line(104, L"Empty notes\t1\tAnna Müller\t2024-03-04T11:00:00Z\t0\n") +
             Line(unlinked, L"Empty notes\t0\tdemo\t2024-05-01T10:00:00Z\t3"),
         {"SearchDocuments", "GetDocumentDataRefPaths", "GetDocumentDataRefPaths", "GetDocumentPartList"}},
        // Held by a part of a records-management folder only.
        {L"Invoice 2024-017",
         Line(108, L"Invoice 2024-017\t1\tJonas Berg\t2024-04-02T09:30:00Z\t115"),
         {"SearchDocuments", "GetDocumentDataRefPaths", "GetDocumentPartList"}},
        {L"no such title", L"", {"SearchDocuments"}},
    };
    std::wstring hits;
    // The warm-up search makes any session setup happen now, so each case's action list holds only
    // what its own search asked for.
    ASSERT_EQ(Find(L"warm up the session", hits), S_OK);
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(_bstr_t(test.title.c_str())));
        // Only the actions recorded after this point belong to the case.
        const std::size_t before = host.Actions().size();
        ASSERT_EQ(Find(test.title, hits), S_OK);
        EXPECT_EQ(hits, test.hits);
        const std::vector<std::string> actions = host.Actions();
        EXPECT_EQ(std::vector<std::string>(actions.begin() + static_cast<long>(before), actions.end()),
                  test.actions);
    }
}

TEST_F(MeridioDocumentSearch, AsksForTheTitleEscapedAmongEveryDocumentTheUserMayRead) {
    std::wstring hits;
    ASSERT_EQ(Find(L"Budget Q1 & Q2", hits), S_OK);
    EXPECT_EQ(hits, Line(103, L"Budget Q1 & Q2\t1\tJonas Berg\t2024-01-10T13:00:00Z\t") +
                        std::to_wstring(host.ContentOf(103).size()));
    const std::vector<DemoMeridio::IncomingRequest> requests = host.Server().ReceivedRequests();
    ASSERT_GE(requests.size(), 2U);
    const std::string& body = requests[1].body;
    // The title is sent as a PROP_W_title term with "&" escaped as "&amp;" in the request XML.
    EXPECT_THAT(body,
                HasSubstr("<PROPERTY_TERMS diffgr:id=\"PROPERTY_TERMS1\" msdata:rowOrder=\"0\"><id>1</id>"
                          "<parentId>1</parentId><termType>0</termType><propertyName>PROP_W_title"
                          "</propertyName><str_value>Budget Q1 &amp; Q2</str_value><str_relation>0"
                          "</str_relation>"));
    // The 10 given to Find arrives as maxHitsToReturn, starting at hit 0, limited to documents the
    // user may READ.
    EXPECT_THAT(body,
                HasSubstr("<maxHitsToReturn>10</maxHitsToReturn><startPositionOfHits>0</startPositionOfHits>"
                          "<permissionFilter>READ</permissionFilter><searchAll>true</searchAll>"
                          "<scope>BOTH</scope>"));
    // The next request asks for the latest version with its property list and the containers
    // referencing it.
    EXPECT_THAT(requests[2].body, HasSubstr("<getPropList>true</getPropList>"));
    EXPECT_THAT(requests[2].body, HasSubstr("<getVersions>LATEST</getVersions>"));
    EXPECT_THAT(requests[2].body, HasSubstr("<getReferencingContainers>true</getReferencingContainers>"));
}

// A document marked for deletion is no hit; a document the search gives twice (once per version) is
// told once.
TEST_F(MeridioDocumentSearch, LeavesOutDocumentsMarkedForDeletionAndTellsEachDocumentOnce) {
    const long unlinked = AddUnlinked("Empty notes", "abc");
    // Duplicates the first SEARCHRESULTS_DOCUMENTS row in the next search reply. The 26 added to
    // end is the length of "</SEARCHRESULTS_DOCUMENTS>", so the copied text takes in the closing
    // tag.
    host.Server().RewriteNextReply("SearchDocuments", [](DemoMeridio::HttpReply& reply) {
        const std::size_t row = reply.body.find("<SEARCHRESULTS_DOCUMENTS");
        const std::size_t end = reply.body.find("</SEARCHRESULTS_DOCUMENTS>", row) + 26;
        reply.body.insert(end, reply.body.substr(row, end - row));
    });
    // Only the next GetDocumentDataRefPaths reply is flipped to marked-for-delete. The expected
    // answer keeps only the unlinked document, and keeps it once.
    host.Server().RewriteNextReply("GetDocumentDataRefPaths", [](DemoMeridio::HttpReply& reply) {
        const std::string flag = "<PROP_markedForDelete>false";
        reply.body.replace(reply.body.find(flag), flag.size(), "<PROP_markedForDelete>true");
    });
    std::wstring hits;
    ASSERT_EQ(Find(L"Empty notes", hits), S_OK);
    EXPECT_EQ(hits, Line(unlinked, L"Empty notes\t0\tdemo\t2024-05-01T10:00:00Z\t3"));
}

TEST_F(MeridioDocumentSearch, FailsWhenTheServerCannotTellWhatItNeeds) {
    struct Case {
        const char* path;
        const char* action;
    };
    const std::vector<Case> cases = {
        {"/dmws/", "SearchDocuments"},
        {"/dmws/", "GetDocumentDataRefPaths"},
        {"/rmws/", "GetDocumentPartList"},
    };
    // Gives the title a hit in no folder, next to document 104, so the search reaches each of the
    // three actions below.
    AddUnlinked("Empty notes", "abc");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.action);
        // Only the next request to this path and action is answered with a fault; the search must
        // then fail and hand back no text.
        host.Server().RefuseNextRequest(test.path, test.action, "Server did not recognize the request.");
        std::wstring hits;
        EXPECT_TRUE(FAILED(Find(L"Empty notes", hits)));
        EXPECT_EQ(hits, L"");
    }
}

// A null folder, a null out pointer, a negative hit count and a folder map without a location are
// each refused before any request. The out BSTR stays null.
TEST_F(MeridioDocumentSearch, ArgumentsAHostGetsWrongAreRefusedUnsent) {
    BSTR hits = nullptr;
    const _bstr_t title(L"Empty notes");
    EXPECT_EQ(search->raw_FindDocumentsByTitle(nullptr, title, 10, &hits), E_INVALIDARG);
    EXPECT_EQ(search->raw_FindDocumentsByTitle(host.folder.get(), title, 10, nullptr), E_POINTER);
    EXPECT_EQ(search->raw_FindDocumentsByTitle(host.folder.get(), title, -1, &hits), E_INVALIDARG);
    auto noLocation = NewMap();
    EXPECT_EQ(search->raw_FindDocumentsByTitle(noLocation.get(), title, 10, &hits), E_INVALIDARG);
    EXPECT_EQ(hits, nullptr);
    EXPECT_TRUE(host.Actions().empty());
}

// Only the part after the last dot is dropped, and a name whose only dot is its first character is
// kept whole. For example, "archive.tar.gz" gives "archive.tar". The title is worked out without
// asking the server.
TEST_F(MeridioDocumentSearch, TheTitleOfAnUploadIsTheFileNameUpToItsLastDot) {
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"Budget Q1 & Q2.csv", L"Budget Q1 & Q2"},
        {L"archive.tar.gz", L"archive.tar"},
        {L".profile", L".profile"}};
    for (const auto& [fileName, expected] : cases) {
        BSTR title = nullptr;
        ASSERT_EQ(search->raw_GetUploadTitle(_bstr_t(fileName.c_str()), &title), S_OK);
        EXPECT_EQ(std::wstring(title, SysStringLen(title)), expected);
        SysFreeString(title);
    }
    EXPECT_EQ(search->raw_GetUploadTitle(_bstr_t(L"x.txt"), nullptr), E_POINTER);
    EXPECT_TRUE(host.Actions().empty());
}

} // namespace

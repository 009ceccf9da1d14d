// Direct copy and move through the host's ILSDirectCopyMove against the demo server: the source-action
// text the host asks for first, then the copy or move, what the server is sent and holds afterwards, and
// what the item carries. MeridioSync.DoDirectCopyMove is read once per process, so the switched-off
// case runs in a child process.
#include "tests/KOVAMeridioSync/MeridioServerFixture.h"
#include "tests/KOVAMeridioSync/RepositoryState.h"
#include "tests/Support/LogCapture.h"
#include "tests/VantrelCommon/ChildScenarios.h"

#include "VantrelCommon/LSHash.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <sstream>

namespace {

using namespace MeridioTest;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// The code that a copy or move returns when the destination already holds the item, as the cases
// below expect; it is written as its raw value.
constexpr HRESULT kAlreadyInDestination = static_cast<HRESULT>(0x80030050);

// The fingerprint of the id's UTF-16LE bytes, the id lower-cased first (ids here are ASCII).
std::wstring HashOfLowerCased(std::wstring id) {
    std::transform(id.begin(), id.end(), id.begin(), [](wchar_t c) { return std::towlower(c); });
    std::vector<BYTE> bytes;
    for (wchar_t c : id) {
        // Low byte first, then high byte, gives UTF-16LE; that holds here because these ASCII ids
        // fit in one code unit per character.
        bytes.push_back(static_cast<BYTE>(c & 0xFF));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    return CLSHash::GetHashForData(bytes.data(), static_cast<DWORD>(bytes.size()));
}

struct Answer {
    HRESULT hr = E_FAIL;
    std::wstring text;
};

// Asks for the source-action text as the host does before a copy or move.
Answer SourceAction(MeridioHost& host, const std::wstring& sourceLocation,
                    const std::wstring& destinationLocation, const std::wstring& serverFileId,
                    const wchar_t* hostText = L"host text") {
    // Each map is new per call, so nothing set by an earlier case carries over.
    auto sourceFolder = NewMap();
    auto destination = NewMap();
    auto item = NewMap();
    sourceFolder->Set(L"Mavisto.FolderLocation", sourceLocation);
    destination->Set(L"Mavisto.FolderLocation", destinationLocation);
    // An empty id leaves the property unset, so the item has no server file id at all, which is a
    // case the interface must decline.
    if (!serverFileId.empty()) {
        item->Set(L"Mavisto.FromServerFileId", serverFileId);
    }
    BSTR text = nullptr;
    Answer answer;
    // The flag and the two nullptrs are the same on every call; when the copy is offered, hostText
    // comes back as the last TAB field.
    answer.hr = host.Query<ILSDirectCopyMove>()->raw_GetSourceForCopyOrMoveMessageIfAllowed(
        VARIANT_FALSE, sourceFolder.get(), nullptr, nullptr, destination.get(), item.get(), _bstr_t(hostText),
        &text);
    answer.text = text == nullptr ? L"" : text;
    SysFreeString(text);
    return answer;
}

// A filter bound to a listed source folder (it has a session then), an item and a destination map.
class CopyMoveScene {
public:
    // Listing binds the filter to the source folder and gives it a session; listed_ marks where
    // the copy's own requests begin.
    CopyMoveScene(const std::wstring& sourceKind, long sourceId) {
        EXPECT_EQ(host.ListFolder(host.Location(sourceKind, sourceId)), S_OK);
        listed_ = host.Server().ReceivedRequests().size();
    }

    // Copies or moves the item of the document into the destination (no location: none is set) as the
    // host does, with a text whose second line is the bare server file id. The item carries an older
    // sync issue.
    HRESULT Run(bool move, const std::wstring& document, const std::wstring& destinationLocation) {
        // The older CONFLICT issue is set before every run, so the tests can see success clear it
        // and a refusal overwrite it.
        item->Set(L"Mavisto.FromServerFileId", document);
        item->Set(L"Mavisto.SyncIssueType", std::wstring(L"CONFLICT"));
        item->Set(L"Mavisto.SyncIssueMessage", std::wstring(L"an older issue"));
        if (!destinationLocation.empty()) {
            destination->Set(L"Mavisto.FolderLocation", destinationLocation);
        }
        // The source line is taken from the folder the host bound, and is empty if that folder has
        // no location.
        const std::wstring source =
            TestSupport::StrProp(*host.folder, L"Mavisto.FolderLocation").value_or(L"");
        // Line one holds the two fixed fields and the source folder; line two holds only the
        // document location, without the hash or the host text that the offered text carries.
        const _bstr_t text((L"DummySPListId\tSPListName\t" + source + L"\n" + document).c_str());
        const auto copyMove = host.Query<ILSDirectCopyMove>();
        return move ? copyMove->raw_DoMessageMove(item.get(), destination.get(), text, nullptr)
                    : copyMove->raw_DoMessageCopy(item.get(), destination.get(), text, nullptr);
    }

    // The actions and bodies of the requests after the listing.
    std::vector<std::string> Actions() const {
        const std::vector<std::string> actions = host.Actions();
        // host.Actions() covers every request since the host was made; skipping the first listed_
        // entries leaves only the copy's requests.
        return {actions.begin() + static_cast<std::ptrdiff_t>(listed_), actions.end()};
    }
    std::vector<std::string> Bodies() {
        std::vector<std::string> bodies;
        const auto requests = host.Server().ReceivedRequests();
        for (std::size_t i = listed_; i < requests.size(); ++i) {
            bodies.push_back(requests[i].body);
        }
        return bodies;
    }

    std::wstring Str(const wchar_t* name) const {
        return TestSupport::StrProp(*item, name).value_or(L"<none>");
    }

    // These members are public so that tests can set the destination, inject failures on the item
    // and reach the server directly.
    MeridioHost host;
    Owned<Host::LSMemoryPropertyMap> item = NewMap();
    Owned<Host::LSMemoryPropertyMap> destination = NewMap();

private:
    std::size_t listed_ = 0;
};

TEST(MeridioSourceAction, IsOfferedOnlyWithinOneServerForAnItemWithAServerFileId) {
    struct Case {
        const char* name;
        std::wstring source;
        std::wstring destination;
        std::wstring serverFileId;
        HRESULT hr;
        bool offered;
    };
    // A copy is offered only when both folders are on one server, with host names compared without
    // regard to letter case, and the item has a server file id.
    const Case cases[] = {
        {"one server", L"Meridio://MeridioSrv/container/2", L"Meridio://MeridioSrv/container/4",
         L"Meridio://MeridioSrv/Document/102", S_OK, true},
        {"names differing only in letter case", L"Meridio://MERIDIOSRV/container/2",
         L"Meridio://meridiosrv/folder/21", L"Meridio://MeridioSrv/Document/102", S_OK, true},
        {"two servers", L"Meridio://MeridioSrv/container/2", L"Meridio://OtherSrv/container/4",
         L"Meridio://MeridioSrv/Document/102", S_OK, false},
        {"an item without a server file id", L"Meridio://MeridioSrv/container/2",
         L"Meridio://MeridioSrv/container/4", L"", S_OK, false},
        {"a destination that is not a Meridio location", L"Meridio://MeridioSrv/container/2",
         L"http://MeridioSrv/container/4", L"Meridio://MeridioSrv/Document/102", E_INVALIDARG, false},
    };
    MeridioHost host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Answer answer = SourceAction(host, c.source, c.destination, c.serverFileId);
        EXPECT_EQ(answer.hr, c.hr);
        if (c.offered) {
            // Two lines of TAB-separated fields; the id keeps its letter case, its hash is of the
            // lower-cased id.
            EXPECT_EQ(answer.text, L"DummySPListId\tSPListName\t" + c.source + L"\n" + c.serverFileId +
                                       L"\t" + HashOfLowerCased(c.serverFileId) + L"\t" + c.serverFileId +
                                       L"\thost text");
        } else {
            // A declined copy is told by empty text, not by a failing HRESULT.
            EXPECT_EQ(answer.text, L"");
        }
    }
    // Answering whether a copy is allowed sends nothing to the server, even in the offered cases.
    EXPECT_THAT(host.Actions(), IsEmpty());
}

TEST(MeridioSourceAction, TheFixedAnswersOfTheInterface) {
    MeridioHost host;
    const auto copyMove = host.Query<ILSDirectCopyMove>();
    BSTR text = nullptr;
    EXPECT_EQ(copyMove->raw_GetDirectCopyMoveString(&text), S_OK);
    ASSERT_NE(text, nullptr);
    // The answer is an empty but non-null BSTR.
    EXPECT_EQ(std::wstring(text), L"");
    SysFreeString(text);
    // The fifth and sixth methods are both stubs answering E_NOTIMPL.
    EXPECT_EQ(copyMove->raw_DirectCopyMoveMethod5(), E_NOTIMPL);
    EXPECT_EQ(copyMove->raw_DirectCopyMoveMethod6(), E_NOTIMPL);
}

// With the setting switched off, both calls decline with S_OK and empty text, yet the notice is
// logged only once across the two.
KOVA_CHILD_SCENARIO(DirectCopyMoveSwitchedOff) {
    TestSupport::LogCapture log;
    MeridioHost host;
    // The second call shows that the refusal lasts for the whole process and that the notice is
    // not repeated.
    for (int call = 0; call < 2; ++call) {
        const Answer answer = SourceAction(host, host.Location(L"container", 2),
                                           host.Location(L"container", 4), host.Location(L"document", 102));
        EXPECT_EQ(answer.hr, S_OK);
        EXPECT_EQ(answer.text, L"");
    }
    const std::vector<std::string> diagnostics = log.Diagnostics();
    EXPECT_EQ(std::count(diagnostics.begin(), diagnostics.end(), "Meridio DirectcopyMove is not supported."),
              1);
}

TEST(MeridioSourceAction, TheSettingSwitchesDirectCopiesOff) {
    TestSupport::TempDirectory work;
    ChildScenarios::Options options;
    // Setting 0 switches the feature off; it is read once per process, so only the child runs with
    // it.
    options.settings = {{"MeridioSync.DoDirectCopyMove", std::uint32_t{0}}};
    const ChildScenarios::Result result = ChildScenarios::Run("DirectCopyMoveSwitchedOff", work, options);
    EXPECT_EQ(result.exitCode, 0) << result.output << result.errors;
}

TEST(MeridioDirectCopyMove, ATextOfThreeLinesIsRefused) {
    CopyMoveScene scene(L"container", 2);
    TestSupport::LogCapture log;
    scene.destination->Set(L"Mavisto.FolderLocation", scene.host.Location(L"container", 4));
    // A third line makes the text malformed, and the copy is refused before the server is asked
    // anything.
    const std::wstring text = L"DummySPListId\tSPListName\t" + scene.host.Location(L"container", 2) + L"\n" +
                              scene.host.Location(L"document", 102) + L"\nthird";
    EXPECT_EQ(scene.host.Query<ILSDirectCopyMove>()->raw_DoMessageCopy(
                  scene.item.get(), scene.destination.get(), _bstr_t(text.c_str()), nullptr),
              E_FAIL);
    EXPECT_THAT(log.Errors(), Contains(HasSubstr("Unexpected format for sourceActionId: ")));
    EXPECT_THAT(scene.Actions(), IsEmpty());
    // Document 102 keeps its single reference from container 2.
    EXPECT_EQ(StateOf(scene.host, 102), "refs=2, parts= marked=0");
}

TEST(MeridioDirectCopyMove, ACopyLinksTheDocumentToTheDestination) {
    struct Case {
        const char* name;
        std::wstring kind;
        long id;
        std::wstring destinationKind;
        long destinationId;
        std::vector<std::string> actions;
        std::string row;
        std::string state;
    };
    // A container destination takes one ApplyChanges inserting a reference row; a folder
    // destination first calls GetFolder2, and the inserted part row then names parent 212.
    const Case cases[] = {
        {"a document into a container",
         L"document",
         102,
         L"container",
         4,
         {"ApplyChanges"},
         "<CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS1\" msdata:rowOrder=\"0\" "
         "diffgr:hasChanges=\"inserted\"><ContainerId>4</ContainerId><DocumentRefId>102</DocumentRefId>"
         "</CONTAINER_DOCUMENTREFS>",
         "refs=2,4, parts= marked=0"},
        {"a document into a records-management folder",
         L"document",
         102,
         L"folder",
         21,
         {"GetFolder2", "ApplyChanges"},
         "<rm2Part_Document diffgr:id=\"rm2Part_Document1\" msdata:rowOrder=\"0\" "
         "diffgr:hasChanges=\"inserted\">"
         "<parentObjectId>212</parentObjectId><documentId>102</documentId></rm2Part_Document>",
         "refs=2, parts=212, marked=0"},
        {"a record into a records-management folder",
         L"record",
         107,
         L"folder",
         21,
         {"GetFolder2", "ApplyChanges"},
         "<rm2Part_Record diffgr:id=\"rm2Part_Record1\" msdata:rowOrder=\"0\" diffgr:hasChanges=\"inserted\">"
         "<parentObjectId>212</parentObjectId><recordId>107</recordId></rm2Part_Record>",
         "refs= parts=211,212, marked=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new scene, so no earlier copy has changed the server.
        CopyMoveScene scene(L"container", 2);
        const std::wstring document = scene.host.Location(c.kind, c.id);
        // false makes this a copy, so the source keeps its link: document 102 still lists
        // container 2 afterwards.
        EXPECT_EQ(scene.Run(false, document, scene.host.Location(c.destinationKind, c.destinationId)), S_OK);
        EXPECT_EQ(scene.Actions(), c.actions);
        ASSERT_FALSE(scene.Bodies().empty());
        EXPECT_THAT(scene.Bodies().back(), HasSubstr(c.row));
        EXPECT_EQ(StateOf(scene.host, c.id), c.state);
        // On success the item's UniqueId becomes the hash of the lower-cased location, its version
        // becomes "0", and the older issue is cleared to empty strings.
        EXPECT_EQ(scene.Str(L"UniqueId"), HashOfLowerCased(document));
        EXPECT_EQ(scene.Str(L"Mavisto.FromServerVersion"), L"0");
        EXPECT_EQ(scene.Str(L"Mavisto.SyncIssueType"), L"");
        EXPECT_EQ(scene.Str(L"Mavisto.SyncIssueMessage"), L"");
    }
}

// A refused link leaves the server as it was and marks the item; a destination that holds the
// document already is told by its own code.
TEST(MeridioDirectCopyMove, ARefusedLinkMarksTheItem) {
    struct Case {
        const char* name;
        long documentId;
        std::wstring destinationKind;
        long destinationId;
        HRESULT hr;
        std::vector<std::string> actions;
        const char* logLine;
        std::string state;
    };
    // The link is tried first, then a lookup of the document's containers or parts finds out why
    // it failed; an unknown container gets plain E_FAIL and no diagnostic line.
    const Case cases[] = {
        {"a container that references the document already",
         105,
         L"container",
         3,
         kAlreadyInDestination,
         {"ApplyChanges", "GetDocumentDataRefPaths"},
         "Doc already exists in container it is being copied/moved to.",
         "refs=2,3, parts= marked=0"},
        {"a records-management folder whose part holds the document already",
         108,
         L"folder",
         21,
         kAlreadyInDestination,
         {"GetFolder2", "ApplyChanges", "GetDocumentPartList"},
         "Doc already exists in folder it is being copied/moved to.",
         "refs= parts=212, marked=0"},
        {"a container the server does not know",
         105,
         L"container",
         999,
         E_FAIL,
         {"ApplyChanges", "GetDocumentDataRefPaths"},
         nullptr,
         "refs=2,3, parts= marked=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CopyMoveScene scene(L"container", 2);
        TestSupport::LogCapture log;
        EXPECT_EQ(scene.Run(false, scene.host.Location(L"document", c.documentId),
                            scene.host.Location(c.destinationKind, c.destinationId)),
                  c.hr);
        EXPECT_EQ(scene.Actions(), c.actions);
        EXPECT_EQ(StateOf(scene.host, c.documentId), c.state);
        // A refused link replaces the older CONFLICT issue with ERROR and a message, and leaves
        // UniqueId and version unset.
        EXPECT_EQ(scene.Str(L"Mavisto.SyncIssueType"), L"ERROR");
        EXPECT_NE(scene.Str(L"Mavisto.SyncIssueMessage"), L"");
        EXPECT_EQ(scene.Str(L"UniqueId"), L"<none>");
        EXPECT_EQ(scene.Str(L"Mavisto.FromServerVersion"), L"<none>");
        EXPECT_THAT(log.Errors(), Contains(HasSubstr("Failed to add reference to new parent hr: ")));
        if (c.logLine != nullptr) {
            EXPECT_THAT(log.Diagnostics(), Contains(std::string(c.logLine)));
        }
    }
}

TEST(MeridioDirectCopyMove, AMoveLinksTheDocumentThenTakesItFromTheSource) {
    CopyMoveScene scene(L"container", 2);
    const std::wstring document = scene.host.Location(L"document", 102);
    EXPECT_EQ(scene.Run(true, document, scene.host.Location(L"container", 4)), S_OK);
    // Only the source's reference is removed: the document is not marked for deletion.
    EXPECT_THAT(scene.Actions(), ElementsAre("ApplyChanges", "GetDocumentPartList", "ApplyChanges"));
    // The three bodies are the link to container 4, the part list, and the removal from container
    // 2.
    const std::vector<std::string> bodies = scene.Bodies();
    ASSERT_EQ(bodies.size(), 3u);
    // The removal carries container 2's reference as a before-image, so afterwards only container
    // 4 references the document.
    EXPECT_THAT(bodies[2],
                HasSubstr("<diffgr:before><CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS1\" "
                          "msdata:rowOrder=\"0\" xmlns=\"http://www.meridio.com/DMDataSet.xsd\">"
                          "<ContainerId>2</ContainerId><DocumentRefId>102</DocumentRefId>"
                          "</CONTAINER_DOCUMENTREFS></diffgr:before>"));
    EXPECT_EQ(StateOf(scene.host, 102), "refs=4, parts= marked=0");
    EXPECT_EQ(scene.Str(L"UniqueId"), HashOfLowerCased(document));
    EXPECT_EQ(scene.Str(L"Mavisto.FromServerVersion"), L"0");
}

// Moves the document from the source to the destination as a host does that may have bound the
// filter object to any folder, or to none.
HRESULT MoveAsAnotherHost(MeridioHost& host, ILSPropertyMap* item, const std::wstring& sourceLocation,
                          const std::wstring& document, const std::wstring& destinationLocation) {
    // Unlike CopyMoveScene::Run, the source line comes from a parameter rather than from the
    // folder the host bound.
    auto destination = NewMap();
    destination->Set(L"Mavisto.FolderLocation", destinationLocation);
    const _bstr_t text((L"DummySPListId\tSPListName\t" + sourceLocation + L"\n" + document).c_str());
    return host.Query<ILSDirectCopyMove>()->raw_DoMessageMove(item, destination.get(), text, nullptr);
}

// The source is the folder that the text names, whatever folder the object is bound to.
TEST(MeridioDirectCopyMove, AMoveTakesTheDocumentFromTheSourceTheTextNames) {
    // before and after are the document's state around the move; the destination is container 4 in
    // every case.
    struct Case {
        const char* name;
        const wchar_t* boundKind; // null: never bound
        long boundId;
        long documentId;
        std::wstring sourceKind;
        long sourceId;
        std::string before;
        std::string after;
    };
    // Document 105 leaves container 2 but keeps container 3, even though the object is bound to 3;
    // document 108 leaves part 212 of folder 21 for container 4.
    const Case cases[] = {
        {"bound to a third container", L"container", 3, 105, L"container", 2, "refs=2,3, parts= marked=0",
         "refs=3,4, parts= marked=0"},
        {"bound to the destination", L"container", 4, 102, L"container", 2, "refs=2, parts= marked=0",
         "refs=4, parts= marked=0"},
        {"never bound", nullptr, 0, 102, L"container", 2, "refs=2, parts= marked=0",
         "refs=4, parts= marked=0"},
        {"out of a records-management folder", L"container", 2, 108, L"folder", 21,
         "refs= parts=212, marked=0", "refs=4, parts= marked=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeridioHost host;
        // A null boundKind skips the listing, so the move runs on an object that was never bound
        // to any folder.
        if (c.boundKind != nullptr) {
            ASSERT_EQ(host.ListFolder(host.Location(c.boundKind, c.boundId)), S_OK);
        }
        EXPECT_EQ(StateOf(host, c.documentId), c.before);
        const std::wstring document = host.Location(L"document", c.documentId);
        auto item = NewMap();
        EXPECT_EQ(MoveAsAnotherHost(host, item.get(), host.Location(c.sourceKind, c.sourceId), document,
                                    host.Location(L"container", 4)),
                  S_OK);
        EXPECT_EQ(StateOf(host, c.documentId), c.after);
        // Every case succeeds, so the item carries the hash of the document location.
        EXPECT_EQ(TestSupport::StrProp(*item, L"UniqueId").value_or(L""), HashOfLowerCased(document));
    }
}

// A move whose source keeps the document takes the new link back: the document stays where it was,
// and the item says why.
TEST(MeridioDirectCopyMove, AMoveWhoseRemovalFromTheSourceFailsLeavesTheDocumentWhereItWas) {
    struct Case {
        const char* name;
        long documentId;
        std::wstring sourceKind;
        long sourceId;
        std::wstring destinationKind;
        long destinationId;
        const char* refusedService; // null: nothing refused
        std::string state;
    };
    // Container 3 never held 102, so its removal fails; in the other two cases the demo server
    // refuses the removal's ApplyChanges on the source's service.
    const Case cases[] = {
        {"a source that does not hold the document", 102, L"container", 3, L"container", 4, nullptr,
         "refs=2, parts= marked=0"},
        {"a refused removal from a container", 102, L"container", 2, L"folder", 21, "/dmws/",
         "refs=2, parts= marked=0"},
        {"a refused removal from a records-management folder", 108, L"folder", 21, L"container", 4, "/rmws/",
         "refs= parts=212, marked=0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MeridioHost host;
        ASSERT_EQ(host.ListFolder(host.Location(c.sourceKind, c.sourceId)), S_OK);
        auto item = NewMap();
        const std::wstring document = host.Location(L"document", c.documentId);
        // The link is the first ApplyChanges of its service; the removal's comes after it.
        const bool linkOnOtherService = (c.destinationKind == L"folder") != (c.sourceKind == L"folder");
        // RefuseNextRequest hits the next ApplyChanges of a service, so it reaches the removal
        // only when the link went through the other service; otherwise the link itself would be
        // refused.
        ASSERT_TRUE(c.refusedService == nullptr || linkOnOtherService);
        if (c.refusedService != nullptr) {
            host.Server().RefuseNextRequest(c.refusedService, "ApplyChanges", "API Error 30010: Refused.");
        }
        EXPECT_TRUE(FAILED(MoveAsAnotherHost(host, item.get(), host.Location(c.sourceKind, c.sourceId),
                                             document, host.Location(c.destinationKind, c.destinationId))));
        // The state equals the starting state: the new link was taken back after the failed
        // removal.
        EXPECT_EQ(StateOf(host, c.documentId), c.state);
        EXPECT_EQ(TestSupport::StrProp(*item, L"Mavisto.SyncIssueType").value_or(L""), L"ERROR");
        EXPECT_NE(TestSupport::StrProp(*item, L"Mavisto.SyncIssueMessage").value_or(L""), L"");
        // On failure UniqueId is never written.
        EXPECT_FALSE(TestSupport::StrProp(*item, L"UniqueId"));
    }
}

TEST(MeridioDirectCopyMove, AMoveIntoTheFolderThatHoldsTheDocumentKeepsItsReference) {
    CopyMoveScene scene(L"container", 2);
    // Moving into the folder that already holds the document ends as the already-in-destination
    // case, before any removal is sent.
    EXPECT_EQ(scene.Run(true, scene.host.Location(L"document", 102), scene.host.Location(L"container", 2)),
              kAlreadyInDestination);
    // Only the link attempt and its lookup are sent; no removal follows.
    EXPECT_THAT(scene.Actions(), ElementsAre("ApplyChanges", "GetDocumentDataRefPaths"));
    EXPECT_EQ(StateOf(scene.host, 102), "refs=2, parts= marked=0");
    EXPECT_EQ(scene.Str(L"Mavisto.SyncIssueType"), L"ERROR");
}

TEST(MeridioDirectCopyMove, RefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        bool move;
        std::wstring kind;
        long id;
        std::wstring destinationKind; // empty: the destination has no location
        long destinationId;
        HRESULT hr;
        // S_OK injects nothing; a failure code makes the item's write of the issue message fail
        // with that code.
        HRESULT refusedIssueWrite = S_OK; // what the item answers to the clearing of its issue text
    };
    const Case cases[] = {
        {"moving a record", true, L"record", 107, L"container", 4, E_INVALIDARG},
        {"a destination without a location", false, L"document", 108, L"", 0, E_FAIL},
        {"a destination of another kind", false, L"document", 108, L"class", 20, E_INVALIDARG},
        {"an item that refuses the clearing of its sync issue", false, L"document", 108, L"container", 4,
         E_ACCESSDENIED, E_ACCESSDENIED},
    };
    // Every case fails before any request and returns its own code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Folder 21 is the source in every case.
        CopyMoveScene scene(L"folder", 21);
        if (FAILED(c.refusedIssueWrite)) {
            // Only writes of the message property fail; the copy then returns E_ACCESSDENIED.
            scene.item->Failures().Fail(Host::PropertyMapMethod::PutItemStr, c.refusedIssueWrite,
                                        L"Mavisto.SyncIssueMessage");
        }
        // The state is taken beforehand to show that a refused call changes nothing on the server.
        const std::string before = StateOf(scene.host, c.id);
        EXPECT_EQ(scene.Run(c.move, scene.host.Location(c.kind, c.id),
                            c.destinationKind.empty()
                                ? L""
                                : scene.host.Location(c.destinationKind, c.destinationId)),
                  c.hr);
        EXPECT_THAT(scene.Actions(), IsEmpty());
        EXPECT_EQ(StateOf(scene.host, c.id), before);
        // The older issue type is cleared before the refusal and not rewritten, even in the case
        // where clearing the message fails.
        EXPECT_EQ(scene.Str(L"Mavisto.SyncIssueType"), L"");
        EXPECT_EQ(scene.Str(L"UniqueId"), L"<none>");
    }
}

} // namespace

// Uploads: DMWS AddObject2 received as a DIME message, the records-management folder data and addition
// info an upload asks for, and the inserted rows that link a new document to a container or a part.

#include "ServerFixture.h"
#include "tools/demo-meridio/soap/Dime.h"

#include <gmock/gmock.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace DemoMeridio::Testing {
namespace {

using ::testing::HasSubstr;

const std::string kDiffgramOpen = "<diffgr:diffgram xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
                                  "xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">";

// Nests rows in parameter, then the diffgram, then the data set with `ns` as its default
// namespace. For example, Diffgram("changes", "DMDataSet", ns, "<X/>") gives
// "<changes><diffgr:diffgram ...><DMDataSet
// xmlns=\"ns\"><X/></DMDataSet></diffgr:diffgram></changes>".
std::string Diffgram(const std::string& parameter, const std::string& dataSet, const std::string& ns,
                     const std::string& rows) {
    return "<" + parameter + ">" + kDiffgramOpen + "<" + dataSet + " xmlns=\"" + ns + "\">" + rows + "</" +
           dataSet + "></diffgr:diffgram></" + parameter + ">";
}

// Builds the AddObject2 children: the additionInfo diffgram, an empty uploadInfo and the major
// flag. Major is passed as text so tests can send "true" or "false". A body without major has to
// be built by hand, as the noMajor case does.
std::string AddObject2(const std::string& rows, const char* major = "false") {
    return Diffgram("additionInfo", "DMDataSet", "http://www.meridio.com/DMDataSet.xsd", rows) +
           "<uploadInfo /><major>" + major + "</major>";
}

// Rows for a new document: an ACCESSCONTROL row, then a DOCUMENTS row with id 0, the title and
// category 5, then any extraRows such as custom properties, then a VERSIONS row with docId 0. The
// title is spliced in verbatim, so callers escape it themselves, as "Budget &amp; plan" does.
std::string NewDocumentRows(const std::string& title, const std::string& extraRows = {}) {
    return "<ACCESSCONTROL><objectType>101</objectType><permission>4</permission><groupId>11</groupId>"
           "</ACCESSCONTROL><DOCUMENTS><PROP_documentId>0</PROP_documentId><PROP_W_title>" +
           title +
           "</PROP_W_title><PROP_originalFileName>a.msg</PROP_originalFileName><PROP_categoryId>5"
           "</PROP_categoryId></DOCUMENTS>" +
           extraRows + "<VERSIONS><docId>0</docId><newVersionFileName>a.msg</newVersionFileName></VERSIONS>";
}

// A lone VERSIONS row naming an existing docId, which makes AddObject2 add a version to that
// document instead of creating one.
std::string NewVersionRows(long docId) {
    return "<VERSIONS><docId>" + std::to_string(docId) +
           "</docId><newVersionFileName>new.md</newVersionFileName>"
           "</VERSIONS>";
}

class DocumentAdditionTest : public ServerFixture {
protected:
    // Posts the operation as a DIME message: the envelope, then each attachment.
    httplib::Result PostDime(Service service, const std::string& action, const std::string& children,
                             const std::vector<std::string>& attachments,
                             const std::string& envelopeType = std::string(kSoapEnvelopeNs)) {
        // The envelope carries a fresh Login() token, so every post authenticates on its own.
        const std::string envelope =
            RequestEnvelope(InfoOf(service), Operation(service, action, children), Login());
        // The envelope must be the first record, typed by absolute URI. The envelopeType parameter
        // lets a case send another type and see it refused.
        std::vector<DimeRecord> records{{"uuid:1", DimeTypeFormat::AbsoluteUri, envelopeType, envelope}};
        for (const std::string& attachment : attachments) {
            // Each attachment follows as a media-type record. Passing zero or two attachments is
            // how the noContent and twoContents cases are made.
            records.push_back({"uuid:2", DimeTypeFormat::MediaType, "application/x-unknown", attachment});
        }
        // The SOAPAction is the service namespace, a slash, then the action.
        const httplib::Headers headers{{"SOAPAction", std::string(InfoOf(service).ns) + "/" + action}};
        return client_->Post(std::string(InfoOf(service).path), headers, EncodeDimeMessage(records),
                             "application/dime");
    }

    // Posts a single attachment and returns the reply body. When there is no reply it records a
    // failure and returns an empty string, so the callers' ElementText lookups find nothing. A
    // non-200 status is recorded with the body for diagnosis.
    std::string Upload(const std::string& children, const std::string& content) {
        const auto reply = PostDime(Service::DMWS, "AddObject2", children, {content});
        EXPECT_TRUE(reply);
        if (!reply) {
            return {};
        }
        EXPECT_EQ(reply->status, 200) << reply->body;
        return reply->body;
    }

    // A fault means HTTP 500, the exact faultcode, and a faultstring containing `text`.
    // ASSERT_TRUE only returns from this helper, not from the calling test.
    void ExpectFault(const httplib::Result& reply, const char* code, const std::string& text) {
        ASSERT_TRUE(reply);
        EXPECT_EQ(reply->status, 500);
        EXPECT_EQ(ElementText(reply->body, "faultcode"), code) << reply->body;
        EXPECT_THAT(ElementText(reply->body, "faultstring").value_or(""), HasSubstr(text));
    }

    // Copies the stored document out inside the repository callback. FindDocument's result is
    // dereferenced, so the id must exist.
    Document StoredDocument(long id) {
        Document document;
        server_->ChangeRepository([&](Repository& repository) { document = *repository.FindDocument(id); });
        return document;
    }
};

TEST_F(DocumentAdditionTest, ANewDocumentIsStoredWithContentTitleCategoryAndCustomProperties) {
    // Ten bytes including an embedded NUL and a 0xff byte, sized explicitly because the literal
    // alone would stop at the NUL. This checks that content is stored byte for byte.
    const std::string content("mail\0body\xff", 10);
    const std::string reply = Upload(
        AddObject2(
            NewDocumentRows("Budget &amp; plan",
                            "<DOCUMENT_CUSTOMPROPS><objectId>0</objectId><propertyName>Subject</propertyName>"
                            "<categoryId>5</categoryId><valueColumn>textValue</valueColumn>"
                            "<textValue>Q1 &lt;draft&gt;</textValue></DOCUMENT_CUSTOMPROPS>"
                            "<DOCUMENT_CUSTOMPROPS><objectId>0</objectId><propertyName>Sent Date"
                            "</propertyName><categoryId>5</categoryId><valueColumn>dateValue</valueColumn>"
                            "<dateValue>2024-03-05T07:08:09+00:00</dateValue></DOCUMENT_CUSTOMPROPS>"),
            "true"),
        content);
    // The server assigns the id that replaces the 0 sent in DOCUMENTS, and the VERSIONS row in the
    // reply must carry the same id.
    const long id = std::stol(ElementText(reply, "PROP_documentId").value_or("0"));
    EXPECT_EQ(ElementText(reply, "docId"), std::to_string(id));
    const Document document = StoredDocument(id);
    EXPECT_EQ(document.content, content);
    // Entities are decoded exactly once: "&amp;" in the request is stored as "&".
    EXPECT_EQ(document.title, "Budget & plan");
    EXPECT_EQ(document.categoryId, 5);
    EXPECT_EQ(document.Latest().fileName, "a.msg");
    ASSERT_NE(document.Property(3, 106), nullptr);
    EXPECT_EQ(document.Property(3, 106)->value, "Q1 <draft>");
    ASSERT_NE(document.Property(5, 107), nullptr);
    EXPECT_EQ(document.Property(5, 107)->value, "2024-03-05T07:08:09+00:00");
    // Not linked yet: no container lists it.
    EXPECT_THAT(Call(Service::SCWS, "OutlookGetContainerFullEx", "<containerId>2</containerId>"),
                ::testing::Not(HasSubstr("DOCID=\"" + std::to_string(id) + "\"")));
}

TEST_F(DocumentAdditionTest, ANewVersionNeedsTheUsersLock) {
    // Before any lock is held on document 102, adding a version is a server fault whose text says
    // the document must be locked.
    ExpectFault(PostDime(Service::DMWS, "AddObject2", AddObject2(NewVersionRows(102)), {"v3"}), "soap:Server",
                "must be locked");
    // Locks 102 in the name of the repository's credentials user, which is what the upload below
    // needs.
    server_->ChangeRepository([](Repository& repository) {
        repository.FindDocument(102)->lock = Lock{repository.credentials.userName, "x"};
    });
    // Counted after locking and before the upload, so the check below sees exactly one added
    // version.
    const std::size_t versions = StoredDocument(102).versions.size();
    const std::string reply = Upload(AddObject2(NewVersionRows(102)), "v3");
    EXPECT_EQ(ElementText(reply, "docId"), "102");
    const Document document = StoredDocument(102);
    EXPECT_EQ(document.content, "v3");
    EXPECT_EQ(document.versions.size(), versions + 1);
    EXPECT_EQ(document.Latest().fileName, "new.md");
}

TEST_F(DocumentAdditionTest, AFrozenClockDatesNewDocumentsAndVersionsInTheSameSecond) {
    const std::string frozen = "2024-01-05T09:12:00Z";
    // While the clock is frozen, both a new document's version and a new version of 102 are dated
    // with exactly this string, in the same format.
    server_->FreezeClockAt(frozen);
    const long added =
        std::stol(ElementText(Upload(AddObject2(NewDocumentRows("one")), "one"), "docId").value());
    server_->ChangeRepository([](Repository& repository) {
        repository.FindDocument(102)->lock = Lock{repository.credentials.userName, "x"};
    });
    // Document 102 must be locked again here, because each test starts from a fresh fixture.
    Upload(AddObject2(NewVersionRows(102)), "v3");
    EXPECT_EQ(StoredDocument(added).Latest().date, frozen);
    EXPECT_EQ(StoredDocument(102).Latest().date, frozen);

    // nullopt unfreezes the clock, and a document added afterwards gets a date other than the
    // frozen one.
    server_->FreezeClockAt(std::nullopt);
    const long later =
        std::stol(ElementText(Upload(AddObject2(NewDocumentRows("two")), "two"), "docId").value());
    EXPECT_NE(StoredDocument(later).Latest().date, frozen);
}

class SavedUploadTest : public DocumentAdditionTest {
protected:
    // Points uploadCopy at a per-process temp path, so concurrent test processes don't share the
    // file.
    ServerOptions Options() const override {
        ServerOptions options = DocumentAdditionTest::Options();
        options.uploadCopy = saved_;
        return options;
    }
    // Removes the copy after the fixture's own teardown, so the next test starts with no file.
    // Removing a path that doesn't exist is not an error for std::filesystem::remove.
    void TearDown() override {
        DocumentAdditionTest::TearDown();
        std::filesystem::remove(saved_);
    }
    // Reads the whole file in binary mode. A missing file reads as an empty string.
    std::string Saved() const {
        std::ifstream in(saved_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    const std::filesystem::path saved_ =
        std::filesystem::temp_directory_path() / ("demo-meridio-upload-" + std::to_string(::getpid()));
};

TEST_F(SavedUploadTest, TheFirstUploadIsSavedAsItCameInAndNoLaterOne) {
    // A request that is not an upload must not create the file.
    Call(Service::DMWS, "GetLatestVersionFile", "<docId>102</docId>");
    EXPECT_FALSE(std::filesystem::exists(saved_));
    const std::string content("first\0\xff", 7);
    Upload(AddObject2(NewDocumentRows("one")), content);
    // The received requests are taken once, after the first upload. The later check therefore
    // compares against the first body, which proves the second upload did not overwrite the file.
    const std::vector<IncomingRequest> received = server_->ReceivedRequests();
    // The copy is the raw request body, that is the whole DIME message, so the attachment, NUL
    // included, appears inside it.
    EXPECT_EQ(Saved(), received.back().body);
    EXPECT_THAT(Saved(), HasSubstr(content));
    Upload(AddObject2(NewDocumentRows("two")), "second");
    EXPECT_EQ(Saved(), received.back().body);
}

// One refused AddObject2 shape. The label becomes the test name suffix, so it must be a valid
// identifier. children, attachments and envelopeType feed PostDime; code and text are the expected
// fault.
struct ShapeCase {
    const char* label;
    std::string children;
    std::vector<std::string> attachments;
    std::string envelopeType;
    const char* code;
    const char* text;
};

class AddObject2Shape : public DocumentAdditionTest, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(AddObject2Shape, IsRefusedWithAFaultNamingTheProblem) {
    const ShapeCase& c = GetParam();
    ExpectFault(PostDime(Service::DMWS, "AddObject2", c.children, c.attachments, c.envelopeType), c.code,
                c.text);
}

// The message-shape cases expect soap:Client, while an empty title and an unknown custom property
// expect soap:Server.
INSTANTIATE_TEST_SUITE_P(
    Cases, AddObject2Shape,
    ::testing::Values(
        ShapeCase{"noContent",
                  AddObject2(NewDocumentRows("t")),
                  {},
                  std::string(kSoapEnvelopeNs),
                  "soap:Client",
                  "file content"},
        ShapeCase{"twoContents",
                  AddObject2(NewDocumentRows("t")),
                  {"a", "b"},
                  std::string(kSoapEnvelopeNs),
                  "soap:Client",
                  "file content"},
        ShapeCase{"envelopeType",
                  AddObject2(NewDocumentRows("t")),
                  {"a"},
                  "text/xml",
                  "soap:Client",
                  "first DIME record must be a SOAP envelope"},
        ShapeCase{"noMajor",
                  Diffgram("additionInfo", "DMDataSet", "http://www.meridio.com/DMDataSet.xsd",
                           NewDocumentRows("t")) +
                      "<uploadInfo />",
                  {"a"},
                  std::string(kSoapEnvelopeNs),
                  "soap:Client",
                  "major"},
        ShapeCase{"emptyTitle",
                  AddObject2(NewDocumentRows("")),
                  {"a"},
                  std::string(kSoapEnvelopeNs),
                  "soap:Server",
                  "title cannot be empty"},
        ShapeCase{
            "unknownProperty",
            AddObject2(NewDocumentRows("t", "<DOCUMENT_CUSTOMPROPS><propertyName>Nope</propertyName>"
                                            "<valueColumn>textValue</valueColumn><textValue>x</textValue>"
                                            "</DOCUMENT_CUSTOMPROPS>")),
            {"a"},
            std::string(kSoapEnvelopeNs),
            "soap:Server",
            "no custom property \"Nope\""},
        ShapeCase{
            "noVersionRow",
            AddObject2(
                "<DOCUMENTS><PROP_W_title>t</PROP_W_title><PROP_originalFileName>a</PROP_originalFileName>"
                "<PROP_categoryId>4</PROP_categoryId></DOCUMENTS>"),
            {"a"},
            std::string(kSoapEnvelopeNs),
            "soap:Client",
            "needs a VERSIONS row"}),
    [](const auto& info) { return std::string(info.param.label); });

// Posted directly, with the path and SOAPAction written out and no login. The four bytes are not a
// valid DIME message.
TEST_F(DocumentAdditionTest, AMalformedDimeMessageIsAClientFault) {
    const httplib::Headers headers{{"SOAPAction", "http://www.meridio.com/MeridioDMWS/AddObject2"}};
    ExpectFault(
        client_->Post("/dmws/meridiodmws.asmx", headers, std::string("\x0c\x20\0\0", 4), "application/dime"),
        "soap:Client", "not a valid DIME message");
}

TEST_F(DocumentAdditionTest, GetFolder2GivesTheCurrentPartOfARecordsFolder) {
    // All five GetFolder2 flags are sent, since the request needs them, but only currentPartId is
    // checked.
    const std::string flags =
        "<getPropDefs>false</getPropDefs><getActivities>true</getActivities><getParts>false"
        "</getParts><getRecords>false</getRecords><getCustomProperties>true"
        "</getCustomProperties>";
    // Folder 21 is a records-management folder whose current part in the sample data is 212.
    const std::string reply = Call(Service::RMWS, "GetFolder2", "<id>21</id>" + flags);
    EXPECT_EQ(ElementText(reply, "currentPartId"), "212");
    // Container 2 is not a records-management folder, so the raw reply is posted and checked as a
    // fault.
    const auto refused = Post(Service::RMWS, "GetFolder2",
                              Operation(Service::RMWS, "GetFolder2", "<id>2</id>" + flags), Login());
    ExpectFault(refused, "soap:Server", "not a records-management folder");
}

TEST_F(DocumentAdditionTest, AdditionInfoCarriesTheFoldersRecordSetting) {
    const std::string children = "<containerId>21</containerId><isMapiClient>1</isMapiClient><categoryName />"
                                 "<getKeyWordFullPath>0</getKeyWordFullPath>";
    // Until declareAsRecords has been assigned, the addition info has no T8 node. Once it is
    // assigned, even to false, T8 reports it as "1" or "0".
    EXPECT_FALSE(ScwsResult("OutlookGetDocAdditionInfo", children)->select_node("//T8"));
    // True is set first, so the false pass proves that "0" replaces an earlier "1" and is not only
    // a default.
    for (const bool declare : {true, false}) {
        server_->ChangeRepository(
            [&](Repository& repository) { repository.FindContainer(21)->declareAsRecords = declare; });
        EXPECT_STREQ(ScwsResult("OutlookGetDocAdditionInfo", children)
                         ->select_node("//T8")
                         .node()
                         .attribute("DeclareAsRecords")
                         .value(),
                     declare ? "1" : "0");
    }
}

TEST_F(DocumentAdditionTest, InsertedRowsLinkADocumentToAContainerOrAPart) {
    // An inserted CONTAINER_DOCUMENTREFS row links document 101 into container 3, and the reply
    // echoes the row.
    const std::string reference =
        Call(Service::DMWS, "ApplyChanges",
             Diffgram("changes", "DMDataSet", "http://www.meridio.com/DMDataSet.xsd",
                      "<CONTAINER_DOCUMENTREFS diffgr:hasChanges=\"inserted\"><ContainerId>3</ContainerId>"
                      "<DocumentRefId>101</DocumentRefId></CONTAINER_DOCUMENTREFS>"));
    EXPECT_EQ(ElementText(reference, "DocumentRefId"), "101");
    // Inserts into part 212 both a document row for 102 and a record row for 101. The checks below
    // show that only the record row sets isRecord.
    Call(Service::RMWS, "ApplyChanges",
         Diffgram("ds", "RMDataSet", "http://www.meridio.com/RMDataSet.xsd",
                  "<rm2Part_Document diffgr:hasChanges=\"inserted\"><parentObjectId>212</parentObjectId>"
                  "<documentId>102</documentId></rm2Part_Document>"
                  "<rm2Part_Record diffgr:hasChanges=\"inserted\"><parentObjectId>212</parentObjectId>"
                  "<recordId>101</recordId></rm2Part_Record>"));
    server_->ChangeRepository([](Repository& repository) {
        EXPECT_THAT(repository.FindContainer(3)->documentIds, ::testing::Contains(101));
        EXPECT_THAT(repository.FindPart(212)->documentIds, ::testing::IsSupersetOf({101L, 102L}));
        EXPECT_TRUE(repository.FindDocument(101)->isRecord);
        EXPECT_FALSE(repository.FindDocument(102)->isRecord);
    });
    // Container 21 is a records-management object, so a DMWS container reference into it is
    // refused.
    ExpectRefusedChanges(Service::DMWS,
                         Diffgram("changes", "DMDataSet", "http://www.meridio.com/DMDataSet.xsd",
                                  "<CONTAINER_DOCUMENTREFS diffgr:hasChanges=\"inserted\">"
                                  "<ContainerId>21</ContainerId><DocumentRefId>101</DocumentRefId>"
                                  "</CONTAINER_DOCUMENTREFS>"),
                         "records-management object 21");
}

// A link that exists already is refused as the server's keys refuse a second row: HTTP 200 with the row
// marked in the data set and its error in diffgr:errors, and none of the request's rows applied.
TEST_F(DocumentAdditionTest, ALinkThatExistsAlreadyIsARowErrorAndNothingIsApplied) {
    // The table is the row name whose error is looked up; the error is its exact expected text.
    struct Case {
        const char* name;
        Service service;
        std::string changes;
        const char* table;
        const char* error;
    };
    const std::string dm = "http://www.meridio.com/DMDataSet.xsd";
    const std::string rm = "http://www.meridio.com/RMDataSet.xsd";
    // Each request first links document 104 anew (to container 3 or part 211), then a link that exists.
    const Case cases[] = {
        {"container reference", Service::DMWS,
         Diffgram(
             "changes", "DMDataSet", dm,
             "<CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS1\" diffgr:hasChanges=\"inserted\">"
             "<ContainerId>3</ContainerId><DocumentRefId>104</DocumentRefId></CONTAINER_DOCUMENTREFS>"
             "<CONTAINER_DOCUMENTREFS diffgr:id=\"CONTAINER_DOCUMENTREFS2\" diffgr:hasChanges=\"inserted\">"
             "<ContainerId>2</ContainerId><DocumentRefId>105</DocumentRefId></CONTAINER_DOCUMENTREFS>"),
         "CONTAINER_DOCUMENTREFS", "The container 2 already references the document 105."},
        {"document in a part", Service::RMWS,
         Diffgram("ds", "RMDataSet", rm,
                  "<rm2Part_Document diffgr:id=\"rm2Part_Document1\" diffgr:hasChanges=\"inserted\">"
                  "<parentObjectId>211</parentObjectId><documentId>104</documentId></rm2Part_Document>"
                  "<rm2Part_Document diffgr:id=\"rm2Part_Document2\" diffgr:hasChanges=\"inserted\">"
                  "<parentObjectId>212</parentObjectId><documentId>108</documentId></rm2Part_Document>"),
         "rm2Part_Document", "The part 212 already holds the document 108."},
        {"record in a part", Service::RMWS,
         Diffgram("ds", "RMDataSet", rm,
                  "<rm2Part_Document diffgr:id=\"rm2Part_Document1\" diffgr:hasChanges=\"inserted\">"
                  "<parentObjectId>211</parentObjectId><documentId>104</documentId></rm2Part_Document>"
                  "<rm2Part_Record diffgr:id=\"rm2Part_Record1\" diffgr:hasChanges=\"inserted\">"
                  "<parentObjectId>211</parentObjectId><recordId>107</recordId></rm2Part_Record>"),
         "rm2Part_Record", "The part 211 already holds the document 107."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The reply is HTTP 200 despite the refused row, so Call succeeds and the error is read
        // from the data set.
        const std::string reply = Call(c.service, "ApplyChanges", c.changes);
        pugi::xml_document document;
        ASSERT_TRUE(document.load_string(reply.c_str()));
        // The refused row is marked with diffgr:hasErrors='true'. Its diffgr:id then selects the
        // matching entry under diffgr:errors.
        const std::string refused = std::string("//") + c.table + "[@diffgr:hasErrors='true']";
        const pugi::xml_node row = document.select_node(refused.c_str()).node();
        ASSERT_TRUE(row) << reply;
        const std::string error = "//diffgr:errors/" + std::string(c.table) + "[@diffgr:id='" +
                                  row.attribute("diffgr:id").value() + "']";
        EXPECT_STREQ(document.select_node(error.c_str()).node().attribute("diffgr:Error").value(), c.error)
            << reply;
        // The valid first row must not be applied either: 104 stays out of container 3, and part
        // 211 still holds only 107. Checking after every case catches a partial apply in any of
        // them.
        server_->ChangeRepository([](Repository& repository) {
            EXPECT_THAT(repository.FindContainer(3)->documentIds, ::testing::Not(::testing::Contains(104)));
            EXPECT_THAT(repository.FindPart(211)->documentIds, ::testing::ElementsAre(107));
        });
    }
}

} // namespace
} // namespace DemoMeridio::Testing

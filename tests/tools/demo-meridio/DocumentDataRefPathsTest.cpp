// DMWS GetDocumentDataRefPaths: the lock and the referencing containers of a document, by the flags.

#include "ServerFixture.h"

#include <gmock/gmock.h>

namespace DemoMeridio::Testing {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

// Builds the GetDocumentDataRefPaths children with every flag false except the two given ones.
// getVersions takes "LATEST", "ALL", "NONE", or any other text when a test wants it refused.
std::string Request(long docId, bool referencingContainers, bool lockInfo,
                    const std::string& versions = "LATEST") {
    const auto flag = [](bool value) { return value ? "true" : "false"; };
    return "<docId>" + std::to_string(docId) +
           "</docId><getPropList>false</getPropList><getAcl>false</getAcl><getCanDo>false</getCanDo>"
           "<getPolicy>false</getPolicy><getVersions>" +
           versions + "</getVersions><getKeywords>false</getKeywords><getReferencingContainers>" +
           flag(referencingContainers) + "</getReferencingContainers><getLockInfo>" + flag(lockInfo) +
           "</getLockInfo><getReferencePaths>false</getReferencePaths>";
}

class DocumentDataRefPathsTest : public ServerFixture {
protected:
    // Parses the reply. A parse failure is recorded and an empty document is returned, so later
    // XPath checks find nothing.
    pugi::xml_document Data(long docId, bool referencingContainers, bool lockInfo) {
        pugi::xml_document reply;
        EXPECT_TRUE(reply.load_string(
            Call(Service::DMWS, "GetDocumentDataRefPaths", Request(docId, referencingContainers, lockInfo))
                .c_str()));
        return reply;
    }
    // Collects the text of each match in document order. The tests match by local-name(), so the
    // data set's namespace never has to be bound.
    static std::vector<std::string> Texts(const pugi::xml_document& reply, const char* xpath) {
        std::vector<std::string> texts;
        for (const pugi::xpath_node& node : reply.select_nodes(xpath)) {
            texts.push_back(node.node().text().get());
        }
        return texts;
    }
};

// Document 103 is locked in the sample data and 102 is not. LOCKS appears only when lockInfo is
// requested and the document is locked.
TEST_F(DocumentDataRefPathsTest, LockInfoNamesTheHolderOfALockedDocumentOnly) {
    const pugi::xml_document locked = Data(103, false, true);
    EXPECT_THAT(Texts(locked, "//*[local-name()='LOCKS']/*[local-name()='PROP_userName']"),
                ElementsAre("Jonas Berg"));
    EXPECT_THAT(Texts(locked, "//*[local-name()='LOCKS']/*[local-name()='docId']"), ElementsAre("103"));
    // With referencing containers not requested, no CONTAINER_DOCUMENTREFS rows appear at all.
    EXPECT_THAT(Texts(locked, "//*[local-name()='CONTAINER_DOCUMENTREFS']"), IsEmpty());

    EXPECT_THAT(Texts(Data(103, false, false), "//*[local-name()='LOCKS']"), IsEmpty());
    EXPECT_THAT(Texts(Data(102, false, true), "//*[local-name()='LOCKS']"), IsEmpty());
}

TEST_F(DocumentDataRefPathsTest, ReferencingContainersAreOneRowEach) {
    // Each referencing container gives its own row: document 105 is in containers 2 and 3, and 102
    // only in 2.
    EXPECT_THAT(Texts(Data(105, true, false),
                      "//*[local-name()='CONTAINER_DOCUMENTREFS']/*[local-name()='ContainerId']"),
                ElementsAre("2", "3"));
    EXPECT_THAT(Texts(Data(102, true, false),
                      "//*[local-name()='CONTAINER_DOCUMENTREFS']/*[local-name()='ContainerId']"),
                ElementsAre("2"));
}

TEST_F(DocumentDataRefPathsTest, VersionsAreTheLatestOrEveryOneAndOnlyTheLatestTellsItsSize) {
    struct Case {
        const char* versions;
        std::vector<std::string> numbers;
        std::vector<std::string> sizes;
    };
    // Document 102 has three versions. Even with "ALL", only the latest one carries
    // PROP_originalFileSize, and "NONE" gives no VERSIONS rows.
    const std::vector<Case> cases = {
        {"LATEST", {"3"}, {"377"}},
        {"ALL", {"1", "2", "3"}, {"377"}},
        {"NONE", {}, {}},
    };
    for (const Case& test : cases) {
        pugi::xml_document reply;
        ASSERT_TRUE(reply.load_string(
            Call(Service::DMWS, "GetDocumentDataRefPaths", Request(102, false, false, test.versions))
                .c_str()));
        const char* const versions = "//*[local-name()='VERSIONS']";
        EXPECT_EQ(Texts(reply, (std::string(versions) + "/*[local-name()='PROP_versionNumber']").c_str()),
                  test.numbers)
            << test.versions;
        EXPECT_EQ(Texts(reply, (std::string(versions) + "/*[local-name()='PROP_originalFileSize']").c_str()),
                  test.sizes)
            << test.versions;
    }
}

TEST_F(DocumentDataRefPathsTest, BadParametersAndUnknownDocumentsAreFaults) {
    struct Case {
        std::string children;
        const char* code;
        const char* text;
    };
    // An unknown docId is a server fault, while a bad getVersions value or a missing parameter is
    // a client fault.
    const std::vector<Case> cases = {
        {Request(999, false, true), "soap:Server", "999 does not exist"},
        {Request(102, false, true, "SOME"), "soap:Client", "must be ALL, LATEST or NONE"},
        {"<docId>102</docId>", "soap:Client", "has no parameter getPropList"},
    };
    for (const Case& c : cases) {
        // Posted rather than sent with Call, so the fault reply can be inspected.
        const auto reply = Post(Service::DMWS, "GetDocumentDataRefPaths",
                                Operation(Service::DMWS, "GetDocumentDataRefPaths", c.children), Login());
        ASSERT_TRUE(reply);
        EXPECT_EQ(ElementText(reply->body, "faultcode"), c.code) << reply->body;
        EXPECT_THAT(ElementText(reply->body, "faultstring").value_or(""), HasSubstr(c.text));
    }
}

} // namespace
} // namespace DemoMeridio::Testing

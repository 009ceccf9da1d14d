// DMWS SearchDocuments on the sample content: every document counts, one in no container too, those
// marked for deletion do not; the result rows per hit and result definition, and the parameters only
// a document search has.

#include "SearchRequests.h"
#include "ServerFixture.h"

#include <gmock/gmock.h>

namespace DemoMeridio::Testing {
namespace {

using ::testing::HasSubstr;
using Row = std::pair<std::string, std::string>; // docId, str_value

// Adds the three parameters a document search needs after Parameters(100, 0): searchAll, scope
// (default "BOTH") and useThesaurus.
std::string DocumentParameters(const std::string& scope = "BOTH") {
    return Parameters(100, 0) + "<searchAll>true</searchAll><scope>" + scope +
           "</scope><useThesaurus>false</useThesaurus>";
}

class DocumentSearchTest : public ServerFixture {
protected:
    // Runs the search and returns one (docId, str_value) pair per result row, in reply order. Each
    // hit gives one row per result definition, so two definitions yield two rows per document.
    std::vector<Row> Rows(const std::vector<Term>& terms, const std::vector<ResultDefinition>& results) {
        const std::string body = Call(Service::DMWS, "SearchDocuments",
                                      SearchInfo(DataSet(terms, results)) + DocumentParameters());
        pugi::xml_document document;
        EXPECT_TRUE(document.load_string(body.c_str())) << body;
        std::vector<Row> rows;
        for (const pugi::xpath_node& row : document.select_nodes(
                 "//SearchDocumentsResult/diffgr:diffgram/DMDataSet/SEARCHRESULTS_DOCUMENTS")) {
            rows.emplace_back(row.node().child_value("docId"), row.node().child_value("str_value"));
        }
        return rows;
    }

    // A document of the title that no container references and no part holds; gives its id.
    long AddUnlinked(const std::string& title) {
        // Added through AddNewDocument, which assigns and returns the id. No container or part
        // link is made.
        long id = 0;
        server_->ChangeRepository([&](Repository& repository) {
            Document document;
            document.title = title;
            document.createdBy = "demo";
            document.created = "2024-05-01T10:00:00Z";
            // A single version dated and authored like the document, so PROP_dateAdded and
            // PROP_addedByUser have values.
            document.versions.push_back({1, title + ".txt", document.created, "demo"});
            id = repository.AddNewDocument(std::move(document));
        });
        return id;
    }
};

TEST_F(DocumentSearchTest, FindsDocumentsInNoContainerAndLeavesOutThoseMarkedForDeletion) {
    const std::string unlinked = std::to_string(AddUnlinked("Empty notes"));
    // Title terms ignore case, so "EMPTY NOTES" finds "Empty notes". The rows are grouped by
    // document, with values in result-definition order.
    EXPECT_EQ(
        Rows({{"PROP_W_title", 0, "EMPTY NOTES"}}, {{"PROP_W_title", ""}, {"PROP_addedByUser", ""}}),
        (std::vector<Row>{
            {"104", "Empty notes"}, {"104", "Anna Müller"}, {unlinked, "Empty notes"}, {unlinked, "demo"}}));
    // Once 104 is marked for deletion, the same search returns only the unlinked document.
    server_->ChangeRepository(
        [](Repository& repository) { repository.FindDocument(104)->markedForDelete = true; });
    EXPECT_EQ(Rows({{"PROP_W_title", 0, "Empty notes"}}, {{"PROP_dateAdded", ""}}),
              (std::vector<Row>{{unlinked, "2024-05-01T10:00:00Z"}}));
}

TEST_F(DocumentSearchTest, TermsOnTheCreatorAndSortingByTitle) {
    // The result definition's second field sets the sort: "true" orders titles ascending and
    // "false" descending.
    EXPECT_EQ(Rows({{"PROP_addedByUser", 0, "jonas berg"}}, {{"PROP_W_title", "true"}}),
              (std::vector<Row>{{"103", "Budget Q1 & Q2"}, {"108", "Invoice 2024-017"}}));
    EXPECT_EQ(Rows({{"PROP_addedByUser", 0, "jonas berg"}}, {{"PROP_W_title", "false"}}),
              (std::vector<Row>{{"108", "Invoice 2024-017"}, {"103", "Budget Q1 & Q2"}}));
}

TEST_F(DocumentSearchTest, RefusesRequestsOfAnotherShape) {
    const std::string title = SearchInfo(DataSet({{"PROP_W_title", 0, "Welcome"}}, {{"PROP_W_title", ""}}));
    struct Case {
        std::string children;
        std::string faultText;
    };
    // Every case expects soap:Client: a missing searchAll, an unknown scope, a property that
    // cannot be searched, and one that cannot be returned.
    const std::vector<Case> cases = {
        {title + Parameters(100, 0), "has no parameter searchAll"},
        {title + DocumentParameters("EVERYWHERE"), "scope of SearchDocuments"},
        {SearchInfo(DataSet({{"PROP_dateAdded", 0, "x"}}, {{"PROP_W_title", ""}})) + DocumentParameters(),
         "SearchDocuments cannot search by the property \"PROP_dateAdded\""},
        {SearchInfo(DataSet({}, {{"PROP_ownerName", ""}})) + DocumentParameters(),
         "cannot return the property \"PROP_ownerName\""},
    };
    // One token is reused for all cases.
    const std::string token = Login();
    for (const Case& test : cases) {
        const auto reply = Post(Service::DMWS, "SearchDocuments",
                                Operation(Service::DMWS, "SearchDocuments", test.children), token);
        ASSERT_TRUE(reply);
        EXPECT_EQ(ElementText(reply->body, "faultcode").value_or(""), "soap:Client") << reply->body;
        EXPECT_THAT(ElementText(reply->body, "faultstring").value_or(""), HasSubstr(test.faultText));
    }
}

} // namespace
} // namespace DemoMeridio::Testing

// DMWS SearchDocuments: the documents whose properties meet the search terms of a DMDataSet, as
// SEARCHRESULTS_DOCUMENTS rows (docId, str_value) of a DMDataSet result. Every document counts, also
// one in no container; those marked for deletion do not. The demo understands string terms on the
// title and on the user who added the document.

#include "tools/demo-meridio/operations/OperationTable.h"
#include "tools/demo-meridio/operations/SearchInfo.h"
#include "tools/demo-meridio/soap/Parameters.h"
#include "tools/demo-meridio/soap/SoapReply.h"

namespace DemoMeridio {
namespace {

std::string TitleOf(const Repository&, const Document& document) {
    return document.title;
}

std::string CreatorOf(const Repository&, const Document& document) {
    return document.createdBy;
}

std::string CreatedOf(const Repository&, const Document& document) {
    return document.created;
}

const std::vector<SearchProperty<Document>> kProperties = {
    {"PROP_W_title", TitleOf, true},
    {"PROP_addedByUser", CreatorOf, true},
    {"PROP_dateAdded", CreatedOf, false},
};

HttpReply SearchDocuments(OperationContext& context) {
    const pugi::xml_node operation = context.request.operation;
    const SearchOf<Document> search(operation, "SearchDocuments", kProperties);
    RequiredBool(operation, "searchAll");
    RequireOneOf("SearchDocuments", RequiredText(operation, "scope"), "scope",
                 {"BOTH", "VERSIONS", "RENDITIONS"});
    RequiredBool(operation, "useThesaurus");

    const Repository& repository = context.repository;
    std::vector<const Document*> hits;
    for (const Document* document : repository.Documents()) {
        if (!document->markedForDelete && search.Meets(repository, *document)) {
            hits.push_back(document);
        }
    }
    return search.Reply(context, std::move(hits), "SEARCHRESULTS_DOCUMENTS", "docId");
}

} // namespace

void RegisterDocumentSearchOperations(OperationTable& table) {
    table.Add({Service::DMWS, "SearchDocuments", SearchDocuments, true, {}});
}

} // namespace DemoMeridio

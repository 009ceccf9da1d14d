/*
 * Builds by hand the XML text that tests put into DMWS search requests. DataSet turns search terms
 * and result definitions into a DMDataSet body. A test passes that body to SearchInfo, which wraps
 * it in the diffgram of a searchInfo element. Parameters gives the paging, permission and fixed
 * search-option elements that go alongside it.
 */
#pragma once
// The searchInfo and parameters of the DMWS search requests that the tests send, written by hand.

#include <string>
#include <vector>

namespace DemoMeridio::Testing {

struct Term {
    std::string property;
    int relation;
    std::string value;
};

struct ResultDefinition {
    std::string property;
    std::string sortAscending; // empty: no sortAscending column
};

inline std::string DataSet(const std::vector<Term>& terms, const std::vector<ResultDefinition>& results) {
    // Every term row has parentId 1, so this single PROPERTY_OPS row (id 1, operator 0) is the
    // parent of all of them.
    std::string rows = "<PROPERTY_OPS diffgr:id=\"PROPERTY_OPS1\" msdata:rowOrder=\"0\"><id>1</id>"
                       "<operator>0</operator></PROPERTY_OPS>";
    for (const Term& term : terms) {
        rows += "<PROPERTY_TERMS><parentId>1</parentId><termType>0</termType><propertyName>" + term.property +
                "</propertyName><str_value>" + term.value + "</str_value><str_relation>" +
                std::to_string(term.relation) + "</str_relation></PROPERTY_TERMS>";
    }
    for (const ResultDefinition& result : results) {
        rows +=
            "<RESULTDEFS><propertyName>" + result.property + "</propertyName>" +
            (result.sortAscending.empty() ? ""
                                          : "<sortAscending>" + result.sortAscending + "</sortAscending>") +
            "<categoryId>0</categoryId></RESULTDEFS>";
    }
    return "<DMDataSet xmlns=\"http://www.meridio.com/DMDataSet.xsd\">" + rows + "</DMDataSet>";
}

inline std::string SearchInfo(const std::string& dataSet) {
    return "<searchInfo><diffgr:diffgram xmlns:msdata=\"urn:schemas-microsoft-com:xml-msdata\" "
           "xmlns:diffgr=\"urn:schemas-microsoft-com:xml-diffgram-v1\">" +
           dataSet + "</diffgr:diffgram></searchInfo>";
}

// maxHits and start are written as decimal text. searchChildren, searchKeywordHierarchy and
// keywordOperator are the same in every request built here.
inline std::string Parameters(long maxHits, long start, const std::string& permission = "READ") {
    return "<maxHitsToReturn>" + std::to_string(maxHits) + "</maxHitsToReturn><startPositionOfHits>" +
           std::to_string(start) + "</startPositionOfHits><permissionFilter>" + permission +
           "</permissionFilter><searchChildren>true</searchChildren>"
           "<searchKeywordHierarchy>false</searchKeywordHierarchy><keywordOperator>AND</keywordOperator>";
}

} // namespace DemoMeridio::Testing

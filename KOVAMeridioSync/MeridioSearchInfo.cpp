/*
 * Assembles the search diffgram as text. It starts with a fixed PROPERTY_OPS row with id 1, which
 * every term names as its parentId. Then come a PROPERTY_TERMS row per term and a RESULTDEFS row
 * per result definition, and last the stored-search rows, in which only searchAll varies.
 */
#include "KOVAMeridioSync/MeridioSearchInfo.h"

#include "KOVACommon/LSFilterSupport.h"
#include "KOVAMeridioSync/MeridioSoap.h"
#include "VantrelCommon/TextUtils.h"

CStdStr<wchar_t> MeridioSearchInfo(const std::vector<MeridioSearchTerm>& terms,
                                   const std::vector<MeridioResultDefinition>& results, bool searchAll) {
    CStdStr<wchar_t> rows = L"<PROPERTY_OPS diffgr:id=\"PROPERTY_OPS1\" msdata:rowOrder=\"0\"><id>1</id>"
                            L"<operator>0</operator></PROPERTY_OPS>";
    // Rows are numbered from the loop counter: the third term, for example, gets diffgr:id
    // PROPERTY_TERMS3, rowOrder 2 and id 3. Property names go in unescaped; only the value is
    // escaped, with meaning naming it in the error.
    int order = 0;
    for (const MeridioSearchTerm& term : terms) {
        rows += FormatString(
            L"<PROPERTY_TERMS diffgr:id=\"PROPERTY_TERMS%d\" msdata:rowOrder=\"%d\"><id>%d</id><parentId>1"
            L"</parentId><termType>0</termType><propertyName>%s</propertyName><str_value>%s</str_value>"
            L"<str_relation>%d</str_relation><categoryId>0</categoryId><isVersionProperty>false"
            L"</isVersionProperty></PROPERTY_TERMS>",
            order + 1, order, order + 1, term.propertyName, XmlEscape(term.value, term.meaning).c_str(),
            static_cast<int>(term.relation));
        ++order;
    }
    // The counter restarts, so result rows count from RESULTDEFS1 with rowOrder 0, independent of
    // the terms. sortAscending is left out entirely for a definition that does not sort.
    order = 0;
    for (const MeridioResultDefinition& result : results) {
        rows += FormatString(L"<RESULTDEFS diffgr:id=\"RESULTDEFS%d\" msdata:rowOrder=\"%d\"><propertyName>%s"
                             L"</propertyName>%s<categoryId>0</categoryId><isVersionProperty>false"
                             L"</isVersionProperty></RESULTDEFS>",
                             order + 1, order, result.propertyName,
                             result.sortsAscending ? L"<sortAscending>true</sortAscending>" : L"");
        ++order;
    }
    rows += FormatString(
        L"<STOREDSEARCHES diffgr:id=\"STOREDSEARCHES1\" msdata:rowOrder=\"0\">"
        L"<PROP_W_isSearchAgent>false</PROP_W_isSearchAgent>"
        L"<PROP_W_searchAgentPriority>0</PROP_W_searchAgentPriority></STOREDSEARCHES>"
        L"<STOREDSEARCHES_EXTRA diffgr:id=\"STOREDSEARCHES_EXTRA1\" msdata:rowOrder=\"0\">"
        L"<keywordOperatorIsAND>true</keywordOperatorIsAND><searchSubKeywords>false</searchSubKeywords>"
        L"<type>0</type><permission>1</permission><searchAll>%s</searchAll><scope>0</scope>"
        L"<searchChildren>true</searchChildren><useThesaurus>false</useThesaurus></STOREDSEARCHES_EXTRA>",
        searchAll ? L"true" : L"false");
    return MeridioDiffgram(L"DMDataSet", kMeridioDmDataSetNamespace, rows, CStdStr<wchar_t>());
}

CStdStr<wchar_t> MeridioResultField(const CStdStr<wchar_t>& text) {
    // Only TAB and line feed are replaced; a carriage return stays.
    return ReplaceCharsWithSpace(text, L"\t\n");
}

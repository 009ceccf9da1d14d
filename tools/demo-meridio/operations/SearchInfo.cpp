/*
 * Turns a search request into a SearchInfo. A Reader walks the rows of the diffgram's DMDataSet,
 * making PROPERTY_TERMS rows into lower-cased terms and RESULTDEFS rows into result definitions,
 * each pointing at a property by its index in the caller's list. ReadSearchInfo then reads the
 * paging numbers and checks the fixed parameters, and MeetsTerm tests one value against one term.
 * Each malformed input ends in a ClientFault naming the operation.
 */
#include "tools/demo-meridio/operations/SearchInfo.h"

#include "tools/demo-meridio/soap/Parameters.h"
#include "tools/demo-meridio/soap/Services.h"
#include "tools/demo-meridio/soap/SoapFault.h"
#include "tools/demo-meridio/soap/XmlText.h"

#include <functional>

namespace DemoMeridio {
namespace {

using Row = std::map<std::string, std::string, std::less<>>;

// Only A-Z are lowered, so terms and values compare alike whatever the locale; other bytes,
// non-ASCII UTF-8 included, stay as they are.
std::string AsciiLower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

// Holds references to the caller's operation name and property list, so it must not outlive the
// ReadSearchInfo call that makes it.
class Reader {
public:
    Reader(const std::string& operationName, const std::vector<std::pair<std::string, bool>>& properties)
        : operation_(operationName), properties_(properties) {}

    // Gives the index of the first property with the name. A term needs a searchable property,
    // while a result definition takes any property: PROP_dateAdded may be returned but not
    // searched by.
    std::size_t PropertyNamed(const std::string& name, bool asTerm) const {
        for (std::size_t index = 0; index < properties_.size(); ++index) {
            if (name == properties_[index].first && (properties_[index].second || !asTerm)) {
                return index;
            }
        }
        throw ClientFault(operation_ + " cannot " + (asTerm ? "search by" : "return") + " the property \"" +
                          name + "\"");
    }

    // A missing column element is a client fault; a column element with no text gives an empty
    // string.
    std::string Column(const Row& row, const char* table, const char* name) const {
        const auto found = row.find(name);
        if (found == row.end()) {
            throw ClientFault(std::string("a ") + table + " row of " + operation_ + " has no " + name);
        }
        return found->second;
    }

    // The DMDataSet inside searchInfo's diffgram.
    pugi::xml_node DataSet(const pugi::xml_node& operation) const {
        const pugi::xml_node diffgram = FirstChildElement(RequiredChild(operation, "searchInfo"));
        if (!diffgram || LocalName(diffgram) != "diffgram" || NamespaceOf(diffgram) != kDiffgramNs) {
            throw ClientFault("searchInfo of " + operation_ + " must hold a diffgr:diffgram");
        }
        const pugi::xml_node dataSet = FirstChildElement(diffgram);
        if (!dataSet || LocalName(dataSet) != "DMDataSet" || NamespaceOf(dataSet) != kDmDataSetNs) {
            throw ClientFault("the diffgram of " + operation_ + " must hold a DMDataSet in the namespace " +
                              std::string(kDmDataSetNs));
        }
        return dataSet;
    }

    void Read(const pugi::xml_node& operation, SearchInfo& search) const {
        for (pugi::xml_node element = FirstChildElement(DataSet(operation)); element;
             element = element.next_sibling()) {
            // Nodes other than elements between rows, such as comments, are skipped.
            if (element.type() != pugi::node_element) {
                continue;
            }
            Row row;
            for (pugi::xml_node column = FirstChildElement(element); column; column = column.next_sibling()) {
                row.emplace(LocalName(column), column.text().get());
            }
            // Rows of tables other than these three are ignored.
            const std::string_view table = LocalName(element);
            if (table == "PROPERTY_OPS") {
                RequireOneOf(operation_, Column(row, "PROPERTY_OPS", "operator"),
                             "PROPERTY_OPS operator (the demo joins by AND)", {"0"});
            } else if (table == "PROPERTY_TERMS") {
                const std::string relation = Column(row, "PROPERTY_TERMS", "str_relation");
                RequireOneOf(operation_, relation, "PROPERTY_TERMS str_relation", {"0", "1", "2"});
                // The term's value is lowered once here, so MeetsTerm only has to lower the
                // candidate's value.
                search.terms.push_back({PropertyNamed(Column(row, "PROPERTY_TERMS", "propertyName"), true),
                                        relation, AsciiLower(Column(row, "PROPERTY_TERMS", "str_value"))});
            } else if (table == "RESULTDEFS") {
                const auto sort = row.find("sortAscending");
                const std::string sortAscending = sort == row.end() ? std::string() : sort->second;
                // A missing or empty sortAscending leaves the definition as a returned value that
                // does not sort.
                if (!sortAscending.empty()) {
                    RequireOneOf(operation_, sortAscending, "RESULTDEFS sortAscending", {"true", "false"});
                }
                search.results.push_back(
                    {PropertyNamed(Column(row, "RESULTDEFS", "propertyName"), false), sortAscending});
            }
        }
        // Without a result definition a hit would produce no rows.
        if (search.results.empty()) {
            throw ClientFault(operation_ + " needs at least one RESULTDEFS row");
        }
    }

private:
    const std::string& operation_;
    const std::vector<std::pair<std::string, bool>>& properties_;
};

} // namespace

void RequireOneOf(const std::string& operationName, const std::string& value, const char* what,
                  std::initializer_list<const char*> allowed) {
    for (const char* text : allowed) {
        if (value == text) {
            return;
        }
    }
    throw ClientFault(std::string(what) + " of " + operationName + " has the unknown value \"" + value +
                      "\"");
}

SearchInfo ReadSearchInfo(const pugi::xml_node& operation, const std::string& operationName,
                          const std::vector<std::pair<std::string, bool>>& properties) {
    SearchInfo search;
    Reader(operationName, properties).Read(operation, search);
    // Both numbers feed SearchOf::AddRows: startPositionOfHits 2 with maxHitsToReturn 3 over 10
    // sorted hits returns hits 2 to 4, counting from 0.
    search.maxHits = static_cast<std::size_t>(RequiredNumber(operation, "maxHitsToReturn"));
    search.start = static_cast<std::size_t>(RequiredNumber(operation, "startPositionOfHits"));
    // These four parameters are only checked against their allowed values and are not stored in
    // the SearchInfo.
    RequireOneOf(operationName, RequiredText(operation, "permissionFilter"), "permissionFilter",
                 {"PROHIBIT", "READ", "AMEND", "MANAGE"});
    RequireOneOf(operationName, RequiredText(operation, "searchChildren"), "searchChildren",
                 {"true", "false"});
    RequireOneOf(operationName, RequiredText(operation, "searchKeywordHierarchy"), "searchKeywordHierarchy",
                 {"true", "false"});
    RequireOneOf(operationName, RequiredText(operation, "keywordOperator"), "keywordOperator",
                 {"AND", "OR", "NOT"});
    return search;
}

bool MeetsTerm(const SearchTerm& term, const std::string& value) {
    const std::string lower = AsciiLower(value);
    // Read admits only 0, 1 and 2, so anything past the first two tests is 2, contains. For
    // example, the term "port" meets "Annual Report".
    if (term.relation == "0") {
        return lower == term.value;
    }
    if (term.relation == "1") {
        return lower != term.value;
    }
    return lower.find(term.value) != std::string::npos;
}

} // namespace DemoMeridio

#pragma once
// What the DMWS searches share: the searchInfo's DMDataSet (string terms on the object's properties,
// relation 0 equals, 1 does not equal, 2 contains, letter case of A-Z ignored, joined by AND; result
// definitions, the first one that sorts ordering the hits) and the DMDataSet result: per hit one row
// for each result definition, in the order of the definitions.

#include "tools/demo-meridio/operations/OperationTable.h"
#include "tools/demo-meridio/repository/Repository.h"
#include "tools/demo-meridio/soap/DataSetResult.h"
#include "tools/demo-meridio/soap/SoapReply.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace DemoMeridio {

// A property an object's search knows: its value for an object, and whether it may be a term.
template <class Object> struct SearchProperty {
    const char* name;
    std::string (*valueOf)(const Repository&, const Object&);
    bool searchable;
};

struct SearchTerm {
    std::size_t property; // its index among the search's properties
    std::string relation;
    std::string value; // lower-cased
};

struct SearchResultDefinition {
    std::size_t property;
    std::string sortAscending; // empty: the definition does not sort
};

struct SearchInfo {
    std::vector<SearchTerm> terms;
    std::vector<SearchResultDefinition> results;
    std::size_t maxHits = 0;
    std::size_t start = 0;
};

// A client fault of the operation unless the value is one of those allowed.
void RequireOneOf(const std::string& operationName, const std::string& value, const char* what,
                  std::initializer_list<const char*> allowed);

// The search's searchInfo and the parameters every search has (maxHitsToReturn,
// startPositionOfHits, permissionFilter, searchChildren, searchKeywordHierarchy, keywordOperator).
// properties: each known property's name and whether it may be a term. A malformed search is a client
// fault naming the operation.
SearchInfo ReadSearchInfo(const pugi::xml_node& operation, const std::string& operationName,
                          const std::vector<std::pair<std::string, bool>>& properties);

// Whether the value meets the term.
bool MeetsTerm(const SearchTerm& term, const std::string& value);

// Which candidates are hits, and the reply that gives them sorted as ResultDataSet rows of the table,
// with the totals.
template <class Object> class SearchOf {
public:
    SearchOf(const pugi::xml_node& operation, const std::string& operationName,
             const std::vector<SearchProperty<Object>>& properties)
        : properties_(properties), search_(ReadSearchInfo(operation, operationName, Names(properties))) {}

    bool Meets(const Repository& repository, const Object& object) const {
        return std::all_of(search_.terms.begin(), search_.terms.end(), [&](const SearchTerm& term) {
            return MeetsTerm(term, properties_[term.property].valueOf(repository, object));
        });
    }

    // The operation's reply: the hits sorted, the window of them the request asks for as rows of the
    // table (idColumn: the hit's id column), and the totals.
    HttpReply Reply(const OperationContext& context, std::vector<const Object*> hits, const char* table,
                    const char* idColumn) const {
        Sort(context.repository, hits);
        DataSetResult rows(DataSetKind::DM);
        const std::size_t count = AddRows(context.repository, hits, table, idColumn, rows);
        return OperationResponse(*context.request.service, context.request.action)
            .ResultDataSet(rows)
            .Child("totalHitsCount", std::to_string(hits.size()))
            .Child("returnedHitsCount", std::to_string(count))
            .ToHttpReply();
    }

private:
    // By the first sorting result definition, ties (and every hit without one) by id.
    void Sort(const Repository& repository, std::vector<const Object*>& hits) const {
        std::sort(hits.begin(), hits.end(),
                  [](const Object* left, const Object* right) { return left->id < right->id; });
        const auto sorting =
            std::find_if(search_.results.begin(), search_.results.end(),
                         [](const SearchResultDefinition& result) { return !result.sortAscending.empty(); });
        if (sorting == search_.results.end()) {
            return;
        }
        const bool ascending = sorting->sortAscending == "true";
        const auto valueOf = properties_[sorting->property].valueOf;
        std::stable_sort(hits.begin(), hits.end(), [&](const Object* left, const Object* right) {
            const std::string leftValue = valueOf(repository, *left);
            const std::string rightValue = valueOf(repository, *right);
            return ascending ? leftValue < rightValue : rightValue < leftValue;
        });
    }

    // The window of the sorted hits that the request asks for, as rows; gives how many were returned.
    std::size_t AddRows(const Repository& repository, const std::vector<const Object*>& hits,
                        const char* table, const char* idColumn, DataSetResult& rows) const {
        const std::size_t first = std::min(search_.start, hits.size());
        const std::size_t count = std::min(search_.maxHits, hits.size() - first);
        for (std::size_t i = first; i < first + count; ++i) {
            for (const SearchResultDefinition& result : search_.results) {
                rows.AddRow(table,
                            {{idColumn, std::to_string(hits[i]->id)},
                             {"str_value", properties_[result.property].valueOf(repository, *hits[i])}});
            }
        }
        return count;
    }

    static std::vector<std::pair<std::string, bool>>
    Names(const std::vector<SearchProperty<Object>>& properties) {
        std::vector<std::pair<std::string, bool>> names;
        for (const SearchProperty<Object>& property : properties) {
            names.emplace_back(property.name, property.searchable);
        }
        return names;
    }

    const std::vector<SearchProperty<Object>>& properties_;
    SearchInfo search_;
};

} // namespace DemoMeridio

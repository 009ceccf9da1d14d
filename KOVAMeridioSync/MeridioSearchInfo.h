// The searchInfo of a DMWS search (SearchContainers, SearchDocuments): a DMDataSet diffgram of string
// terms joined by AND, the result definitions (one result row per hit and definition, in their order)
// and the stored-search settings.
#pragma once

#include "VantrelCommon/StdString.h"

#include <string_view>
#include <vector>

// How a string term compares the property with its value.
enum class MeridioStringRelation { Equals = 0, DiffersFrom = 1, Contains = 2 };

struct MeridioSearchTerm {
    const wchar_t* propertyName;
    CStdStr<wchar_t> value;   // XML-escaped here
    std::string_view meaning; // names the value when it cannot be carried in XML
    MeridioStringRelation relation;
};

struct MeridioResultDefinition {
    const wchar_t* propertyName;
    bool sortsAscending = false; // the hits are sorted by this property
};

// searchAll: every object the user may read, not only those below chosen containers.
CStdStr<wchar_t> MeridioSearchInfo(const std::vector<MeridioSearchTerm>& terms,
                                   const std::vector<MeridioResultDefinition>& results, bool searchAll);

// A field of a search's result line: TABs and line feeds inside it become blanks.
CStdStr<wchar_t> MeridioResultField(const CStdStr<wchar_t>& text);

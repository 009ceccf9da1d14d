#pragma once
// Rows of DMDataSet results that several operations write: a document's DOCUMENTS row and its LOCKS row.

#include "tools/demo-meridio/repository/Repository.h"
#include "tools/demo-meridio/soap/DataSetResult.h"

#include <string>
#include <vector>

namespace DemoMeridio {

struct StoredRow {
    std::string table;
    DataSetResult::Columns columns;
};

// DOCUMENTS: PROP_documentId, PROP_W_title, PROP_addedByUser, PROP_dateAdded, PROP_markedForDelete.
StoredRow DocumentsRow(const Document& document);

// VERSIONS of the document's latest version, or of every version (the demo keeps the content, and so
// the size, of the latest only): docId, PROP_versionNumber, PROP_checkedInByUser, PROP_checkedInDate,
// PROP_originalFileSize.
std::vector<StoredRow> VersionRows(const Document& document, bool everyVersion);

// LOCKS of a locked document: PROP_userName, PROP_dateLocked, docId.
StoredRow LocksRow(const Document& document);

} // namespace DemoMeridio

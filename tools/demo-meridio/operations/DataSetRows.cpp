/*
 * Turns a repository Document into the DOCUMENTS, VERSIONS and LOCKS rows of a DMDataSet result.
 * Each row is a table name with its columns in a fixed order, and operations that report a
 * document add these rows to their result.
 */
#include "tools/demo-meridio/operations/DataSetRows.h"

namespace DemoMeridio {

StoredRow DocumentsRow(const Document& document) {
    return {"DOCUMENTS",
            {{"PROP_documentId", std::to_string(document.id)},
             {"PROP_W_title", document.title},
             {"PROP_addedByUser", document.createdBy},
             {"PROP_dateAdded", document.created},
             {"PROP_markedForDelete", document.markedForDelete ? "true" : "false"}}};
}

std::vector<StoredRow> VersionRows(const Document& document, bool everyVersion) {
    std::vector<StoredRow> rows;
    for (const Version& version : document.versions) {
        // The latest version is found by address, so only the element that Latest() returns counts
        // as latest.
        const bool latest = &version == &document.Latest();
        if (!latest && !everyVersion) {
            continue;
        }
        StoredRow row{"VERSIONS",
                      {{"docId", std::to_string(document.id)},
                       {"PROP_versionNumber", std::to_string(version.id)},
                       {"PROP_checkedInByUser", version.author},
                       {"PROP_checkedInDate", version.date}}};
        // Only the latest version carries PROP_originalFileSize, which is the byte size of the
        // document's content. For example, 1200 bytes of content give "1200".
        if (latest) {
            row.columns.emplace_back("PROP_originalFileSize", std::to_string(document.content.size()));
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

StoredRow LocksRow(const Document& document) {
    // An unlocked document still gets a row, with an empty user name and date and its docId filled
    // in.
    return {"LOCKS",
            {{"PROP_userName", document.lock ? document.lock->user : std::string()},
             {"PROP_dateLocked", document.lock ? document.lock->date : std::string()},
             {"docId", std::to_string(document.id)}}};
}

} // namespace DemoMeridio

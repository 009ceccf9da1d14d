/*
 * Keeps one folder bound on the filter and caches a UniqueId-to-index map of its document rows, so
 * repeated lookups in that folder read its listing once. Binding another folder drops the cache;
 * Row reads a row whole and throws on failure.
 */
#include "kova-sync/pass/propagate/PassContext.h"

namespace KovaSync {

void BoundListing::Bind(const MapRef& folder) {
    const std::wstring uniqueId = folder.String(kUniqueId);
    // A folder without UniqueId is always bound again.
    if (uniqueId == bound_ && !uniqueId.empty()) {
        return;
    }
    indexes_.reset();
    // Cleared before BindFolder so a throwing bind leaves nothing recorded as bound.
    bound_.clear();
    BindFolder(filter_, folder);
    bound_ = uniqueId;
}

std::optional<USHORT> BoundListing::IndexOf(const std::wstring& uniqueId) {
    if (!indexes_) {
        std::map<std::wstring, USHORT> indexes;
        USHORT count = 0;
        Check(filter_->raw_GetItemCount(&count), "raw_GetItemCount");
        for (USHORT index = 0; index < count; ++index) {
            MapRef row;
            Check(filter_->raw_GetItemBasicProps(index, row.get()), "raw_GetItemBasicProps");
            // For a duplicate UniqueId, emplace keeps the first index.
            indexes.emplace(row.String(kUniqueId), index);
        }
        indexes_ = std::move(indexes);
    }
    const auto found = indexes_->find(uniqueId);
    return found == indexes_->end() ? std::nullopt : std::optional<USHORT>(found->second);
}

ListedDocument BoundListing::Row(USHORT index) {
    ListedDocument row;
    Check(ReadListedDocument(filter_, index, row), "raw_GetItemBasicProps");
    return row;
}

} // namespace KovaSync

// Which listed rows the pass needs no more of than their own properties: a document the journal holds
// in that folder with the same listing (digest and version), whose file stands unchanged at its place
// here. Nothing is decided or sent for such a document, so what the filter writes from its row is not
// read.
#pragma once

#include "kova-sync/journal/Journal.h"
#include "kova-sync/pass/discover/LocalTree.h"
#include "kova-sync/pass/discover/ServerTree.h"

#include <vector>

namespace KovaSync {

// The test for the journal's entries and the scanned mirror; it keeps references to the entries.
QuietRow QuietRows(const std::vector<JournalEntry>& entries, const LocalTree& local);

} // namespace KovaSync

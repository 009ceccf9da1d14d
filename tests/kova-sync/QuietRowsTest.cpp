// Which listed rows a pass reads without what the filter writes from them: those the journal holds in
// that folder with the same listing, whose file stands unchanged at its place. Any other difference
// (a new listing, a new version, another folder, a file changed, gone or unreadable) reads it whole.
#include "kova-sync/pass/discover/QuietRows.h"

#include "kova-sync/journal/PropertyCodec.h"

#include <gtest/gtest.h>

#include <functional>

namespace KovaSync {
namespace {

struct Synced {
    std::vector<JournalEntry> entries;
    LocalTree local;
    ListedDocument row;
};

// A journal of the main folder F1 and its sub-folder F2 ("sub") holding D1 ("a.txt"), the mirror as
// the last pass left it, and D1's row as the server lists it again.
Synced SyncedState() {
    Synced state;
    JournalEntry main{1, std::nullopt, true, L"F1", "", std::nullopt, {}};
    JournalEntry sub{2, 1, true, L"F2", "sub", std::nullopt, {}};
    JournalEntry document{3, 2, false, L"D1", "a.txt", ContentState{5, 100, "hash"}, {7, 11, 0}};
    state.row.uniqueId = L"D1";
    state.row.listed->Set(L"UniqueId", std::wstring(L"D1"));
    state.row.listed->Set(L"VersionId", LONG{4});
    state.row.digest = PropertyDigest(state.row.listed);
    document.serverVersion = VersionStamp(state.row.listed);
    document.listingDigest = state.row.digest;
    state.entries = {main, sub, document};
    state.local.directories["."].path = ".";
    LocalDirectory& directory = state.local.directories["sub"];
    directory.path = "sub";
    directory.files.push_back(
        {"a.txt", "/mirror/sub/a.txt", ContentState{5, 100, ""}, {7, 11, 0}, "", false, ""});
    return state;
}

struct QuietCase {
    const char* name;
    std::function<void(Synced&)> change;
    const wchar_t* folder;
    bool quiet;
};

class QuietRowsTest : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietRowsTest, ReadsWholeWhatMayBeActedOn) {
    Synced state = SyncedState();
    GetParam().change(state);
    const QuietRow quiet = QuietRows(state.entries, state.local);
    EXPECT_EQ(quiet(GetParam().folder, state.row), GetParam().quiet);
}

void NewListing(Synced& state) {
    state.row.listed->Set(L"DisplayName", std::wstring(L"renamed"));
    state.row.digest = PropertyDigest(state.row.listed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, QuietRowsTest,
    ::testing::Values(
        QuietCase{"Unchanged", [](Synced&) {}, L"F2", true},
        QuietCase{"NewListing", NewListing, L"F2", false},
        QuietCase{"NewVersion", [](Synced& s) { s.entries[2].serverVersion = L"v3"; }, L"F2", false},
        QuietCase{"ListedInAnotherFolder", [](Synced&) {}, L"F1", false},
        QuietCase{"FileResized", [](Synced& s) { s.local.directories["sub"].files[0].content.size = 6; },
                  L"F2", false},
        QuietCase{"FileTouched",
                  [](Synced& s) { s.local.directories["sub"].files[0].content.modifiedNs = 101; }, L"F2",
                  false},
        QuietCase{"FileGone", [](Synced& s) { s.local.directories["sub"].files.clear(); }, L"F2", false},
        QuietCase{"FileUnreadable",
                  [](Synced& s) { s.local.directories["sub"].files[0].unreadable = "permission denied"; },
                  L"F2", false},
        QuietCase{
            "DirectoryRenamedHere",
            [](Synced& s) { s.local.directories["moved"] = s.local.directories.extract("sub").mapped(); },
            L"F2", false},
        QuietCase{"NeverSyncedContent", [](Synced& s) { s.entries[2].content.reset(); }, L"F2", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace KovaSync

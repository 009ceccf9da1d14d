// Which document the search finds is one a cut-short send stored: only one in no folder, of the
// upload's title, added by this user, not before the send was recorded (a few minutes of clock
// difference allowed) and of the size sent when the server tells it; and the server's date texts.
#include "kova-sync/pass/propagate/Propagation.h"

#include <gtest/gtest.h>

namespace KovaSync {
namespace {

constexpr std::int64_t kRecorded = 1'700'000'000;

TEST(StoredCopiesTest, OnlyAnUnlinkedDocumentOfThisUsersSendCounts) {
    PendingSend pending;
    pending.size = 16;
    pending.recorded = kRecorded;
    const FoundDocument stored{L"Meridio://srv/document/7", "fresh", false, L"demo", kRecorded + 1, 16};
    struct Case {
        const char* what;
        FoundDocument found;
        bool counts;
    };
    const auto with = [&](auto change) {
        FoundDocument found = stored;
        change(found);
        return found;
    };
    const std::vector<Case> cases = {
        {"stored by the send", stored, true},
        {"the user with a domain, in other letter case",
         with([](FoundDocument& f) { f.creator = L"CORP\\Demo"; }), true},
        {"the size not told", with([](FoundDocument& f) { f.size.reset(); }), true},
        {"the server's clock a few minutes behind",
         with([](FoundDocument& f) { f.created = kRecorded - 240; }), true},
        {"in a folder", with([](FoundDocument& f) { f.linked = true; }), false},
        {"another title", with([](FoundDocument& f) { f.title = "Fresh"; }), false},
        {"another user", with([](FoundDocument& f) { f.creator = L"Anna"; }), false},
        {"stored before the send", with([](FoundDocument& f) { f.created = kRecorded - 3600; }), false},
        {"no date the driver can read", with([](FoundDocument& f) { f.created.reset(); }), false},
        {"another size", with([](FoundDocument& f) { f.size = 17; }), false},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(IsStoredCopy(test.found, pending, "fresh", L"demo"), test.counts) << test.what;
    }
    pending.recorded.reset();
    EXPECT_FALSE(IsStoredCopy(stored, pending, "fresh", L"demo")) << "a row of an earlier journal";
}

TEST(StoredCopiesTest, TheServersDateTextsAreReadWithTheirZone) {
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"2023-11-14T22:13:20Z", kRecorded},
        {"2023-11-14T22:13:20", kRecorded},
        {"2023-11-14T22:13:20.1234567+00:00", kRecorded},
        {"2023-11-14T23:13:20+01:00", kRecorded},
        {"2023-11-14T17:13:20-05:00", kRecorded},
        {"", std::nullopt},
        {"14.11.2023 22:13", std::nullopt},
        {"2023-13-14T22:13:20Z", std::nullopt},
        {"2023-11-14T22:13:20Z trailing", std::nullopt},
    };
    for (const auto& [text, seconds] : cases) {
        EXPECT_EQ(XmlDateTimeSeconds(text), seconds) << text;
    }
}

} // namespace
} // namespace KovaSync

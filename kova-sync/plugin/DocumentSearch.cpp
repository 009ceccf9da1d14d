/*
 * Reads the filter's search for documents by title into FoundDocument values, and converts the
 * server's XML date text into seconds. Find asks the filter for at most a hundred hits of one
 * title. The reply has one hit per line, with tab-separated fields. Each hit's created date goes
 * through XmlDateTimeSeconds and its size through Whole; lines with too few fields are dropped.
 */
#include "kova-sync/plugin/DocumentSearch.h"

#include "Platform/Utf.h"
#include "kova-sync/plugin/HostCalls.h"

#include <cstdlib>
#include <ctime>
#include <regex>

namespace KovaSync {
namespace {

// Each separator starts a new piece, so "a\t\tb" gives "a", "", "b" and empty text gives one empty
// piece; the result is never empty.
std::vector<std::wstring> Split(const std::wstring& text, wchar_t separator) {
    std::vector<std::wstring> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        pieces.push_back(text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start));
        if (end == std::wstring::npos) {
            return pieces;
        }
        start = end + 1;
    }
}

std::optional<std::int64_t> Whole(const std::wstring& text) {
    // More than 18 digits is refused, so stoll stays inside a 64-bit integer; signs, spaces and
    // empty text give none.
    if (text.empty() || text.find_first_not_of(L"0123456789") != std::wstring::npos || text.size() > 18) {
        return std::nullopt;
    }
    return std::stoll(text);
}

} // namespace

std::optional<std::int64_t> XmlDateTimeSeconds(const std::string& text) {
    static const std::regex form(
        R"((\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(?:\.\d+)?(Z|([+-])(\d{2}):(\d{2}))?)");
    std::smatch parts;
    if (!std::regex_match(text, parts, form)) {
        return std::nullopt;
    }
    const auto number = [&](int index) { return std::atoi(parts[index].str().c_str()); };
    std::tm time{};
    time.tm_year = number(1) - 1900;
    time.tm_mon = number(2) - 1;
    time.tm_mday = number(3);
    time.tm_hour = number(4);
    time.tm_min = number(5);
    time.tm_sec = number(6);
    // These ranges catch numbers the pattern lets through, such as month 13; a second of 60 is
    // kept for a leap second.
    if (time.tm_mon > 11 || time.tm_mday < 1 || time.tm_mday > 31 || time.tm_hour > 23 || time.tm_min > 59 ||
        time.tm_sec > 60) {
        return std::nullopt;
    }
    // timegm reads the fields as UTC, so "2024-03-05T07:08:09+01:00" first gives 07:08:09 UTC.
    // Group 8 is the sign, unmatched for "Z" or no zone. Here it is "+", so 3600 seconds are taken
    // off, giving 06:08:09 UTC.
    std::int64_t seconds = timegm(&time);
    if (parts[8].matched) {
        const std::int64_t offset = (number(9) * 60 + number(10)) * 60;
        seconds -= parts[8] == "+" ? offset : -offset;
    }
    return seconds;
}

DocumentSearch::DocumentSearch(ILSSyncFilter2* filter) : search_(filter) {}

std::string DocumentSearch::UploadTitle(const std::string& fileName) const {
    BSTR title = nullptr;
    Check(search_->raw_GetUploadTitle(_bstr_t(Platform::Utf8ToWide(fileName).c_str()), &title),
          "raw_GetUploadTitle");
    return TakeText(title);
}

std::vector<FoundDocument> DocumentSearch::Find(const MapRef& folder, const std::string& title) const {
    // More documents of one title than this are not what a few passes cut short leave.
    constexpr LONG kMaximumHits = 100;
    BSTR hits = nullptr;
    const HRESULT hr = search_->raw_FindDocumentsByTitle(
        folder.get(), _bstr_t(Platform::Utf8ToWide(title).c_str()), kMaximumHits, &hits);
    if (FAILED(hr)) {
        // Freed before throwing, so a reply the call may have set is not kept.
        SysFreeString(hits);
        throw HostCallError{"raw_FindDocumentsByTitle", hr};
    }
    // As in Check, the records of a call that succeeded are forgotten.
    ForgetFilterErrors();
    const std::wstring text = hits == nullptr ? L"" : std::wstring(hits, SysStringLen(hits));
    SysFreeString(hits);
    std::vector<FoundDocument> found;
    for (const std::wstring& line : Split(text, L'\n')) {
        const std::vector<std::wstring> fields = Split(line, L'\t');
        if (fields.size() < MeridioDocumentHit::FieldCount) {
            continue; // the empty text of no hits
        }
        // Any Linked text other than "0" counts as linked; a size that is not plain digits gives
        // none.
        found.push_back({fields[MeridioDocumentHit::ServerFileId],
                         Platform::WideToUtf8(fields[MeridioDocumentHit::Title]),
                         fields[MeridioDocumentHit::Linked] != L"0", fields[MeridioDocumentHit::Creator],
                         XmlDateTimeSeconds(Platform::WideToUtf8(fields[MeridioDocumentHit::Created])),
                         Whole(fields[MeridioDocumentHit::Size])});
    }
    return found;
}

} // namespace KovaSync

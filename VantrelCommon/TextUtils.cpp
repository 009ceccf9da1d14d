/*
 * Wide-text helpers: UTF-8 conversion through a converter held per thread, wide text written to
 * narrow streams as UTF-8, XML escaping after a check that XML 1.0 can carry every character, URL
 * decoding, and number parsing and formatting. Bad input raises exceptions: range_error from the
 * strict UTF-8 conversions, and HRESULT exceptions with E_INVALIDARG from the XML, URL and number
 * helpers. Every wide stream operator goes through WriteWideAsUtf8.
 */
#include "VantrelCommon/TextUtils.h"

#include "VantrelCommon/Exceptions.h"

#include "Platform/HexDigit.h"
#include "Platform/Utf.h"
#include "Platform/WinNls.h"

#include <cstdint>
#include <cwchar>
#include <iomanip>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

namespace {

using Str = CStdStr<wchar_t>;

// Measures the converted size with a first call and converts with a second; a failed or empty
// conversion gives an empty string.
std::string WideToAnsi(const wchar_t* text, std::size_t length) {
    const int wideLength = static_cast<int>(length);
    const int size = WideCharToMultiByte(CP_ACP, 0, text, wideLength, nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(size > 0 ? size : 0), '\0');
    if (size > 0) {
        WideCharToMultiByte(CP_ACP, 0, text, wideLength, converted.data(), size, nullptr, nullptr);
    }
    return converted;
}

template <class Text> Text OrBadConversion(std::optional<Text> converted) {
    if (!converted) {
        throw std::range_error("bad conversion");
    }
    return std::move(*converted);
}

// Unlike the Platform function, a non-hex character throws E_INVALIDARG instead of returning a
// negative value.
int HexDigitValue(wchar_t c) {
    const int value = Platform::HexDigitValue(c);
    if (value < 0) {
        ThrowHResult(E_INVALIDARG);
    }
    return value;
}

bool IsHighSurrogate(wchar_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(wchar_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// The characters of XML 1.0 (a surrogate pair stands for one character above U+FFFF).
bool IsXmlCharacter(wchar_t c) {
    // Code points from 0x10000 can only arrive where wchar_t is 32 bits; surrogates fall outside
    // every range, so one standing alone fails.
    const auto code = static_cast<std::uint32_t>(c);
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

// Not even a character reference carries these into XML 1.0: a request holding one is ill-formed.
void ThrowIfNotXmlText(std::wstring_view text, std::string_view field) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            ++i;
            continue;
        }
        if (!IsXmlCharacter(text[i])) {
            std::ostringstream message;
            // The message gives the code point in at least four uppercase hex digits, such as
            // U+0001.
            message << "Cannot send " << field << ": it holds the character U+" << std::uppercase << std::hex
                    << std::setw(4) << std::setfill('0') << static_cast<std::uint32_t>(text[i])
                    << ", which XML cannot carry";
            throw hresult_exception(E_INVALIDARG, message.str().c_str());
        }
    }
}

} // namespace

std::string Utf8Converter::ToBytes(const wchar_t* text, std::size_t length) const {
    // A failed conversion gives "?" instead of throwing, and WriteWideAsUtf8 depends on that
    // result.
    return Platform::WideToUtf8Exact({text, length}).value_or("?");
}

// This and from_bytes throw range_error("bad conversion") where the text does not convert exactly.
std::string Utf8Converter::to_bytes(std::wstring_view text) const {
    return OrBadConversion(Platform::WideToUtf8Exact(text));
}

std::wstring Utf8Converter::from_bytes(std::string_view bytes) const {
    return OrBadConversion(Platform::Utf8ToWideExact(bytes));
}

void ReplaceAll(CStdStr<wchar_t>& text, std::wstring_view from, std::wstring_view to) {
    if (from.empty()) {
        return;
    }
    // The next search starts after the inserted text, so a replacement that contains from is not
    // matched again: after & becomes &amp; at index 0, the search resumes at index 5.
    for (auto at = text.find(from); at != Str::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

Utf8Converter& GetThreadUtf8Converter() {
    thread_local Utf8Converter converter;
    return converter;
}

CStdStr<wchar_t> XmlEscape(const CStdStr<wchar_t>& text, std::string_view field) {
    Str escaped(text.c_str());
    // The check runs before any escaping, so text holding a character XML cannot carry throws and
    // nothing is returned.
    ThrowIfNotXmlText(std::wstring_view(escaped.c_str()), field);
    ReplaceAll(escaped, L"&", L"&amp;"); // first, so that later entities are not escaped again
    ReplaceAll(escaped, L"<", L"&lt;");
    ReplaceAll(escaped, L">", L"&gt;");
    ReplaceAll(escaped, L"'", L"&apos;");
    ReplaceAll(escaped, L"\"", L"&quot;");
    return escaped;
}

std::ostream& WriteWideAsUtf8(std::ostream& stream, const wchar_t* text, std::size_t length) {
    if (text == nullptr || length == 0) {
        return stream;
    }
    const std::string bytes = GetThreadUtf8Converter().ToBytes(text, length);
    // "?" is the failure result of ToBytes; the text then goes out converted to the ANSI code page
    // behind a marker.
    if (bytes != "?") {
        return stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    try {
        return stream << "utf8_log_failed: " << WideToAnsi(text, length);
    } catch (const std::bad_alloc&) {
        // An allocation failure while writing the fallback is turned into a COM error with
        // E_OUTOFMEMORY.
        _com_issue_error(E_OUTOFMEMORY);
    }
}

std::ostream& operator<<(std::ostream& stream, const std::wstring& text) {
    return WriteWideAsUtf8(stream, text.data(), text.size());
}

std::ostream& operator<<(std::ostream& stream, const wchar_t* text) {
    return WriteWideAsUtf8(stream, text, text == nullptr ? 0 : std::wcslen(text));
}

std::ostream& operator<<(std::ostream& stream, const _bstr_t& text) {
    return WriteWideAsUtf8(stream, static_cast<const wchar_t*>(text), text.length());
}

CStdStr<wchar_t> UrlDecode(const CStdStr<wchar_t>& text) {
    Str decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%') {
            decoded += text[i];
            continue;
        }
        // A '%' needs two characters after it: "%4" at the end throws, "%41" gives 'A' (4 * 16 + 1
        // = 65), and a non-hex digit throws through HexDigitValue. Each %XX becomes one wchar_t,
        // with no joining into UTF-8 sequences.
        if (i + 2 >= text.size()) {
            throw hresult_exception(E_INVALIDARG, "Invalid encoding");
        }
        const int high = HexDigitValue(text[i + 1]);
        const int low = HexDigitValue(text[i + 2]);
        decoded += static_cast<wchar_t>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

CStdStr<wchar_t>& TrimLeadingSpaces(CStdStr<wchar_t>& text) {
    // Only ' ' is removed, not tabs; an all-space string becomes empty because find_first_not_of
    // gives npos.
    text.erase(0, text.find_first_not_of(L' '));
    return text;
}

int ToInt(const CStdStr<wchar_t>& text) {
    int value = 0;
    // swscanf returns EOF only when the input ends before anything is read, as with empty or
    // all-whitespace text; text that does not start with a number gives 0 without an error.
    if (std::swscanf(text.c_str(), L"%d", &value) == EOF) {
        ThrowHResult(E_INVALIDARG);
    }
    return value;
}

std::optional<std::uint32_t> ParseDigits(std::wstring_view text, std::uint32_t ceiling) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint32_t value = 0;
    for (const wchar_t c : text) {
        if (c < L'0' || c > L'9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint32_t>(c - L'0');
        // Saturates at ceiling instead of overflowing: with ceiling 100, "250" reaches 25, then 25
        // > (100 - 0) / 10 gives 100, and later digits keep it there. "100" gives exactly 100,
        // because 10 > 10 is false.
        const bool beyond = digit > ceiling || value > (ceiling - digit) / 10;
        value = beyond ? ceiling : value * 10 + digit;
    }
    return value;
}

CStdStr<wchar_t> ToString(std::uint32_t value) {
    std::wostringstream stream;
    stream << value;
    return stream.str();
}

CStdStr<wchar_t> ToHexString(std::uint32_t value) {
    // Always "0x" and eight lowercase digits, filled from the last digit back, so 255 gives
    // 0x000000ff.
    constexpr int kDigits = 8;
    std::wstring text(2 + kDigits, L'0');
    text[1] = L'x';
    for (int digit = kDigits - 1; digit >= 0; --digit, value >>= 4) {
        text[2 + digit] = L"0123456789abcdef"[value & 0xF];
    }
    return CStdStr<wchar_t>(text);
}

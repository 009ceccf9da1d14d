// GUID generation and the braced GUID text form.
#include "Platform/Combase.h"
#include "Platform/HexDigit.h"

#include <openssl/rand.h>

#include <cstdlib>
#include <cwchar>

namespace {

// One brace, 32 hex digits, four dashes and a closing brace make 38.
constexpr int kGuidTextLength = 38; // braces included, NUL not
// Where the text holds the dashes and the two hex digits of each of Data4's bytes.
constexpr int kDashOffsets[4] = {9, 14, 19, 24};
// Data4's first two bytes sit together after the dash at 19, and the other six follow the dash at
// 24. The last byte takes 35 and 36, so the brace lands at 37.
constexpr int kByteOffsets[8] = {20, 22, 25, 27, 29, 31, 33, 35};

// Reads `digits` hex digits at text[at]; false when one is not a hex digit.
bool ReadHex(const wchar_t* text, int at, int digits, unsigned long long& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        const int digit = Platform::HexDigitValue(text[at + i]);
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

bool ParseBracedGuid(const wchar_t* text, GUID& guid) {
    // The length check comes first, so every later index, up to 37, falls inside the string.
    if (std::wcslen(text) != kGuidTextLength || text[0] != L'{' || text[37] != L'}' ||
        text[kDashOffsets[0]] != L'-' || text[kDashOffsets[1]] != L'-' || text[kDashOffsets[2]] != L'-' ||
        text[kDashOffsets[3]] != L'-') {
        return false;
    }
    unsigned long long data1, data2, data3, byte;
    if (!ReadHex(text, 1, 8, data1) || !ReadHex(text, 10, 4, data2) || !ReadHex(text, 15, 4, data3)) {
        return false;
    }
    // Data4 starts zeroed and is then filled byte by byte from kByteOffsets.
    GUID parsed{static_cast<DWORD>(data1), static_cast<WORD>(data2), static_cast<WORD>(data3), {}};
    for (int i = 0; i < 8; ++i) {
        if (!ReadHex(text, kByteOffsets[i], 2, byte)) {
            return false;
        }
        parsed.Data4[i] = static_cast<BYTE>(byte);
    }
    // The caller's GUID is written only here, so a text that fails partway leaves it unchanged.
    guid = parsed;
    return true;
}

// Writes `value` as `digits` upper-case hex digits at text[at].
void WriteHex(wchar_t* text, int at, int digits, unsigned long long value) {
    // Fills from the last digit backwards, one low nibble at a time. For example, 0x1A2B in 4
    // digits puts 1, A, 2, B at at..at+3, and any bits above `digits` nibbles are dropped.
    for (int i = digits - 1; i >= 0; --i) {
        text[at + i] = L"0123456789ABCDEF"[value & 0xF];
        value >>= 4;
    }
}

} // namespace

LPVOID CoTaskMemAlloc(SIZE_T cb) {
    // Asks malloc for 1 byte when 0 are requested, since malloc(0) may return null.
    return std::malloc(cb == 0 ? 1 : cb);
}

void CoTaskMemFree(LPVOID pv) {
    std::free(pv);
}

HRESULT CoCreateGuid(GUID* pguid) {
    if (pguid == nullptr) {
        return E_INVALIDARG;
    }
    unsigned char bytes[16];
    // On any result other than 1, *pguid is left untouched.
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        return E_FAIL;
    }
    GUID g{};
    // The first four random bytes become Data1, most significant first.
    g.Data1 = (DWORD{bytes[0]} << 24) | (DWORD{bytes[1]} << 16) | (DWORD{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<WORD>((bytes[4] << 8) | bytes[5]);
    // Keeps the low 12 bits and sets the top nibble to 4, so 0xABCD becomes 0x4BCD.
    g.Data3 = static_cast<WORD>((((bytes[6] << 8) | bytes[7]) & 0x0FFF) | 0x4000); // version 4
    for (int i = 0; i < 8; ++i) {
        g.Data4[i] = bytes[8 + i];
    }
    // Sets the top two bits to 10, so 0xFF becomes 0xBF.
    g.Data4[0] = static_cast<BYTE>((g.Data4[0] & 0x3F) | 0x80); // RFC 4122 variant
    *pguid = g;
    return S_OK;
}

int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    // The text needs 39 characters, the terminator included; a smaller buffer gets nothing
    // written.
    if (lpsz == nullptr || cchMax < kGuidTextLength + 1) {
        return 0;
    }
    // Written digit by digit: a listing names each of its items by such a text.
    lpsz[0] = L'{';
    WriteHex(lpsz, 1, 8, rguid.Data1);
    WriteHex(lpsz, 10, 4, rguid.Data2);
    WriteHex(lpsz, 15, 4, rguid.Data3);
    for (int i = 0; i < 8; ++i) {
        WriteHex(lpsz, kByteOffsets[i], 2, rguid.Data4[i]);
    }
    for (const int dash : kDashOffsets) {
        lpsz[dash] = L'-';
    }
    lpsz[kGuidTextLength - 1] = L'}';
    lpsz[kGuidTextLength] = L'\0';
    // The count includes the terminating NUL.
    return kGuidTextLength + 1;
}

HRESULT StringFromCLSID(REFCLSID rclsid, LPOLESTR* lplpsz) {
    if (lplpsz == nullptr) {
        return E_INVALIDARG;
    }
    *lplpsz = static_cast<LPOLESTR>(CoTaskMemAlloc((kGuidTextLength + 1) * sizeof(OLECHAR)));
    if (*lplpsz == nullptr) {
        return E_OUTOFMEMORY;
    }
    // The result goes unchecked because the buffer is exactly the 39 characters needed.
    StringFromGUID2(rclsid, *lplpsz, kGuidTextLength + 1);
    return S_OK;
}

HRESULT CLSIDFromString(LPCOLESTR lpsz, LPCLSID pclsid) {
    if (pclsid == nullptr) {
        return E_INVALIDARG;
    }
    // A null text yields the null id and success.
    if (lpsz == nullptr) {
        *pclsid = CLSID_NULL;
        return S_OK;
    }
    // Malformed text gives CO_E_CLASSSTRING here, where IIDFromString returns E_INVALIDARG.
    return ParseBracedGuid(lpsz, *pclsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT IIDFromString(LPCOLESTR lpsz, LPIID lpiid) {
    if (lpiid == nullptr) {
        return E_INVALIDARG;
    }
    if (lpsz == nullptr) {
        *lpiid = IID_NULL;
        return S_OK;
    }
    return ParseBracedGuid(lpsz, *lpiid) ? S_OK : E_INVALIDARG;
}

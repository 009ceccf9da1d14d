/*
 * Reads and writes string properties of an ILSPropertyMap, tests whether one exists, and rewrites
 * a name's dashes and underscores. getStrProp and setStrProp throw E_INVALIDARG through RequireMap
 * when the map is null, while hasProp answers false for a null map.
 */
#include "KOVACommon/LSPropertyHelpers.h"

#include "VantrelCommon/Exceptions.h"
#include "VantrelCommon/LSDiag.h"
#include "VantrelCommon/TextUtils.h"

namespace {

void RequireMap(ILSPropertyMap* map) {
    if (map == nullptr) {
        LSDIAG_ERROR << "pPropMap cannot be NULL";
        ThrowHResult(E_INVALIDARG);
    }
}

} // namespace

namespace LSPropertyHelpers {

CStdStr<wchar_t> getStrProp(ILSPropertyMap* map, _bstr_t name, const CStdStr<wchar_t>& defaultValue) {
    RequireMap(map);
    BSTR value = nullptr;
    // Any failed read, a missing property included, gives the default rather than an error.
    if (FAILED(map->get_ItemStr(name, &value))) {
        return defaultValue;
    }
    // The map's string is taken whole: every SysStringLen character, embedded NULs included.
    return CStdStr<wchar_t>(_bstr_t(value, false));
}

void setStrProp(ILSPropertyMap* map, _bstr_t name, const CStdStr<wchar_t>& value) {
    RequireMap(map); // a null map would otherwise crash the host call
    // The temporary BSTR is freed right after the call, whether or not the call succeeded.
    BSTR copy = SysAllocString(value.c_str());
    const HRESULT hr = map->put_ItemStr(name, copy);
    SysFreeString(copy);
    if (FAILED(hr)) {
        LSDIAG_ERROR << "LSPropertyHelpers::setStrProp"
                     << "Unexpected return: " << std::hex << hr;
        ThrowHResult(hr);
    }
}

bool hasProp(ILSPropertyMap* map, _bstr_t name) {
    BYTE exists = 0;
    return map != nullptr && SUCCEEDED(map->get_ItemExists(name, &exists)) && exists != 0;
}

} // namespace LSPropertyHelpers

void ConvertNameDashes(CStdStr<wchar_t>& name) {
    // Order matters: each dash first becomes four underscores, then every underscore becomes a
    // dash, so "a-b_c" ends as "a----b-c".
    ReplaceAll(name, L"-", L"____");
    ReplaceAll(name, L"_", L"-");
}

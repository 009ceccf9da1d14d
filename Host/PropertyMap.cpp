/*
 * Implements an in-memory ILSPropertyMap whose entries stay in a vector sorted by name, found by
 * binary search in LowerBound. Each per-name interface call first passes Admit: an injected test
 * failure for that method, else a check for a null name. Single-property writes then go through
 * Store, which updates the map and then notifies the write observer. Reads go through Read, which
 * returns a value only when its stored type matches the requested one. put_ItemVariant checks and
 * parses its whole batch before it writes anything.
 */
#include "Host/PropertyMap.h"

#include <algorithm>

namespace Host {

namespace {

// A null BSTR reads as an empty name or value; the length comes from SysStringLen, so embedded
// null characters are kept.
std::wstring_view ViewOf(BSTR text) {
    return text == nullptr ? std::wstring_view{} : std::wstring_view(text, SysStringLen(text));
}

std::wstring TextOf(BSTR text) {
    return std::wstring(ViewOf(text));
}

// Returns the first entry whose name is not less than `name`, which is both the match position and
// the insertion point. For entries "A" and "C", looking up "B" points at "C", and inserting there
// keeps the vector sorted.
template <class Entries> auto LowerBound(Entries& entries, std::wstring_view name) {
    return std::lower_bound(entries.begin(), entries.end(), name,
                            [](const auto& entry, std::wstring_view wanted) { return *entry.name < wanted; });
}

constexpr wchar_t kNameValueSeparator = L'\t';

} // namespace

LSMemoryPropertyMap* LSMemoryPropertyMap::Create() {
    return new LSMemoryPropertyMap();
}

// Copies only the entries; the copy's injected failures, empty-string setting and write observer
// start at their defaults.
LSMemoryPropertyMap* LSMemoryPropertyMap::Copy() const {
    LSMemoryPropertyMap* copy = Create();
    copy->properties_ = properties_;
    return copy;
}

// An existing name gets the new value, and with it the new type, so a property keeps the type it
// was last written with.
void LSMemoryPropertyMap::Set(std::wstring_view name, PropertyValue value) {
    const auto found = LowerBound(properties_, name);
    if (found != properties_.end() && *found->name == name) {
        found->value = std::move(value);
        return;
    }
    if (properties_.empty()) {
        properties_.reserve(8); // an item's listed properties: one allocation, not one per doubling
        properties_.emplace_back(Entry{PropertyName(name), std::move(value)});
        return;
    }
    // Inserting at the lower bound keeps the vector sorted, and a name can never appear twice
    // because an equal name was handled above.
    properties_.insert(found, Entry{PropertyName(name), std::move(value)});
}

void LSMemoryPropertyMap::Remove(std::wstring_view name) {
    const auto found = LowerBound(properties_, name);
    if (found != properties_.end() && *found->name == name) {
        properties_.erase(found);
    }
}

const PropertyValue* LSMemoryPropertyMap::Find(std::wstring_view name) const {
    const auto found = LowerBound(properties_, name);
    return found != properties_.end() && *found->name == name ? &found->value : nullptr;
}

std::vector<Property> LSMemoryPropertyMap::Properties() const {
    std::vector<Property> all;
    all.reserve(properties_.size());
    for (const Entry& entry : properties_) {
        all.push_back({*entry.name, entry.value});
    }
    return all;
}

// The lookup is skipped when no failures are injected, which avoids copying the name. An injected
// failure wins even over the null-name check.
HRESULT LSMemoryPropertyMap::Admit(PropertyMapMethod method, BSTR name) const {
    if (!failures_.Empty()) {
        if (auto failure = failures_.For(method, TextOf(name))) {
            return *failure;
        }
    }
    return name == nullptr ? E_INVALIDARG : S_OK;
}

HRESULT LSMemoryPropertyMap::Store(PropertyMapMethod method, BSTR name, PropertyValue value) {
    const HRESULT admitted = Admit(method, name);
    if (FAILED(admitted)) {
        return admitted;
    }
    // The value is copied before it is moved into the map, so the observer sees exactly what was
    // written and runs only after the map already holds it.
    if (observer_) {
        const PropertyValue written = value;
        Set(ViewOf(name), std::move(value));
        observer_(ViewOf(name), written);
        return S_OK;
    }
    Set(ViewOf(name), std::move(value));
    return S_OK;
}

// A null out pointer gives E_POINTER before Admit runs, so an injected failure cannot hide it.
template <class T> HRESULT LSMemoryPropertyMap::Read(PropertyMapMethod method, BSTR name, T* out) const {
    if (out == nullptr) {
        return E_POINTER;
    }
    const HRESULT admitted = Admit(method, name);
    if (FAILED(admitted)) {
        return admitted;
    }
    const PropertyValue* value = Find(ViewOf(name));
    if (value == nullptr) {
        return MAPI_E_NOT_FOUND;
    }
    // No conversion is done: a property stored as a LONG and read as a string gives
    // DISP_E_TYPEMISMATCH.
    const T* typed = std::get_if<T>(value);
    if (typed == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    *out = *typed;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::get_ItemStr(BSTR name, BSTR* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    std::wstring text;
    const HRESULT hr = Read(PropertyMapMethod::GetItemStr, name, &text);
    if (FAILED(hr)) {
        return hr;
    }
    // An empty string comes back as a null BSTR only when SetEmptyStringsAsNull(true) was called;
    // otherwise a zero-length BSTR is allocated.
    if (text.empty() && emptyStringsAsNull_) {
        *value = nullptr;
        return S_OK;
    }
    *value = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    return *value == nullptr ? E_OUTOFMEMORY : S_OK;
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemStr(BSTR name, BSTR value) {
    return Store(PropertyMapMethod::PutItemStr, name, TextOf(value));
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::get_ItemNum(BSTR name, LONG* value) {
    return Read(PropertyMapMethod::GetItemNum, name, value);
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemNum(BSTR name, LONG value) {
    return Store(PropertyMapMethod::PutItemNum, name, value);
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::get_ItemDate(BSTR name, DATE* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    // Dates are wrapped in DateValue so they stay a distinct variant alternative from double.
    // `*value` is left untouched when the read fails.
    DateValue date{};
    const HRESULT hr = Read(PropertyMapMethod::GetItemDate, name, &date);
    if (SUCCEEDED(hr)) {
        *value = date.value;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemDate(BSTR name, DATE value) {
    return Store(PropertyMapMethod::PutItemDate, name, DateValue{value});
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::get_ItemHasValue(BSTR name, VARIANT_BOOL* hasValue) {
    if (hasValue == nullptr) {
        return E_POINTER;
    }
    const HRESULT admitted = Admit(PropertyMapMethod::GetItemHasValue, name);
    if (FAILED(admitted)) {
        return admitted;
    }
    const PropertyValue* value = Find(ViewOf(name));
    const auto* text = value == nullptr ? nullptr : std::get_if<std::wstring>(value);
    // A missing property, or a string property holding "", has no value; a number 0 or a flag 0
    // still has one.
    const bool holdsValue = value != nullptr && (text == nullptr || !text->empty());
    *hasValue = holdsValue ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::get_ItemExists(BSTR name, BYTE* exists) {
    if (exists == nullptr) {
        return E_POINTER;
    }
    const HRESULT admitted = Admit(PropertyMapMethod::GetItemExists, name);
    if (FAILED(admitted)) {
        return admitted;
    }
    *exists = Find(ViewOf(name)) != nullptr ? 1 : 0;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemBool(BSTR name, BYTE value) {
    return Store(PropertyMapMethod::PutItemBool, name, value);
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemDouble(BSTR name, DOUBLE value) {
    return Store(PropertyMapMethod::PutItemDouble, name, value);
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemVar(BSTR name, VARIANT* value) {
    if (value == nullptr) {
        return E_POINTER;
    }
    switch (value->vt) {
    case VT_CY:
        // The currency amount is kept in its scaled form, so 1.5 is stored as 15000.
        return Store(PropertyMapMethod::PutItemVar, name, CurrencyValue{value->cyVal.int64});
    case VT_BSTR:
        return Store(PropertyMapMethod::PutItemVar, name, TextOf(value->bstrVal));
    case VT_I4:
        return Store(PropertyMapMethod::PutItemVar, name, value->lVal);
    case VT_R8:
        return Store(PropertyMapMethod::PutItemVar, name, value->dblVal);
    case VT_DATE:
        return Store(PropertyMapMethod::PutItemVar, name, DateValue{value->date});
    // Any other type, VT_EMPTY included, is refused before Admit runs, so injected failures are
    // not consulted.
    default:
        return DISP_E_BADVARTYPE;
    }
}

HRESULT STDMETHODCALLTYPE LSMemoryPropertyMap::put_ItemVariant(VARIANT* nameValuePairs) {
    if (nameValuePairs == nullptr) {
        return E_POINTER;
    }
    // This batch call names no single property, so the failure lookup is by method only and runs
    // before the argument checks.
    if (auto failure = failures_.For(PropertyMapMethod::PutItemVariant)) {
        return *failure;
    }
    if (nameValuePairs->vt != (VT_ARRAY | VT_BSTR) || nameValuePairs->parray == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    const SAFEARRAY* array = nameValuePairs->parray;
    if (array->cDims != 1) {
        return E_INVALIDARG;
    }
    // The elements are read as BSTRs straight from pvData; the count is the single dimension's
    // cElements.
    const auto* elements = static_cast<const BSTR*>(array->pvData);
    std::vector<std::pair<std::wstring_view, std::wstring>> pairs;
    pairs.reserve(array->rgsabound[0].cElements);
    for (ULONG i = 0; i < array->rgsabound[0].cElements; ++i) {
        const std::wstring_view element = ViewOf(elements[i]);
        // The split is at the first TAB, so "Subject\tHi\tthere" gives the name "Subject" and the
        // value "Hi\tthere".
        const auto tab = element.find(kNameValueSeparator);
        if (tab == std::wstring_view::npos) {
            return E_INVALIDARG;
        }
        pairs.emplace_back(element.substr(0, tab), std::wstring(element.substr(tab + 1)));
    }
    // Writing only after every element parsed means one bad element leaves the map unchanged.
    // These writes call Set directly, so the write observer is not called.
    for (auto& [name, value] : pairs) {
        Set(name, std::move(value));
    }
    return S_OK;
}

} // namespace Host

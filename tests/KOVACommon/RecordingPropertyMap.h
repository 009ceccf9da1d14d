// A property map that keeps every batch of string properties it receives, element by element,
// and stores everything in the in-memory map it holds.
#pragma once

#include "tests/Support/ForwardingPropertyMap.h"

#include <string>
#include <vector>

namespace TestSupport {

class RecordingPropertyMap final : public ForwardingPropertyMap {
public:
    static RecordingPropertyMap* Create() { return new RecordingPropertyMap(); }

    // The elements of each put_ItemVariant batch, in order.
    std::vector<std::vector<std::wstring>> batches;

    HRESULT STDMETHODCALLTYPE put_ItemVariant(VARIANT* pairs) override {
        std::vector<std::wstring> elements;
        if (pairs != nullptr && pairs->vt == (VT_ARRAY | VT_BSTR) && pairs->parray != nullptr) {
            BSTR* data = static_cast<BSTR*>(pairs->parray->pvData);
            for (ULONG i = 0; i < pairs->parray->rgsabound[0].cElements; ++i) {
                elements.emplace_back(data[i], SysStringLen(data[i]));
            }
        }
        batches.push_back(elements);
        return ForwardingPropertyMap::put_ItemVariant(pairs);
    }

private:
    RecordingPropertyMap() = default;
};

} // namespace TestSupport

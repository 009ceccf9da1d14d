// A property map whose calls all go to an in-memory map of the test host that it holds: the base of
// a test's map that watches or adds to some of the calls.
#pragma once

#include "Host/PropertyMap.h"

namespace TestSupport {

// Each ILSPropertyMap call below passes its arguments to store_ and returns that map's HRESULT
// unchanged. A derived test map overrides only the calls it wants to watch or add to, and reads
// what was stored through Store().
class ForwardingPropertyMap : public Host::HostObject<ILSPropertyMap> {
public:
    // The held map's content.
    Host::LSMemoryPropertyMap& Store() { return *store_; }

    HRESULT STDMETHODCALLTYPE get_ItemStr(BSTR name, BSTR* value) override {
        return store_->get_ItemStr(name, value);
    }
    HRESULT STDMETHODCALLTYPE put_ItemStr(BSTR name, BSTR value) override {
        return store_->put_ItemStr(name, value);
    }
    HRESULT STDMETHODCALLTYPE get_ItemNum(BSTR name, LONG* value) override {
        return store_->get_ItemNum(name, value);
    }
    HRESULT STDMETHODCALLTYPE put_ItemNum(BSTR name, LONG value) override {
        return store_->put_ItemNum(name, value);
    }
    HRESULT STDMETHODCALLTYPE get_ItemDate(BSTR name, DATE* value) override {
        return store_->get_ItemDate(name, value);
    }
    HRESULT STDMETHODCALLTYPE put_ItemDate(BSTR name, DATE value) override {
        return store_->put_ItemDate(name, value);
    }
    HRESULT STDMETHODCALLTYPE get_ItemHasValue(BSTR name, VARIANT_BOOL* hasValue) override {
        return store_->get_ItemHasValue(name, hasValue);
    }
    HRESULT STDMETHODCALLTYPE get_ItemExists(BSTR name, BYTE* exists) override {
        return store_->get_ItemExists(name, exists);
    }
    HRESULT STDMETHODCALLTYPE put_ItemBool(BSTR name, BYTE value) override {
        return store_->put_ItemBool(name, value);
    }
    HRESULT STDMETHODCALLTYPE put_ItemDouble(BSTR name, DOUBLE value) override {
        return store_->put_ItemDouble(name, value);
    }
    HRESULT STDMETHODCALLTYPE put_ItemVar(BSTR name, VARIANT* value) override {
        return store_->put_ItemVar(name, value);
    }
    // The pair list is handed over untouched; how its pairs are read is the held map's business.
    HRESULT STDMETHODCALLTYPE put_ItemVariant(VARIANT* nameValuePairs) override {
        return store_->put_ItemVariant(nameValuePairs);
    }

protected:
    // Protected, so only a derived map can be made. store_ is set once here and never reassigned,
    // so every forwarded call reaches the same map.
    ForwardingPropertyMap() : store_(Host::LSMemoryPropertyMap::Create()) {}
    // This is the one Release() for the map made in the constructor. A derived map's destructor
    // runs before it, so overrides can still reach store_ until then.
    ~ForwardingPropertyMap() override { store_->Release(); }

private:
    Host::LSMemoryPropertyMap* store_;
};

} // namespace TestSupport

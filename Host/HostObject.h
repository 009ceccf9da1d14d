// The test host's objects: COM reference counting and QueryInterface from Platform/ComObject.h, for
// one interface (and IDispatch when it is dual).
#pragma once

#include "Platform/ComObject.h"
#include "Platform/OleAuto.h"

#include <type_traits>

namespace Host {

// An object serving one interface (through Base, which derives from it). Created with a reference count of
// one (the creator's reference); it deletes itself when the last reference is released.
template <class Interface, class Base = Interface>
class HostUnknownObject : public std::conditional_t<std::is_base_of_v<IDispatch, Interface>,
                                                    Platform::ComObject<Base, Interface, IDispatch>,
                                                    Platform::ComObject<Base, Interface>> {
public:
    HostUnknownObject(const HostUnknownObject&) = delete;
    HostUnknownObject& operator=(const HostUnknownObject&) = delete;

protected:
    HostUnknownObject() = default;
};

// An object serving one dual interface; no scripting client exists on this platform, so late
// binding answers E_NOTIMPL.
template <class Interface>
class HostObject : public HostUnknownObject<Interface, Platform::NoDispatch<Interface>> {
protected:
    HostObject() = default;
};

} // namespace Host

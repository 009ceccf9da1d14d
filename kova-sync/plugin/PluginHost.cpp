/*
 * Implements the host side of loading the plug-in: opening its shared library, finding its
 * exports, making objects through its class factory, and resolving a ProgID through the registry.
 * Every failure is thrown as a HostCallError holding the failing call and an HRESULT, so callers
 * catch one exception type. FindRegisteredServer goes from the ProgID (through CurVer when needed)
 * to the CLSID, then to the InprocServer32 default value.
 */
#include "kova-sync/plugin/PluginHost.h"

#include "Platform/Combase.h"
#include "Platform/Utf.h"
#include "Platform/WinReg.h"

#include <dlfcn.h>

namespace KovaSync {
namespace {

using GetClassObjectFunction = HRESULT (*)(REFCLSID, REFIID, void**);
using InstallFunction = HRESULT (*)(BOOL, const wchar_t*);

// The HostCallError takes its causes from the filter's records when it is built here.
void Check(HRESULT hr, const std::string& call) {
    if (FAILED(hr)) {
        throw HostCallError{call, hr};
    }
}

bool KeyExists(const std::wstring& keyPath) {
    HKEY key = nullptr;
    // Any failure to open counts as absent, not only a missing key.
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    RegCloseKey(key);
    return true;
}

std::wstring ReadDefaultValue(const std::wstring& keyPath) {
    HKEY key = nullptr;
    LSTATUS status = RegOpenKeyExW(HKEY_CLASSES_ROOT, keyPath.c_str(), 0, KEY_READ, &key);
    if (status != ERROR_SUCCESS) {
        throw HostCallError{"RegOpenKeyExW(HKCR\\" + Platform::WideToUtf8(keyPath) + ")",
                            HRESULT_FROM_WIN32(static_cast<DWORD>(status))};
    }
    wchar_t value[4096] = {};
    // The size given is one character short of the buffer, so the zeroed last wchar_t still ends
    // the string when the stored value has no terminator.
    DWORD size = sizeof value - sizeof(wchar_t);
    status = RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) {
        throw HostCallError{"RegQueryValueExW(HKCR\\" + Platform::WideToUtf8(keyPath) + ")",
                            HRESULT_FROM_WIN32(static_cast<DWORD>(status))};
    }
    return value;
}

} // namespace

// The plug-in stays mapped until the process ends, as in a host engine that never unloads it: its
// process-wide state (settings, session, log set-up) lives for the process.
PluginLibrary::PluginLibrary(const std::filesystem::path& file)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE)) {
    // dlerror is read right after the failed dlopen, so its message belongs to this call.
    if (handle_ == nullptr) {
        throw HostCallError{std::string("dlopen(") + file.string() + "): " + dlerror(), E_FAIL};
    }
}

PluginLibrary::~PluginLibrary() {
    dlclose(handle_);
}

// A missing export throws here, so Install and CreateObject never call through a null pointer.
void* PluginLibrary::Symbol(const char* name) const {
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
        throw HostCallError{std::string("dlsym(") + name + ")", E_FAIL};
    }
    return symbol;
}

HRESULT PluginLibrary::Install(bool install, const wchar_t* commandLine) const {
    // DllInstall is looked up on each call; its HRESULT goes back to the caller unchecked.
    return reinterpret_cast<InstallFunction>(Symbol("DllInstall"))(install ? TRUE : FALSE, commandLine);
}

void* PluginLibrary::CreateObject(REFCLSID clsid, REFIID iid) const {
    auto getClassObject = reinterpret_cast<GetClassObjectFunction>(Symbol("DllGetClassObject"));
    IClassFactory* factory = nullptr;
    Check(getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)), "DllGetClassObject");
    void* object = nullptr;
    // The factory is released before hr is checked, so a failed CreateInstance does not keep the
    // factory reference.
    const HRESULT hr = factory->CreateInstance(nullptr, iid, &object);
    factory->Release();
    Check(hr, "IClassFactory::CreateInstance");
    return object;
}

std::filesystem::path FindRegisteredServer(const std::wstring& progId, CLSID& clsid) {
    // A version-independent ProgID names its current version under CurVer, as COM resolves it.
    const std::wstring versionedProgId =
        KeyExists(progId + L"\\CLSID") ? progId : ReadDefaultValue(progId + L"\\CurVer");
    const std::wstring clsidText = ReadDefaultValue(versionedProgId + L"\\CLSID");
    // clsid is filled before the server path is read, and the same CLSID text is used to build the
    // InprocServer32 key path.
    Check(CLSIDFromString(clsidText.c_str(), &clsid), "CLSIDFromString");
    // The registered path, read as wide text, is turned into UTF-8 for the native path.
    return Platform::WideToUtf8(ReadDefaultValue(L"CLSID\\" + clsidText + L"\\InprocServer32"));
}

} // namespace KovaSync

/*
 * Reads and writes the product's settings in four registry keys: a policy key and a settings key
 * in the current user's hive and in the machine's hive. The key path is built from a company and a
 * product name read under HKLM. ReadSetting tries the keys in the order Sources gives and returns
 * the first hit, and ReadAllSettings resolves every name it finds through that same order. Writes
 * and removal touch only the non-policy path. Write and delete failures throw HostCallError, while
 * a key that cannot be opened on a read is just skipped.
 */
#include "kova-sync/settings/SettingsStore.h"

#include "Platform/Utf.h"
#include "Platform/WinError.h"
#include "kova-sync/plugin/PluginHost.h"

#include <cstring>
#include <cwctype>
#include <map>
#include <vector>

namespace KovaSync {
namespace {

std::wstring MachineString(const wchar_t* name, const wchar_t* fallback) {
    wchar_t value[260] = {};
    // One wchar_t is held back from the size, so the zeroed last element still ends the string
    // when the stored value has no NUL of its own.
    DWORD size = sizeof value - sizeof(wchar_t);
    DWORD type = 0;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\KOVA", 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return fallback;
    }
    const LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // A missing value, a value of another type, or a value too long for the buffer (the query then
    // fails) gives the fallback.
    return status == ERROR_SUCCESS && type == REG_SZ ? std::wstring(value) : std::wstring(fallback);
}

std::wstring ProductPath(bool policy) {
    std::wstring company = MachineString(L"Company", L"");
    std::wstring product = MachineString(L"ProductName", L"");
    // If either name is missing, both are replaced, so a lone company or product name is never
    // mixed with the default other.
    if (company.empty() || product.empty()) {
        company = L"Vantrel";
        product = L"Vantrel Sorvanta";
    }
    return std::wstring(policy ? L"SOFTWARE\\Policies\\" : L"SOFTWARE\\") + company + L"\\" + product;
}

void Check(LSTATUS status, const std::string& call) {
    if (status != ERROR_SUCCESS) {
        throw HostCallError{call, HRESULT_FROM_WIN32(static_cast<DWORD>(status))};
    }
}

struct Source {
    HKEY root;
    bool policy;
    const wchar_t* label;
};

// In the order they take effect.
const std::vector<Source>& Sources() {
    // The first key that holds a name wins: a name set in both user settings and machine policy is
    // read from machine policy.
    static const std::vector<Source> sources = {{HKEY_CURRENT_USER, true, L"user policy"},
                                                {HKEY_LOCAL_MACHINE, true, L"machine policy"},
                                                {HKEY_CURRENT_USER, false, L"user settings"},
                                                {HKEY_LOCAL_MACHINE, false, L"machine settings"}};
    return sources;
}

void WriteValue(HKEY root, const std::wstring& name, DWORD type, const BYTE* data, DWORD size) {
    HKEY key = nullptr;
    // The key is created if it is absent, and it is always the non-policy path, so these writes
    // never land in a policy key.
    Check(RegCreateKeyExW(root, ProductPath(false).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                          nullptr, &key, nullptr),
          "RegCreateKeyExW");
    const LSTATUS status = RegSetValueExW(key, name.c_str(), 0, type, data, size);
    // The key is closed before Check, so the handle is not left open when Check throws.
    RegCloseKey(key);
    Check(status, "RegSetValueExW");
}

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text) {
        c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
    }
    return text;
}

} // namespace

void WriteStringSetting(HKEY root, const std::wstring& name, const std::wstring& value) {
    // The byte count includes the terminating NUL: L"abc" is 4 wide characters, which is 8 bytes.
    WriteValue(root, name, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
               static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

void WriteDwordSetting(HKEY root, const std::wstring& name, DWORD value) {
    WriteValue(root, name, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool RemoveUserSetting(const std::wstring& name) {
    HKEY key = nullptr;
    // Only the current user's settings key is used; a key that cannot be opened counts as not set.
    if (RegOpenKeyExW(HKEY_CURRENT_USER, ProductPath(false).c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    const LSTATUS status = RegDeleteValueW(key, name.c_str());
    RegCloseKey(key);
    if (status == ERROR_FILE_NOT_FOUND) {
        return false;
    }
    // A value that is already absent gives false above; any other failure throws.
    Check(status, "RegDeleteValueW");
    return true;
}

std::optional<SettingValue> ReadSetting(const std::wstring& name) {
    for (const Source& source : Sources()) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(source.root, ProductPath(source.policy).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            continue;
        }
        // Sized by the value itself: a setting may be as long as the user made it.
        DWORD size = 0;
        DWORD type = 0;
        // This first call has no buffer and only learns the size; if the name is absent, it fails
        // and the key is skipped below.
        LSTATUS status = RegQueryValueExW(key, name.c_str(), nullptr, &type, nullptr, &size);
        // The buffer is zero-filled and two characters longer than the value, so a string stored
        // without its NUL, or with an odd byte count, still ends in one. A 4-byte DWORD gets 4
        // wchar_ts.
        std::vector<wchar_t> data(size / sizeof(wchar_t) + 2, L'\0');
        if (status == ERROR_SUCCESS) {
            status = RegQueryValueExW(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data.data()),
                                      &size);
        }
        RegCloseKey(key);
        if (status != ERROR_SUCCESS) {
            continue;
        }
        if (type == REG_DWORD) {
            DWORD number = 0;
            // The DWORD becomes decimal text, so 30 reads as L"30"; the type field still tells it
            // apart from a string.
            std::memcpy(&number, data.data(), sizeof number);
            return SettingValue{type, std::to_wstring(number), source.label};
        }
        // Any other type is read as text up to its first NUL.
        return SettingValue{type, data.data(), source.label};
    }
    return std::nullopt;
}

std::vector<NamedSetting> ReadAllSettings() {
    // The map is keyed by the lower-case name, so one name set in several keys with different case
    // appears once. emplace keeps the spelling from the earliest key in the precedence order, and
    // results come out sorted by lower-case name.
    std::map<std::wstring, std::wstring> names; // by lower-case name, as first written
    for (const Source& source : Sources()) {
        HKEY key = nullptr;
        if (RegOpenKeyExW(source.root, ProductPath(source.policy).c_str(), 0, KEY_READ, &key) !=
            ERROR_SUCCESS) {
            continue;
        }
        wchar_t name[16384];
        for (DWORD index = 0;; ++index) {
            // The length is reset on each pass because RegEnumValueW overwrites it with the length
            // of the name it returned.
            DWORD length = sizeof name / sizeof name[0];
            if (RegEnumValueW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
                ERROR_SUCCESS) {
                // Any failure, including running out of values, ends the enumeration of this key.
                break;
            }
            names.emplace(Lower(name), name);
        }
        RegCloseKey(key);
    }
    std::vector<NamedSetting> settings;
    for (const auto& [lower, name] : names) {
        // Each name is read again through the precedence order; a name removed since it was listed
        // is dropped.
        if (std::optional<SettingValue> value = ReadSetting(name)) {
            settings.push_back({name, *value});
        }
    }
    return settings;
}

} // namespace KovaSync

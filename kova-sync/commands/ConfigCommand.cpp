/*
 * Carries out config set, get, unset and list against the settings store. Set checks the name
 * against the known settings and gets the value, asking for a secret rather than taking it from
 * the command line. It writes the value to the user's settings as a DWORD or a string, then prints
 * the value that now takes effect. Get and unset report what the store holds. List prints what is
 * set, then the known settings that are not.
 */
#include "kova-sync/commands/ConfigCommand.h"

#include "Platform/Utf.h"
#include "kova-sync/cli/ExitCodes.h"
#include "kova-sync/cli/Secrets.h"
#include "kova-sync/settings/KnownSettings.h"
#include "kova-sync/settings/SettingsStore.h"

#include <iostream>
#include <set>
#include <stdexcept>

namespace KovaSync {
namespace {

// "NAME = VALUE  (TYPE, SOURCE)".
std::string Shown(const std::string& name, const SettingValue& value) {
    const std::string text = Platform::WideToUtf8(value.text);
    // A secret's value is masked only when it is not empty, so an empty secret still shows as
    // empty.
    return name + " = " + (IsSecretSetting(name) && !text.empty() ? "********" : text) + "  (" +
           TypeName(value.type) + ", " + Platform::WideToUtf8(value.source) + ")";
}

std::string Suggestion(const std::string& name) {
    return "did you mean " + ClosestKnownSetting(name).name + "?";
}

// The value to store: the one given, or for a secret the one the user types.
std::string ValueOf(const std::string& name, const SettingArguments& arguments) {
    const bool secret = IsSecretSetting(name);
    // The warning is only given; the value from the command line is still used.
    if (arguments.value && secret) {
        std::cerr << "kova-sync: warning: a password on the command line can be read by other users of this "
                     "machine while the command runs, and stays in your shell's history. Leave it out: "
                     "kova-sync config set "
                  << name << " asks for it, or reads it from standard input.\n";
    }
    if (arguments.value) {
        return *arguments.value;
    }
    if (!secret) {
        throw std::runtime_error(name + " needs a value; nothing was stored.");
    }
    return ReadSecret(name + ": ");
}

} // namespace

int ConfigSet(const SettingArguments& arguments) {
    const KnownSetting* known = FindKnownSetting(arguments.name);
    // These checks come before ValueOf, so an unknown name or a wrong --dword fails before a
    // password is asked for.
    if (known == nullptr && !arguments.force) {
        throw std::runtime_error(arguments.name + " is not a setting kova-sync knows (" +
                                 Suggestion(arguments.name) +
                                 "); nothing was stored. To store it anyway, add --force (and --dword for a "
                                 "number); kova-sync config list shows the known settings.");
    }
    if (known != nullptr && arguments.dword && known->type != REG_DWORD) {
        throw std::runtime_error(known->name + " is a " + TypeName(known->type) +
                                 " setting, not a DWORD; nothing was stored.");
    }
    // A known setting is stored under its name as the table spells it, not as typed.
    const std::string name = known != nullptr ? known->name : arguments.name;
    const std::string value = ValueOf(name, arguments);
    const std::wstring wideName = Platform::Utf8ToWide(name);
    // A known setting's type wins; an unknown one is a DWORD only with --dword, else a string.
    const DWORD type = known != nullptr ? known->type : (arguments.dword ? REG_DWORD : REG_SZ);
    if (type == REG_DWORD) {
        // A value that ParseDword rejects stops here, before any write.
        const std::optional<DWORD> number = ParseDword(value);
        if (!number) {
            throw std::runtime_error(name +
                                     " takes a DWORD: a number from 0 to 4294967295, in decimal or as 0x "
                                     "hex, not \"" +
                                     value + "\"; nothing was stored.");
        }
        WriteDwordSetting(HKEY_CURRENT_USER, wideName, *number);
    } else {
        WriteStringSetting(HKEY_CURRENT_USER, wideName, Platform::Utf8ToWide(value));
    }
    // The effective value: a policy may override what the user set.
    std::cout << Shown(name, *ReadSetting(wideName)) << "\n";
    return kExitSynced;
}

int ConfigGet(const std::string& name) {
    const KnownSetting* known = FindKnownSetting(name);
    const std::string shownName = known != nullptr ? known->name : name;
    // The setting is read by the name as typed; only the shown name uses the table's spelling. A
    // setting that is not set gives exit code 1.
    if (const std::optional<SettingValue> value = ReadSetting(Platform::Utf8ToWide(name))) {
        std::cout << Shown(shownName, *value) << "\n";
        return kExitSynced;
    }
    if (known != nullptr) {
        std::cout << shownName << " is not set  (" << TypeName(known->type) << ", default "
                  << (known->defaultValue.empty() ? "empty" : known->defaultValue) << ")\n";
    } else {
        std::cout << name << " is not set; it is not a setting kova-sync knows (" << Suggestion(name)
                  << ")\n";
    }
    return kExitItemsFailed;
}

int ConfigUnset(const std::string& name) {
    // Only the user's own value is removed. A value that takes effect from elsewhere stays, and is
    // told after.
    if (!RemoveUserSetting(Platform::Utf8ToWide(name))) {
        std::cout << name << " is not set in the user settings\n";
        return kExitItemsFailed;
    }
    std::cout << "Removed " << name << " from the user settings\n";
    if (const std::optional<SettingValue> still = ReadSetting(Platform::Utf8ToWide(name))) {
        std::cout << "It still takes effect from elsewhere: " << Shown(name, *still) << "\n";
    }
    return kExitSynced;
}

int ConfigList() {
    // Holds what FindKnownSetting gave for each set name, null for an unknown one. A known setting
    // is listed as unset only when its address is not in the set, so this relies on the lookup
    // returning addresses from the KnownSettings table.
    std::set<const KnownSetting*> set;
    std::cout << "Settings that are set:\n";
    for (const NamedSetting& setting : ReadAllSettings()) {
        const std::string name = Platform::WideToUtf8(setting.name);
        set.insert(FindKnownSetting(name));
        std::cout << "  " << Shown(name, setting.value) << "\n";
    }
    std::cout << "Known settings that are not set:\n";
    for (const KnownSetting& known : KnownSettings()) {
        if (set.count(&known) == 0) {
            std::cout << "  " << known.name << "  (" << TypeName(known.type) << ", default "
                      << (known.defaultValue.empty() ? "empty" : known.defaultValue) << "): " << known.meaning
                      << "\n";
        }
    }
    return kExitSynced;
}

} // namespace KovaSync

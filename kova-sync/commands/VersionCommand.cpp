/*
 * Builds the text printed for the version request. It starts with the driver's own version line,
 * then finds the sync filter's file through its registered ProgId and loads it so that its file
 * version can be read. A filter that is not registered or will not load ends the text early with a
 * line saying so, rather than letting the error escape.
 */
#include "kova-sync/commands/VersionCommand.h"

#include "Platform/Utf.h"
#include "VantrelCommon/LSFileSystem.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/plugin/RegisteredFilter.h"

#include <optional>

namespace KovaSync {
namespace {

std::string VersionText(const FileVersion& version) {
    return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
           std::to_string(version.build) + "." + std::to_string(version.revision);
}

} // namespace

std::string VersionsText() {
    const std::string driver = std::string("kova-sync ") + KOVA_SYNC_VERSION + "\n";
    std::filesystem::path plugin;
    try {
        // Only the server's path is used here; the class id is passed zeroed.
        CLSID clsid{};
        plugin = FindRegisteredServer(kFilterProgId, clsid);
    } catch (const HostCallError&) {
        return driver + "Meridio sync filter: not registered (kova-sync register --user)\n";
    }
    // Held in an optional so that the load can sit in its own try block while the library stays
    // loaded until the version is read below.
    std::optional<PluginLibrary> library;
    try {
        library.emplace(plugin); // its version is in its resources, which are read once it is loaded
    } catch (const HostCallError& error) {
        return driver + "Meridio sync filter " + plugin.string() + ": " + Describe(error) + "\n";
    }
    // An unreadable version gives "of unknown version" instead of an error line.
    const FileVersion version = GetFileVersion(CStdStr<wchar_t>(Platform::Utf8ToWide(plugin.string())));
    return driver + "Meridio sync filter " + (version.valid ? VersionText(version) : "of unknown version") +
           " (" + plugin.string() + ")\n";
}

} // namespace KovaSync

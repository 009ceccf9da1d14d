// "kova-sync --version": the driver's version and that of the sync filter it loads.
#pragma once

#include <string>

namespace KovaSync {

// "kova-sync 1.2.3.4", then the registered filter's version and file, or that none is registered.
std::string VersionsText();

} // namespace KovaSync

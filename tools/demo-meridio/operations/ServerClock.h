#pragma once
// The server's clock as it writes dates: "yyyy-mm-ddThh:mm:ssZ" in UTC.

#include "tools/demo-meridio/operations/OperationTable.h"

#include <string>

namespace DemoMeridio {

// Now, or the frozen date when the settings freeze the clock.
std::string NowUtc(const ServerSettings& settings);

} // namespace DemoMeridio

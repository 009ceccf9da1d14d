// Which service addresses may carry the login's password and the session token that rides on every
// request: https ones, and plain http ones on this machine (the loopback range: 127.0.0.0/8, ::1,
// localhost). A plain http address elsewhere is refused unless the user allowed it with
// MeridioSync.AllowPlainHttp; an address naming a user before "@" is always refused, since the
// password would go to the host after it.
#pragma once

#include "VantrelCommon/StdString.h"

constexpr const wchar_t* kAllowPlainHttpSetting = L"MeridioSync.AllowPlainHttp";

// Why the address may not be used (naming the setting it came from and the way out); empty when it may.
CStdStr<wchar_t> ServiceAddressRefusal(const wchar_t* settingName, const CStdStr<wchar_t>& url,
                                       bool plainHttpAllowed);

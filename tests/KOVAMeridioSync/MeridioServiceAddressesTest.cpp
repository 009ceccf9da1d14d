// The password and the session token travel only to https addresses, or over plain http to this
// machine, unless the user allowed plain http; an address naming a user before "@" never gets them.
#include "KOVAMeridioSync/MeridioServiceAddresses.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace {

using ::testing::HasSubstr;

// Each row pairs an address and the plain-http setting with the words the refusal must contain.
TEST(MeridioServiceAddressesTest, RefusesWhatWouldCarryTheSecretsInClearOrElsewhere) {
    const struct {
        const wchar_t* url;
        bool plainHttpAllowed;
        const wchar_t* refusal; // empty: allowed
    } cases[] = {
        {L"https://dms.example.com/dmws/meridiodmws.asmx", false, L""},
        {L"HTTPS://dms.example.com:8443/dmws", false, L""},
        {L"http://127.0.0.1:8080/dmws/meridiodmws.asmx", false, L""},
        {L"http://127.255.0.9/dmws", false, L""},
        {L"http://localhost/dmws", false, L""},
        {L"http://[::1]:80/dmws", false, L""},
        {L"http://dms.example.com/dmws/meridiodmws.asmx", false, L"a plain http address on another machine"},
        {L"http://127.0.0.1.evil.example/dmws", false, L"a plain http address on another machine"},
        {L"http://128.0.0.1/dmws", false, L"a plain http address on another machine"},
        {L"http://[::2]/dmws", false, L"a plain http address on another machine"},
        {L"http://dms.example.com/dmws", true, L""},
        {L"http://anna@dms.example.com/dmws", true, L"names a user before \"@\""},
        {L"https://anna:pw@127.0.0.1/dmws", false, L"names a user before \"@\""},
        {L"ftp://dms.example.com/dmws", true, L"is not an http or https address"},
        {L"http:///dmws", true, L"names no server"},
    };
    for (const auto& c : cases) {
        // An empty result means the address is allowed. Any refusal must also name the setting
        // followed by the address in parentheses.
        const std::wstring refusal = ServiceAddressRefusal(L"MeridioSync.DMWS", c.url, c.plainHttpAllowed);
        if (*c.refusal == L'\0') {
            EXPECT_EQ(refusal, L"") << c.url;
        } else {
            EXPECT_THAT(refusal, HasSubstr(c.refusal)) << c.url;
            EXPECT_THAT(refusal, HasSubstr(std::wstring(L"MeridioSync.DMWS (") + c.url + L")"));
        }
    }
    // A refusal of a plain http address on another machine names the setting that would allow it.
    EXPECT_THAT(ServiceAddressRefusal(L"MeridioSync.SCWS", L"http://dms.example.com/scws", false),
                HasSubstr(L"set MeridioSync.AllowPlainHttp to 1"));
}

} // namespace

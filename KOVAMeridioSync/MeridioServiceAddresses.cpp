/*
 * Checks a configured service address as text before anything is sent. It looks at the scheme
 * first, then at the authority up to the first /, ? or #. For plain http the user has not allowed,
 * it then checks whether the host is a loopback name. Because the checks run in that order, an
 * address with a user before "@" is refused even over https.
 */
#include "KOVAMeridioSync/MeridioServiceAddresses.h"

#include <algorithm>
#include <cwctype>
#include <string>
#include <string_view>

namespace {

// Only text is lowered, so word must be given in lower case.
bool EqualNoCase(std::wstring_view text, std::wstring_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(text[i])) != static_cast<wint_t>(word[i])) {
            return false;
        }
    }
    return true;
}

// 127.x.y.z with four decimal parts.
bool IsLoopbackIpv4(std::wstring_view host) {
    unsigned parts = 0;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t end = std::min(host.find(L'.', begin), host.size());
        const std::wstring_view part = host.substr(begin, end - begin);
        if (part.empty() || part.size() > 3 ||
            part.find_first_not_of(L"0123456789") != std::wstring_view::npos ||
            std::stoul(std::wstring(part)) > 255 || (parts == 0 && part != L"127")) {
            return false;
        }
        ++parts;
        if (end == host.size()) {
            return parts == 4;
        }
        begin = end + 1;
    }
}

bool IsLoopback(std::wstring_view host) {
    return EqualNoCase(host, L"localhost") || host == L"[::1]" || EqualNoCase(host, L"[0:0:0:0:0:0:0:1]") ||
           IsLoopbackIpv4(host);
}

} // namespace

CStdStr<wchar_t> ServiceAddressRefusal(const wchar_t* settingName, const CStdStr<wchar_t>& url,
                                       bool plainHttpAllowed) {
    const std::wstring_view text(url);
    const std::size_t schemeEnd = text.find(L"://");
    // Without :// the scheme is empty, which fails the test below, so the rest is only parsed when
    // the separator was found.
    const std::wstring_view scheme = text.substr(0, schemeEnd == std::wstring_view::npos ? 0 : schemeEnd);
    const std::wstring where = std::wstring(settingName) + L" (" + url + L")";
    if (!EqualNoCase(scheme, L"http") && !EqualNoCase(scheme, L"https")) {
        return where + L" is not an http or https address; nothing was sent.";
    }
    const std::wstring_view rest = text.substr(schemeEnd + 3);
    const std::wstring_view authority = rest.substr(0, rest.find_first_of(L"/?#"));
    if (authority.empty()) {
        return where + L" names no server; nothing was sent.";
    }
    if (authority.find(L'@') != std::wstring_view::npos) {
        return where +
               L" names a user before \"@\": the password would go to the host after it; nothing was sent. "
               L"Give the server's name alone (the user is the setting MeridioSync.UserName).";
    }
    if (EqualNoCase(scheme, L"https") || plainHttpAllowed) {
        return {};
    }
    // A bracketed IPv6 host ends after its ], and any other host at the last colon. With no port,
    // rfind gives npos and the whole authority is the host; localhost:8080, for example, gives
    // localhost.
    const std::size_t hostEnd = authority.front() == L'[' ? authority.find(L']') + 1 : authority.rfind(L':');
    if (IsLoopback(authority.substr(0, hostEnd))) {
        return {};
    }
    return where +
           L" is a plain http address on another machine: the password and the session token "
           L"would travel unencrypted; nothing was sent. Use an https address, or, only on a network "
           L"you trust, set " +
           kAllowPlainHttpSetting + L" to 1.";
}

/*
 * Wraps the platform's XMLHTTP object so that a request can be sent again on a fresh object. The
 * open arguments and every header set since the last open are cached and replayed whenever
 * CreateXMLHttpRequest builds a new one. A send pumps window messages until the request completes,
 * checking the shutdown informer on every pass, then turns a timeout, an unfollowed redirect or an
 * error reply into an exception. Response reads go straight to the platform object, and any call
 * that reaches it raises E_POINTER until CreateXMLHttpRequest has made one. Open comes before
 * SetRequestHeader, and both come before PerformAsyncVariantSend.
 */
#include "KOVACommon/LSHttpRequest.h"

#include "KOVACommon/LSBaseWS.h"
#include "KOVACommon/LSReplySize.h"
#include "Platform/Combase.h"
#include "Platform/WinBase.h"
#include "Platform/WinUser.h"
#include "VantrelCommon/Exceptions.h"
#include "VantrelCommon/LSDiag.h"
#include "VantrelCommon/TextUtils.h"

#include <cwchar>
#include <string_view>

namespace {

// Lets creation use any server kind the class is registered for: in-process, handler, local or
// remote.
constexpr DWORD kCreationContext =
    CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;
constexpr LONG kReadyStateCompleted = 4;
constexpr DWORD kPumpWaitMs = 50;
constexpr long kNoContentAsReported = 1223;
constexpr long kNoContent = 204;

[[noreturn]] void ThrowCreationFailure(const char* text, HRESULT hr) {
    LSDIAG_ERROR << text << std::hex << static_cast<DWORD>(hr);
    ThrowHResult(hr);
}

// Case-sensitive: equal lengths and equal code units, so "Accept" and "accept" differ. Two empty
// strings match without reading their text pointers.
bool SameText(const _bstr_t& left, const _bstr_t& right) {
    if (left.length() != right.length()) {
        return false;
    }
    const wchar_t* leftText = left;
    const wchar_t* rightText = right;
    return left.length() == 0 || std::wmemcmp(leftText, rightText, left.length()) == 0;
}

// The platform's open with the cached arguments, its HRESULT returned rather than raised.
HRESULT OpenRaw(IXMLHTTPRequest& xmlHttp, const LSHttpRequest::OpenArgs& args) {
    return xmlHttp.open(static_cast<BSTR>(args.method), static_cast<BSTR>(args.url),
                        static_cast<const VARIANT&>(args.async), static_cast<const VARIANT&>(args.user),
                        static_cast<const VARIANT&>(args.password));
}

// One pass of the wait loop's message pump: a message is dispatched, else the thread waits for one
// (the request posts one when its state changes) for at most the pass's time, so that the caller
// checks for a shutdown at least that often.
void PumpOnce() {
    // Only one message is handled per pass, so a burst of messages takes several passes, each
    // followed by the caller's shutdown check.
    MSG message;
    if (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    } else {
        (void)MsgWaitForMultipleObjects(0, nullptr, FALSE, kPumpWaitMs, QS_ALLINPUT);
    }
}

// A null informer means no check. A failed query leaves the flag false, and only VARIANT_TRUE
// aborts, with E_ABORT.
void ThrowIfShutdownRequested(ILSShutdownInformer* informer) {
    if (informer == nullptr) {
        return;
    }
    VARIANT_BOOL requested = VARIANT_FALSE;
    (void)informer->get_ShutdownRequested(&requested);
    if (requested == VARIANT_TRUE) {
        ThrowHResult(E_ABORT);
    }
}

// The host (and port) of a URL: what stands between "//" and the next "/", without user details.
CStdStr<wchar_t> ServerOf(const _bstr_t& url) {
    // An empty _bstr_t is read as an empty literal rather than through its pointer.
    std::wstring_view text(url.length() == 0 ? L"" : static_cast<const wchar_t*>(url), url.length());
    if (const std::size_t scheme = text.find(L"//"); scheme != std::wstring_view::npos) {
        text.remove_prefix(scheme + 2);
    }
    text = text.substr(0, text.find(L'/'));
    if (const std::size_t at = text.rfind(L'@'); at != std::wstring_view::npos) {
        text.remove_prefix(at + 1);
    }
    return CStdStr<wchar_t>(std::wstring(text));
}

} // namespace

IXMLHTTPRequest& LSHttpRequest::XmlHttp() const {
    if (!xmlHttp_) {
        _com_issue_error(E_POINTER);
    }
    return *xmlHttp_;
}

// Builds the platform object from its ProgID, runs it and asks for IXMLHTTPRequest; any failure
// leaves xmlHttp_ null and throws. A successful object is then reopened with the cached open
// arguments and given the cached headers in the order they were set, so it matches the one it
// replaces.
void LSHttpRequest::CreateXMLHttpRequest() {
    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(L"msxml2.XMLHTTP", &clsid);
    // Releases the previous object before the new one is made, so a failed creation leaves none.
    xmlHttp_ = nullptr;
    if (SUCCEEDED(hr)) {
        IUnknownPtr unknown;
        hr = CoCreateInstance(clsid, nullptr, kCreationContext, __uuidof(IUnknown),
                              reinterpret_cast<void**>(&unknown));
        if (SUCCEEDED(hr)) {
            hr = OleRun(unknown);
        }
        if (SUCCEEDED(hr)) {
            hr = unknown->QueryInterface(__uuidof(IXMLHTTPRequest), reinterpret_cast<void**>(&xmlHttp_));
        }
    }
    if (FAILED(hr)) {
        xmlHttp_ = nullptr;
        ThrowCreationFailure("Failed to create IXMLHttpRequest ", hr);
    }
    // Headers are replayed only after the open, as they were first set after it.
    if (openArgs_) {
        hr = OpenRaw(*xmlHttp_, *openArgs_);
        if (FAILED(hr)) {
            ThrowCreationFailure("Failed to reopen IXMLHttpRequest ", hr);
        }
    }
    for (const auto& [name, value] : headers_) {
        hr = xmlHttp_->setRequestHeader(static_cast<BSTR>(name), static_cast<BSTR>(value));
        if (FAILED(hr)) {
            ThrowCreationFailure("Failed to set header IXMLHttpRequest ", hr);
        }
    }
}

void LSHttpRequest::SetConfig(const CStdStr<wchar_t>&) {}

HRESULT LSHttpRequest::Open(const _bstr_t& method, const _bstr_t& url, const _variant_t& async,
                            const _variant_t& user, const _variant_t& password) {
    // Cached before the platform open runs, so a retry reopens with these arguments even if this
    // open fails.
    openArgs_ = OpenArgs{method, url, async, user, password};
    headers_.clear(); // the platform object forgets its headers too; a retry must not send old ones
    return OpenRaw(XmlHttp(), *openArgs_);
}

HRESULT LSHttpRequest::SetRequestHeader(const _bstr_t& name, const _bstr_t& value) {
    // Cached before the platform call and kept even if that call fails, so a recreated object
    // receives it.
    headers_.emplace_back(name, value);
    return XmlHttp().setRequestHeader(static_cast<BSTR>(name), static_cast<BSTR>(value));
}

_bstr_t LSHttpRequest::GetResponseHeader(const _bstr_t& name) {
    return XmlHttp().getResponseHeader(name);
}

_bstr_t LSHttpRequest::GetAllResponseHeaders() {
    return XmlHttp().getAllResponseHeaders();
}

// Reads the cache, not the platform object. It returns the first header set since the last Open
// whose name matches exactly, with case counting, or an empty string when there is none.
_bstr_t LSHttpRequest::GetRequestHeader(const _bstr_t& name) {
    for (const auto& [setName, value] : headers_) {
        if (SameText(setName, name)) {
            return value;
        }
    }
    return _bstr_t();
}

_variant_t LSHttpRequest::GetResponseBody() {
    return XmlHttp().GetresponseBody();
}

_variant_t LSHttpRequest::GetResponseStream() {
    return XmlHttp().GetresponseStream();
}

_bstr_t LSHttpRequest::GetResponseText() {
    return XmlHttp().GetresponseText();
}

IDispatchPtr LSHttpRequest::GetResponseXML() {
    RefuseOverlongXmlReply(XmlHttp().GetresponseBody());
    return XmlHttp().GetresponseXML();
}

long LSHttpRequest::GetStatus() {
    // The platform reports a 204 reply as 1223. It is passed on as 204 so callers see a success.
    const long status = XmlHttp().Getstatus();
    if (status == kNoContentAsReported) {
        LSDIAG_DIAG << "Status code 1223->204";
        return kNoContent;
    }
    return status;
}

_bstr_t LSHttpRequest::GetStatusText() {
    return XmlHttp().GetstatusText();
}

// The first attempt sends on the object as it stands. Every retry of RunWithServerUnavailableRetry
// first recreates it, reopened and with the same headers, and sends the same body again.
void LSHttpRequest::PerformAsyncVariantSend(const CStdStr<wchar_t>& description, const _variant_t& body,
                                            bool checkFpRpcStatus, ILSShutdownInformer* informer, bool noWait,
                                            bool allow404, bool logResponseBody) {
    bool firstCall = true;
    RunWithServerUnavailableRetry(informer, [&] {
        if (firstCall) {
            firstCall = false;
        } else {
            CreateXMLHttpRequest();
        }
        SendAndWait(description, body, checkFpRpcStatus, informer, noWait, allow404, logResponseBody);
    });
}

void LSHttpRequest::SendAndWait(const CStdStr<wchar_t>& description, const _variant_t& body,
                                bool checkFpRpcStatus, ILSShutdownInformer* informer, bool noWait,
                                bool allow404, bool logResponseBody) {
    try {
        LSDIAG_DIAG << "Sending " << description;
        IXMLHTTPRequest& xmlHttp = XmlHttp();
        // A failed send throws _com_error, which the handler below logs before checking the reply.
        _com_util::CheckError(xmlHttp.send(body));
        // Without waiting, the ready state is read once and ignored, and the reply is checked with
        // its body always logged.
        if (noWait) {
            (void)xmlHttp.GetreadyState();
            CLSBaseWS::ThrowErrorMessage(this, checkFpRpcStatus, informer, allow404, true);
            return;
        }
        // At least one pump pass runs before the state is read. The loop ends on ready state 4, or
        // a shutdown request throws out of it.
        do {
            PumpOnce();
            ThrowIfShutdownRequested(informer);
        } while (xmlHttp.GetreadyState() != kReadyStateCompleted);
        LSDIAG_DIAG << "Back from " << description;
        // The timeout is checked first so that it is reported with the server's name rather than
        // as a bare status.
        ThrowIfTimedOut();
        ThrowIfRedirectNotFollowed();
        CLSBaseWS::ThrowErrorMessage(this, checkFpRpcStatus, informer, allow404, logResponseBody);
    } catch (const _com_error& error) {
        LSDIAG_ERROR << "Failed to call on: " << description << ":" << std::hex
                     << static_cast<DWORD>(error.Error());
        LSDIAG_ERROR << "Description: " << error.Description();
        CLSBaseWS::ThrowErrorMessage(this, checkFpRpcStatus, informer, allow404, logResponseBody);
        throw;
    }
}

// The platform gives a timeout as the status code. The error names the server, as in "No reply
// from host:8080", or names nothing when Open was never called.
void LSHttpRequest::ThrowIfTimedOut() {
    if (XmlHttp().Getstatus() != ERROR_INTERNET_TIMEOUT) {
        return;
    }
    const CStdStr<wchar_t> server = openArgs_ ? ServerOf(openArgs_->url) : CStdStr<wchar_t>();
    LSDIAG_ERROR << "Request timed out: no reply from " << server;
    throw LSHttpError(ERROR_INTERNET_TIMEOUT, CStdStr<wchar_t>(L"No reply from ") + server);
}

void LSHttpRequest::ThrowIfRedirectNotFollowed() {
    const long status = XmlHttp().Getstatus();
    if ((status < 300 || status > 399) && status != ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR) {
        return;
    }
    const CStdStr<wchar_t> location(XmlHttp().getResponseHeader(L"Location"));
    if (location.empty()) {
        return;
    }
    LSDIAG_ERROR << "Redirect not followed: " << status << " to " << location;
    throw LSHttpError(status, L"Redirect to " + location + L" not followed");
}

// The Meridio session and the SOAP senders: the login that gets the process-wide session token, one
// sender per web service that renews an expired session once, and the request itself.
#include "KOVACommon/LSBaseWS.h"
#include "KOVACommon/LSFilterSupport.h"
#include "KOVACommon/LSHttpRequestFactory.h"
#include "KOVACommon/LSTransportLog.h"
#include "KOVAMeridioSync/KOVAMeridioSyncFilterImpl.h"
#include "KOVAMeridioSync/MeridioServiceAddresses.h"

#include <initializer_list>
#include <utility>

namespace {

// The login's credentials. An empty userName selects unified login.
struct MeridioCredentials {
    CStdStr<wchar_t> userName;
    CStdStr<wchar_t> password;
};

// Read once per process; a change needs a new process.
const MeridioCredentials& Credentials() {
    // A function-local static, read from the user settings on first use, with the language's
    // thread-safe initialization.
    static const MeridioCredentials credentials{
        LSSetting::GetInstance()->GetUserString(L"MeridioSync.UserName", CStdStr<wchar_t>()),
        LSSetting::GetInstance()->GetUserString(L"MeridioSync.UserPassword", CStdStr<wchar_t>())};
    return credentials;
}

// The setting's URL, or the service path on the server when it is not set.
CStdStr<wchar_t> ServiceUrl(const wchar_t* settingName, const wchar_t* pathFormat,
                            const CStdStr<wchar_t>& serverName) {
    return LSSetting::GetInstance()->GetUserString(settingName, FormatString(pathFormat, serverName.c_str()));
}

// Every request carries the session token, the login the password: each service address must be one
// they may travel to.
void RefuseUnsafeServiceAddresses(
    std::initializer_list<std::pair<const wchar_t*, CStdStr<wchar_t>>> addresses) {
    // Plain HTTP is allowed only when the kAllowPlainHttpSetting DWORD is non-zero, and it
    // defaults to 0.
    const bool plainHttpAllowed =
        LSSetting::GetInstance()->GetUserDwordConfigDetails(kAllowPlainHttpSetting, 0).value != 0;
    for (const auto& [settingName, url] : addresses) {
        // The first address that gets refusal text stops the login with E_ACCESSDENIED, before any
        // request carries the password or the token.
        const CStdStr<wchar_t> refusal = ServiceAddressRefusal(settingName, url, plainHttpAllowed);
        if (!refusal.empty()) {
            LSDIAG_ERROR << "Login refused: " << refusal;
            ThrowHResult(E_ACCESSDENIED);
        }
    }
}

constexpr const char* kExecuteWebRequest = "KOVAMeridioSyncFilterImpl::ExecuteWebRequest";

// The session token is a bearer secret: the credential headers of the logged envelopes and the login
// reply show it masked, as the password is.
void MaskSessionTokenInTransportLog() {
    // The lambda runs once per process, so each element name is registered with the transport log
    // only once, however many requests follow.
    static const bool masked = [] {
        for (const wchar_t* name : {L"token", L"Token", L"LoginResult"}) {
            LSTransportLog::MaskElementText(name);
        }
        return true;
    }();
    (void)masked;
}

} // namespace

// A function-local static shared by every filter object in the process. Login fills it and the
// senders read it on each request.
CStdStr<wchar_t>& KOVAMeridioSyncFilterImpl::SessionToken() {
    static CStdStr<wchar_t> token;
    return token;
}

// The service URLs are rebuilt from m_serverName on every call, so a changed server gets new
// addresses. The token, however, is renewed only when none exists or force is set.
void KOVAMeridioSyncFilterImpl::Login(bool force) {
    LSDIAG_DIAG << "Login start";
    m_dmwsUrl = ServiceUrl(L"MeridioSync.DMWS", L"http://%s/dmws/meridiodmws.asmx", m_serverName);
    m_rmwsUrl = ServiceUrl(L"MeridioSync.RMWS", L"http://%s/rmws/meridiormws.asmx", m_serverName);
    m_scwsUrl = ServiceUrl(L"MeridioSync.SCWS", L"http://%s/scws/meridioscws.asmx", m_serverName);
    // Checked before the token test, so a refused address throws even when a token already exists.
    RefuseUnsafeServiceAddresses({{L"MeridioSync.DMWS", m_dmwsUrl},
                                  {L"MeridioSync.RMWS", m_rmwsUrl},
                                  {L"MeridioSync.SCWS", m_scwsUrl}});
    if (SessionToken().empty() || force) {
        LoginToMeridio(m_dmwsUrl, m_shutdownInformer);
    }
    LSDIAG_DIAG << "Login end";
}

void KOVAMeridioSyncFilterImpl::LoginToMeridio(const CStdStr<wchar_t>& dmwsUrl,
                                               ILSShutdownInformer* informer) {
    LSDIAG_DIAG << "LoginToMeridio start";
    const MeridioCredentials& credentials = Credentials();
    CStdStr<wchar_t> body;
    CStdStr<wchar_t> loggedBody;
    // With a user name, the body carries the password and the logged copy has kMeridioPasswordMask
    // in its place. Without one, the unified body holds no password and is logged as it is.
    if (!credentials.userName.empty()) {
        LSDIAG_DIAG << "Explicit login ";
        body = MeridioLoginBody(credentials.userName, credentials.password);
        loggedBody = MeridioLoginBody(credentials.userName, kMeridioPasswordMask);
    } else {
        LSDIAG_DIAG << "Unified login ";
        body = MeridioLoginUnifiedBody();
        loggedBody = body;
    }

    IXMLDOMDocument2Ptr reply;
    std::unique_ptr<ILSHttpRequest> request;
    CStdStr<wchar_t> errorText;
    // reloginAllowed is false, so a failing login cannot start another login.
    const HRESULT hr = ExecuteServiceRequest(kMeridioDmws, _variant_t(body.c_str()), reply, request, L"Login",
                                             CStdStr<wchar_t>(), dmwsUrl, CStdStr<wchar_t>(), informer,
                                             errorText, false, &loggedBody);
    if (FAILED(hr)) {
        if (credentials.userName.empty()) {
            LSDIAG_ERROR << "Login failed (unified login) at " << dmwsUrl << ": " << errorText;
        } else {
            LSDIAG_ERROR << "Login failed for user \"" << credentials.userName << "\" at " << dmwsUrl << ": "
                         << errorText;
        }
        ThrowHResult(hr);
    }
    // A successful request without a reply document throws E_POINTER.
    if (!reply) {
        _com_issue_error(E_POINTER);
    }
    const IXMLDOMNodePtr result = reply->selectSingleNode(L"//LoginResult");
    const CStdStr<wchar_t> token = result ? CStdStr<wchar_t>(result->Gettext()) : CStdStr<wchar_t>();
    // A missing or empty LoginResult is a failure, so the stored token changes only to a non-empty
    // value.
    if (token.empty()) {
        LSDIAG_ERROR << "Unable to get webtoken for user login";
        ThrowHResult(E_INVALIDARG);
    }
    SessionToken() = token;
    LSDIAG_DIAG << "LoginToMeridio end";
}

HRESULT KOVAMeridioSyncFilterImpl::ExecuteDMWSRequest(
    const _variant_t& body, IXMLDOMDocument2Ptr& reply, std::unique_ptr<ILSHttpRequest>& request,
    const wchar_t* action, const CStdStr<wchar_t>& contentType, const CStdStr<wchar_t>& url,
    const CStdStr<wchar_t>& token, ILSShutdownInformer* informer, CStdStr<wchar_t>& errorText,
    bool reloginAllowed) {
    // Takes the url and token from the caller, unlike the other senders, which use the member URL
    // and the shared token.
    return ExecuteServiceRequest(kMeridioDmws, body, reply, request, action, contentType, url, token,
                                 informer, errorText, reloginAllowed, nullptr);
}

HRESULT KOVAMeridioSyncFilterImpl::ExecuteRMWSRequest(const _variant_t& body, IXMLDOMDocument2Ptr& reply,
                                                      std::unique_ptr<ILSHttpRequest>& request,
                                                      const wchar_t* action,
                                                      const CStdStr<wchar_t>& contentType,
                                                      CStdStr<wchar_t>& errorText) {
    // Renewal is always allowed here.
    return ExecuteServiceRequest(kMeridioRmws, body, reply, request, action, contentType, m_rmwsUrl,
                                 SessionToken(), m_shutdownInformer, errorText, true, nullptr);
}

HRESULT KOVAMeridioSyncFilterImpl::ExecuteSCWSRequest(const _variant_t& body, IXMLDOMDocument2Ptr& reply,
                                                      const wchar_t* action, CStdStr<wchar_t>& errorText,
                                                      ILSShutdownInformer* informer) {
    std::unique_ptr<ILSHttpRequest> request;
    return ExecuteServiceRequest(kMeridioScws, body, reply, request, action, CStdStr<wchar_t>(), m_scwsUrl,
                                 SessionToken(), informer, errorText, true, nullptr);
}

HRESULT KOVAMeridioSyncFilterImpl::SendDMWSRequest(const CStdStr<wchar_t>& body, const wchar_t* action,
                                                   IXMLDOMDocument2Ptr& reply, CStdStr<wchar_t>& errorText) {
    std::unique_ptr<ILSHttpRequest> request;
    return ExecuteDMWSRequest(_variant_t(body.c_str()), reply, request, action, CStdStr<wchar_t>(), m_dmwsUrl,
                              SessionToken(), m_shutdownInformer, errorText, true);
}

HRESULT KOVAMeridioSyncFilterImpl::SendRMWSRequest(const CStdStr<wchar_t>& body, const wchar_t* action,
                                                   IXMLDOMDocument2Ptr& reply, CStdStr<wchar_t>& errorText) {
    std::unique_ptr<ILSHttpRequest> request;
    return ExecuteRMWSRequest(_variant_t(body.c_str()), reply, request, action, CStdStr<wchar_t>(),
                              errorText);
}

// The message builds the body from the current token. It is also passed along, so a resend after
// renewal rebuilds the body with the new token instead of reusing the old one. The content type is
// application/dime.
HRESULT KOVAMeridioSyncFilterImpl::SendDMWSUpload(const MessageForToken& message, const wchar_t* action,
                                                  IXMLDOMDocument2Ptr& reply, CStdStr<wchar_t>& errorText) {
    std::unique_ptr<ILSHttpRequest> request;
    return ExecuteServiceRequest(kMeridioDmws, message(SessionToken()), reply, request, action,
                                 L"application/dime", m_dmwsUrl, SessionToken(), m_shutdownInformer,
                                 errorText, true, nullptr, &message);
}

// Sends once. If that fails, renewal is allowed and the error text shows an expired session, it
// logs in again and sends one more time with the new token, so at most two sends happen. The
// counter m_connectionFailureNotices keeps the host from being told of the same lost connection
// twice in one call.
HRESULT KOVAMeridioSyncFilterImpl::ExecuteServiceRequest(
    const MeridioService& service, const _variant_t& body, IXMLDOMDocument2Ptr& reply,
    std::unique_ptr<ILSHttpRequest>& request, const wchar_t* action, const CStdStr<wchar_t>& contentType,
    const CStdStr<wchar_t>& url, const CStdStr<wchar_t>& token, ILSShutdownInformer* informer,
    CStdStr<wchar_t>& errorText, bool reloginAllowed, const CStdStr<wchar_t>* loggedBody,
    const MessageForToken* resentMessage) {
    const CStdStr<wchar_t> soapAction = MeridioSoapAction(service, action);
    bool connectionFailed = false;
    HRESULT hr = ExecuteWebRequest(body, reply, request, url, soapAction, service.headerTemplate, contentType,
                                   token, informer, errorText, loggedBody, connectionFailed);
    if (FAILED(hr) && reloginAllowed && IsMeridioSessionExpired(service, errorText)) {
        LSDIAG_DIAG << "Session has expired so obtaining new webtoken";
        const unsigned noticesBefore = m_connectionFailureNotices;
        try {
            // Renewal always logs in at m_dmwsUrl with m_shutdownInformer, whatever service and
            // informer this request used.
            LoginToMeridio(m_dmwsUrl, m_shutdownInformer);
        } catch (...) {
            // The host is told of the lost connection also when the renewal fails for another reason;
            // a renewal that lost the connection itself has told it already.
            if (connectionFailed && m_connectionFailureNotices == noticesBefore) {
                ReportConnectionFailure(informer);
            }
            throw;
        }
        // A plain body is resent as it is, with only the header's token new; an upload's body is
        // rebuilt.
        const _variant_t resentBody = resentMessage != nullptr ? (*resentMessage)(SessionToken()) : body;
        hr =
            ExecuteWebRequest(resentBody, reply, request, url, soapAction, service.headerTemplate,
                              contentType, SessionToken(), informer, errorText, loggedBody, connectionFailed);
    }
    // An expired session that the renewal mended is no lost connection.
    if (FAILED(hr) && connectionFailed) {
        // Each send resets connectionFailed, so here it reflects only the last send.
        ReportConnectionFailure(informer);
    }
    return hr;
}

void KOVAMeridioSyncFilterImpl::ReportConnectionFailure(ILSShutdownInformer* informer) {
    // Counted before the informer check, so ExecuteServiceRequest sees the notice even when no
    // informer was given.
    ++m_connectionFailureNotices;
    if (informer != nullptr) {
        informer->raw_ReportAbortMessage(_bstr_t(L"Sync aborted - connection to Server failed"));
    }
}

HRESULT KOVAMeridioSyncFilterImpl::ExecuteWebRequest(
    const _variant_t& body, IXMLDOMDocument2Ptr& reply, std::unique_ptr<ILSHttpRequest>& request,
    const CStdStr<wchar_t>& url, const CStdStr<wchar_t>& soapAction, const wchar_t* headerTemplate,
    const CStdStr<wchar_t>& contentType, const CStdStr<wchar_t>& token, ILSShutdownInformer* informer,
    CStdStr<wchar_t>& errorText, const CStdStr<wchar_t>* loggedBody, bool& connectionFailed) {
    // Reset first, so the caller never sees a value left from an earlier send.
    connectionFailed = false;
    MaskSessionTokenInTransportLog();
    // A request object passed in is reused. Otherwise the factory makes one, and the caller's
    // pointer keeps it.
    if (!request) {
        LSHttpRequestFactory::Create(request);
    }
    if (!request) {
        LSDIAG_ERROR << kExecuteWebRequest << ":Unable to create XmlRequest: ";
        return E_FAIL;
    }
    // The third argument asks for an asynchronous open. The empty user and password leave the
    // credentials to the SOAP header.
    const HRESULT hr = request->Open(L"POST", url.c_str(), _variant_t(VARIANT_TRUE, VT_BOOL), _variant_t(L""),
                                     _variant_t(L""));
    if (FAILED(hr)) {
        LSDIAG_ERROR << kExecuteWebRequest << ":Unable to open XmlRequest: " << std::hex
                     << static_cast<DWORD>(hr);
        return hr;
    }
    request->SetRequestHeader(L"Content-Type",
                              contentType.empty() ? L"text/xml; charset=utf-8" : contentType.c_str());
    request->SetRequestHeader(L"SOAPAction", soapAction.c_str());
    const CStdStr<wchar_t> header = MeridioCredentialHeader(headerTemplate, token);

    try {
        // A text body is wrapped into a SOAP envelope with the credential header. Any other
        // variant goes to PerformAsyncVariantSend as it is.
        if (body.vt == VT_BSTR) {
            const CStdStr<wchar_t> envelope = MeridioSoapEnvelope(header, body.bstrVal);
            // When a logged body is given, the log shows its envelope instead of the real one.
            if (loggedBody != nullptr) {
                const CStdStr<wchar_t> loggedEnvelope = MeridioSoapEnvelope(header, *loggedBody);
                CLSBaseWS::PerformAsyncSend(request, url, envelope, informer, false, &loggedEnvelope);
            } else {
                CLSBaseWS::PerformAsyncSend(request, url, envelope, informer, false);
            }
        } else {
            CLSBaseWS::PerformAsyncVariantSend(request, url, body, true, informer);
        }
    } catch (const LSHttpError& error) {
        connectionFailed = true;
        errorText = FormatHttpErrorText(error);
        // A status of an HTTP reply, or a transport failure's code, which the message explains.
        if (error.status >= 100 && error.status < 600) {
            LSDIAG_ERROR << kExecuteWebRequest << ":Request to " << url << " failed: HTTP status " << std::dec
                         << error.status << ": " << error.message;
        } else {
            LSDIAG_ERROR << kExecuteWebRequest << ":Request to " << url << " failed: " << errorText;
        }
        // The full text goes to the log first. Only then is it cut by CutMeridioErrorText, which
        // is what the caller and IsMeridioSessionExpired see.
        errorText = CutMeridioErrorText(errorText);
        return E_FAIL;
    } catch (long value) {
        // A shutdown is no failure of the server: the host must see E_ABORT.
        if (static_cast<HRESULT>(value) == E_ABORT) {
            throw;
        }
        // Any other thrown long counts as a lost connection.
        connectionFailed = true;
        LSDIAG_ERROR << kExecuteWebRequest << ":Unexpected Error : ";
        return E_FAIL;
    } catch (...) {
        connectionFailed = true;
        LSDIAG_ERROR << kExecuteWebRequest << ":Unexpected Error : ";
        return E_FAIL;
    }

    // A null reply document throws E_POINTER instead of returning, so the caller's catch handles
    // it.
    reply = request->GetResponseXML();
    if (!reply) {
        _com_issue_error(E_POINTER);
    }
    // Errors reported inside the reply fail the call with E_FAIL but leave connectionFailed false,
    // because the server did answer.
    const IXMLDOMNodePtr errors = reply->selectSingleNode(L"//diffgr:errors");
    if (errors) {
        errorText = CStdStr<wchar_t>(errors->Getxml());
        LSDIAG_ERROR << "Web service call failed with error: " << errorText;
        errorText = CutMeridioErrorText(errorText);
        return E_FAIL;
    }
    return S_OK;
}

#include "tools/demo-meridio/DemoServer.h"

#include "tools/demo-meridio/ReplyEncoding.h"
#include "tools/demo-meridio/repository/ManifestLoader.h"
#include "tools/demo-meridio/soap/SoapReply.h"
#include "tools/http-server/AcceptedConnections.h"

#include <algorithm>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <fstream>
#include <iostream>
#include <limits>
#include <stdexcept>

namespace DemoMeridio {
namespace {

// Only status 429 gets "Too Many Requests"; any other busyStatus is sent with the "Service
// Unavailable" text but keeps its own status code.
HttpReply BusyReply(const FaultSettings& faults) {
    HttpReply reply;
    reply.status = faults.busyStatus;
    reply.contentType = "text/plain; charset=utf-8";
    reply.body = faults.busyStatus == 429 ? "Too Many Requests" : "Service Unavailable";
    if (faults.retryAfterSeconds) {
        reply.headers.emplace_back("Retry-After", std::to_string(*faults.retryAfterSeconds));
    }
    return reply;
}

IncomingRequest ToIncoming(const httplib::Request& request) {
    // soapAction is set only when the header is present, so an empty SOAPAction header still gives
    // an engaged optional holding "".
    IncomingRequest incoming{request.method, request.path, request.get_header_value("Content-Type"),
                             std::nullopt, request.body};
    if (request.has_header("SOAPAction")) {
        incoming.soapAction = request.get_header_value("SOAPAction");
    }
    return incoming;
}

// The SOAPAction's last segment ("Login"); empty without the header.
std::string ActionOf(const IncomingRequest& request) {
    const std::string action = request.soapAction.value_or("");
    return action.substr(action.rfind('/') + 1);
}

// Announces the whole length but sends only the first half of the body, then drops the connection.
void SetCutOffContent(httplib::Response& response, const HttpReply& reply) {
    // The shared_ptr keeps the body alive inside the provider after this function has returned.
    auto body = std::make_shared<std::string>(reply.body);
    // For a 7-byte body, half is 3: the length header announces 7, bytes 0 to 2 are written, and
    // the next call at offset 3 returns false, which ends the reply. A body of 0 or 1 bytes has
    // half 0, so nothing is written.
    const std::size_t half = body->size() / 2;
    response.set_content_provider(body->size(), reply.contentType,
                                  [body, half](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                      if (offset >= half) {
                                          return false;
                                      }
                                      sink.write(body->data() + offset, half - offset);
                                      return true;
                                  });
}

// Sends the body in the coding the client accepts (ReplyEncoding.h). A body of known length goes
// through a content provider, so that the HTTP library adds no coding of its own.
void SetEncodedContent(httplib::Response& response, HttpReply& reply, const std::string& acceptEncoding) {
    // The body is moved out, so reply.body must not be read after this call.
    EncodedBody encoded = EncodeReplyBody(std::move(reply.body), reply.contentType, acceptEncoding);
    // An empty encoded body is sent plainly, with no Content-Encoding header.
    if (encoded.body.empty()) {
        response.set_content("", reply.contentType);
        return;
    }
    if (!encoded.contentEncoding.empty()) {
        response.set_header("Content-Encoding", encoded.contentEncoding);
    }
    auto body = std::make_shared<std::string>(std::move(encoded.body));
    response.set_content_provider(body->size(), reply.contentType,
                                  [body](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                      // The length is capped at what remains past offset, so the
                                      // write never reads beyond the end of the body.
                                      sink.write(body->data() + offset,
                                                 std::min(length, body->size() - offset));
                                      return true;
                                  });
}

} // namespace

// The repository is loaded from options.contentDir before the HTTP server exists, so bad content
// fails construction rather than Start.
DemoServer::DemoServer(const ServerOptions& options)
    : dispatcher_(DefaultOperations(), LoadRepository(options.contentDir),
                  ServerSettings{options.uncRoot, {}, {}}),
      faults_(options.faults), uploadCopy_(options.uploadCopy), http_(std::make_unique<httplib::Server>()),
      port_(options.port) {
    // Session expiry from the option's fault settings applies from the first request;
    // ExpireSessionsAfter can change it later.
    dispatcher_.sessions().ExpireAfter(faults_.sessionRequests);
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    };
    // The ".*" pattern sends every path to Handle for both GET and POST; no other method is
    // routed.
    http_->Post(".*", handler);
    http_->Get(".*", handler);
    // As a production server's defaults: connections stay open for any number of requests, and a
    // reply's pieces (headers, body) go out at once rather than waiting for the client's
    // acknowledgement (Nagle), which would add the client's delayed-ack time to every kept-alive
    // request. Accepted connections take TCP_NODELAY from the listening socket.
    http_->set_keep_alive_max_count(std::numeric_limits<std::size_t>::max());
    http_->set_socket_options([](int socket) {
        // The library's default socket options are kept, and TCP_NODELAY is added on top of them.
        httplib::default_socket_options(socket);
        const int on = 1;
        setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    });
}

DemoServer::~DemoServer() {
    Stop();
}

int DemoServer::Start() {
    // A second Start while the server is serving returns the port already bound instead of binding
    // again.
    if (thread_.joinable()) {
        return port_;
    }
    // For port 0, the port chosen by bind_to_any_port is stored in port_, and a result that is not
    // above 0 counts as failure.
    const bool bound = port_ == 0 ? (port_ = http_->bind_to_any_port("127.0.0.1")) > 0
                                  : http_->bind_to_port("127.0.0.1", port_);
    if (!bound) {
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port_));
    }
    // listen_after_bind blocks on this thread until stop() is called.
    thread_ = std::thread([this] { http_->listen_after_bind(); });
    // A Stop() before the thread listens would not reach it, so Start returns once it listens.
    while (!http_->is_running()) {
        std::this_thread::yield();
    }
    return port_;
}

void DemoServer::Stop() {
    // When Start never ran, or Stop already joined the thread, thread_ is not joinable and nothing
    // happens, so the destructor may call Stop again.
    if (thread_.joinable()) {
        http_->stop();
        HttpServerSupport::ShutDownAcceptedConnections(port_);
        thread_.join();
    }
}

std::string DemoServer::BaseUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

void DemoServer::FailNextRequests(int count, int status, std::optional<int> retryAfterSeconds) {
    std::lock_guard lock(mutex_);
    // Each of the next count requests is answered with BusyReply instead of being dispatched; a
    // count of 0 or less turns this off.
    faults_.busyReplies = count;
    faults_.busyStatus = status;
    faults_.retryAfterSeconds = retryAfterSeconds;
}

void DemoServer::SetHealthScore(std::optional<int> score) {
    std::lock_guard lock(mutex_);
    faults_.healthScore = score;
}

void DemoServer::SetLatency(std::chrono::milliseconds latency) {
    std::lock_guard lock(mutex_);
    faults_.latency = latency;
}

void DemoServer::CutOffNextReplies(int count) {
    std::lock_guard lock(mutex_);
    // The count goes down by one per reply, and the cut-off applies to busy and dispatched replies
    // alike.
    faults_.cutOffReplies = count;
}

void DemoServer::ExpireSessionsAfter(std::optional<int> requests) {
    std::lock_guard lock(mutex_);
    dispatcher_.sessions().ExpireAfter(requests);
}

void DemoServer::BreakNextListings(int count) {
    std::lock_guard lock(mutex_);
    dispatcher_.switches().brokenListings = count;
}

void DemoServer::BreakListingsOf(std::optional<long> containerId) {
    std::lock_guard lock(mutex_);
    dispatcher_.switches().brokenContainer = containerId;
}

void DemoServer::ExpireSessionAt(const std::string& action) {
    std::lock_guard lock(mutex_);
    dispatcher_.switches().expireSessionAt = action;
}

void DemoServer::RefuseNextRequest(const std::string& pathFragment, const std::string& action,
                                   const std::string& faultText) {
    std::lock_guard lock(mutex_);
    // Only one refusal is pending at a time: a new call replaces one that has not yet been met.
    refusal_ = Refusal{pathFragment, action, faultText};
}

void DemoServer::RewriteNextReply(const std::string& action, std::function<void(HttpReply&)> rewrite) {
    std::lock_guard lock(mutex_);
    // As with the refusal, only one rewrite is pending, and a later call replaces it.
    rewrittenAction_ = action;
    rewrite_ = std::move(rewrite);
}

void DemoServer::BeforeNextRequest(const std::string& action, std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    // Only one pre-request hook is pending; a later call replaces it.
    hookedAction_ = action;
    hook_ = std::move(hook);
}

void DemoServer::HandOutByReferencePath(std::optional<std::string> path) {
    std::lock_guard lock(mutex_);
    // nullopt is stored as an empty string.
    dispatcher_.settings().byReferencePath = path.value_or(std::string());
}

void DemoServer::FreezeClockAt(std::optional<std::string> date) {
    std::lock_guard lock(mutex_);
    // nullopt is stored as an empty string.
    dispatcher_.settings().frozenClock = date.value_or(std::string());
}

void DemoServer::SetRequestHook(std::function<void(std::size_t, RequestStage)> hook) {
    std::lock_guard lock(mutex_);
    requestHook_ = std::move(hook);
}

void DemoServer::ChangeRepository(const std::function<void(Repository&)>& change) {
    std::lock_guard lock(mutex_);
    change(dispatcher_.repository());
}

std::vector<IncomingRequest> DemoServer::ReceivedRequests() const {
    std::lock_guard lock(mutex_);
    return received_;
}

// Written under another name and renamed, so that the file is never seen half-written.
void DemoServer::SaveFirstUpload(const IncomingRequest& request) {
    // Only the first AddObject2 request is saved. uploadSaved_ is set before the write, so a
    // failed save is not tried again on a later upload.
    if (uploadCopy_.empty() || uploadSaved_ || ActionOf(request) != "AddObject2") {
        return;
    }
    uploadSaved_ = true;
    std::filesystem::path partial = uploadCopy_;
    partial += ".partial";
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(request.body.data(), static_cast<std::streamsize>(request.body.size()));
    out.close();
    std::error_code error;
    // The comma operator runs the rename only after a successful write, and the error_code
    // overload reports a failure through error instead of throwing. Either failure is only printed
    // to stderr.
    if (out.fail() || (std::filesystem::rename(partial, uploadCopy_, error), error)) {
        std::cerr << "demo-meridio: cannot save the upload to " << uploadCopy_ << "\n";
    }
}

HttpReply DemoServer::RefusalOrDispatch(const IncomingRequest& request) {
    // A refusal needs both the path fragment and the action to match. It is reset once used, so
    // the next matching request reaches the dispatcher.
    if (refusal_ && request.path.find(refusal_->pathFragment) != std::string::npos &&
        ActionOf(request) == refusal_->action) {
        const HttpReply reply = FaultReply(ServerFault(refusal_->faultText));
        refusal_.reset();
        return reply;
    }
    return dispatcher_.Dispatch(request);
}

void DemoServer::Handle(const httplib::Request& request, httplib::Response& response) {
    const IncomingRequest incoming = ToIncoming(request);
    const std::string action = ActionOf(incoming);
    std::chrono::milliseconds latency;
    std::function<void()> hook;
    {
        std::lock_guard lock(mutex_);
        latency = faults_.latency;
        // rfind with position 0 is a prefix test, so both GetLatestVersionFile and
        // GetLatestVersionFileByRef get downloadDelay added to the latency.
        if (action.rfind("GetLatestVersionFile", 0) == 0) {
            latency += faults_.downloadDelay;
        }
        // The hook is moved out and cleared under the lock, so only one request runs it even when
        // two requests of that action arrive together.
        if (hook_ && action == hookedAction_) {
            hook = std::move(hook_);
            hook_ = nullptr;
        }
    }
    // The sleep happens outside the lock, so a slow request does not hold up other requests or the
    // setters.
    if (latency.count() > 0) {
        std::this_thread::sleep_for(latency);
    }
    if (hook) {
        hook();
    }
    // The request hook runs outside the server's lock, so that it may look at the server while it
    // holds the client up.
    std::function<void(std::size_t, RequestStage)> requestHook;
    std::size_t number = 0;
    {
        std::lock_guard lock(mutex_);
        // The number is the request's 1-based position in the log. It is read under the same lock
        // as the push, so requests arriving together get distinct numbers.
        received_.push_back(incoming);
        number = received_.size();
        // Copying the hook means a SetRequestHook call made during this request does not change
        // which hook this request sees at either stage.
        requestHook = requestHook_;
    }
    if (requestHook) {
        requestHook(number, RequestStage::Received);
    }
    HttpReply reply;
    bool cutOff = false;
    {
        std::lock_guard lock(mutex_);
        // The upload is saved before the busy check, so even an AddObject2 that gets a busy reply
        // is the one written to uploadCopy_.
        SaveFirstUpload(incoming);
        // A busy reply takes precedence over a pending refusal, and the refusal stays pending for
        // a later request.
        if (faults_.busyReplies > 0) {
            --faults_.busyReplies;
            reply = BusyReply(faults_);
        } else {
            reply = RefusalOrDispatch(incoming);
        }
        // The rewrite applies to whatever reply was chosen, including a busy reply or a fault.
        if (rewrite_ && action == rewrittenAction_) {
            const auto rewrite = std::move(rewrite_);
            rewrite_ = nullptr;
            rewrite(reply);
        }
        if (faults_.cutOffReplies > 0) {
            --faults_.cutOffReplies;
            cutOff = true;
        }
        // The health-score header is added after the rewrite, so a rewrite cannot remove it.
        if (faults_.healthScore) {
            reply.headers.emplace_back("X-SharePointHealthScore", std::to_string(*faults_.healthScore));
        }
    }
    if (requestHook) {
        requestHook(number, RequestStage::Answered);
    }
    response.status = reply.status;
    for (const auto& [name, value] : reply.headers) {
        response.set_header(name, value);
    }
    // A cut-off reply skips encoding and sends the first half of the raw body.
    if (cutOff) {
        SetCutOffContent(response, reply);
    } else {
        SetEncodedContent(response, reply, request.get_header_value("Accept-Encoding"));
    }
}

} // namespace DemoMeridio

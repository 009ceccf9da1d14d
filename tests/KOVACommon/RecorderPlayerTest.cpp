// A run recorded against the live server replays unchanged without it; the response files' format
// and its edge cases on real files.
#include "KOVACommon/LSBaseWS.h"
#include "KOVACommon/LSHttpRequestFactory.h"
#include "KOVACommon/LSTransportLog.h"
#include "tests/KOVACommon/TransportTestServer.h"
#include "tests/KOVACommon/TransportTestSupport.h"
#include "tests/Support/TempDirectory.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace TransportTest {
namespace {

using LSHttpRequestMocks::exchangeCounter;

// What a caller saw of one exchange.
struct Outcome {
    // The defaulted operator== compares all five fields, so a replay must reproduce the status,
    // body bytes, content type and error exactly.
    long status = 0;
    std::string body;
    std::wstring contentType;
    long errorStatus = 0;
    std::wstring errorMessage;
    bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
    // Prints only the sizes and statuses for failure messages, so binary bodies are not dumped.
    return stream << outcome.status << "/" << outcome.errorStatus << " body of " << outcome.body.size();
}

struct Exchange {
    const wchar_t* method;
    std::string path;
    // The SOAP action's text after the slash names the recorded file, e.g. "urn:dmws/Login" gives
    // Login.
    const wchar_t* soapAction; // none for nullptr
};

std::string Bytes(const _variant_t& body) {
    // Anything other than a byte array, including an empty variant, reads as no body.
    if (body.vt != (VT_ARRAY | VT_UI1)) {
        return {};
    }
    // The copy takes cElements bytes, so embedded NULs and high bytes survive.
    return std::string(static_cast<const char*>(body.parray->pvData), body.parray->rgsabound[0].cElements);
}

std::string FileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string Narrow(const std::wstring& ascii) {
    // Each wide character is cast to char, which is only right for the ASCII URLs used here.
    return std::string(ascii.begin(), ascii.end());
}

void WriteFile(const std::filesystem::path& file, const std::string& text) {
    // Binary mode keeps "\n" from becoming "\r\n", which the parser tests tell apart.
    std::ofstream(file, std::ios::binary) << text;
}

class RecordingTest : public TransportFixture {
protected:
    RecordingTest() {
        LSDiag::runningUnderTests = true;
        // The config "run one/x" names the run directory; RunDirectory expects the blank and the
        // slash to become underscores.
        SetStringSetting(L"Mock.ILSHttpRequest.BaseRecordingDirectory", directory.path().wstring().c_str());
        SetStringSetting(L"Mock.ILSHttpRequest.Config", L"run one/x");
        // The counter numbers the recorded files, so resetting it makes the next exchange 000001.
        exchangeCounter = 0;
    }
    ~RecordingTest() override {
        LSDiag::runningUnderTests = false;
        // The mode and config settings are removed so that later tests do not start out recording
        // or replaying.
        DeleteSetting(L"Mock.ILSHttpRequest");
        DeleteSetting(L"Mock.ILSHttpRequest.Config");
    }

    std::filesystem::path RunDirectory() const { return directory.path() / "run_one_x"; }

    std::unique_ptr<ILSHttpRequest> Request(DWORD mode, const Exchange& exchange) {
        // Mode 1 records against the live test server and mode 2 replays from files. The mode is
        // written before each Create.
        SetDwordSetting(L"Mock.ILSHttpRequest", mode);
        std::unique_ptr<ILSHttpRequest> request;
        LSHttpRequestFactory::Create(request);
        EXPECT_EQ(S_OK, request->Open(exchange.method, server.Url(exchange.path).c_str(), _variant_t(true),
                                      _variant_t(), _variant_t()));
        if (exchange.soapAction != nullptr) {
            EXPECT_EQ(S_OK, request->SetRequestHeader(L"SOAPAction", exchange.soapAction));
        }
        return request;
    }

    // An LSHttpError becomes the error fields of the outcome; any other exception propagates to
    // the test.
    Outcome Run(DWORD mode, const Exchange& exchange) {
        auto request = Request(mode, exchange);
        Outcome outcome;
        try {
            CLSBaseWS::PerformAsyncSend(request, L"call", L"<Body/>", informer, false);
            outcome.status = request->GetStatus();
            outcome.body = Bytes(request->GetResponseBody());
            outcome.contentType = CStdStr<wchar_t>(request->GetResponseHeader(L"content-type"));
        } catch (const LSHttpError& error) {
            outcome.errorStatus = error.status;
            outcome.errorMessage = error.message;
        }
        return outcome;
    }

    TestSupport::TempDirectory directory;
    TransportTestServer server;
};

// The explicit length of 16 keeps the embedded zero byte and every byte after it.
const std::string kBinary("PK\x03\x04\n\n\r\n\x00\xff tail", 16);

TEST_F(RecordingTest, RecordedRunReplaysUnchangedWithoutTheServer) {
    server.Script({{200, {}, "<LoginResult>t\xc3\xa9</LoginResult>"},
                   {200, {}, kBinary, "application/octet-stream"},
                   {204, {}, ""},
                   {500,
                    {},
                    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
                    "<soap:Fault><faultstring>No such document</faultstring></soap:Fault></soap:Body>"
                    "</soap:Envelope>"},
                   {503, {{"Retry-After", "5"}}, "", "text/plain"}});
    // The five exchanges cover a SOAP reply, a binary GET with an escaped path and a query string,
    // an empty 204, a SOAP fault and a busy 503.
    const std::vector<Exchange> run = {{L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/Login"},
                                       {L"GET", "/files/doc%201.bin?version=2", nullptr},
                                       {L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/DeleteDocument"},
                                       {L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/GetDocument"},
                                       {L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/GetDocument"}};
    std::vector<Outcome> recorded;
    for (const Exchange& exchange : run) {
        recorded.push_back(Run(1, exchange));
    }
    // The first four exchanges reach the server once each and the 503 five times, so 4 + 5 = 9.
    ASSERT_EQ(9u, server.Received().size()); // the busy reply was tried five times
    EXPECT_EQ(200, recorded[0].status);
    EXPECT_EQ(kBinary, recorded[1].body);
    EXPECT_EQ(204, recorded[2].status);
    // The 500's SOAP fault becomes the error, with the faultstring as its message.
    EXPECT_EQ(500, recorded[3].errorStatus);
    EXPECT_EQ(L"No such document", recorded[3].errorMessage);
    EXPECT_EQ(503, recorded[4].errorStatus);

    // A request file holds the method, the full URL, the action's last segment and a blank line.
    EXPECT_EQ("POST\n" + Narrow(server.Url("/dmws/meridiodmws.asmx")) + "\nLogin\n\n",
              FileText(RunDirectory() / "kovacommon_tests_000001_req_POST_Login.txt"));
    // For a GET, the file name uses the path's last segment with its non-alphanumeric characters
    // as underscores: doc%201.bin becomes doc_201_bin.
    EXPECT_TRUE(std::filesystem::exists(RunDirectory() / "kovacommon_tests_000002_res_GET_doc_201_bin.txt"));
    // The retried 503 is still numbered as the fifth exchange, because numbering counts exchanges,
    // not tries.
    EXPECT_EQ("!!!HttpError!!!\n503\tService Unavailable",
              FileText(RunDirectory() / "kovacommon_tests_000005_res_POST_GetDocument.txt"));

    exchangeCounter = 0;
    const auto delaysBefore = informer->DelaysBegun().size();
    for (std::size_t at = 0; at < run.size(); ++at) {
        EXPECT_EQ(recorded[at], Run(2, run[at])) << at;
    }
    // The server count is unchanged, so the replay never reached the network.
    EXPECT_EQ(9u, server.Received().size());
    EXPECT_EQ(delaysBefore, informer->DelaysBegun().size()); // a replayed 503 is not retried
}

TEST_F(RecordingTest, ARecordedReplyKeepsTheSessionTokenMaskedAsTheLogDoes) {
    // The element text is masked in the recording just as it is in the transport log.
    LSTransportLog::MaskElementText(L"LoginResult");
    const std::string token = "f3b1c2d4-session-token-0123456789";
    server.Script({{200, {}, "<LoginResult>" + token + "</LoginResult>"}, {200, {}, kBinary}});
    EXPECT_EQ(200, Run(1, {L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/Login"}).status);
    // Masking applies to the element named, not to content: the binary body is recorded byte for
    // byte.
    EXPECT_EQ(kBinary, Run(1, {L"GET", "/files/doc.bin", nullptr}).body); // content is kept as it came
    const std::string recorded = FileText(RunDirectory() / "kovacommon_tests_000001_res_POST_Login.txt");
    EXPECT_EQ(recorded.find(token), std::string::npos) << recorded;
    EXPECT_NE(recorded.find("<LoginResult>"), std::string::npos) << recorded;
}

TEST_F(RecordingTest, ReplayInAnotherOrderFails) {
    server.Script({{200, {}, "<A/>"}});
    const Exchange first{L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/Login"};
    const Exchange second{L"POST", "/dmws/meridiodmws.asmx", L"urn:dmws/Logout"};
    Run(1, first);
    Run(1, second);
    exchangeCounter = 0;
    // With the counter reset, the Logout request is matched against exchange 1, whose recorded
    // request is Login.
    auto request = Request(2, second);
    try {
        request->PerformAsyncVariantSend(L"call", _variant_t(), false, nullptr, false, false, true);
        FAIL() << "an exchange replayed out of order";
    } catch (long hr) {
        // The mismatch is thrown as a bare HRESULT, not as an LSHttpError.
        EXPECT_EQ(E_FAIL, static_cast<HRESULT>(hr));
    }
}

// The player on files written by hand.
class PlayerFileTest : public RecordingTest {
protected:
    PlayerFileTest() {
        // Each test writes a request file for exchange 1 that matches Replayed's POST to /s with
        // action Get; the response file is left to the test.
        std::filesystem::create_directories(RunDirectory());
        WriteFile(RunDirectory() / "kovacommon_tests_000001_req_POST_Get.txt",
                  "POST\n" + Narrow(server.Url("/s")) + "\nGet\n\n");
    }
    std::filesystem::path ResponseFile() const {
        return RunDirectory() / "kovacommon_tests_000001_res_POST_Get.txt";
    }

    std::unique_ptr<ILSHttpRequest> Replayed() {
        auto request = Request(2, {L"POST", "/s", L"urn:x/Get"});
        request->PerformAsyncVariantSend(L"call", _variant_t(), false, nullptr, false, false, true);
        return request;
    }
};

HRESULT ThrownHResult(const std::function<void()>& action) {
    try {
        action();
    } catch (long hr) {
        return static_cast<HRESULT>(hr);
    }
    return S_OK;
}

TEST_F(PlayerFileTest, ResponseWithoutHeadersCountsAsNotLoaded) {
    WriteFile(ResponseFile(), "HTTP/1.1 200 OK\n\n");
    auto request = Replayed();
    // A status line followed only by a blank line counts as nothing loaded: the status fails and
    // the body is still pending.
    EXPECT_EQ(E_FAIL, ThrownHResult([&] { request->GetStatus(); }));
    EXPECT_EQ(E_PENDING, ThrownHResult([&] { request->GetResponseBody(); }));
    EXPECT_EQ(E_PENDING, ThrownHResult([&] { request->GetResponseText(); }));
}

TEST_F(PlayerFileTest, HeadersAndBodyAreReadBackExactly) {
    // The file exercises a run of blanks before the status text, an empty header value, a header
    // ending in CR, a line with no colon, and a body that contains its own blank line.
    WriteFile(ResponseFile(),
              "HTTP/1.1 200   All fine\nX-Empty: \nContent-Type: text/xml\r\nNoColon\n\nbody\n\nmore");
    auto request = Replayed();
    EXPECT_EQ(200, request->GetStatus());
    EXPECT_EQ(std::wstring(L"All fine"), std::wstring(request->GetStatusText()));
    EXPECT_EQ(std::wstring(L""), std::wstring(request->GetResponseHeader(L"x-empty")));
    EXPECT_EQ(std::wstring(L"text/xml"), std::wstring(request->GetResponseHeader(L"CONTENT-TYPE")));
    // A line without a colon becomes a header whose name and value are both the line.
    EXPECT_EQ(std::wstring(L"NoColon"), std::wstring(request->GetResponseHeader(L"NoColon")));
    EXPECT_EQ(nullptr, static_cast<const wchar_t*>(request->GetResponseHeader(L"Missing")));
    // Headers come back normalized as "Name: value" lines, with the CR dropped and a closing blank
    // line.
    EXPECT_EQ(std::wstring(L"X-Empty: \nContent-Type: text/xml\nNoColon: NoColon\n\n"),
              std::wstring(request->GetAllResponseHeaders()));
    // Everything after the first blank line is the body, verbatim.
    EXPECT_EQ("body\n\nmore", Bytes(request->GetResponseBody()));
    EXPECT_EQ(std::wstring(L"body\n\nmore"), std::wstring(request->GetResponseText()));
    const _variant_t stream = request->GetResponseStream();
    ASSERT_EQ(VT_UNKNOWN, stream.vt);
}

TEST_F(PlayerFileTest, RecordedErrorIsThrownWithoutRetry) {
    WriteFile(ResponseFile(), "!!!HttpError!!!\n503\tServer busy\tnow");
    try {
        Replayed();
        FAIL() << "the error was not replayed";
    } catch (const LSHttpError& error) {
        EXPECT_EQ(503, error.status);
        // Only the first tab separates the status, so later tabs stay in the message; no
        // Retry-After is recorded, so the error is not retried.
        EXPECT_EQ(L"Server busy\tnow", error.message);
        EXPECT_EQ(0u, error.retryAfterSeconds);
    }
}

TEST_F(PlayerFileTest, MalformedResponseFilesFail) {
    const struct {
        std::string text;
        HRESULT expected;
    } cases[] = {{"\xef\xbb\xbfHTTP/1.1 200 OK\nA: b\n\n", E_FAIL},
                 {"HTTP/1.0 200 OK\nA: b\n\n", E_FAIL},
                 {"HTTP/1.1 200 OK", E_FAIL},
                 {"HTTP/1.1 OK\nA: b\n\n", E_FAIL},
                 {"!!!HttpError!!!\n503 no tab", E_INVALIDARG},
                 {"!!!HttpError!!!\n  \tmessage", E_INVALIDARG},
                 {"!!!HttpError!!!", E_INVALIDARG},
                 {"!!!HttpError!!!\n", E_INVALIDARG}};
    for (const auto& entry : cases) {
        WriteFile(ResponseFile(), entry.text);
        // The counter is reset each pass so every case is read as exchange 1.
        exchangeCounter = 0;
        EXPECT_EQ(entry.expected, ThrownHResult([&] { Replayed(); })) << entry.text;
    }
}

TEST_F(PlayerFileTest, RecordingFilesThatAreNotUtf8Fail) {
    WriteFile(ResponseFile(), "HTTP/1.1 200 OK\nX-Name: \xff\xfe\n\nbody");
    EXPECT_EQ(E_FAIL, ThrownHResult([&] { Replayed(); }));
    exchangeCounter = 0;
    WriteFile(ResponseFile(), "HTTP/1.1 200 OK\nA: b\n\n");
    // Text that is not valid UTF-8 fails the replay in the request file as well as in the response
    // file.
    WriteFile(RunDirectory() / "kovacommon_tests_000001_req_POST_Get.txt", "POST\n\xc3\n");
    EXPECT_EQ(E_FAIL, ThrownHResult([&] { Replayed(); }));
}

TEST_F(PlayerFileTest, MissingResponseFileLeavesNothingLoaded) {
    LogRecords log;
    // A missing response file does not throw on send; it is logged and leaves the request
    // unloaded.
    auto request = Replayed();
    EXPECT_TRUE(log.Contains("Failed to read binary file ")) << log.All();
    EXPECT_EQ(E_FAIL, ThrownHResult([&] { request->GetStatus(); }));
    EXPECT_EQ(E_PENDING, ThrownHResult([&] { request->GetResponseBody(); }));
}

TEST_F(PlayerFileTest, MissingRequestFileDoesNotMatch) {
    std::filesystem::remove(RunDirectory() / "kovacommon_tests_000001_req_POST_Get.txt");
    // Without a recorded request there is nothing to match, so the replay fails.
    EXPECT_EQ(E_FAIL, ThrownHResult([&] { Replayed(); }));
}

TEST(RecordingFormatTest, HeaderLinesRoundTrip) {
    using namespace LSHttpRequestMocks;
    // An empty header list formats as just the closing blank line.
    EXPECT_EQ(L"\n", FormatHeaderLines({}));
    const HeaderPairs headers = {{L"A", L"1"}, {L"A", L"2"}, {L"Empty", L""}};
    // Repeated names are kept in order, and an empty value keeps its ": ".
    EXPECT_EQ(L"A: 1\nA: 2\nEmpty: \n\n", FormatHeaderLines(headers));
    EXPECT_EQ(headers, ParseHeaderLines(FormatHeaderLines(headers)));
    // The line splits at the first colon and trailing CRs are dropped. A colonless line keeps its
    // leading blank in the name but not in the value, and parsing stops at the first blank line,
    // so "C: z" is ignored.
    EXPECT_EQ((HeaderPairs{{L"B", L"x:y"}, {L" lead", L"lead"}}),
              ParseHeaderLines(L"B:x:y\r\r\n lead\n\nC: z\n"));
}

TEST(RecordingFormatTest, ErrorRecordsRoundTrip) {
    using namespace LSHttpRequestMocks;
    // Only the status and message go into the record; the other constructor arguments are left
    // out.
    EXPECT_EQ(L"500\tNo such document", HttpErrorToString(LSHttpError(500, L"No such document", L"{}", 9)));
    const LSHttpError parsed = HttpErrorFromString(L"500\tNo such document");
    EXPECT_EQ(500, parsed.status);
    EXPECT_EQ(L"No such document", parsed.message);
    // A status that is not a number reads as 0, while a missing tab throws.
    EXPECT_EQ(0, HttpErrorFromString(L"abc\tx").status);
    EXPECT_THROW(HttpErrorFromString(L"no tab"), long);
}

TEST(RecordingFormatTest, BlankInTheUrlNeverMatches) {
    using namespace LSHttpRequestMocks;
    const RecordedRequest current{L"POST", L"http://h/a b", L"Get"};
    // The recorded request is not matched against a current URL that contains a blank.
    EXPECT_FALSE(MatchesRecordedRequest({L"POST", L"http://h/a", L"b"}, current));
    // A GET matches whatever its query string, but a PUT must match it exactly.
    EXPECT_TRUE(MatchesRecordedRequest({L"GET", L"http://h/a?x=1", L""}, {L"GET", L"http://h/a?x=2", L""}));
    EXPECT_FALSE(MatchesRecordedRequest({L"PUT", L"http://h/a?x=1", L""}, {L"PUT", L"http://h/a?x=2", L""}));
}

} // namespace
} // namespace TransportTest

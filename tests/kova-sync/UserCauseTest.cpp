// The transfer library's words for a connection that failed become the user's: which server, and the
// system's reason; any other cause is no network failure. A change that failed so is told as failed,
// not as refused: the server never saw it.
#include "kova-sync/cli/UserCause.h"
#include "kova-sync/cli/Messages.h"
#include "kova-sync/plugin/HostChanges.h"

#include <gtest/gtest.h>

namespace KovaSyncTest {
namespace {

TEST(UserCauseTest, NetworkFailuresInTheUsersWords) {
    const struct {
        std::string cause;
        std::optional<std::string> said;
    } cases[] = {
        {"Login failed (unified login) at http://127.0.0.1:1/dmws/meridiodmws.asmx: Failed to connect to "
         "127.0.0.1 port 1 after 0 ms: Couldn't connect to server (Connection refused) (12029)",
         "cannot reach the server at 127.0.0.1 port 1: connection refused"},
        {"Failed to connect to dms.example.com port 443 after 3001 ms: No route to host",
         "cannot reach the server at dms.example.com port 443: no route to host"},
        {"Could not resolve host: dms.example.org (12007)",
         "cannot find the server dms.example.org: its name is not known"},
        {"Recv failure: Connection reset by peer (12030)",
         "the connection to the server broke off: connection reset by peer"},
        {"No reply from dms.example.com", "the server dms.example.com did not answer in time"},
        {"HTTP status 500: API Error 24002: The file store is offline.", std::nullopt},
        {"Login failed for user \"demo\": the user name or password is incorrect", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KovaSync::NetworkCause(c.cause), c.said) << c.cause;
    }
}

TEST(UserCauseTest, AChangeTheServerNeverSawIsFailedNotRefused) {
    const KovaSync::HostCallError unreached{"raw_UpdateDocument",
                                            E_FAIL,
                                            "",
                                            "",
                                            {"Failed to connect to 127.0.0.1 port 9 after 0 ms: Couldn't "
                                             "connect to server (Connection refused) (12029)"}};
    EXPECT_EQ(KovaSync::Describe(unreached),
              "cannot reach the server at 127.0.0.1 port 9: connection refused");
    EXPECT_EQ(KovaSync::SendResult({KovaSync::SendResult::Kind::Refused, "", "", true}).Label(),
              "  failed   ");
    EXPECT_EQ(KovaSync::SendResult({KovaSync::SendResult::Kind::Refused, "", "", false}).Label(),
              "  refused  ");
}

} // namespace
} // namespace KovaSyncTest

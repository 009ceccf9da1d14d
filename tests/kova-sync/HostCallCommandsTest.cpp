// The filter's other host calls from the command line, against the demo server: a search by title,
// checkout and its cancellation (the lock on the server), the status of a mirrored file, and its link.
#include "tests/kova-sync/DriverFixture.h"

#include <gmock/gmock.h>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;

// Container 1 holds Welcome.txt (document 11) and a nested container 2, "Contracts 2024" with dir
// contracts, which holds Lease.txt (document 21). Every test starts after one successful sync, so
// both files are already mirrored.
class HostCallCommandsTest : public DriverFixture {
protected:
    void SetUp() override {
        Serve("<container id=\"1\" title=\"Library\" dir=\"lib\">" + DocumentXml(11, "Welcome.txt") +
                  "<container id=\"2\" title=\"Contracts 2024\" dir=\"contracts\">" +
                  DocumentXml(21, "Lease.txt") + "</container></container>",
              {{"lib/Welcome.txt", "welcome"}, {"lib/contracts/Lease.txt", "the lease"}});
        // An ASSERT in SetUp stops the test before its body runs when the initial sync fails.
        ASSERT_EQ(Sync().exitCode, 0) << Printed();
    }

    // The mirror names the folder by the container's title, "Contracts 2024", not by its dir
    // attribute "contracts".
    std::string Lease() const { return (MirrorDir() / "Contracts 2024" / "Lease.txt").string(); }
    std::string ServerName() { return "127.0.0.1:" + std::to_string(Server().Port()); }

    // The user holding the document's lock on the server; empty when it is not locked.
    std::string LockHolder(long documentId) {
        std::string holder;
        // The lambda captures holder by reference to report the lock. FindDocument's result is
        // dereferenced without a check, so documentId must exist in the repository.
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            const auto& lock = repository.FindDocument(documentId)->lock;
            holder = lock ? lock->user : "";
        });
        return holder;
    }
};

TEST_F(HostCallCommandsTest, SearchListsTheContainersWhoseTitleHoldsTheText) {
    const DriverResult result = Run({"search", ServerName(), "Contracts"});
    ASSERT_EQ(result.exitCode, 0) << Printed();
    // Each hit is one tab-separated line: the title, the container's start point, and, at the end,
    // its kind.
    EXPECT_THAT(result.out, HasSubstr("\nContracts 2024\tMeridio://" + ServerName() + "/container/2\t"));
    EXPECT_THAT(result.out, HasSubstr("\tContainer\n"));
    // Library's title does not contain "Contracts", so it is not listed.
    EXPECT_THAT(result.out, testing::Not(HasSubstr("Library\t")));
    // With no match, the output is exactly the connecting line and one sentence, with no table
    // rows.
    EXPECT_EQ(Run({"search", ServerName(), "Nothing like it"}).out,
              "Connecting to " + ServerName() + "\nNothing on " + ServerName() +
                  " has \"Nothing like it\" in its title.\n");
}

TEST_F(HostCallCommandsTest, CheckoutLocksTheDocumentOnTheServerAndCancelUnlocksIt) {
    const DriverResult checkout = Run({"checkout", Lease()});
    ASSERT_EQ(checkout.exitCode, 0) << Printed();
    EXPECT_EQ(checkout.out, "Checked out " + Lease() + ": it is locked on the server for you.\n");
    // The lock is taken in the name demo, and only document 21 is locked, not its neighbour 11.
    EXPECT_EQ(LockHolder(21), "demo");
    EXPECT_EQ(LockHolder(11), "");
    // Status reads the lock back from the server, so it agrees with LockHolder.
    EXPECT_THAT(Run({"status", Lease()}).out, HasSubstr("  checked out:   yes, by demo\n"));

    const DriverResult cancel = Run({"cancel-checkout", Lease()});
    ASSERT_EQ(cancel.exitCode, 0) << Printed();
    EXPECT_EQ(LockHolder(21), "");
    EXPECT_THAT(Run({"status", Lease()}).out, HasSubstr("  checked out:   no\n"));
}

TEST_F(HostCallCommandsTest, StatusTellsTheLockTheServerAndTheLocalFile) {
    const DriverResult clean = Run({"status", Lease()});
    ASSERT_EQ(clean.exitCode, 0) << Printed();
    // Status gives three lines in a fixed order: the lock, the server's copy, and the local file.
    EXPECT_EQ(clean.out, Lease() + "\n  checked out:   no\n  on the server: unchanged since the last sync\n"
                                   "  here:          unchanged since the last sync\n");
    // A local edit changes only the "here" line. The server's copy and the lock are not affected.
    WriteText(Lease(), "edited here");
    EXPECT_THAT(Run({"status", Lease()}).out, HasSubstr("  here:          changed since the last sync\n"));
}

// Another user's lock, taken after the last sync: checkout names the holder, and status tells the
// lock on its own line without calling the server's copy changed.
TEST_F(HostCallCommandsTest, AnotherUsersLockIsNamedAndIsNoChangeOfTheServersCopy) {
    // The lock is set directly in the demo repository, not through the client, just as another
    // user's checkout would appear.
    Server().ChangeRepository([](DemoMeridio::Repository& repository) {
        repository.FindDocument(21)->lock = DemoMeridio::Lock{"Bruno Keller", "2025-02-01T10:00:00Z"};
    });
    const DriverResult checkout = Run({"checkout", Lease()});
    EXPECT_EQ(checkout.exitCode, 2) << Printed();
    EXPECT_EQ(checkout.err,
              "kova-sync: cannot check out \"" + Lease() + "\": it is checked out by Bruno Keller\n");
    // A refused checkout leaves the other user's lock exactly as it was.
    EXPECT_EQ(LockHolder(21), "Bruno Keller");

    const DriverResult status = Run({"status", Lease()});
    ASSERT_EQ(status.exitCode, 0) << Printed();
    // The lock is reported, but "on the server" still says unchanged: a new lock alone does not
    // count as a change to the document.
    EXPECT_EQ(status.out, Lease() + "\n  checked out:   yes, by Bruno Keller\n"
                                    "  on the server: unchanged since the last sync\n"
                                    "  here:          unchanged since the last sync\n");
}

TEST_F(HostCallCommandsTest, LinkGivesTheOpenLinkOfTheDocument) {
    const DriverResult result = Run({"link", (MirrorDir() / "Welcome.txt").string()});
    ASSERT_EQ(result.exitCode, 0) << Printed();
    // The link is a fixed prefix followed by the server's document URL for id 11, and then the id
    // again after a '#'.
    EXPECT_EQ(result.out, "VANTREL_TEXTLINK_URL:stssync://kova/OpenLink=Meridio#Meridio://" + ServerName() +
                              "/document/11#11\n");
}

TEST_F(HostCallCommandsTest, AFileOutsideAMirrorOrNotSyncedIsRefused) {
    // The file lies inside the mirror, but no sync has recorded it, so it is not a synced
    // document.
    WriteText(MirrorDir() / "mine.txt", "my own");
    const DriverResult notSynced = Run({"checkout", (MirrorDir() / "mine.txt").string()});
    EXPECT_EQ(notSynced.exitCode, 2);
    EXPECT_EQ(notSynced.err, "kova-sync: " + (MirrorDir() / "mine.txt").string() +
                                 " is not a synced document of the mirror " + MirrorDir().string() + ".\n");
    WriteText(work_.path() / "elsewhere.txt", "x");
    // A path outside any mirror is refused with a different message, which names no mirror.
    const DriverResult outside = Run({"status", (work_.path() / "elsewhere.txt").string()});
    EXPECT_EQ(outside.exitCode, 2);
    EXPECT_THAT(outside.err, HasSubstr("elsewhere.txt is not in a kova-sync mirror."));
}

} // namespace
} // namespace KovaSyncTest

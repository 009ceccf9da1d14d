// A pass cut short by a kill, the network or a full disk leaves no document outside its folder, no
// lock and no stuck file, and the next normal pass sends the rest: a kill between storing a new
// document and linking it into its folder, a kill while the server stores it (the next pass finds it
// by its title), a connection that fails in the middle of a pass of several edits, Ctrl-C during a
// slow upload, a full disk during an upload.
#include "tests/kova-sync/ScopedMount.h"
#include "tests/kova-sync/TwoWayFixture.h"

#include <atomic>
#include <csignal>
#include <memory>
#include <set>
#include <unistd.h>

namespace KovaSyncTest {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class CutShortRecoveryTest : public TwoWayFixture {
protected:
    // The server's documents that no container references and no part holds, marked for deletion left out.
    std::vector<long> Unlinked() {
        std::vector<long> unlinked;
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            std::set<long> linked;
            std::vector<long> containers{1};
            while (!containers.empty()) {
                const DemoMeridio::Container* container = repository.FindContainer(containers.back());
                containers.pop_back();
                linked.insert(container->documentIds.begin(), container->documentIds.end());
                for (const DemoMeridio::Container* child : repository.ChildContainers(container->id)) {
                    containers.push_back(child->id);
                }
            }
            for (long id = 1; id < 5000; ++id) {
                const DemoMeridio::Document* document = repository.FindDocument(id);
                if (document != nullptr && !document->markedForDelete && linked.count(id) == 0 &&
                    repository.PartsHolding(id).empty()) {
                    unlinked.push_back(id);
                }
            }
        });
        return unlinked;
    }

    // The documents the user "demo" holds a lock on.
    std::vector<long> LockedByThisUser() {
        std::vector<long> locked;
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            for (long id = 1; id < 5000; ++id) {
                const DemoMeridio::Document* document = repository.FindDocument(id);
                if (document != nullptr && document->lock && document->lock->user == "demo") {
                    locked.push_back(id);
                }
            }
        });
        return locked;
    }

    // The action of the request the server received as its number-th.
    std::string ActionOf(std::size_t number) {
        const auto requests = Server().ReceivedRequests();
        if (number == 0 || number > requests.size()) {
            return {};
        }
        const std::string soapAction = requests[number - 1].soapAction.value_or("");
        return soapAction.substr(soapAction.rfind('/') + 1);
    }

    // The server's documents of the title, those marked for deletion left out.
    std::size_t Titled(const std::string& title) {
        std::size_t count = 0;
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            for (const DemoMeridio::Document* document : repository.Documents()) {
                count += document->title == title && !document->markedForDelete ? 1 : 0;
            }
        });
        return count;
    }

    // A sync killed as its upload of a new document arrives; the server stores the document all the
    // same, so the driver never learns its id. Gives the number of documents in no folder then.
    std::size_t SyncKilledWhileTheServerStores() {
        struct Trap {
            std::atomic<pid_t> driver{0};
            std::atomic<std::size_t> upload{0}; // the number of the upload request once it came in
            std::atomic<bool> stored{false};
        };
        const auto trap = std::make_shared<Trap>();
        Server().SetRequestHook([this, trap](std::size_t number, DemoMeridio::RequestStage stage) {
            if (stage == DemoMeridio::RequestStage::Answered) {
                trap->stored = trap->stored || number == trap->upload;
                return;
            }
            if (ActionOf(number) != "AddObject2" || trap->upload != 0) {
                return;
            }
            trap->upload = number;
            pid_t pid = 0;
            while ((pid = trap->driver.load()) == 0) {
                std::this_thread::yield();
            }
            kill(pid, SIGKILL);
            siginfo_t info{};
            waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
        });
        trap->driver = Start({"sync", StartPoint(), "--into", MirrorDir().string()});
        const DriverResult killed = Wait(trap->driver);
        for (int wait = 0; wait < 1000 && !trap->stored; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        Server().SetRequestHook(nullptr);
        EXPECT_EQ(killed.exitCode, -1) << Printed();
        EXPECT_TRUE(trap->stored) << "the server carried out the upload";
        return Unlinked().size();
    }

    std::size_t Count(const std::map<std::string, std::string>& documents, const std::string& content) {
        std::size_t count = 0;
        for (const auto& [title, held] : documents) {
            count += held == content ? 1 : 0;
        }
        return count;
    }
};

// The driver is killed as the link of its new document comes in, once the document is stored; the
// link is not carried out (the server refuses it as the driver dies).
TEST_F(CutShortRecoveryTest, AKillBetweenStoringAndLinkingCostsNoSecondDocument) {
    ServeLibrary();
    WriteText(Local("fresh.txt"), "a fresh document");
    struct Trap {
        std::atomic<pid_t> driver{0};
        std::atomic<bool> stored{false};
        std::atomic<bool> armed{true};
    };
    const auto trap = std::make_shared<Trap>();
    Server().SetRequestHook([this, trap](std::size_t number, DemoMeridio::RequestStage stage) {
        if (stage != DemoMeridio::RequestStage::Received) {
            return;
        }
        const std::string action = ActionOf(number);
        if (action == "AddObject2") {
            trap->stored = true;
            return;
        }
        if (action != "ApplyChanges" || !trap->stored || !trap->armed.exchange(false)) {
            return;
        }
        Server().FailNextRequests(1, 503); // this link is not carried out
        pid_t pid = 0;
        while ((pid = trap->driver.load()) == 0) {
            std::this_thread::yield();
        }
        kill(pid, SIGKILL);
        siginfo_t info{};
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT);
    });
    trap->driver = Start({"sync", StartPoint(), "--into", MirrorDir().string()});
    const DriverResult killed = Wait(trap->driver);
    trap->armed = false;
    Server().SetRequestHook(nullptr);
    ASSERT_EQ(killed.exitCode, -1) << Printed();
    ASSERT_EQ(Unlinked().size(), 1u) << "the kill left the stored document in no folder";

    const std::size_t mark = Mark();
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.out, HasSubstr("linked   fresh.txt"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u) << "not sent again";
    EXPECT_EQ(CountAction(mark, "SearchDocuments"), 0u) << "the row names the document: nothing is searched";
    EXPECT_EQ(Count(ServerDocuments(1), "a fresh document"), 1u);
    EXPECT_TRUE(Unlinked().empty());
    ExpectQuietPass();
}

// The driver is killed while the server stores its new document: the next pass finds the document in
// no folder by its title, creator, time and size, and puts it in its folder instead of sending the
// file again.
TEST_F(CutShortRecoveryTest, AKillWhileTheServerStoresANewDocumentCostsNoSecondDocument) {
    ServeLibrary();
    WriteText(Local("fresh.txt"), "a fresh document");
    ASSERT_EQ(SyncKilledWhileTheServerStores(), 1u) << "the server stored the document in no folder";

    const std::size_t mark = Mark();
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.out, HasSubstr("linked   fresh.txt"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u) << "not sent again";
    EXPECT_EQ(Titled("fresh"), 1u);
    EXPECT_EQ(Count(ServerDocuments(1), "a fresh document"), 1u);
    EXPECT_TRUE(Unlinked().empty());
    ExpectQuietPass();
}

// The same, the file deleted before the next pass: the stored document goes too.
TEST_F(CutShortRecoveryTest, ADocumentStoredWhileTheDriverWasKilledGoesWhenItsFileIsGone) {
    ServeLibrary();
    WriteText(Local("fresh.txt"), "a fresh document");
    ASSERT_EQ(SyncKilledWhileTheServerStores(), 1u);
    fs::remove(Local("fresh.txt"));

    const std::size_t mark = Mark();
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.out, HasSubstr("removed  fresh.txt on the server: stored by a pass that was cut short"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(Titled("fresh"), 0u) << "nothing new on the server";
    EXPECT_TRUE(Unlinked().empty());
    ExpectQuietPass();
}

// Two passes killed while the server stored the file (the second could not look for the first's
// copy): the next pass keeps one document and removes the other copy.
TEST_F(CutShortRecoveryTest, TwoCopiesStoredByKilledPassesBecomeOneDocument) {
    ServeLibrary();
    WriteText(Local("fresh.txt"), "a fresh document");
    ASSERT_EQ(SyncKilledWhileTheServerStores(), 1u);
    Server().RefuseNextRequest("/dmws/", "SearchDocuments", "Server did not recognize the request.");
    ASSERT_EQ(SyncKilledWhileTheServerStores(), 2u);

    const std::size_t mark = Mark();
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.out, HasSubstr("linked   fresh.txt"));
    EXPECT_THAT(next.out,
                HasSubstr("removed  fresh.txt on the server: 1 more copy stored by passes that were "
                          "cut short"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 0u);
    EXPECT_EQ(Titled("fresh"), 1u);
    EXPECT_TRUE(Unlinked().empty());
    ExpectQuietPass();
}

// A server that cannot search documents: the file is not held back, it is sent again, and the user
// learns that the cut-short pass's copy may remain.
TEST_F(CutShortRecoveryTest, AServerThatCannotSearchGetsTheFileAgainAndTheUserIsTold) {
    ServeLibrary();
    WriteText(Local("fresh.txt"), "a fresh document");
    ASSERT_EQ(SyncKilledWhileTheServerStores(), 1u);
    Server().RefuseNextRequest("/dmws/", "SearchDocuments", "Server did not recognize the request.");

    const std::size_t mark = Mark();
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.out, HasSubstr("sent     fresh.txt (new document"));
    EXPECT_THAT(next.err,
                HasSubstr("note     fresh.txt: a pass that was cut short may have stored it, and the "
                          "server could not be searched for that copy ("));
    EXPECT_THAT(next.err,
                HasSubstr("; it is sent again; a document titled \"fresh\" may remain on the server in "
                          "no folder"));
    EXPECT_EQ(CountAction(mark, "AddObject2"), 1u);
    EXPECT_EQ(Count(ServerDocuments(1), "a fresh document"), 1u);
    EXPECT_EQ(Unlinked().size(), 1u) << "the earlier copy is where it was";
    ExpectQuietPass();
}

// The connection fails (502 for every request) from the second upload on; the next pass sends every
// edit and leaves no lock.
TEST_F(CutShortRecoveryTest, AConnectionCutMidPassLeavesNoLockAndTheNextPassSendsEveryEdit) {
    ServeLibrary(DocumentXml(111, "m1.txt") + DocumentXml(112, "m2.txt") + DocumentXml(113, "m3.txt"),
                 {{"lib/m1.txt", "one"}, {"lib/m2.txt", "two"}, {"lib/m3.txt", "three"}});
    WriteText(Local("m1.txt"), "one, edited");
    WriteText(Local("m2.txt"), "two, edited");
    WriteText(Local("m3.txt"), "three, edited");
    auto uploads = std::make_shared<std::atomic<int>>(0);
    Server().SetRequestHook([this, uploads](std::size_t number, DemoMeridio::RequestStage stage) {
        if (stage == DemoMeridio::RequestStage::Received && ActionOf(number) == "AddObject2" &&
            ++*uploads == 2) {
            Server().FailNextRequests(100000, 502);
        }
    });
    const DriverResult cut = Sync();
    Server().SetRequestHook(nullptr);
    Server().FailNextRequests(0, 502);
    EXPECT_NE(cut.exitCode, 0) << Printed();
    EXPECT_THAT(cut.err, Not(HasSubstr("refused  the new version"))) << Printed();

    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_THAT(next.err, Not(HasSubstr("it is sent again when it changes")));
    EXPECT_EQ(ServerDocument(111).content, "one, edited");
    EXPECT_EQ(ServerDocument(112).content, "two, edited");
    EXPECT_EQ(ServerDocument(113).content, "three, edited");
    EXPECT_TRUE(LockedByThisUser().empty());
    ExpectQuietPass();
}

// Ctrl-C while a new version goes up slowly: the lock is released on the way out, and the next pass
// sends the edit.
TEST_F(CutShortRecoveryTest, CtrlCDuringASlowUploadReleasesTheLock) {
    ServeLibrary(DocumentXml(111, "big.bin"), {{"lib/big.bin", "small"}});
    WriteText(Local("big.bin"), std::string(2 * 1024 * 1024, 'b'));
    auto driver = std::make_shared<std::atomic<pid_t>>(0);
    Server().SetRequestHook([this, driver](std::size_t number, DemoMeridio::RequestStage stage) {
        if (stage == DemoMeridio::RequestStage::Received && ActionOf(number) == "AddObject2") {
            kill(driver->load(), SIGINT);
            std::this_thread::sleep_for(std::chrono::milliseconds(500)); // a slow upload
        }
    });
    *driver = Start({"sync", StartPoint(), "--into", MirrorDir().string()});
    const DriverResult stopped = Wait(*driver);
    Server().SetRequestHook(nullptr);
    EXPECT_EQ(stopped.exitCode, 130) << Printed();
    EXPECT_THAT(stopped.err, HasSubstr("Stopped: the pass was interrupted"));
    EXPECT_TRUE(LockedByThisUser().empty()) << Printed();
    EXPECT_TRUE(fs::is_empty(Local(".kova-sync/downloads")));

    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocument(111).content, std::string(2 * 1024 * 1024, 'b'));
    EXPECT_TRUE(LockedByThisUser().empty());
    ExpectQuietPass();
}

// A full disk while the copy of a large edit is made for its upload: no temporary file stays, the
// message says so with the path, and once space is freed the next pass sends it.
TEST_F(CutShortRecoveryTest, AFullDiskDuringAnUploadIsRecoveredOnceSpaceIsFreed) {
    fs::create_directories(MirrorDir());
    const ScopedMount disk = ScopedMount::Tmpfs(MirrorDir(), 2 * 1024 * 1024);
    if (!disk.refused.empty()) {
        GTEST_SKIP() << "a full disk is a small tmpfs: " << disk.refused;
    }
    fs::permissions(MirrorDir(), fs::perms::owner_all); // a new tmpfs is writable by everyone
    ServeLibrary();
    const std::string edit(700 * 1024, 'e');
    WriteText(Local("plan.md"), edit);
    // What is left is less than the copy for the upload needs.
    const fs::space_info space = fs::space(MirrorDir());
    const std::uintmax_t filler = space.available > 300 * 1024 ? space.available - 300 * 1024 : 0;
    WriteText(Local("filler.bin"), std::string(filler, 'f'));
    ASSERT_EQ(Run({"config", "set", "MeridioSync.ExcludeFileRegEx", "^filler\\.bin$"}).exitCode, 0);

    const DriverResult full = Sync();
    EXPECT_NE(full.exitCode, 0) << Printed();
    EXPECT_THAT(full.err, HasSubstr("No space left on device")) << Printed();
    EXPECT_THAT(full.err, HasSubstr((MirrorDir() / ".kova-sync" / "downloads").string()));
    EXPECT_TRUE(fs::is_empty(Local(".kova-sync/downloads")));

    fs::remove(Local("filler.bin"));
    const DriverResult next = Sync();
    EXPECT_EQ(next.exitCode, 0) << Printed();
    EXPECT_EQ(ServerDocument(102).content, edit);
    EXPECT_TRUE(fs::is_empty(Local(".kova-sync/downloads")));
}

} // namespace
} // namespace KovaSyncTest

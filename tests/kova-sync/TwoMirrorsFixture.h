// Two people's mirrors of one start point: A's (the fixture's first mirror) and B's, both made from the
// same library. Tests change one or both, run each one's pass, and read back both mirrors and the
// server's tree: which containers reference which document.
#pragma once

#include "tests/kova-sync/TwoWayFixture.h"

#include <set>

namespace KovaSyncTest {

enum class Person { A, B };

// A document as a container lists it.
struct ListedDocument {
    long containerId = 0;
    long documentId = 0;
    std::string title;
};

class TwoMirrorsFixture : public TwoWayFixture {
protected:
    // TwoWayFixture's library (with the extras), mirrored first by A, then by B.
    void ServeLibraryToBoth(const std::string& extraDocuments = {},
                            const std::map<std::string, std::string>& extraFiles = {},
                            const std::string& extraInSub = {}) {
        ServeLibrary(extraDocuments, extraFiles, extraInSub);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(SyncOf(Person::B).exitCode, 0) << Printed();
        ASSERT_EQ(FilesOf(Person::B), FilesOf(Person::A));
    }

    // Selects the person's mirror for the fixture's runs and reads that follow.
    void On(Person person) { UseMirror(person == Person::A ? "mirror" : "mirror-b"); }

    DriverResult SyncOf(Person person) {
        On(person);
        return Sync();
    }
    fs::path LocalOf(Person person, const std::string& path) {
        On(person);
        return Local(path);
    }
    std::map<std::string, std::string> FilesOf(Person person) {
        On(person);
        return MirrorFiles();
    }

    // A's pass and then B's send and download nothing.
    void ExpectQuietRound() {
        for (const Person person : {Person::A, Person::B}) {
            On(person);
            ExpectQuietPass();
        }
    }

    // Every document every container of the library lists (one row per listing container).
    std::vector<ListedDocument> ListedDocuments() {
        std::vector<ListedDocument> listed;
        Server().ChangeRepository([&](DemoMeridio::Repository& repository) {
            std::vector<long> pending{1};
            while (!pending.empty()) {
                const DemoMeridio::Container* container = repository.FindContainer(pending.back());
                pending.pop_back();
                for (const DemoMeridio::Document* document : repository.DocumentsIn(*container)) {
                    listed.push_back({container->id, document->id, document->title});
                }
                for (const DemoMeridio::Container* child : repository.ChildContainers(container->id)) {
                    pending.push_back(child->id);
                }
            }
        });
        return listed;
    }

    std::set<long> ContainersListing(long documentId) {
        std::set<long> containers;
        for (const ListedDocument& row : ListedDocuments()) {
            if (row.documentId == documentId) {
                containers.insert(row.containerId);
            }
        }
        return containers;
    }

    // The ids of the listed documents whose title begins so, each once.
    std::set<long> DocumentsTitled(const std::string& prefix) {
        std::set<long> ids;
        for (const ListedDocument& row : ListedDocuments()) {
            if (row.title.rfind(prefix, 0) == 0) {
                ids.insert(row.documentId);
            }
        }
        return ids;
    }

    bool ContainerExists(long id) {
        bool exists = false;
        Server().ChangeRepository(
            [&](DemoMeridio::Repository& repository) { exists = repository.FindContainer(id) != nullptr; });
        return exists;
    }
};

} // namespace KovaSyncTest

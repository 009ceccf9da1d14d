// What a pass is to do, decided before anything is done: the folders it makes, moves or removes on
// either side, and one step for each document that changed on either side. The plan names every
// item by its journal entry and its server UniqueId, never by a listing index: the steps bind the
// folder they are about when they run.
#pragma once

#include "kova-sync/journal/Journal.h"
#include "kova-sync/pass/discover/LocalTree.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace KovaSync {

// A folder that has a place in the mirror once the pass is done: a synced folder, or one the pass
// makes on one side from the other. Parents come before their children.
struct PlanFolder {
    enum class Make {
        None,     // synced; it stays where it is (or was renamed in its parent here)
        OnServer, // a new directory here: a new folder on the server
        Locally,  // a new folder on the server: a new directory here (or one of its name that is there)
        Remade,   // a synced folder whose directory moved into another folder here: the server cannot
                  // move folders, so one is made there and its documents move into it by id
    };
    Make make = Make::None;
    std::int64_t journalId = 0; // 0 until stored
    std::wstring uniqueId;      // the server folder; empty until made there
    std::wstring serverSource;  // Remade: the folder its documents are moved out of
    int parent = -1;            // index; -1 for the main folder
    std::string path;           // the directory relative to the mirror, "." for the main folder
    std::string name;           // the directory's name
    std::string renamedFrom;    // None: the name the journal knew, when the directory was renamed here
    bool directoryExists = false;
    bool restored = false; // removed here while it changed on the server: it comes back as it is there
};

// A synced folder that goes: deleted on the server (its directory was removed here), or removed here
// (the server no longer lists it).
struct FolderRemoval {
    enum class Side { Server, Local } side;
    std::int64_t journalId = 0;
    std::string path; // as the journal knew it
    std::int64_t documents = 0;
    int parent = -1; // the plan's folder it is in
};

struct DocumentStep {
    enum class Kind {
        Upload,    // a new version from the file (with --download-only: kept here, not sent)
        Merge,     // edited on both sides: the contents decide between "same" and a conflict copy
        Send,      // a new document from a new file
        Relocate,  // renamed or moved here: the server's document follows (a new version with it)
        Follow,    // renamed or moved on the server: the file follows (a new version either way)
        Delete,    // its file is gone here: deleted on the server
        Download,  // the server's version into the file's place: new, changed, or a deletion undone
        Record,    // only the listing changed (a lock, a property): stored
        Remove,    // gone from the server: the file goes, unless it changed here
        Forget,    // gone on both sides: the journal forgets it
        Adopt,     // a new file of a mirror adopted again: paired with the listed document of its
                   // content, else kept aside under a conflict name (or sent)
        KeepAside, // a file below a directory the server does not have, in a mirror adopted again
    };
    Kind kind;
    int folder = -1;                    // where it is once done, an index of Plan::folders
    std::int64_t document = 0;          // journal id; 0 for a document new to the journal
    std::wstring uniqueId = {};         // the server's document; empty for a Send
    std::optional<LocalFile> file = {}; // the file here as scanned
    std::string name = {};              // the local name it has once done
    std::string fromPath = {};          // Relocate, Follow: the directory its file was in
    std::wstring sourceFolder = {};     // Relocate: the server folder that lists it now
    bool edited = false;                // Relocate, Follow: the file changed here too
    bool serverChanged = false;         // Relocate, Follow: the server has a new version too
    std::string why = {};               // Send: why a known document goes up as a new one; Download: why a
                                        // deletion here is not sent
    std::string serverName = {};        // Send: the name it goes up under, when not its local one
};

struct Plan {
    std::vector<PlanFolder> folders;
    std::vector<FolderRemoval> removals;
    std::vector<DocumentStep> steps;
    std::vector<std::pair<std::int64_t, LocalIdentity>> identities; // entries whose file is another inode
    std::vector<std::pair<std::int64_t, ContentState>> touched;     // same content, another time
    std::vector<std::string> excluded;                              // shown paths with the reason
    std::vector<std::string> localOnly;                             // shown paths with the pattern
    std::vector<std::string> unreadable;                            // shown paths with the reason
    std::vector<std::string> held;                                  // folders left as they are, why
    std::int64_t missingHere = 0; // synced documents whose files are gone here and turned up nowhere

    // The documents the plan removes here.
    std::int64_t LocalRemovals() const;
    // Takes every deletion and removal out of the plan.
    void HoldDeletions();
};

} // namespace KovaSync

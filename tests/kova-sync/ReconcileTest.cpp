// The reconcile function as a table, without a server, filter, disk or journal file: a synced state is
// built once as values (the journal's entries, the mirror as scanned, the server's tree as listed),
// each case changes the mirror and the server's tree, and the plan is compared as text. Every plan is
// also checked for what would lose or double data: a document with two steps, a folder before its
// parent.
#include "kova-sync/pass/reconcile/Reconcile.h"
#include "kova-sync/journal/PropertyCodec.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>

namespace KovaSync {
namespace {

using Kind = DocumentStep::Kind;
using Make = PlanFolder::Make;

// Every listing of the fixture carries this modification date: versions differ by VersionId alone,
// the way two versions stored in the same second do (faults 3 and 4 of issue 33).
constexpr double kSameSecond = 45321.5;
constexpr std::int64_t kDevice = 7;

std::wstring Wide(const std::string& text) {
    return std::wstring(text.begin(), text.end());
}
std::string Narrow(const std::wstring& text) {
    return std::string(text.begin(), text.end());
}

std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& directory, const std::string& name) {
    return directory == "." ? name : directory + "/" + name;
}

bool IsBelow(const std::string& path, const std::string& directory) {
    return path.size() > directory.size() && path.compare(0, directory.size(), directory) == 0 &&
           path[directory.size()] == '/';
}

// The three inputs of Reconcile as plain values. Folder(), Document() build the synced state (the
// journal, the mirror and the server agree); the Here...() and There...() calls then change one side.
class World {
public:
    World() {
        JournalEntry main;
        main.id = 1;
        main.isFolder = true;
        main.uniqueId = L"F1";
        main.local = NewIdentity();
        main.title = L"Main";
        base_.push_back(main);
        folderPaths_[1] = ".";
        here_["."].local = main.local;
        there_[L"F1"].title = L"Main";
    }

    // A synced folder; its UniqueId is "F<id>".
    std::int64_t Folder(std::int64_t parent, const std::string& name) {
        JournalEntry folder;
        folder.id = NextId();
        folder.parent = parent;
        folder.isFolder = true;
        folder.uniqueId = L"F" + std::to_wstring(folder.id);
        folder.localName = name;
        folder.local = NewIdentity();
        folder.title = Wide(name);
        base_.push_back(folder);
        const std::string path = Join(folderPaths_.at(parent), name);
        folderPaths_[folder.id] = path;
        here_[path].local = folder.local;
        there_[folder.uniqueId] = {UniqueIdOf(parent), folder.title, {}, {}, true};
        there_[UniqueIdOf(parent)].subFolders.push_back(folder.uniqueId);
        return folder.id;
    }

    // A synced document at version 1; its UniqueId is "D<id>".
    std::int64_t Document(std::int64_t folder, const std::string& name,
                          const std::string& content = "synced") {
        JournalEntry document;
        document.id = NextId();
        document.parent = folder;
        document.uniqueId = L"D" + std::to_wstring(document.id);
        document.localName = name;
        const FileHere file{content, ++clock_, NewIdentity()};
        document.content = StateOf(file);
        document.local = file.local;
        document.title = Wide(name);
        const DocumentThere listed{document.uniqueId, 1, document.title};
        const MapRef map = Listing(listed);
        document.serverVersion = VersionStamp(map);
        document.listingDigest = PropertyDigest(map);
        base_.push_back(document);
        here_[folderPaths_.at(folder)].files[name] = file;
        there_[UniqueIdOf(folder)].documents.push_back(listed);
        return document.id;
    }

    // Changes here.
    void HereEdit(const std::string& path, const std::string& content = "edited here") {
        FileHere& file = FileAt(path);
        file.content = content;
        file.modifiedNs = ++clock_;
    }
    void HereTouch(const std::string& path) { FileAt(path).modifiedNs = ++clock_; }
    void HereDelete(const std::string& path) { here_.at(ParentOf(path)).files.erase(NameOf(path)); }
    void HereMove(const std::string& from, const std::string& to) {
        const FileHere file = FileAt(from);
        HereDelete(from);
        here_.at(ParentOf(to)).files[NameOf(to)] = file;
    }
    // Copied, then the original deleted: another inode with the same content.
    void HereCopyAndDelete(const std::string& from, const std::string& to) {
        HereNew(to, FileAt(from).content);
        HereDelete(from);
    }
    void HereNew(const std::string& path, const std::string& content = "new here") {
        here_.at(ParentOf(path)).files[NameOf(path)] = {content, ++clock_, NewIdentity()};
    }
    void HereMakeDirectory(const std::string& path) {
        ASSERT_TRUE(here_.count(ParentOf(path)));
        here_[path].local = NewIdentity();
    }
    void HereRemoveDirectory(const std::string& path) {
        for (auto directory = here_.begin(); directory != here_.end();) {
            directory = directory->first == path || IsBelow(directory->first, path) ? here_.erase(directory)
                                                                                    : std::next(directory);
        }
    }
    // The directory with what it holds, the same inodes.
    void HereMoveDirectory(const std::string& from, const std::string& to) {
        ASSERT_TRUE(here_.count(ParentOf(to)));
        std::map<std::string, DirectoryHere> moved;
        for (const auto& [path, directory] : here_) {
            if (path == from || IsBelow(path, from)) {
                moved[to + path.substr(from.size())] = directory;
            }
        }
        HereRemoveDirectory(from);
        here_.insert(moved.begin(), moved.end());
    }
    void HereUnreadable(const std::string& directory, const std::string& reason) {
        here_.at(directory).unreadable = reason;
    }

    // Changes on the server.
    void ThereNewVersion(const std::wstring& uniqueId) {
        ForEachListing(uniqueId, [](DocumentThere& document) { ++document.version; });
    }
    void ThereRename(const std::wstring& uniqueId, const std::wstring& title) {
        ForEachListing(uniqueId, [&](DocumentThere& document) { document.title = title; });
    }
    void ThereDelete(const std::wstring& uniqueId) {
        for (auto& [id, folder] : there_) {
            std::erase_if(folder.documents, [&](const DocumentThere& d) { return d.uniqueId == uniqueId; });
        }
    }
    void ThereMove(const std::wstring& uniqueId, const std::wstring& to) {
        std::optional<DocumentThere> moved;
        ForEachListing(uniqueId, [&](DocumentThere& document) { moved = document; });
        ASSERT_TRUE(moved.has_value());
        ThereDelete(uniqueId);
        there_.at(to).documents.push_back(*moved);
    }
    std::wstring ThereNewFolder(const std::wstring& parent, const std::wstring& title) {
        const std::wstring uniqueId = L"S" + std::to_wstring(++serverIds_);
        there_[uniqueId] = {parent, title, {}, {}, true};
        there_.at(parent).subFolders.push_back(uniqueId);
        return uniqueId;
    }
    std::wstring ThereNewDocument(const std::wstring& folder, const std::wstring& title) {
        const std::wstring uniqueId = L"S" + std::to_wstring(++serverIds_);
        there_.at(folder).documents.push_back({uniqueId, 1, title});
        return uniqueId;
    }
    // The folder with everything still in it.
    void ThereRemoveFolder(const std::wstring& uniqueId) {
        const FolderThere folder = there_.at(uniqueId);
        for (const std::wstring& child : folder.subFolders) {
            ThereRemoveFolder(child);
        }
        std::erase(there_.at(folder.parent).subFolders, uniqueId);
        there_.erase(uniqueId);
    }
    void ThereRenameFolder(const std::wstring& uniqueId, const std::wstring& title) {
        there_.at(uniqueId).title = title;
    }
    // The same folder listed under another parent.
    // A row of the folder's listing could not be read: the folder and the tree are incomplete, as
    // DiscoverServer leaves them.
    void ThereIncomplete(const std::wstring& folder, bool tree = true) {
        there_.at(folder).complete = false;
        treeComplete_ = treeComplete_ && !tree;
    }
    void ThereTreeIncomplete() { treeComplete_ = false; }

    LocalTree Local() const {
        LocalTree tree;
        for (const auto& [path, directory] : here_) {
            LocalDirectory& scanned = tree.directories[path];
            scanned.path = path;
            scanned.name = path == "." ? "" : NameOf(path);
            scanned.local = directory.local;
            scanned.unreadable = directory.unreadable;
            for (const auto& [name, file] : directory.files) {
                if (directory.unreadable.empty()) {
                    scanned.files.push_back(
                        {name, "/mirror/" + Join(path, name), StateOf(file), file.local, "", false, ""});
                }
                scanned.names.insert(name);
            }
        }
        for (const auto& [path, directory] : here_) {
            if (path != ".") {
                tree.directories.at(ParentOf(path)).subDirectories.push_back(NameOf(path));
                tree.directories.at(ParentOf(path)).names.insert(NameOf(path));
            }
        }
        for (auto& [path, directory] : tree.directories) {
            std::sort(directory.subDirectories.begin(), directory.subDirectories.end());
        }
        return tree;
    }

    ServerTree Server() const {
        ServerTree tree;
        tree.root = L"F1";
        tree.complete = treeComplete_;
        for (const auto& [uniqueId, folder] : there_) {
            ServerFolder& listed = tree.folders[uniqueId];
            listed.uniqueId = uniqueId;
            listed.parent = folder.parent;
            listed.title = folder.title;
            listed.map->Set(L"UniqueId", uniqueId);
            listed.map->Set(L"DisplayName", folder.title);
            listed.listedNames = NamesOf(listed.map);
            listed.subFolders = folder.subFolders;
            listed.complete = folder.complete;
            for (const DocumentThere& document : folder.documents) {
                const MapRef map = Listing(document);
                tree.List(listed, {document.uniqueId, map, NamesOf(map), PropertyDigest(map)});
            }
        }
        return tree;
    }

    const std::vector<JournalEntry>& Base() const { return base_; }

    Plan Reconcile(const ReconcileOptions& options = {}) const {
        const LocalTree local = Local();
        const ServerTree server = Server();
        return KovaSync::Reconcile(base_, local, server, options);
    }

private:
    struct FileHere {
        std::string content;
        std::int64_t modifiedNs = 0;
        LocalIdentity local;
    };
    struct DirectoryHere {
        LocalIdentity local;
        std::map<std::string, FileHere> files;
        std::string unreadable;
    };
    struct DocumentThere {
        std::wstring uniqueId;
        LONG version = 1;
        std::wstring title;
    };
    struct FolderThere {
        std::wstring parent;
        std::wstring title;
        std::vector<std::wstring> subFolders;
        std::vector<DocumentThere> documents;
        bool complete = true;
    };

    static ContentState StateOf(const FileHere& file) {
        return {static_cast<std::int64_t>(file.content.size()), file.modifiedNs, "sha256:" + file.content};
    }

    static MapRef Listing(const DocumentThere& document) {
        MapRef map;
        map->Set(L"UniqueId", document.uniqueId);
        map->Set(L"VersionId", LONG{document.version});
        map->Set(L"DisplayName", document.title);
        map->Set(L"FileName", document.title);
        map->Set(L"RemoteFileLastModified", Host::DateValue{kSameSecond});
        return map;
    }

    std::wstring UniqueIdOf(std::int64_t id) const {
        for (const JournalEntry& entry : base_) {
            if (entry.id == id) {
                return entry.uniqueId;
            }
        }
        ADD_FAILURE() << "no entry " << id;
        return L"";
    }

    FileHere& FileAt(const std::string& path) { return here_.at(ParentOf(path)).files.at(NameOf(path)); }

    void ForEachListing(const std::wstring& uniqueId, const std::function<void(DocumentThere&)>& change) {
        for (auto& [id, folder] : there_) {
            for (DocumentThere& document : folder.documents) {
                if (document.uniqueId == uniqueId) {
                    change(document);
                }
            }
        }
    }

    std::int64_t NextId() { return static_cast<std::int64_t>(base_.size()) + 1; }
    LocalIdentity NewIdentity() { return {kDevice, ++inodes_, 0}; }

    std::vector<JournalEntry> base_;
    std::map<std::int64_t, std::string> folderPaths_;
    std::map<std::string, DirectoryHere> here_;
    std::map<std::wstring, FolderThere> there_;
    bool treeComplete_ = true;
    std::int64_t clock_ = 1'700'000'000'000'000'000;
    std::int64_t inodes_ = 100;
    int serverIds_ = 0;
};

// The plan as text.

std::string KindName(Kind kind) {
    switch (kind) {
    case Kind::Upload:
        return "Upload";
    case Kind::Merge:
        return "Merge";
    case Kind::Send:
        return "Send";
    case Kind::Relocate:
        return "Relocate";
    case Kind::Follow:
        return "Follow";
    case Kind::Delete:
        return "Delete";
    case Kind::Download:
        return "Download";
    case Kind::Record:
        return "Record";
    case Kind::Remove:
        return "Remove";
    case Kind::Forget:
        return "Forget";
    case Kind::Adopt:
        return "Adopt";
    case Kind::KeepAside:
        return "KeepAside";
    }
    return "?";
}

std::string MakeName(Make make) {
    switch (make) {
    case Make::None:
        return "None";
    case Make::OnServer:
        return "OnServer";
    case Make::Locally:
        return "Locally";
    case Make::Remade:
        return "Remade";
    }
    return "?";
}

// "Relocate B #4 r.txt edited serverChanged": the kind, the folder it is in once done, the journal
// id (or the server's UniqueId of a document new to the journal), the local name, the flags.
std::vector<std::string> Steps(const Plan& plan) {
    std::vector<std::string> steps;
    for (const DocumentStep& step : plan.steps) {
        std::string text = KindName(step.kind) + " " +
                           (step.folder >= 0 ? plan.folders.at(step.folder).path : step.fromPath);
        if (step.document != 0) {
            text += " #" + std::to_string(step.document);
        } else if (!step.uniqueId.empty()) {
            text += " " + Narrow(step.uniqueId);
        }
        text += " " + step.name;
        text += step.edited ? " edited" : "";
        text += step.serverChanged ? " serverChanged" : "";
        steps.push_back(text);
    }
    std::sort(steps.begin(), steps.end());
    return steps;
}

// "None A2 renamed from A", "Remade B/A from F2 in B", "None A restored".
std::vector<std::string> Folders(const Plan& plan) {
    std::vector<std::string> folders;
    for (const PlanFolder& folder : plan.folders) {
        std::string text = MakeName(folder.make) + " " + folder.path;
        text += folder.renamedFrom.empty() ? "" : " renamed from " + folder.renamedFrom;
        if (folder.make == Make::Remade) {
            text += " from " + Narrow(folder.serverSource) + " in " + plan.folders.at(folder.parent).path;
        }
        text += folder.restored ? " restored" : "";
        folders.push_back(text);
    }
    std::sort(folders.begin(), folders.end());
    return folders;
}

// "Server A 2": the side, the path as the journal knew it, the documents it removes.
std::vector<std::string> Removals(const Plan& plan) {
    std::vector<std::string> removals;
    for (const FolderRemoval& removal : plan.removals) {
        removals.push_back(std::string(removal.side == FolderRemoval::Side::Server ? "Server " : "Local ") +
                           removal.path + " " + std::to_string(removal.documents));
    }
    std::sort(removals.begin(), removals.end());
    return removals;
}

std::vector<std::string> Sorted(std::vector<std::string> texts) {
    std::sort(texts.begin(), texts.end());
    return texts;
}

// What any plan must hold, whatever the case: parents before their children, every step in a folder
// of the plan, one step at most for each document (two would send, move or delete it twice), a file
// with every step that sends one.
void ExpectSound(const Plan& plan) {
    for (std::size_t index = 0; index < plan.folders.size(); ++index) {
        const int parent = plan.folders[index].parent;
        EXPECT_TRUE(index == 0 ? parent == -1 : parent >= 0 && parent < static_cast<int>(index))
            << "folder " << plan.folders[index].path << " comes before its parent";
    }
    std::set<std::int64_t> documents;
    std::set<std::wstring> uniqueIds;
    for (const DocumentStep& step : plan.steps) {
        EXPECT_TRUE(step.kind == Kind::KeepAside ||
                    (step.folder >= 0 && step.folder < static_cast<int>(plan.folders.size())))
            << KindName(step.kind) << " " << step.name;
        if (step.document != 0) {
            EXPECT_TRUE(documents.insert(step.document).second) << "two steps for #" << step.document;
        }
        if (!step.uniqueId.empty() && step.kind != Kind::Forget) {
            EXPECT_TRUE(uniqueIds.insert(step.uniqueId).second) << "two steps for " << Narrow(step.uniqueId);
        }
        if (step.kind == Kind::Upload || step.kind == Kind::Merge || step.kind == Kind::Send ||
            step.kind == Kind::Relocate || step.kind == Kind::Adopt || step.kind == Kind::KeepAside) {
            EXPECT_TRUE(step.file.has_value()) << KindName(step.kind) << " " << step.name;
        }
    }
}

// Whether the plan deletes or removes anything on either side.
bool Deletes(const Plan& plan) {
    return !plan.removals.empty() || std::any_of(plan.steps.begin(), plan.steps.end(), [](const auto& step) {
        return step.kind == Kind::Delete || step.kind == Kind::Remove;
    });
}

Plan Checked(const World& world, const ReconcileOptions& options = {}) {
    Plan plan = world.Reconcile(options);
    ExpectSound(plan);
    return plan;
}

// ---------------------------------------------------------------------------------------------------
// Files: each change here against each change there.
//
// The synced state: Main (F1, id 1) holds A (F2, id 2) and B (F3, id 3); A holds r.txt (D4, id 4) and
// other.txt (D5, id 5), which nothing changes.

struct Fixture {
    World world;
    std::int64_t main = 1, a = 0, b = 0, r = 0, other = 0;
    Fixture() {
        a = world.Folder(main, "A");
        b = world.Folder(main, "B");
        r = world.Document(a, "r.txt");
        other = world.Document(a, "other.txt");
    }
};

enum class HereChange { Unchanged, Edited, Deleted, Renamed, Moved, RenamedEdited };
enum class ThereChange { Unchanged, NewVersion, Deleted, Renamed, Moved };

void Apply(World& world, HereChange change) {
    switch (change) {
    case HereChange::Unchanged:
        break;
    case HereChange::Edited:
        world.HereEdit("A/r.txt");
        break;
    case HereChange::Deleted:
        world.HereDelete("A/r.txt");
        break;
    case HereChange::Renamed:
        world.HereMove("A/r.txt", "A/s.txt");
        break;
    case HereChange::Moved:
        world.HereMove("A/r.txt", "B/r.txt");
        break;
    case HereChange::RenamedEdited:
        world.HereMove("A/r.txt", "A/s.txt");
        world.HereEdit("A/s.txt");
        break;
    }
}

void Apply(World& world, ThereChange change) {
    switch (change) {
    case ThereChange::Unchanged:
        break;
    case ThereChange::NewVersion:
        world.ThereNewVersion(L"D4");
        break;
    case ThereChange::Deleted:
        world.ThereDelete(L"D4");
        break;
    case ThereChange::Renamed:
        world.ThereRename(L"D4", L"t.txt");
        break;
    case ThereChange::Moved:
        world.ThereMove(L"D4", L"F3");
        break;
    }
}

struct FileCase {
    std::string name;
    HereChange here;
    ThereChange there;
    std::vector<std::string> steps;
    std::int64_t missingHere = 0;
};

std::ostream& operator<<(std::ostream& out, const FileCase& fileCase) {
    return out << fileCase.name;
}

class FileChangesTest : public ::testing::TestWithParam<FileCase> {};

TEST_P(FileChangesTest, GiveOneStepForTheDocument) {
    const FileCase& fileCase = GetParam();
    Fixture fixture;
    Apply(fixture.world, fileCase.here);
    Apply(fixture.world, fileCase.there);
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(Steps(plan), Sorted(fileCase.steps));
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B"}));
    EXPECT_TRUE(plan.removals.empty());
    EXPECT_EQ(plan.missingHere, fileCase.missingHere);
}

using H = HereChange;
using T = ThereChange;

INSTANTIATE_TEST_SUITE_P(
    Table, FileChangesTest,
    ::testing::Values(
        // Unchanged here.
        FileCase{"UnchangedUnchanged", H::Unchanged, T::Unchanged, {}},
        FileCase{"UnchangedNewVersion", H::Unchanged, T::NewVersion, {"Download A #4 r.txt"}},
        FileCase{"UnchangedDeleted", H::Unchanged, T::Deleted, {"Remove A #4 r.txt"}},
        FileCase{"UnchangedRenamed", H::Unchanged, T::Renamed, {"Follow A #4 t.txt"}},
        FileCase{"UnchangedMoved", H::Unchanged, T::Moved, {"Follow B #4 r.txt"}},
        // Edited here: the edit is never lost; a deletion there sends it as a new document.
        FileCase{"EditedUnchanged", H::Edited, T::Unchanged, {"Upload A #4 r.txt"}},
        FileCase{"EditedNewVersion", H::Edited, T::NewVersion, {"Merge A #4 r.txt"}},
        FileCase{"EditedDeleted", H::Edited, T::Deleted, {"Send A #4 r.txt"}},
        // The server's new title is not followed while the file changed here: the edit goes up as a
        // new version under the local name (see ARenameThereIsFollowedUnlessTheFileChangedHere).
        FileCase{"EditedRenamed", H::Edited, T::Renamed, {"Upload A #4 r.txt"}},
        FileCase{"EditedMoved", H::Edited, T::Moved, {"Follow B #4 r.txt edited"}},
        // Deleted here: an edit there wins; a move there brings it down in its new folder.
        FileCase{"DeletedUnchanged", H::Deleted, T::Unchanged, {"Delete A #4 r.txt"}, 1},
        FileCase{"DeletedNewVersion", H::Deleted, T::NewVersion, {"Download A #4 r.txt"}, 1},
        // Gone on both sides: a Remove whose file is already gone (propagation only forgets it).
        FileCase{"DeletedDeleted", H::Deleted, T::Deleted, {"Remove A #4 r.txt"}, 1},
        FileCase{"DeletedRenamed", H::Deleted, T::Renamed, {"Delete A #4 r.txt"}, 1},
        FileCase{"DeletedMoved", H::Deleted, T::Moved, {"Forget A #4 r.txt", "Download B D4 r.txt"}, 1},
        // Renamed in its directory here: one document, the local name; a move there wins the place.
        FileCase{"RenamedUnchanged", H::Renamed, T::Unchanged, {"Relocate A #4 s.txt"}},
        FileCase{"RenamedNewVersion", H::Renamed, T::NewVersion, {"Relocate A #4 s.txt serverChanged"}},
        FileCase{"RenamedDeleted", H::Renamed, T::Deleted, {"Send A #4 s.txt"}},
        FileCase{"RenamedRenamed", H::Renamed, T::Renamed, {"Relocate A #4 s.txt"}},
        FileCase{"RenamedMoved", H::Renamed, T::Moved, {"Follow B #4 r.txt"}},
        // Moved into another synced directory here.
        FileCase{"MovedUnchanged", H::Moved, T::Unchanged, {"Relocate B #4 r.txt"}},
        FileCase{"MovedNewVersion", H::Moved, T::NewVersion, {"Relocate B #4 r.txt serverChanged"}},
        FileCase{"MovedDeleted", H::Moved, T::Deleted, {"Send B #4 r.txt"}},
        FileCase{"MovedRenamed", H::Moved, T::Renamed, {"Relocate B #4 r.txt"}},
        FileCase{"MovedMoved", H::Moved, T::Moved, {"Relocate B #4 r.txt"}},
        // Renamed and edited here: still the same document (the same inode).
        FileCase{"RenamedEditedUnchanged", H::RenamedEdited, T::Unchanged, {"Relocate A #4 s.txt edited"}},
        FileCase{"RenamedEditedNewVersion",
                 H::RenamedEdited,
                 T::NewVersion,
                 {"Relocate A #4 s.txt edited serverChanged"}},
        FileCase{"RenamedEditedDeleted", H::RenamedEdited, T::Deleted, {"Send A #4 s.txt"}},
        FileCase{"RenamedEditedRenamed", H::RenamedEdited, T::Renamed, {"Relocate A #4 s.txt edited"}},
        FileCase{"RenamedEditedMoved", H::RenamedEdited, T::Moved, {"Follow B #4 r.txt edited"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

// What the plan is today: a document renamed on the server follows only when its version is the
// synced one and its file is unchanged here. With a new version there or an edit here, the content is
// taken or sent under the local name and the server's title is not followed (no content is lost; the
// names differ until the file is renamed). Follow carries both flags, so these rows could follow.
TEST(ReconcileTest, ARenameThereIsFollowedUnlessTheFileChangedHere) {
    Fixture renamed;
    renamed.world.ThereRename(L"D4", L"t.txt");
    EXPECT_EQ(Steps(Checked(renamed.world)), Sorted({"Follow A #4 t.txt"}));
    renamed.world.ThereNewVersion(L"D4");
    EXPECT_EQ(Steps(Checked(renamed.world)), Sorted({"Follow A #4 t.txt serverChanged"}));
    renamed.world.HereEdit("A/r.txt");
    EXPECT_EQ(Steps(Checked(renamed.world)), Sorted({"Merge A #4 r.txt"}));
}

TEST(ReconcileTest, RelocateNamesTheServerFolderThatListsTheDocument) {
    Fixture fixture;
    fixture.world.HereMove("A/r.txt", "B/r.txt");
    const Plan moved = Checked(fixture.world);
    ASSERT_EQ(moved.steps.size(), 1u);
    EXPECT_EQ(moved.steps[0].sourceFolder, L"F2");
    EXPECT_EQ(moved.steps[0].fromPath, "A");
    EXPECT_EQ(moved.steps[0].uniqueId, L"D4");
    ASSERT_TRUE(moved.steps[0].file.has_value());
    EXPECT_EQ(moved.steps[0].file->name, "r.txt");

    fixture.world.ThereMove(L"D4", L"F3"); // moved there too: it is in its place on the server already
    const Plan both = Checked(fixture.world);
    ASSERT_EQ(both.steps.size(), 1u);
    EXPECT_EQ(both.steps[0].sourceFolder, L"F3");
}

TEST(ReconcileTest, FollowKeepsTheFileItTakesAlong) {
    Fixture fixture;
    fixture.world.HereMove("A/r.txt", "A/s.txt");
    fixture.world.ThereMove(L"D4", L"F3");
    const Plan plan = Checked(fixture.world);
    ASSERT_EQ(plan.steps.size(), 1u);
    EXPECT_EQ(plan.steps[0].fromPath, "A");
    ASSERT_TRUE(plan.steps[0].file.has_value());
    EXPECT_EQ(plan.steps[0].file->name, "s.txt");
}

TEST(ReconcileTest, OnlyATouchedFileIsNoChange) {
    Fixture fixture;
    fixture.world.HereTouch("A/r.txt");
    const Plan plan = Checked(fixture.world);
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
}

TEST(ReconcileTest, ACopyOfAMissingDocumentsContentIsThatDocumentMoved) {
    Fixture fixture;
    fixture.world.HereCopyAndDelete("A/r.txt", "B/copy.txt");
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(Steps(plan), Sorted({"Relocate B #4 copy.txt"}));
    EXPECT_EQ(plan.missingHere, 0);
}

TEST(ReconcileTest, AContentTwoMissingDocumentsHadPairsWithNeither) {
    World world;
    const std::int64_t a = world.Folder(1, "A");
    world.Document(a, "one.txt", "same");
    world.Document(a, "two.txt", "same");
    world.HereCopyAndDelete("A/one.txt", "A/three.txt");
    world.HereDelete("A/two.txt");
    const Plan plan = Checked(world);
    EXPECT_EQ(Steps(plan), Sorted({"Delete A #3 one.txt", "Delete A #4 two.txt", "Send A three.txt"}));
    EXPECT_EQ(plan.missingHere, 2);
}

TEST(ReconcileTest, NewFilesOnEitherSide) {
    Fixture fixture;
    fixture.world.HereNew("B/mine.txt");
    const std::wstring theirs = fixture.world.ThereNewDocument(L"F3", L"theirs.txt");
    const std::wstring clash = fixture.world.ThereNewDocument(L"F3", L"mine.txt");
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(Steps(plan), Sorted({"Send B mine.txt", "Download B " + Narrow(theirs) + " theirs.txt",
                                   "Download B " + Narrow(clash) + " mine (2).txt"}));
}

TEST(ReconcileTest, MissingHereCountsTheFilesGoneThatTurnedUpNowhere) {
    Fixture fixture;
    const std::int64_t third = fixture.world.Document(fixture.b, "third.txt");
    fixture.world.HereDelete("A/r.txt");
    fixture.world.HereDelete("A/other.txt");
    fixture.world.HereMove("B/third.txt", "A/third.txt");
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(plan.missingHere, 2);
    EXPECT_EQ(Steps(plan), Sorted({"Delete A #4 r.txt", "Delete A #5 other.txt",
                                   "Relocate A #" + std::to_string(third) + " third.txt"}));
}

// ---------------------------------------------------------------------------------------------------
// The five faults of issue 33.

// 1. A new directory receives a moved file and new files: the directory is a new folder on the server,
// the moved file goes into it by id, the new files are sent into it, nothing else comes down into it
// and nothing is removed.
TEST(ReconcileTest, Fault1NewDirectoryWithAMovedFileAndNewFiles) {
    for (const std::string moved : {"notes.txt", "zz-last.txt"}) {
        SCOPED_TRACE(moved);
        World world;
        const std::int64_t a = world.Folder(1, "A");
        const std::int64_t notes = world.Document(a, moved);
        world.Document(a, "kept.txt");
        world.HereMakeDirectory("Archive");
        world.HereMove("A/" + moved, "Archive/" + moved);
        world.HereNew("Archive/k0.txt", "zero");
        world.HereNew("Archive/k1.txt", "one");
        const Plan plan = Checked(world);
        EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "OnServer Archive"}));
        EXPECT_EQ(Steps(plan), Sorted({"Relocate Archive #" + std::to_string(notes) + " " + moved,
                                       "Send Archive k0.txt", "Send Archive k1.txt"}));
        EXPECT_FALSE(Deletes(plan));
        EXPECT_EQ(plan.LocalRemovals(), 0);
        EXPECT_EQ(plan.missingHere, 0);
        ASSERT_FALSE(plan.steps.empty());
        const auto relocate =
            std::find_if(plan.steps.begin(), plan.steps.end(),
                         [](const DocumentStep& step) { return step.kind == Kind::Relocate; });
        ASSERT_NE(relocate, plan.steps.end());
        EXPECT_EQ(relocate->sourceFolder, L"F2");
    }
}

// 2. Renamed here, a new version there: one document with the new name and the new version, no
// restored copy, no second document.
TEST(ReconcileTest, Fault2RenamedHereEditedThere) {
    Fixture fixture;
    fixture.world.HereMove("A/r.txt", "A/r renamed.txt");
    fixture.world.ThereNewVersion(L"D4");
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(Steps(plan), Sorted({"Relocate A #4 r renamed.txt serverChanged"}));
    EXPECT_FALSE(Deletes(plan));
}

// 3. The same, the new version there stored in the second of the synced one: its VersionId tells.
TEST(ReconcileTest, Fault3RenamedHereEditedThereInTheSameSecond) {
    Fixture fixture;
    const ServerTree before = fixture.world.Server();
    fixture.world.HereMove("A/r.txt", "A/r renamed.txt");
    fixture.world.ThereNewVersion(L"D4");
    const ServerTree after = fixture.world.Server();
    const MapRef& was = before.Document(L"F2", L"D4")->listed;
    const MapRef& now = after.Document(L"F2", L"D4")->listed;
    ASSERT_TRUE(*was->Find(L"RemoteFileLastModified") == *now->Find(L"RemoteFileLastModified"));
    const Plan plan = Checked(fixture.world);
    EXPECT_EQ(Steps(plan), Sorted({"Relocate A #4 r renamed.txt serverChanged"}));
    EXPECT_FALSE(Deletes(plan));
}

// 4. A version stored in the same second as the synced one comes down.
TEST(ReconcileTest, Fault4VersionInTheSameSecondIsDownloaded) {
    Fixture fixture;
    fixture.world.ThereNewVersion(L"D4");
    EXPECT_EQ(Steps(Checked(fixture.world)), Sorted({"Download A #4 r.txt"}));
}

// 5. A directory moved into another synced directory, in the mirror that moved it: the folder is made
// again under its new parent with its sub-folders, its documents move by id (no step of their own), a
// file added to it goes to the new place, an edit goes up there; nothing is deleted.
struct MovedTree {
    World world;
    std::int64_t a = 0, b = 0, sub = 0, r = 0, other = 0, deep = 0;
    MovedTree() {
        a = world.Folder(1, "A");
        b = world.Folder(1, "B");
        sub = world.Folder(a, "Sub");
        r = world.Document(a, "r.txt");
        other = world.Document(a, "other.txt");
        deep = world.Document(sub, "deep.txt");
    }
};

TEST(ReconcileTest, Fault5DirectoryMovedIntoAnotherSyncedDirectory) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "B/A");
    tree.world.HereNew("B/A/new.txt");
    tree.world.HereEdit("B/A/r.txt");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan),
              Sorted({"None .", "None B", "Remade B/A from F2 in B", "Remade B/A/Sub from F4 in B/A"}));
    EXPECT_EQ(Steps(plan), Sorted({"Send B/A new.txt", "Upload B/A #5 r.txt"}));
    EXPECT_FALSE(Deletes(plan));
    EXPECT_EQ(plan.missingHere, 0);
    EXPECT_TRUE(plan.held.empty()) << ::testing::PrintToString(plan.held);
}

TEST(ReconcileTest, Fault5DirectoryMovedHereWhileANewVersionCameThere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "B/A");
    tree.world.ThereNewVersion(L"D7");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Steps(plan), Sorted({"Download B/A/Sub #7 deep.txt"}));
    EXPECT_FALSE(Deletes(plan));
}

// The server after that pass, as the other mirror lists it: A and Sub made again under B with the same
// documents (same ids and versions), the old folders gone.
void MoveATreeOnTheServer(World& world) {
    const std::wstring newA = world.ThereNewFolder(L"F3", L"A");
    const std::wstring newSub = world.ThereNewFolder(newA, L"Sub");
    world.ThereMove(L"D5", newA);
    world.ThereMove(L"D6", newA);
    world.ThereMove(L"D7", newSub);
    world.ThereRemoveFolder(L"F2");
}

TEST(ReconcileTest, Fault5TheOtherMirrorFollowsTheMovedDocuments) {
    MovedTree tree;
    MoveATreeOnTheServer(tree.world);
    tree.world.HereEdit("A/r.txt"); // an edit made there to a moved file goes with it
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None B", "Locally B/A", "Locally B/A/Sub"}));
    EXPECT_EQ(Steps(plan), Sorted({"Follow B/A #5 r.txt edited", "Follow B/A #6 other.txt",
                                   "Follow B/A/Sub #7 deep.txt"}));
    // The old folder goes, and no document counts as removed with it.
    EXPECT_EQ(Removals(plan), Sorted({"Local A 0"}));
    EXPECT_EQ(plan.LocalRemovals(), 0);
    EXPECT_EQ(plan.missingHere, 0);
}

// ---------------------------------------------------------------------------------------------------
// Folders: each change on one side, then the pairs that meet.

TEST(ReconcileTest, FolderUnchanged) {
    MovedTree tree;
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B", "None A/Sub"}));
    EXPECT_TRUE(plan.steps.empty());
    EXPECT_TRUE(plan.removals.empty());
}

TEST(ReconcileTest, FolderNewHere) {
    MovedTree tree;
    tree.world.HereMakeDirectory("A/New");
    tree.world.HereMakeDirectory("A/New/Deeper");
    tree.world.HereNew("A/New/n.txt");
    tree.world.HereNew("A/New/Deeper/d.txt");
    tree.world.HereMakeDirectory("Empty");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B", "None A/Sub", "OnServer A/New",
                                     "OnServer A/New/Deeper", "OnServer Empty"}));
    EXPECT_EQ(Steps(plan), Sorted({"Send A/New n.txt", "Send A/New/Deeper d.txt"}));
}

TEST(ReconcileTest, FolderNewThere) {
    MovedTree tree;
    const std::wstring folder = tree.world.ThereNewFolder(L"F2", L"New");
    const std::wstring document = tree.world.ThereNewDocument(folder, L"n.txt");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B", "None A/Sub", "Locally A/New"}));
    EXPECT_EQ(Steps(plan), Sorted({"Download A/New " + Narrow(document) + " n.txt"}));
}

TEST(ReconcileTest, FolderNewOnBothSidesUnderOneName) {
    MovedTree tree;
    tree.world.HereMakeDirectory("New");
    tree.world.HereNew("New/mine.txt");
    const std::wstring folder = tree.world.ThereNewFolder(L"F1", L"New");
    const std::wstring document = tree.world.ThereNewDocument(folder, L"theirs.txt");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B", "None A/Sub", "Locally New"}));
    EXPECT_EQ(Steps(plan), Sorted({"Send New mine.txt", "Download New " + Narrow(document) + " theirs.txt"}));
}

TEST(ReconcileTest, FolderRemovedHereWhileUnchangedThere) {
    MovedTree tree;
    tree.world.HereRemoveDirectory("A");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None B"}));
    EXPECT_EQ(Removals(plan), Sorted({"Server A 3"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    EXPECT_EQ(plan.missingHere, 3);
    EXPECT_EQ(plan.LocalRemovals(), 0);
}

TEST(ReconcileTest, FolderRemovedHereWhileChangedThereComesBack) {
    for (int change = 0; change < 3; ++change) {
        SCOPED_TRACE(change);
        MovedTree tree;
        tree.world.HereRemoveDirectory("A");
        std::vector<std::string> steps = {"Download A #5 r.txt", "Download A #6 other.txt",
                                          "Download A/Sub #7 deep.txt"};
        if (change == 0) {
            tree.world.ThereNewVersion(L"D7"); // deep below it
        } else if (change == 1) {
            steps.push_back("Download A " + Narrow(tree.world.ThereNewDocument(L"F2", L"n.txt")) + " n.txt");
        } else {
            tree.world.ThereNewFolder(L"F4", L"New"); // a new folder below it
        }
        const Plan plan = Checked(tree.world);
        EXPECT_TRUE(plan.removals.empty()) << ::testing::PrintToString(Removals(plan));
        EXPECT_EQ(Steps(plan), Sorted(steps));
        const std::vector<std::string> folders = Folders(plan);
        EXPECT_NE(std::find(folders.begin(), folders.end(), "None A restored"), folders.end())
            << ::testing::PrintToString(folders);
        EXPECT_NE(std::find(folders.begin(), folders.end(), "None A/Sub restored"), folders.end())
            << ::testing::PrintToString(folders);
    }
}

TEST(ReconcileTest, FolderRemovedThere) {
    MovedTree tree;
    tree.world.ThereRemoveFolder(L"F2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None B"}));
    EXPECT_EQ(Removals(plan), Sorted({"Local A 3"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    EXPECT_EQ(plan.LocalRemovals(), 3);
}

TEST(ReconcileTest, FolderRemovedThereWithAFileEditedHere) {
    MovedTree tree;
    tree.world.ThereRemoveFolder(L"F2");
    tree.world.HereEdit("A/Sub/deep.txt");
    const Plan plan = Checked(tree.world);
    // The removal keeps what changed here (RemoveFolderHere); the plan counts the synced documents.
    EXPECT_EQ(Removals(plan), Sorted({"Local A 3"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
}

TEST(ReconcileTest, FolderRemovedOnBothSides) {
    MovedTree tree;
    tree.world.HereRemoveDirectory("A");
    tree.world.ThereRemoveFolder(L"F2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Removals(plan), Sorted({"Local A 0"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    EXPECT_EQ(plan.LocalRemovals(), 0);
}

TEST(ReconcileTest, FolderRenamedHere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "A2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A2 renamed from A", "None B", "None A2/Sub"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    EXPECT_FALSE(Deletes(plan));
}

TEST(ReconcileTest, FolderRenamedHereWhileChangedThere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "A2");
    tree.world.ThereNewVersion(L"D5");
    const std::wstring added = tree.world.ThereNewDocument(L"F4", L"n.txt");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Steps(plan), Sorted({"Download A2 #5 r.txt", "Download A2/Sub " + Narrow(added) + " n.txt"}));
    EXPECT_FALSE(Deletes(plan));
}

TEST(ReconcileTest, FolderRenamedHereWhileRemovedThere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "A2");
    tree.world.ThereRemoveFolder(L"F2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Removals(plan), Sorted({"Local A2 3"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
}

// The driver does not follow a folder's title: the directory keeps its name, nothing is moved or sent.
TEST(ReconcileTest, FolderRenamedThereKeepsItsDirectory) {
    MovedTree tree;
    tree.world.ThereRenameFolder(L"F2", L"A2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B", "None A/Sub"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    EXPECT_FALSE(Deletes(plan));
}

// A moved into B here while the other mirror moved it into B first (a new folder "A" under B, the
// documents moved into it by id, the old folder deleted): the new folder becomes A's, nothing is
// removed, nothing comes down.
TEST(ReconcileTest, FolderMovedHereWhileMovedThere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "B/A");
    MoveATreeOnTheServer(tree.world);
    const Plan plan = Checked(tree.world);
    EXPECT_TRUE(plan.removals.empty()) << ::testing::PrintToString(Removals(plan));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    const std::vector<std::string> folders = Folders(plan);
    EXPECT_THAT(folders, ::testing::Contains("Remade B/A from  in B")) << ::testing::PrintToString(folders);
    EXPECT_THAT(folders, ::testing::Contains("Remade B/A/Sub from  in B/A"))
        << ::testing::PrintToString(folders);
    for (const PlanFolder& folder : plan.folders) {
        if (folder.make == Make::Remade) {
            EXPECT_FALSE(folder.uniqueId.empty()) << folder.path << ": the folder made there becomes its";
        }
    }
}

TEST(ReconcileTest, FolderMovedHereWhileRemovedThere) {
    MovedTree tree;
    tree.world.HereMoveDirectory("A", "B/A");
    tree.world.ThereRemoveFolder(L"F2");
    const Plan plan = Checked(tree.world);
    EXPECT_EQ(Removals(plan), Sorted({"Local B/A 3"}));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
}

// ---------------------------------------------------------------------------------------------------
// A listing that could not be read whole never yields a deletion.

TEST(ReconcileTest, IncompleteListingGivesNoRemove) {
    for (int which = 0; which < 3; ++which) {
        SCOPED_TRACE(which);
        Fixture fixture;
        fixture.world.ThereDelete(L"D4");
        if (which == 0) {
            fixture.world.ThereIncomplete(L"F2"); // as DiscoverServer leaves it: the folder and the tree
        } else if (which == 1) {
            fixture.world.ThereTreeIncomplete();
        } else {
            fixture.world.ThereIncomplete(L"F2", false); // the folder alone
        }
        const Plan plan = Checked(fixture.world);
        EXPECT_FALSE(Deletes(plan)) << ::testing::PrintToString(Steps(plan));
        EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
    }
}

TEST(ReconcileTest, IncompleteTreeGivesNoLocalFolderRemoval) {
    MovedTree tree;
    tree.world.ThereRemoveFolder(L"F2");
    tree.world.ThereTreeIncomplete();
    const Plan plan = Checked(tree.world);
    EXPECT_FALSE(Deletes(plan)) << ::testing::PrintToString(Removals(plan));
    EXPECT_FALSE(plan.held.empty());
}

TEST(ReconcileTest, IncompleteListingGivesNoServerFolderRemoval) {
    for (const std::wstring incomplete : {L"F2", L"F4"}) {
        SCOPED_TRACE(Narrow(incomplete));
        MovedTree tree;
        tree.world.HereRemoveDirectory("A");
        tree.world.ThereIncomplete(incomplete);
        const Plan plan = Checked(tree.world);
        EXPECT_FALSE(Deletes(plan)) << ::testing::PrintToString(Removals(plan))
                                    << ::testing::PrintToString(Steps(plan));
        EXPECT_FALSE(plan.held.empty());
    }
}

TEST(ReconcileTest, IncompleteListingStillTakesWhatItLists) {
    Fixture fixture;
    fixture.world.ThereIncomplete(L"F2");
    fixture.world.ThereNewVersion(L"D4");
    fixture.world.HereEdit("A/other.txt");
    EXPECT_EQ(Steps(Checked(fixture.world)), Sorted({"Download A #4 r.txt", "Upload A #5 other.txt"}));
}

// ---------------------------------------------------------------------------------------------------
// Options and what the scan could not read.

TEST(ReconcileTest, DownloadOnlyNeverChangesTheServer) {
    Fixture fixture;
    fixture.world.HereEdit("A/r.txt");       // kept here (Upload carries it out as "kept")
    fixture.world.HereDelete("A/other.txt"); // comes back
    fixture.world.HereNew("B/new.txt");      // stays here only
    fixture.world.HereMakeDirectory("New");  // stays here only
    const Plan plan = Checked(fixture.world, {.downloadOnly = true});
    EXPECT_EQ(Steps(plan), Sorted({"Upload A #4 r.txt", "Download A #5 other.txt"}));
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B"}));

    Fixture moved;
    moved.world.HereMove("A/r.txt", "B/r.txt");
    EXPECT_TRUE(Checked(moved.world, {.downloadOnly = true}).steps.empty());

    MovedTree tree;
    tree.world.HereRemoveDirectory("A");
    const Plan removed = Checked(tree.world, {.downloadOnly = true});
    EXPECT_TRUE(removed.removals.empty());
    EXPECT_EQ(Steps(removed),
              Sorted({"Download A #5 r.txt", "Download A #6 other.txt", "Download A/Sub #7 deep.txt"}));
}

TEST(ReconcileTest, ReadoptPairsNewFilesAndKeepsNewDirectoriesAside) {
    Fixture fixture;
    fixture.world.HereNew("A/new.txt");
    fixture.world.HereMakeDirectory("Unknown");
    fixture.world.HereNew("Unknown/u.txt");
    const Plan plan = Checked(fixture.world, {.readopt = true});
    EXPECT_EQ(Steps(plan), Sorted({"Adopt A new.txt", "KeepAside Unknown u.txt"}));
    EXPECT_EQ(Folders(plan), Sorted({"None .", "None A", "None B"}));

    const Plan sending = Checked(fixture.world, {.readopt = true, .sendUnmatched = true});
    EXPECT_EQ(Steps(sending), Sorted({"Adopt A new.txt", "Adopt Unknown u.txt"}));
    EXPECT_EQ(Folders(sending), Sorted({"None .", "None A", "None B", "OnServer Unknown"}));
}

TEST(ReconcileTest, AnUnreadableDirectoryIsLeftAsItIsOnBothSides) {
    MovedTree tree;
    tree.world.HereUnreadable("A", "permission denied");
    tree.world.ThereNewVersion(L"D5");
    const Plan plan = Checked(tree.world);
    EXPECT_FALSE(Deletes(plan)) << ::testing::PrintToString(Removals(plan));
    EXPECT_TRUE(plan.steps.empty()) << ::testing::PrintToString(Steps(plan));
}

TEST(ReconcileTest, NoJournalGivesAnEmptyPlan) {
    const Plan plan = Reconcile({}, LocalTree{}, ServerTree{}, {});
    EXPECT_TRUE(plan.folders.empty());
    EXPECT_TRUE(plan.steps.empty());
}

} // namespace
} // namespace KovaSync

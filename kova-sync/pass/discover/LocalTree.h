// The mirror directory as one scan found it, before anything of the pass changes it: every directory
// with its regular files (size, time, device and inode; the content hash where the pass needs it),
// and what is never synced (conflict copies, excluded files, symbolic links) or could not be read.
// Links are never followed.
#pragma once

#include "kova-sync/journal/Journal.h"
#include "kova-sync/settings/FileRules.h"

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace KovaSync {

struct LocalFile {
    std::string name;
    std::filesystem::path path;
    ContentState content; // no hash for an excluded file
    LocalIdentity local;
    std::string excluded;   // why the rules exclude it, empty when they do not
    bool oversized = false; // excluded for its size alone: it may still be a synced document renamed
    std::string unreadable; // why its content could not be read
};

struct LocalDirectory {
    std::string path; // relative to the mirror, "." for its root
    std::string name; // empty for the root
    LocalIdentity local;
    std::string unreadable;       // why it cannot be listed: it is left as it is on both sides
    std::vector<LocalFile> files; // by name
    std::vector<std::string> subDirectories;
    std::set<std::string> names;    // of every entry, whatever it is
    std::set<std::string> notFiles; // names that hold no file or directory the pass may read or replace:
                                    // links, entries that cannot be read, devices
};

struct LocalTree {
    std::map<std::string, LocalDirectory> directories; // by path; a parent before its children
    std::vector<std::string> conflictCopies;           // shown paths
    std::vector<std::string> links;                    // shown paths
    std::vector<std::string> unreadable;               // shown paths with the reason

    const LocalDirectory* Find(const std::string& path) const;
    const LocalFile* FindFile(const std::string& directory, const std::string& name) const;
};

// The content the journal knows for a file of that path and identity, when its size and time are
// those the journal stored: its hash is then not read again.
using KnownContent = std::function<std::optional<ContentState>(const LocalFile&)>;

LocalTree ScanMirror(const std::filesystem::path& root, const FileRules& rules, const KnownContent& known);

// "a/b" below the main folder's "."
std::string JoinShown(const std::string& shown, const std::string& name);

// The reason of a failure as people read it: "permission denied".
std::string ReasonText(const std::error_code& error);

} // namespace KovaSync

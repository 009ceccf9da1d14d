/*
 * Checks that a directory belongs to the effective user and that no other user may write in it,
 * and makes a directory with owner-only permissions.
 */
#include "kova-sync/mirror/TrustedDirectory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace KovaSync {
namespace fs = std::filesystem;

std::string UntrustedDirectory(const fs::path& directory, bool followLink) {
    struct stat info {};
    if ((followLink ? ::stat : ::lstat)(directory.c_str(), &info) != 0) {
        // A missing directory is not a problem; any other failure gives the system's reason.
        return errno == ENOENT ? std::string()
                               : directory.string() + " cannot be read (" + std::strerror(errno) + ")";
    }
    if (!S_ISDIR(info.st_mode)) {
        return directory.string() + " is not a directory (a link is not followed there)";
    }
    if (info.st_uid != ::geteuid()) {
        return directory.string() + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    }
    // Group write passes only for the effective group: mode 0775 passes with the user's own group,
    // fails with another group, and 0757 always fails.
    if ((info.st_mode & S_IWOTH) != 0 || ((info.st_mode & S_IWGRP) != 0 && info.st_gid != ::getegid())) {
        return directory.string() + " can be written by other users";
    }
    return {};
}

void MakePrivateDirectory(const fs::path& directory) {
    if (directory.has_parent_path()) {
        fs::create_directories(directory.parent_path());
    }
    // EEXIST is accepted, so anything already under that name, a link included, is left as it is,
    // with its mode unchanged; the umask may narrow 0700 further.
    if (::mkdir(directory.c_str(), 0700) != 0 && errno != EEXIST) {
        throw fs::filesystem_error("cannot make the folder", directory,
                                   std::error_code(errno, std::generic_category()));
    }
}

} // namespace KovaSync

// What a file on disk is now: its size, modification time and SHA-256 content hash, and which file it
// is (device and inode), without following a symbolic link.
#pragma once

#include "kova-sync/journal/Journal.h"

#include <filesystem>

namespace KovaSync {

// The file is opened once, without following a link, and read only when it is a regular file.
// Throws std::filesystem::filesystem_error when the file cannot be read or is not a regular file.
ContentState DescribeFile(const std::filesystem::path& file);
// Copies the file to `copy`, a new file made private to the user (never an existing name or a link),
// reading the file once as DescribeFile does; gives the state of what was copied. Throws
// std::filesystem::filesystem_error as DescribeFile does, or when the copy cannot be made.
ContentState CopyFileOut(const std::filesystem::path& file, const std::filesystem::path& copy);
// What stands under a path, the path itself and not what a link points to.
struct PathStatus {
    std::filesystem::file_type type = std::filesystem::file_type::none; // none: could not be read
    std::error_code error;                                              // why, when type is none
    ContentState content;                                               // size and time, no hash
    LocalIdentity local;
};
PathStatus Look(const std::filesystem::path& path);

// Size and modification time only, without reading the content.
bool SameSizeAndTime(const std::filesystem::path& file, const ContentState& state);

} // namespace KovaSync

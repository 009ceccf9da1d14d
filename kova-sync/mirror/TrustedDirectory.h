// Whether a directory can be trusted with the user's files: another user who owns it or may write in it
// could plant links there that make the driver write over the user's files elsewhere.
#pragma once

#include <filesystem>
#include <string>

namespace KovaSync {

// Why the directory cannot be trusted ("/m belongs to another user (uid 1001)", "/m can be written by
// other users"); empty when it can, or when it does not exist. A group of the user's own may write.
// Without followLink a link in the directory's place is refused too.
std::string UntrustedDirectory(const std::filesystem::path& directory, bool followLink);

// Makes the directory, private to the user, when it is missing (its parents as usual); throws
// std::filesystem::filesystem_error when it cannot.
void MakePrivateDirectory(const std::filesystem::path& directory);

} // namespace KovaSync

// The causes the filter's error records tell, in the words of someone who uses the program: a
// connection that could not be made says which server and why, without the transfer library's
// phrasing, the login's URL or the system's error number.
#pragma once

#include <optional>
#include <string>

namespace KovaSync {

// "cannot reach the server at 127.0.0.1 port 1: connection refused" for a cause that tells of a
// connection that failed before the server answered; none for any other cause.
std::optional<std::string> NetworkCause(const std::string& cause);

} // namespace KovaSync

// The user's secrets in the driver's process: read without showing them, and kept out of core dumps.
#pragma once

#include <string>

namespace KovaSync {

// Core dumps of the process are off from now on (as an agent holding keys does): a dump would hold the
// password the filter reads. Also keeps other processes of the user from reading the process's memory.
void KeepOutOfCoreDumps();

// One line from the terminal, not echoed, after the prompt on standard error; from standard input
// when that is no terminal. Throws std::runtime_error when there is no line.
std::string ReadSecret(const std::string& prompt);

} // namespace KovaSync

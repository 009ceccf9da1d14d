/*
 * Reads a secret with the terminal's echo off for the read alone. KeepOutOfCoreDumps sets the core
 * size limit to zero and marks the process not dumpable.
 */
#include "kova-sync/cli/Secrets.h"

#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <iostream>
#include <stdexcept>

namespace KovaSync {
namespace {

// Echo off on the terminal while it lives.
class EchoOff {
public:
    // tcgetattr fails when standard input is no terminal; then nothing is changed and the
    // destructor restores nothing. TCSAFLUSH also drops input typed before each change.
    EchoOff() : on_(::tcgetattr(STDIN_FILENO, &saved_) == 0) {
        if (on_) {
            termios quiet = saved_;
            quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    ~EchoOff() {
        if (on_) {
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_);
        }
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;

private:
    termios saved_{};
    bool on_;
};

} // namespace

void KeepOutOfCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

std::string ReadSecret(const std::string& prompt) {
    std::string line;
    bool read = false;
    if (::isatty(STDIN_FILENO) == 1) {
        std::cerr << prompt << std::flush;
        {
            const EchoOff quiet;
            read = static_cast<bool>(std::getline(std::cin, line));
        }
        std::cerr << std::endl; // the Enter the terminal did not echo
    } else {
        read = static_cast<bool>(std::getline(std::cin, line));
    }
    // A line that ended in CR LF keeps the CR after getline, so it is dropped here.
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    // An empty line counts as no value, so an Enter alone stores nothing.
    if (!read || line.empty()) {
        throw std::runtime_error("no value was read from standard input; nothing was stored.");
    }
    return line;
}

} // namespace KovaSync

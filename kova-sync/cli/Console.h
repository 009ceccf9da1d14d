// What a pass tells the user on standard output: lines for what happened, and on a terminal a status
// line (the items done of the pass's items, the download under way) that is rewritten in place. Off a
// terminal, or with --quiet, only the lines are written.
// Each text is one line: its control characters are printed escaped.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace KovaSync {

// The text with every control character written as an escape ("\n", "\033"), so that a name from the
// server cannot clear the screen, set the window title or begin a forged line.
std::string Printable(const std::string& text);

class Console {
public:
    // progress false (--quiet): no status line even on a terminal.
    explicit Console(bool progress = true);
    void Line(const std::string& text);
    // A line on standard error.
    void Error(const std::string& text);
    // What is under way, after the items done of the items when a pass has more than one.
    void Status(const std::string& text);
    // The pass is at item `done` of `total`; the status line shows it.
    void Progress(std::size_t done, std::size_t total);
    // The transfer under way has moved `done` of `total` bytes (0: not known): after what is under
    // way, with the rate and the time left once they can be told. Redrawn a few times a second.
    void Transfer(std::uint64_t done, std::uint64_t total);
    // Removes the status line.
    void ClearStatus();

private:
    void ShowStatus();

    bool terminal_;
    bool statusShown_ = false;
    std::string doing_;
    std::size_t done_ = 0;
    std::size_t total_ = 0;
    std::string transfer_; // the bytes of the transfer under way, in words
    std::chrono::steady_clock::time_point transferStarted_;
    std::chrono::steady_clock::time_point shown_;
};

} // namespace KovaSync

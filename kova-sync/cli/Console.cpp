/*
 * Makes text printable on one line and keeps the status line of a pass. Status, Progress and
 * Transfer fill the fields that ShowStatus draws over the current terminal line. Line and Error
 * first erase that line and clear what is under way, so a Transfer after them draws nothing until
 * the next Status. Off a terminal, or with progress false, only the lines are written.
 */
#include "kova-sync/cli/Console.h"

#include "kova-sync/cli/Messages.h"

#include <unistd.h>

#include <cstdio>
#include <iostream>

namespace KovaSync {

std::string Printable(const std::string& text) {
    std::string printable;
    printable.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // C1 controls (U+0080 to U+009F) are two bytes in UTF-8; some terminals obey them as ESC sequences.
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80;
        if (byte >= 0x20 && byte != 0x7F && !c1) {
            printable += text[i];
            continue;
        }
        // Bell to carriage return (7 to 13) take their C escape by index into "abtnvfr": a line
        // feed, 10, gives index 3, so "\n".
        if (byte >= '\a' && byte <= '\r') {
            printable += '\\';
            printable += "abtnvfr"[byte - '\a'];
            continue;
        }
        // Anything else becomes three octal digits. For a C1 pair the i++ escapes both bytes and
        // skips the second, so 0xC2 0x9B becomes "\302\233".
        for (const unsigned char escaped : c1 ? std::string(text, i++, 2) : std::string(1, text[i])) {
            char octal[8];
            std::snprintf(octal, sizeof octal, "\\%03o",
                          static_cast<unsigned>(static_cast<unsigned char>(escaped)));
            printable += octal;
        }
    }
    return printable;
}

Console::Console(bool progress) : terminal_(progress && isatty(STDOUT_FILENO) == 1) {}

void Console::Line(const std::string& text) {
    ClearStatus();
    std::cout << Printable(text) << std::endl;
}

void Console::Error(const std::string& text) {
    ClearStatus();
    std::cerr << Printable(text) << std::endl;
}

void Console::Status(const std::string& text) {
    doing_ = text;
    transfer_.clear();
    transferStarted_ = std::chrono::steady_clock::now();
    ShowStatus();
}

void Console::Transfer(std::uint64_t done, std::uint64_t total) {
    // Redraws are held to one per 200 ms, except when done reaches a known total, so a finished
    // transfer is drawn at once.
    constexpr std::chrono::milliseconds kRedraw{200};
    const auto now = std::chrono::steady_clock::now();
    // The small exchanges of a listing or a login are no news: only a document's transfer is shown.
    if (!terminal_ || doing_.empty() || (now - shown_ < kRedraw && (total == 0 || done < total))) {
        return;
    }
    transfer_ = TransferText(done, total, now - transferStarted_);
    ShowStatus();
    shown_ = now;
}

void Console::Progress(std::size_t done, std::size_t total) {
    done_ = done;
    total_ = total;
    ShowStatus();
}

void Console::ShowStatus() {
    if (!terminal_) {
        return;
    }
    // Example: item 2 of 5, doing "download a", transfer "1.0 KB" gives "[2/5] download a: 1.0
    // KB". With one item the count is left out.
    std::string line = total_ > 1 ? "[" + std::to_string(done_) + "/" + std::to_string(total_) + "]" : "";
    if (!doing_.empty()) {
        line += (line.empty() ? "" : " ") + doing_;
    }
    if (!transfer_.empty()) {
        line += (line.empty() ? "" : ": ") + transfer_;
    }
    // Carriage return, then erase to the end of the line, so the new status overwrites the old one
    // in place. No newline is written, and statusShown_ tells ClearStatus there is a line to
    // erase.
    std::cout << "\r\033[K" << Printable(line) << std::flush;
    statusShown_ = true;
}

void Console::ClearStatus() {
    doing_.clear();
    transfer_.clear();
    if (statusShown_) {
        std::cout << "\r\033[K" << std::flush;
        statusShown_ = false;
    }
}

} // namespace KovaSync

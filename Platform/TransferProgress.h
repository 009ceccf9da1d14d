// How the process's HTTP transfers go, for the program that shows the user their progress: while a
// transfer runs it reports the bytes sent and received so far and how many it expects.
#pragma once

#include <cstdint>
#include <functional>

namespace Platform::Http {

struct TransferProgress {
    std::uint64_t sent = 0;
    std::uint64_t toSend = 0; // 0 when not known
    std::uint64_t received = 0;
    std::uint64_t toReceive = 0; // 0 until the reply says its length, or when it does not
};

// From now on every transfer's progress is handed to the observer, on the transfer's thread; an
// empty function stops the reports.
void ObserveTransfers(std::function<void(const TransferProgress&)> observer);

// Hands the progress to the observer, when there is one.
void ReportTransferProgress(const TransferProgress& progress);

} // namespace Platform::Http

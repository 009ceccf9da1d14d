/*
 * Keeps one process-wide observer as a shared pointer behind a mutex, with an empty function
 * stored as null. A report copies the pointer under the lock and calls the observer outside it, so
 * a call already running keeps its function alive even if ObserveTransfers replaces it meanwhile.
 */
#include "Platform/TransferProgress.h"

#include <memory>
#include <mutex>

namespace Platform::Http {
namespace {

std::mutex observerLock;
std::shared_ptr<const std::function<void(const TransferProgress&)>> observer;

} // namespace

void ObserveTransfers(std::function<void(const TransferProgress&)> newObserver) {
    const std::lock_guard<std::mutex> lock(observerLock);
    observer =
        newObserver
            ? std::make_shared<const std::function<void(const TransferProgress&)>>(std::move(newObserver))
            : nullptr;
}

void ReportTransferProgress(const TransferProgress& progress) {
    std::shared_ptr<const std::function<void(const TransferProgress&)>> current;
    {
        const std::lock_guard<std::mutex> lock(observerLock);
        current = observer;
    }
    if (current) {
        (*current)(progress);
    }
}

} // namespace Platform::Http

/*
 * Loads the filter through its registered library for the ProgID and makes one filter object from
 * its factory; a HostCallError is rethrown as a runtime_error that tells the user how to register.
 */
#include "kova-sync/plugin/RegisteredFilter.h"

#include "kova-sync/cli/Messages.h"

#include <stdexcept>

namespace KovaSync {
RegisteredFilter::RegisteredFilter() {
    try {
        CLSID clsid{};
        library_.emplace(FindRegisteredServer(kFilterProgId, clsid));
        filter_.Attach(static_cast<ILSSyncFilter2*>(library_->CreateObject(clsid, __uuidof(ILSSyncFilter2))));
    } catch (const HostCallError& error) {
        throw std::runtime_error("the sync filter cannot be loaded (is it registered? kova-sync register "
                                 "--user): " +
                                 Describe(error));
    }
}

} // namespace KovaSync

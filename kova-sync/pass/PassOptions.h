// How the user asked a pass to run.
#pragma once

namespace KovaSync {

struct PassOptions {
    bool allowMassDelete = false;
    bool downloadOnly = false; // local changes stay local; a local edit is never overwritten
    // A journal made afresh from the server's listing for a mirror that holds files: each local file
    // is paired with the listed document of its content; the others are kept as conflict copies, or
    // sent as new files and folders with sendUnmatched.
    bool readopt = false;
    bool sendUnmatched = false;
};

} // namespace KovaSync

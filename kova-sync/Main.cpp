// kova-sync: the test host's sync driver. Registers the plug-in, edits its settings, runs a sync pass
// of a repository into a local mirror, and reaches the filter's other host calls on mirrored files.
#include "kova-sync/cli/CommandLine.h"
#include "kova-sync/cli/Secrets.h"
#include "kova-sync/plugin/FilterRecords.h"

int main(int argc, char** argv) {
    // Any command may come to hold the password: the filter reads it from the settings.
    KovaSync::KeepOutOfCoreDumps();
    KovaSync::ReceiveFilterRecords();
    return KovaSync::RunCommandLine(argc, argv);
}

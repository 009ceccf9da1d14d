/*
 * Runs one sync pass from the command line. Sync checks the start point and target directory,
 * takes the mirror lock, opens the pass log and filter and prepares the mirror. RunInMirror opens
 * or puts aside the journal, adopts an earlier layout, checks the stored start point and hands
 * over to RunPass, which runs the pass and turns its summary or exception into console messages
 * and an exit code. A SIGINT during the pass sets the shutdown flag of the pass's informer through
 * a file-level pointer. A first pass that could not run has what it made removed again.
 */
#include "kova-sync/commands/SyncCommand.h"

#include "Platform/TransferProgress.h"
#include "Platform/Utf.h"
#include "kova-sync/cli/ExitCodes.h"
#include "kova-sync/cli/LogLine.h"
#include "kova-sync/commands/StartPointCheck.h"
#include "kova-sync/journal/EarlierLayout.h"
#include "kova-sync/mirror/MirrorLock.h"
#include "kova-sync/pass/SyncPass.h"
#include "kova-sync/plugin/PassLog.h"
#include "kova-sync/plugin/PluginHost.h"
#include "kova-sync/plugin/RegisteredFilter.h"

#include <csignal>
#include <ctime>
#include <optional>
#include <regex>

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// Shared with the signal handler: RunPass sets it before installing the handler and clears it
// before releasing the informer.
Host::LSShutdownInformer* interruptTarget = nullptr;

// Only raises a flag; the pass notices it and stops, which arrives as PassInterrupted.
void OnInterrupt(int) {
    if (interruptTarget != nullptr) {
        interruptTarget->SetShutdownRequested(true);
    }
}

// The mirror's start point: one a journal holds, or, for an adopted earlier-layout mirror, the one its
// main folder was registered with.
std::optional<std::string> StoredStartPoint(Journal& journal) {
    // Once found through the main folder the start point is written as a setting, so later runs
    // find it here directly.
    if (std::optional<std::string> stored = journal.Setting("start_point")) {
        return stored;
    }
    const std::optional<JournalItem> main = journal.MainFolder();
    const std::wstring original = main ? main->map.String(L"KOVA.RepositoryOriginalLocation") : L"";
    if (original.empty()) {
        return std::nullopt;
    }
    journal.SetSetting("start_point", Platform::WideToUtf8(original));
    return Platform::WideToUtf8(original);
}

// Whether the journal's file is damaged (not one a disk that is full or read-only refuses).
bool IsDamaged(const SqliteError& error) {
    // Told apart by the message text alone.
    const std::string text = error.what();
    return text.find("not a database") != std::string::npos || text.find("malformed") != std::string::npos;
}

// A damaged journal: the way back is a journal made afresh.
void TellTheWayBack(const Mirror& mirror, Console& console, const SyncArguments& arguments,
                    const SqliteError& error, const std::string& done) {
    console.Error("kova-sync: the mirror's journal " + mirror.JournalFile().string() + " cannot be read (" +
                  error.what() + "); " + done +
                  ". To make it again from the server's listing, keeping every file of the mirror, run:");
    console.Error("  kova-sync sync " + arguments.startPoint + " --into " + mirror.root().string() +
                  " --readopt");
}

// While it lives, the bytes of every transfer show on the console's status line.
class ShownTransfers {
public:
    explicit ShownTransfers(Console& console) {
        // The console is captured by reference, so the observer must be removed before the console
        // goes, which the destructor does with an empty function.
        Platform::Http::ObserveTransfers([&console](const Platform::Http::TransferProgress& progress) {
            console.Transfer(progress.received + progress.sent, progress.toReceive + progress.toSend);
        });
    }
    ~ShownTransfers() { Platform::Http::ObserveTransfers({}); }
    ShownTransfers(const ShownTransfers&) = delete;
    ShownTransfers& operator=(const ShownTransfers&) = delete;
};
// Whether the pass changed anything on either side before it ended.
bool DidSomething(const PassSummary& done) {
    // Held removals, failures and conflict copies are not counted: a pass that only had those did
    // nothing.
    return done.downloaded + done.removed + done.followed + done.uploaded + done.relocated +
               done.deletedOnServer + done.foldersCreated + done.foldersDeleted + done.conflicts !=
           0;
}

// The end of a pass that stopped on a failure after it had done something: what it did, kept.
void TellWhatWasDone(Console& console, const PassSummary& done) {
    console.Error("kova-sync: before the failure the pass had done this, which is kept: " +
                  SummaryLine(done));
    console.Error("kova-sync: the next pass goes on from there.");
}

// Held removals give kExitNotRun ahead of any failures; failures, conflicts or conflict copies
// give kExitItemsFailed; otherwise kExitSynced.
int RunPass(ILSSyncFilter2* filter, Mirror& mirror, Journal& journal, Console& console,
            const SyncArguments& arguments) {
    Host::LSShutdownInformer* informer = Host::LSShutdownInformer::Create();
    interruptTarget = informer;
    std::signal(SIGINT, OnInterrupt);
    int status = kExitSynced;
    const ShownTransfers shown(console);
    PassSummary done;
    try {
        const PassSummary summary =
            RunSyncPass(filter, informer, mirror, journal, console,
                        PassOptions{arguments.allowMassDelete, arguments.downloadOnly, arguments.readopt,
                                    arguments.sendUnmatched},
                        FileRules::FromSettings(), Platform::Utf8ToWide(arguments.startPoint), done);
        console.Line(SummaryLine(summary));
        status = summary.heldRemovals != 0 ? kExitNotRun
                 : summary.failed != 0 || summary.conflicts != 0 || summary.conflictCopies != 0
                     ? kExitItemsFailed
                     : kExitSynced;
    } catch (const HostCallError& error) {
        // A host call failing after work was done counts as failed items, not as a pass that could
        // not run; this early return repeats the cleanup at the end.
        if (DidSomething(done)) {
            console.Error("kova-sync: the pass stopped on a failure: " + Describe(error));
            TellWhatWasDone(console, done);
            status = kExitItemsFailed;
            std::signal(SIGINT, SIG_DFL);
            interruptTarget = nullptr;
            informer->Release();
            return status;
        }
        console.Error("kova-sync: the pass could not run: " + Describe(error));
        // Either the by-string start point call, or a SetSyncStartPoint failure that names no
        // item.
        const bool startPointCall = error.call == "raw_SetSyncStartPointByString" ||
                                    (error.call == "raw_SetSyncStartPoint" && error.item.empty());
        // E_INVALIDARG from the by-string call means the filter rejected the form; other
        // start-point failures, unless aborted, get the likely causes only when the filter
        // recorded none.
        if (error.call == "raw_SetSyncStartPointByString" && error.hr == E_INVALIDARG) {
            console.Error("kova-sync: the filter refused the start point " + arguments.startPoint +
                          "; see kova-sync help sync for its form.");
        } else if (startPointCall && error.hr != E_ABORT && error.causes.empty()) {
            // Without the filter's records the code's system message is all there is: name what may be
            // behind it.
            console.Error(
                "kova-sync: " + arguments.startPoint +
                " could not be listed: the server may be unreachable, may refuse the login, or may not "
                "hold that folder.");
        }
        status = kExitNotRun;
    } catch (const PassInterrupted&) {
        console.Error("Stopped: the pass was interrupted. What it synced is kept; the next pass goes on "
                      "from there.");
        if (DidSomething(done)) {
            console.Error("Before it stopped: " + SummaryLine(done));
        }
        status = kExitStopped;
    } catch (const SqliteError& error) {
        if (IsDamaged(error)) {
            TellTheWayBack(mirror, console, arguments, error, "the pass stopped there");
            status = kExitNotRun;
        } else {
            const std::string text = error.what();
            const bool full = text.find("disk is full") != std::string::npos;
            console.Error("kova-sync: the pass stopped: " + text +
                          (full ? " (No space left on device: " + mirror.JournalFile().string() +
                                      "); free space, then run again"
                                : std::string()));
            if (DidSomething(done)) {
                TellWhatWasDone(console, done);
            }
            // A disk or file error with work done counts as failed items; with nothing done the
            // pass did not run.
            status = DidSomething(done) ? kExitItemsFailed : kExitNotRun;
        }
    } catch (const std::regex_error& error) {
        console.Error(
            std::string("kova-sync: MeridioSync.ExcludeFileRegEx holds a pattern that is not valid: ") +
            error.what());
        status = kExitNotRun;
    }
    std::signal(SIGINT, SIG_DFL);
    interruptTarget = nullptr;
    informer->Release();
    return status;
}

// Also true for an empty directory.
bool HoldsOnlyTheHiddenFolder(const Mirror& mirror) {
    for (const fs::directory_entry& entry : fs::directory_iterator(mirror.root())) {
        if (entry.path().filename() != Mirror::kHiddenFolder) {
            return false;
        }
    }
    return true;
}

// What a first pass that could not run leaves is taken away again: the hidden folder, and the
// directory itself when the pass made it; never anything else.
void RemoveWhatAFailedFirstPassMade(const Mirror& mirror, bool madeRoot) {
    // remove_all throws on failure; the directory itself is removed through an error code, so a
    // non-empty one is left silently.
    fs::remove_all(mirror.root() / Mirror::kHiddenFolder);
    std::error_code notEmpty;
    if (madeRoot) {
        fs::remove(mirror.root(), notEmpty);
    }
}

// The journal, or none when it cannot be read: the user is told the way back.
std::optional<Journal> OpenJournal(const Mirror& mirror, Console& console, const SyncArguments& arguments) {
    try {
        // Only a damaged journal becomes none; any other SQLite error is rethrown.
        return std::optional<Journal>(std::in_place, mirror.JournalFile());
    } catch (const SqliteError& error) {
        if (!IsDamaged(error)) {
            throw;
        }
        TellTheWayBack(mirror, console, arguments, error, "nothing was changed");
        return std::nullopt;
    }
}

// Puts the journal and its write-ahead files aside under a dated name, for a journal made afresh.
void PutJournalAside(const Mirror& mirror, Console& console) {
    // Every file gets the same stamp, so the -wal and -shm files stay matched to their journal
    // under the new name; only the main file is announced.
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    for (const char* suffix : {"", "-wal", "-shm"}) {
        fs::path file = mirror.JournalFile();
        file += suffix;
        if (fs::exists(file)) {
            fs::path aside = mirror.JournalFile();
            aside += std::string(".put-aside-") + stamp + suffix;
            fs::rename(file, aside);
            if (*suffix == '\0') {
                console.Line("The earlier journal was put aside as " + aside.string() + ".");
            }
        }
    }
}

// firstPass is set only after the start-point check passes, so the early returns leave it false
// and Sync removes nothing then.
int RunInMirror(ILSSyncFilter2* filter, Mirror& mirror, Mirror::Kind kind, Console& console,
                const SyncArguments& arguments, bool& firstPass) {
    if (arguments.readopt) {
        PutJournalAside(mirror, console);
    }
    std::optional<Journal> opened = OpenJournal(mirror, console, arguments);
    if (!opened) {
        return kExitNotRun;
    }
    Journal& journal = *opened;
    // Adoption runs only for an earlier layout that has no main folder in its journal yet, and
    // never on readopt, where the journal was made afresh.
    if (kind == Mirror::Kind::EarlierLayout && !journal.MainFolder() && !arguments.readopt) {
        const Adopted adopted = AdoptEarlierLayout(mirror.root(), journal);
        console.Line("Adopted the mirror's earlier layout: " + std::to_string(adopted.folders) +
                     " folders, " + std::to_string(adopted.documents) +
                     " documents; its property files were removed.");
    }
    const std::optional<std::string> startPoint = StoredStartPoint(journal);
    // Compared as exact text, so a start point differing only in letter case counts as another
    // one.
    if (startPoint && *startPoint != arguments.startPoint) {
        console.Error("kova-sync: " + mirror.root().string() + " mirrors " + *startPoint + ", not " +
                      arguments.startPoint +
                      "; nothing was changed. A mirror belongs to one start point: give --into another "
                      "directory for this one.");
        return kExitNotRun;
    }
    firstPass = !journal.MainFolder();

    console.Line("Mirror: " + mirror.root().string());
    console.Line("Connecting to " + arguments.startPoint);
    // Leftovers of an earlier pass go first; the guard below removes this pass's files however
    // RunPass ends, including by exception.
    mirror.RemoveTemporaryFiles();
    // The pass's temporary files go however it ends.
    struct RemoveTemporaryFiles {
        Mirror& mirror;
        ~RemoveTemporaryFiles() {
            try {
                mirror.RemoveTemporaryFiles();
            } catch (...) {
                // the next pass removes them before it starts
            }
        }
    } removeTemporaryFiles{mirror};
    return RunPass(filter, mirror, journal, console, arguments);
}

} // namespace

// Everything that can refuse without touching the disk is checked before the log, the filter or
// the directory is made.
int Sync(const SyncArguments& arguments) {
    Console console(!arguments.quiet);
    if (const std::string problem = StartPointProblem(arguments.startPoint); !problem.empty()) {
        console.Error("kova-sync: the start point " + arguments.startPoint + " is not valid: " + problem +
                      "; see kova-sync help sync for its form.");
        return kExitNotRun;
    }
    Mirror mirror(fs::absolute(arguments.into).lexically_normal());
    // The filter reads a backslash in a local path as a folder separator: no download would find its place.
    if (mirror.root().string().find('\\') != std::string::npos) {
        console.Error(
            "kova-sync: the directory " + mirror.root().string() +
            " holds a backslash, which the filter reads as a folder separator; nothing was changed. "
            "Give --into a path without one.");
        return kExitNotRun;
    }
    if (fs::exists(mirror.root()) && !fs::is_directory(mirror.root())) {
        console.Error("kova-sync: " + mirror.root().string() + " is not a directory.");
        return kExitNotRun;
    }
    if (const std::string problem = mirror.OwnershipProblem(); !problem.empty()) {
        console.Error("kova-sync: " + problem);
        return kExitNotRun;
    }
    // A pass already running on the mirror is found before anything is looked at or changed.
    std::optional<MirrorLock> lock;
    // The lock is taken early only when the hidden folder exists, so a new directory is not
    // created just to lock it; otherwise it is taken after Prepare.
    if (fs::is_directory(mirror.root() / Mirror::kHiddenFolder)) {
        lock.emplace(mirror.root());
    }
    const Mirror::Kind kind = mirror.Inspect();
    // A foreign kind together with the hidden folder means the journal itself is missing.
    if (kind == Mirror::Kind::Foreign && !arguments.readopt && lock) {
        console.Error("kova-sync: the mirror's journal " + mirror.JournalFile().string() +
                      " is missing; nothing was changed. To make it again from the server's listing, keeping "
                      "every file of the mirror, run:");
        console.Error("  kova-sync sync " + arguments.startPoint + " --into " + mirror.root().string() +
                      " --readopt");
        return kExitNotRun;
    }
    if (kind == Mirror::Kind::Foreign && !arguments.readopt) {
        console.Error("kova-sync: " + mirror.root().string() +
                      " already holds files and is not a kova-sync mirror; nothing was changed. Give --into "
                      "a new or empty directory, or one kova-sync mirrored before.");
        return kExitNotRun;
    }
    const PassLog log("kova-sync sync " + arguments.startPoint + " --into " + mirror.root().string());
    // A refused log is only reported; the pass still runs.
    if (!log.refusal().empty()) {
        console.Error("kova-sync: " + log.refusal() + ".");
    }
    NotePassLog(log.file());
    const RegisteredFilter filter;

    // Taken before Prepare, so it tells whether the directory existed before this run.
    const bool madeRoot = !fs::exists(mirror.root());
    mirror.Prepare();
    if (!lock) {
        lock.emplace(mirror.root());
    }
    bool firstPass = false;
    const int status = RunInMirror(filter.get(), mirror, kind, console, arguments, firstPass);
    // Cleanup only after a first, non-readopt pass that did not run and left nothing but the
    // hidden folder.
    if (firstPass && !arguments.readopt && status == kExitNotRun && HoldsOnlyTheHiddenFolder(mirror)) {
        RemoveWhatAFailedFirstPassMade(mirror, madeRoot);
    }
    return status;
}

} // namespace KovaSync

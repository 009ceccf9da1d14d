/*
 * Carries out a pass's plan in a fixed order. First it releases locks left by unfinished uploads
 * and writes the scanned identities and contents in one transaction. Then it makes folders and
 * sorts the steps by phase. Follow steps are ordered so that a name is vacated before it is taken.
 * Each step runs through ForItem, so one failing item does not end the pass. Runs of Record steps
 * share one journal transaction. The after-steps then run. Locks still held once the pass ends are
 * released again, and any the server could not be reached for are reported.
 */
#include "kova-sync/pass/propagate/Propagation.h"

#include <algorithm>
#include <optional>

namespace KovaSync {
namespace {

using Kind = DocumentStep::Kind;

// Moves first, so that what goes up and comes down afterwards is in its new place; deletions last.
int Phase(Kind kind) {
    // Lower phases run first. For example, a Relocate (0) runs before an Upload (1), a Download
    // (3) and a Delete (4).
    switch (kind) {
    case Kind::Relocate:
    case Kind::Follow:
        return 0;
    case Kind::Upload:
    case Kind::Merge:
    case Kind::Send:
    case Kind::Adopt:
    case Kind::KeepAside:
        return 1;
    case Kind::Record:
        return 2;
    case Kind::Download:
    case Kind::Forget:
        return 3;
    case Kind::Delete:
    case Kind::Remove:
        return 4;
    }
    // A value outside the listed kinds runs with the deletions, last.
    return 4;
}

void Run(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    switch (step.kind) {
    case Kind::Relocate:
        Relocate(run, step);
        break;
    case Kind::Follow:
        Follow(run, step);
        break;
    case Kind::Upload:
        Upload(run, step);
        break;
    case Kind::Merge:
        Merge(run, step);
        break;
    case Kind::Send:
        Send(run, step);
        break;
    case Kind::Adopt:
        Adopt(run, step);
        break;
    case Kind::KeepAside:
        KeepAside(run, step);
        break;
    case Kind::Download:
        Download(run, step);
        break;
    case Kind::Record:
        Record(run, step);
        break;
    // Forget only drops the document from the journal; nothing is sent.
    case Kind::Forget:
        pass.journal.Remove(step.document);
        break;
    case Kind::Delete:
        Delete(run, step);
        break;
    case Kind::Remove:
        Remove(run, step);
        break;
    }
}

// A file that follows its document takes a name another one leaves in this pass only after that one
// has left it.
void OrderFollows(const PassContext& pass, const std::vector<FolderAt>& folders,
                  std::vector<const DocumentStep*>& steps) {
    // Where the file of a Follow step is now. It uses the local file's name when the step has one,
    // otherwise the step's name.
    const auto source = [&](const DocumentStep* step) {
        return pass.PathOf(step->fromPath) / (step->file ? step->file->name : step->name);
    };
    const auto target = [&](const DocumentStep* step) {
        return pass.PathOf(folders[step->folder].path) / step->name;
    };
    std::vector<const DocumentStep*> waiting;
    for (const DocumentStep* step : steps) {
        if (step->kind == Kind::Follow) {
            waiting.push_back(step);
        }
    }
    std::vector<const DocumentStep*> ordered;
    while (!waiting.empty()) {
        // A step is ready when no other waiting step still has its file at this step's target. For
        // example, with a.txt -> b.txt and b.txt -> c.txt, the first is not ready, so the second
        // goes first and frees b.txt.
        auto ready = std::find_if(waiting.begin(), waiting.end(), [&](const DocumentStep* step) {
            return std::none_of(waiting.begin(), waiting.end(), [&](const DocumentStep* other) {
                return other != step && source(other) == target(step);
            });
        });
        if (ready == waiting.end()) {
            // With a.txt -> b.txt and b.txt -> a.txt, neither step is ever ready. The first one
            // taken then finds its target still there and leaves it.
            ready = waiting.begin(); // names that go round: the first finds its name taken and waits
        }
        ordered.push_back(*ready);
        waiting.erase(ready);
    }
    // The ordered Follow steps go back into the slots Follow steps held. Every other step keeps
    // its position.
    auto follow = ordered.begin();
    for (const DocumentStep*& step : steps) {
        if (step->kind == Kind::Follow) {
            step = *follow++;
        }
    }
}

} // namespace

void Propagate(PassContext& pass, const Plan& plan, const ServerTree& server) {
    Propagation run{pass, plan, server, {}, {}, {}, {}};
    // Locks that stay now are released again at the end of the pass.
    ReleaseRememberedLocks(pass);
    {
        // What the scan learned of files that did not change: their inode, their time.
        Transaction transaction(pass.journal.database());
        for (const auto& [id, local] : plan.identities) {
            pass.journal.SetLocal(id, local);
        }
        for (const auto& [id, content] : plan.touched) {
            pass.journal.SetContent(id, content);
        }
        transaction.Commit();
    }
    MakeFolders(run);
    std::vector<const DocumentStep*> steps;
    for (const DocumentStep& step : plan.steps) {
        steps.push_back(&step);
    }
    // The sort is stable, so steps within one phase keep the plan's order.
    std::stable_sort(steps.begin(), steps.end(), [](const DocumentStep* a, const DocumentStep* b) {
        return Phase(a->kind) < Phase(b->kind);
    });
    OrderFollows(pass, run.folders, steps);
    // The listings recorded (nothing is sent for them) go into the journal in one transaction.
    std::optional<Transaction> recording;
    for (std::size_t done = 0; done < steps.size(); ++done) {
        const DocumentStep* step = steps[done];
        pass.console.Progress(done, steps.size());
        // Record steps are contiguous after the sort, since they share phase 2. The transaction
        // opens at the first one and is committed as soon as another kind of step comes.
        if (step->kind == Kind::Record && !recording) {
            recording.emplace(pass.journal.database());
        } else if (step->kind != Kind::Record && recording) {
            recording->Commit();
            recording.reset();
        }
        // A negative folder index means the step has no folder in this pass.
        const FolderAt* folder = step->folder >= 0 ? &run.folders[step->folder] : nullptr;
        if (folder != nullptr && !folder->ready) {
            continue; // its folder could not be made: it waits for the next pass
        }
        const std::string shown =
            folder != nullptr ? folder->Shown(step->name) : JoinShown(step->fromPath, step->name);
        pass.ForItem(shown, MapRef(), kDocumentIssue, [&] { Run(run, *step); });
    }
    // When the last step is a Record, its transaction is committed here.
    if (recording) {
        recording->Commit();
    }
    LinkLeftOver(run);
    RecordSentUp(run);
    RemoveFolders(run);
    DeleteRemadeSources(run);
    // This return value is used here. Only locks whose release failed to reach the server stay.
    for (const std::string& name : ReleaseRememberedLocks(pass)) {
        pass.console.Error("  the lock an unfinished upload left on \"" + name +
                           "\" stays on the server, which cannot be reached; the next pass releases it");
    }
}

} // namespace KovaSync

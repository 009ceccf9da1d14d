// A mirror whose journal was lost or damaged is adopted again from the server's listing: every file
// whose content a listed document holds is paired with it, and nothing goes up or comes down for it.
// Every other local file is kept: under a conflict name, not synced, unless the user asked for the
// files the server does not hold to be sent as new documents (and their directories as new folders).
#include "kova-sync/mirror/LocalNames.h"
#include "kova-sync/pass/propagate/Propagation.h"

namespace KovaSync {
namespace fs = std::filesystem;

namespace {

// The listed document of the folder that holds the file's content, not yet paired, the one of the
// file's name when several do; its content is downloaded into copy.
std::optional<std::wstring> DocumentOfContent(Propagation& run, const FolderAt& folder, const LocalFile& file,
                                              fs::path& copy) {
    PassContext& pass = run.pass;
    const ServerFolder* onServer = run.server.Folder(folder.item.uniqueId);
    if (onServer == nullptr) {
        return std::nullopt;
    }
    std::vector<const ListedDocument*> candidates;
    for (const ListedDocument& listed : onServer->documents) {
        if (!pass.journal.HoldsDocument(folder.item.id, listed.uniqueId)) {
            candidates.push_back(&listed);
        }
    }
    std::stable_partition(candidates.begin(), candidates.end(), [&](const ListedDocument* listed) {
        return CandidateName(DisplayName(listed->listed), true) == file.name;
    });
    for (const ListedDocument* listed : candidates) {
        if (ServerContent(pass, folder.item.map, listed->uniqueId, copy) == file.content.hash) {
            return listed->uniqueId;
        }
        std::error_code ignored;
        fs::remove(copy, ignored);
    }
    return std::nullopt;
}

} // namespace

void Adopt(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const FolderAt& folder = run.folders[step.folder];
    const LocalFile& file = *step.file;
    fs::path copy;
    if (const std::optional<std::wstring> uniqueId = DocumentOfContent(run, folder, file, copy)) {
        JournalItem document{{0, folder.item.id, false, *uniqueId, file.name, file.content, file.local},
                             MapRef(),
                             std::nullopt};
        document.id = pass.journal.Insert(document);
        run.sentUp.push_back({step.folder, document.id, copy});
        pass.console.Line("  paired   " + folder.Shown(file.name) +
                          " with the document of its content on the server");
        return;
    }
    if (pass.options.sendUnmatched) {
        Send(run, step);
        return;
    }
    const std::string kept = MoveAside(pass.PathOf(folder.path), file.name);
    ++pass.summary.conflictCopies;
    pass.console.Line("  kept     " + folder.Shown(file.name) + " as \"" + kept +
                      "\": no document on the server holds its content");
}

void KeepAside(Propagation& run, const DocumentStep& step) {
    PassContext& pass = run.pass;
    const std::string kept = MoveAside(pass.PathOf(step.fromPath), step.name);
    ++pass.summary.conflictCopies;
    pass.console.Line("  kept     " + JoinShown(step.fromPath, step.name) + " as \"" + kept +
                      "\": its folder is not on the server");
}

} // namespace KovaSync

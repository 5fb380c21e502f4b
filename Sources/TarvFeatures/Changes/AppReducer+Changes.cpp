// The Changes tab's selection and its recoverable writes: selecting a file
// (its diff, and its conflict document when conflicted), moving the
// selection, discarding behind a safety snapshot, undoing the last discard
// or the last unpushed commit, and ignoring a file.
//
// Writes never stop half-way: their jobs hand the port a token that no
// replacement or cancellation can trigger, and always report, so a second
// discard or ignore started while one runs waits for it in the repository's
// write queue and both results are reduced. Undo is refused while one runs,
// and waits for a discard or a commit that runs: it acts on the user's last
// action, never on the one before it.
#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/App/FolderGone.hpp"

namespace tarv::features {

namespace {

// Discarded paths in the given order, a moved file's original path after
// its new one.
std::vector<std::string> discardedPaths(const std::vector<core::FileChange>& files) {
    std::vector<std::string> paths;
    for (const auto& file : files) {
        paths.push_back(file.path);
        if (file.originalPath) paths.push_back(*file.originalPath);
    }
    return paths;
}

std::string lastComponent(const std::string& path) {
    std::string_view rest = path;
    while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
    const auto slash = rest.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
    return name.empty() ? path : std::string(name);
}

// Adds the first of `paths` to `body`, a line each.
void listPaths(std::string& body, const std::vector<std::string>& paths) {
    constexpr std::size_t listed = 10;
    for (std::size_t i = 0; i < paths.size() && i < listed; ++i) body += "\n" + paths[i];
    if (paths.size() > listed) body += "\n…";
}

// Adds the first of `copies` to `body`, a line each: the copy's name, and
// the path it came from where that is known.
void listCopies(std::string& body, const std::vector<core::AsideCopy>& copies, core::Language language) {
    constexpr std::size_t listed = 10;
    for (std::size_t i = 0; i < copies.size() && i < listed; ++i) {
        body += "\n" + copies[i].name;
        if (!copies[i].path.empty()) body += " (" + core::Text::asideCopyOf(copies[i].path).render(language) + ")";
    }
    if (copies.size() > listed) body += "\n…";
}

// `some` in the order of `paths`, and only those `paths` holds.
std::vector<std::string> inOrderOf(const std::vector<std::string>& paths, const std::vector<std::string>& some) {
    std::vector<std::string> ordered;
    for (const auto& path : paths) {
        if (std::find(some.begin(), some.end(), path) != some.end()) ordered.push_back(path);
    }
    return ordered;
}

// Adds `heading`, the recovery point `reference` that holds the user's
// version of `paths` and the first of them to `body` as a paragraph of its
// own, when there are any: what the user had there left the working tree.
void pointParagraph(std::string& body, const core::Text& heading, const std::string& reference,
                    const std::vector<std::string>& paths, core::Language language) {
    if (paths.empty()) return;
    if (!body.empty()) body += "\n\n";
    body += heading.render(language) + "\n\n" + reference + "\n";
    listPaths(body, paths);
}

// Adds `heading` and the first of `paths` to `body` as a paragraph of its
// own, when there are any.
void paragraph(std::string& body, const core::Text& heading, const std::vector<std::string>& paths,
               core::Language language) {
    if (paths.empty()) return;
    if (!body.empty()) body += "\n\n";
    body += heading.render(language) + "\n";
    listPaths(body, paths);
}

// The same for copies that stay.
void copiesParagraph(std::string& body, const core::Text& heading, const std::vector<core::AsideCopy>& copies,
                     core::Language language) {
    if (copies.empty()) return;
    if (!body.empty()) body += "\n\n";
    body += heading.render(language) + "\n";
    listCopies(body, copies, language);
}

// The words, the recovery point and the first of the paths that an undo
// kept before writing over them.
std::string keptEditsBody(core::Language language, const core::SnapshotRestore& outcome) {
    std::string body = core::Text::undoKeptEditsBody().render(language) + "\n\n" + outcome.keptEdits.value_or("") + "\n";
    listPaths(body, outcome.editedPaths);
    return body;
}

// The paths of `paths` (those of an undone discard) that the undo brought
// back: all but those it left standing (`standing`) and the folders that
// hold one of them.
std::vector<std::string> broughtBack(const std::vector<std::string>& paths, const std::vector<std::string>& standing) {
    std::vector<std::string> back;
    for (const auto& path : paths) {
        const bool left = std::any_of(standing.begin(), standing.end(), [&](const std::string& stood) {
            return stood == path || (stood.size() > path.size() && stood.starts_with(path) && stood[path.size()] == '/');
        });
        if (!left) back.push_back(path);
    }
    return back;
}

// The words, the recovery point and the first of the paths another
// program wrote to while a discard ran: those kept in the recovery point,
// then those left as it wrote them.
std::string otherWritesBody(core::Language language, const std::string& reference,
                            const AppReducer::MetMeanwhile& met) {
    const auto list = listPaths;
    std::string body;
    if (!met.kept.empty()) {
        // Both recovery points: the other program's first, then the user's.
        body += core::Text::discardKeptOtherWrites().render(language) + "\n\n";
        if (!met.keptIn.empty()) body += met.keptIn + "\n";
        body += reference + "\n";
        list(body, met.kept);
    }
    pointParagraph(body, core::Text::discardReplacedByOtherWrites(), reference, met.replaced, language);
    if (!met.standing.empty()) {
        if (!body.empty()) body += "\n\n";
        body += core::Text::discardLeftOtherWrites().render(language) + "\n";
        list(body, met.standing);
    }
    copiesParagraph(body, core::Text::discardLeftSetAside(), met.leftAside, language);
    return body;
}

// Whether the commit box holds nothing the user typed, and no commit waits
// or runs with it: what was there before may be replaced by a commit's
// message.
bool commitBoxIsFree(const WorkspaceState& workspace) {
    if (workspace.commitBoxLocked()) return false;
    const std::string summary = workspace.summary.text();
    return (summary.empty() || workspace.autoSummary == summary) && workspace.description.text().empty();
}

}  // namespace

AppEffect AppReducer::selectFile(WorkspaceState& workspace, const std::string& path) const {
    const auto& files = workspace.status.files;
    const auto found = std::find_if(files.begin(), files.end(), [&](const core::FileChange& f) { return f.path == path; });
    if (found == files.end()) return AppEffect::none();
    const core::FileChange file = *found;

    ChangesState& changes = workspace.changes;
    changes.selectedPath = path;
    workspace.focus = WorkspaceFocus::files;
    changes.conflictOffset = 0;
    changes.conflictCursor = 0;
    syncFileListSelection(workspace);
    AppEffect diff = loadDiff(workspace, file, false);
    if (file.kind != core::ChangeKind::conflicted) return diff;
    return AppEffect::merge(std::move(diff), loadConflict(workspace, path));
}

AppEffect AppReducer::moveFileSelection(WorkspaceState& workspace, std::int64_t by) const {
    const auto visible = workspace.changes.visibleFiles(workspace.status);
    if (visible.empty()) return AppEffect::none();
    const std::int64_t last = visible.size() - 1;
    const auto& selected = workspace.changes.selectedPath;
    const auto found = selected ? visible.indexOf(*selected) : std::nullopt;
    std::int64_t target = 0;
    if (found) {
        const std::int64_t current = *found;
        target = std::clamp(current + by, std::int64_t{0}, last);
        if (target == current) return AppEffect::none();
    } else {
        target = std::clamp(by >= 1 ? by - 1 : last + 1 + by, std::int64_t{0}, last);
    }
    return selectFile(workspace, visible[target].path);
}

AppEffect AppReducer::discard(AppState& state, std::vector<core::FileChange> files) const {
    WorkspaceState& workspace = *state.workspace;
    // A repository inside this one keeps its changes inside it, a submodule
    // or not: it is left out.
    const auto submodules = std::erase_if(files, [](const core::FileChange& file) { return file.isSubmodule; });
    const auto nested = std::erase_if(files, [](const core::FileChange& file) { return file.isNestedRepository(); });
    if (files.empty() && submodules + nested > 0) {
        showNotice(state, core::Text::errorTitle(),
                   nested > 0 ? core::Text::discardNestedRepository() : core::Text::discardSubmodule());
        return AppEffect::none();
    }
    ++workspace.discardsRunning;
    return namedWrite(workspace, core::Text::writeRunningDiscard(), AppEffect::write("discard", writeLane(workspace.path),
                            [repository = dependencies_.repository, path = workspace.path, files = std::move(files),
                             submodulesKept = submodules > 0, nestedKept = nested > 0](AppEffect::Send send,
                                                                                       std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            std::string reference = repository->discard(path, files, std::stop_token());
            WorkspaceAction::Discarded done{DiscardRecord{std::move(reference), discardedPaths(files)}, submodulesKept};
            done.nestedKept = nestedKept;
            send(std::move(done));
        } catch (const core::DiscardMetOtherWrites& met) {
            // What another program left standing is not the discard's: `u`
            // never writes an older copy over it. Where it wrote once the
            // discard had taken the user's file, the user's version is in
            // the recovery point alone: `u` brings it back.
            const auto among = [](const std::vector<std::string>& list, const std::string& path) {
                return std::find(list.begin(), list.end(), path) != list.end();
            };
            std::vector<std::string> standing = met.standing;
            std::erase_if(standing, [&](const std::string& path) { return among(met.replaced, path); });
            std::vector<std::string> undone = discardedPaths(files);
            std::erase_if(undone, [&](const std::string& path) { return among(standing, path); });
            WorkspaceAction::Discarded done{DiscardRecord{met.snapshot, std::move(undone)}, submodulesKept,
                                            met.kept, std::move(standing), met.keptIn, met.leftAside, met.replaced};
            done.nestedKept = nestedKept;
            send(std::move(done));
        } catch (const core::UnfinishedDiscard& unfinished) {
            if (FolderGone::report(unfinished.cause, path, send)) return;
            // Its undo takes back what it did, when that is known: what
            // stands discarded and where the user's version left the tree,
            // never what another program wrote.
            std::vector<std::string> undone = discardedPaths(files);
            if (unfinished.onlyThose) {
                std::vector<std::string> taken = unfinished.discarded;
                taken.insert(taken.end(), unfinished.replaced.begin(), unfinished.replaced.end());
                undone = inOrderOf(undone, taken);
            }
            std::optional<DiscardRecord> record;
            if (!undone.empty()) record = DiscardRecord{unfinished.snapshot, std::move(undone)};
            WorkspaceAction::DiscardFailed failed{ErrorText::describe(unfinished.cause), std::move(record),
                                                  unfinished.discarded, unfinished.untouched,
                                                  unfinished.othersStanding, unfinished.othersKept,
                                                  unfinished.keptIn.value_or(""), unfinished.copies};
            failed.replaced = unfinished.replaced;
            send(std::move(failed));
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::DiscardFailed{ErrorText::describe(std::current_exception())}));
        }
    }));
}

namespace {

// A discard or a commit has reported: one less runs. When the write that
// reported changed nothing and none runs any more, an undo that waited for
// it has nothing to take back (the failure says why) and goes.
void writeReported(WorkspaceState& workspace, bool changedSomething) {
    if (!changedSomething && workspace.discardsRunning == 0 && !workspace.isCommitting) workspace.undoWaits = false;
}

}  // namespace

AppEffect AppReducer::discarded(AppState& state, DiscardRecord record, bool submodulesKept,
                                const MetMeanwhile& meanwhile, bool nestedKept) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.discardsRunning = std::max<std::int64_t>(0, workspace.discardsRunning - 1);
    if (record.reference.empty()) {
        // Another program committed or discarded all of it meanwhile.
        writeReported(workspace, false);
        AppEffect toast = showToast(state, core::Text::toastNothingLeftToDiscard(), false);
        return AppEffect::merge(std::move(toast), reloadStatus(workspace));
    }
    if (!meanwhile.empty()) {
        // Another program wrote to some of the files meanwhile: what it
        // wrote is kept, and the user is told where. A discard that took
        // none of the user's files back leaves nothing for `u` to undo.
        const bool onlyCopies = meanwhile.kept.empty() && meanwhile.standing.empty() && meanwhile.replaced.empty();
        showNotice(state,
                   onlyCopies ? core::Text::discardLeftSetAsideTitle() : core::Text::discardMetOtherWritesTitle(),
                   core::Text::raw(otherWritesBody(state.language, record.reference, meanwhile)));
        const bool undoable = !record.paths.empty();
        if (undoable) workspace.lastDiscard = std::move(record);
        writeReported(workspace, undoable);
        return AppEffect::merge(reloadStatus(workspace), resumeUndo(state));
    }
    workspace.lastDiscard = std::move(record);
    const core::Text said = nestedKept       ? core::Text::toastDiscardedRepositoriesKept()
                            : submodulesKept ? core::Text::toastDiscardedSubmodulesKept()
                                             : core::Text::toastDiscarded();
    AppEffect toast = showToast(state, said, false);
    return AppEffect::merge(std::move(toast), reloadStatus(workspace), resumeUndo(state));
}

AppEffect AppReducer::discardFailed(AppState& state, const WorkspaceAction::DiscardFailed& failed) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.discardsRunning = std::max<std::int64_t>(0, workspace.discardsRunning - 1);
    const core::Language language = state.language;
    const bool partly = !failed.discarded.empty() || !failed.othersStanding.empty() || !failed.othersKept.empty() ||
                        !failed.copies.empty() || !failed.replaced.empty();
    if (partly) {
        // Part-way: what each file holds now, as found, then why it stopped.
        std::string body;
        paragraph(body, core::Text::discardStoppedPartway(), failed.discarded, language);
        if (failed.record) {
            pointParagraph(body, core::Text::discardReplacedPartway(), failed.record->reference, failed.replaced,
                           language);
        }
        paragraph(body, core::Text::discardNotDone(), failed.untouched, language);
        paragraph(body, core::Text::discardLeftOtherWrites(), failed.othersStanding, language);
        if (!failed.othersKept.empty()) {
            if (!body.empty()) body += "\n\n";
            body += core::Text::discardKeptOtherWrites().render(language) + "\n\n" + failed.keptIn + "\n";
            if (failed.record) body += failed.record->reference + "\n";
            listPaths(body, failed.othersKept);
        }
        copiesParagraph(body, core::Text::discardLeftSetAside(), failed.copies, language);
        const bool changed = !failed.discarded.empty() || !failed.replaced.empty();
        showNotice(state, changed ? core::Text::discardNotDoneTitle() : core::Text::errorTitle(),
                   core::Text::raw(body + "\n\n" + failed.message));
    } else {
        showNotice(state, core::Text::errorTitle(), core::Text::raw(failed.message));
    }
    writeReported(workspace, failed.record.has_value());
    if (!failed.record) return reloadStatus(workspace);
    // Half-way: the snapshot holds what is already gone, so undo is kept
    // for it and the list shows what the discard did.
    workspace.lastDiscard = failed.record;
    return AppEffect::merge(reloadStatus(workspace), resumeUndo(state));
}

AppEffect AppReducer::resumeUndo(AppState& state) const {
    WorkspaceState& workspace = *state.workspace;
    if (!workspace.undoWaits || workspace.undoWaitsForStatus || workspace.discardsRunning > 0 ||
        workspace.isCommitting) {
        return AppEffect::none();
    }
    workspace.undoWaits = false;
    return undo(state);
}

AppEffect AppReducer::undo(AppState& state) const {
    WorkspaceState& workspace = *state.workspace;
    if (workspace.isUndoing) return AppEffect::none();
    if (workspace.discardsRunning > 0 || workspace.isCommitting) {
        // Undo takes back what that write does: it waits for it.
        workspace.undoWaits = true;
        return showToast(state, core::Text::toastUndoWaits(), false);
    }
    auto repository = dependencies_.repository;
    if (workspace.lastDiscard) {
        DiscardRecord record = std::move(*workspace.lastDiscard);
        workspace.lastDiscard.reset();
        workspace.isUndoing = true;
        workspace.restoringDiscard = record;
        return namedAtOnce(workspace, core::Text::writeRunningRestore(), AppEffect::write("undo", writeLane(workspace.path),
                                [repository, path = workspace.path, record = std::move(record)](
                                    AppEffect::Send send, std::stop_token stop) {
            try {
                GivenUp::unlessGivenUp(stop);
                send(WorkspaceAction::Restored{
                    repository->restoreSnapshot(path, record.reference, record.paths, std::stop_token())});
            } catch (const core::RestoreKeptEdits& failed) {
                if (FolderGone::report(failed.cause, path, send)) return;
                std::optional<std::string> kept;
                if (!failed.keptEdits.empty()) kept = failed.keptEdits;
                send(WorkspaceAction::UndoFailed{ErrorText::describe(failed.cause), std::move(kept), false,
                                                 failed.restored, failed.notRestored, failed.copies});
            } catch (const core::RestoreNotStarted& failed) {
                if (FolderGone::report(failed.cause, path, send)) return;
                send(GivenUp::reported(path, failed.cause,
                                       WorkspaceAction::UndoFailed{ErrorText::describe(failed.cause),
                                                                   failed.keptEdits, true}));
            } catch (...) {
                if (FolderGone::report(std::current_exception(), path, send)) return;
                send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::UndoFailed{ErrorText::describe(std::current_exception())}));
            }
        }));
    }
    const core::BranchStatus& branch = workspace.status.branch;
    if (!branch.objectID) return showToast(state, core::Text::toastNothingToUndo(), false);
    // A merge, rebase, cherry-pick or revert goes on from the commit under
    // it: taking that commit back would leave the operation joining the
    // wrong commits. The write checks again under its lock.
    if (workspace.status.operation) return showToast(state, core::Text::toastUndoDuringOperation(), false);
    if (branch.upstream && branch.ahead < 1) return showToast(state, core::Text::toastUndoNotAllowed(), false);
    workspace.isUndoing = true;
    // The commit taken back is the one on screen: should HEAD have moved
    // since, the write refuses and says so.
    core::ShownHead shown = workspace.shownHead();
    return namedAtOnce(workspace, core::Text::writeRunningUndoCommit(), AppEffect::write("undo", writeLane(workspace.path), [repository, path = workspace.path, shown = std::move(
                                                                      shown)](AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            send(WorkspaceAction::UndoneCommit{repository->undoLastCommit(path, shown, std::stop_token()),
                                               shown.commit});
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::UndoFailed{ErrorText::describe(std::current_exception())}));
        }
    }));
}

AppEffect AppReducer::restored(AppState& state, const core::SnapshotRestore& outcome) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.isUndoing = false;
    const std::optional<DiscardRecord> record = std::move(workspace.restoringDiscard);
    workspace.restoringDiscard.reset();
    if (!outcome.standingPaths.empty()) return restoredInPart(state, outcome, record);
    if (record && record->paths.empty()) {
        // No path was left to bring back: the undo wrote nothing, and never
        // says it restored anything.
        std::string body = core::Text::undoNothingLeftToRestore().render(state.language) + "\n\n" + record->reference;
        copiesParagraph(body, core::Text::discardLeftSetAside(), outcome.copies, state.language);
        showNotice(state, core::Text::undoNothingRestoredTitle(), core::Text::raw(body));
        return reloadStatus(workspace);
    }
    if (outcome.keptEdits || !outcome.copies.empty()) {
        // The undo wrote over edits made after the discard; they are safe in
        // a recovery point, and the user is told where.
        std::string body = outcome.keptEdits ? keptEditsBody(state.language, outcome) : std::string();
        copiesParagraph(body, core::Text::discardLeftSetAside(), outcome.copies, state.language);
        showNotice(state, outcome.keptEdits ? core::Text::undoKeptEditsTitle() : core::Text::toastRestored(),
                   core::Text::raw(body));
        return reloadStatus(workspace);
    }
    AppEffect toast = showToast(state, core::Text::toastRestored(), false);
    return AppEffect::merge(std::move(toast), reloadStatus(workspace));
}

AppEffect AppReducer::restoredInPart(AppState& state, const core::SnapshotRestore& outcome,
                                     const std::optional<DiscardRecord>& record) const {
    WorkspaceState& workspace = *state.workspace;
    // Another program wrote some of the files again while the undo ran:
    // they stayed as it wrote them, and what was discarded there is still
    // in the discard's recovery point. Until it is brought back, `u` means
    // that discard (unless a newer one has taken its place meanwhile).
    const std::vector<std::string> back = record ? broughtBack(record->paths, outcome.standingPaths)
                                                 : std::vector<std::string>{};
    std::string body = outcome.keptEdits ? keptEditsBody(state.language, outcome) + "\n\n" : std::string();
    body += core::Text::undoLeftOtherWrites().render(state.language) + "\n";
    listPaths(body, outcome.standingPaths);
    if (record) {
        body += "\n\n" + core::Text::undoStillInRecoveryPoint().render(state.language) + "\n\n" + record->reference;
        if (!workspace.lastDiscard) workspace.lastDiscard = DiscardRecord{record->reference, outcome.standingPaths};
    }
    if (!back.empty()) {
        body += "\n\n" + core::Text::undoBroughtBack().render(state.language) + "\n";
        listPaths(body, back);
    }
    copiesParagraph(body, core::Text::discardLeftSetAside(), outcome.copies, state.language);
    showNotice(state, back.empty() ? core::Text::undoNothingRestoredTitle() : core::Text::undoPartlyRestoredTitle(),
               core::Text::raw(body));
    return reloadStatus(workspace);
}

AppEffect AppReducer::undoneCommit(AppState& state, const core::CommitMessage& message,
                                   const std::string& commit) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.isUndoing = false;
    // The undone message goes into the box only when nothing typed is
    // there; a draft stays, and the toast says where the message is kept.
    const bool boxFree = commitBoxIsFree(workspace);
    if (boxFree) {
        workspace.autoSummary.reset();
        workspace.summary.setText(message.summary);
        workspace.description.setText(message.description);
    }
    workspace.tab = WorkspaceTab::changes;
    workspace.focus = WorkspaceFocus::files;
    // The toast names the commit taken back: another copy of the program may
    // have made the one the screen showed.
    const core::Text said = boxFree ? core::Text::toastUndoneCommit() : core::Text::toastUndoneCommitDraftKept();
    const std::string named = commit.substr(0, 7) + (message.summary.empty() ? "" : " " + message.summary);
    AppEffect toast = showToast(state, core::Text::raw(said.render(state.language) + " · " + named), false);
    return AppEffect::merge(std::move(toast), reloadAfterHeadChange(workspace));
}

AppEffect AppReducer::undoFailed(AppState& state, const WorkspaceAction::UndoFailed& failed) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.isUndoing = false;
    // The snapshot is still there: keep the record so that undo can try
    // again, unless a newer discard has taken its place meanwhile. What it
    // restored stays, and `u` brings back the rest.
    const bool restoring = workspace.restoringDiscard && !workspace.lastDiscard;
    const bool commitUndo = !workspace.restoringDiscard;
    if (restoring) {
        workspace.lastDiscard = workspace.restoringDiscard;
        if (!failed.nothingWritten && !failed.notRestored.empty()) workspace.lastDiscard->paths = failed.notRestored;
    }
    workspace.restoringDiscard.reset();
    const core::Language language = state.language;
    std::string body;
    if (!failed.nothingWritten) {
        paragraph(body, core::Text::undoBroughtBack(), failed.restored, language);
        paragraph(body, core::Text::undoNotYetRestored(), failed.notRestored, language);
    }
    if (failed.keptEdits) {
        if (!body.empty()) body += "\n\n";
        body += core::Text::undoFailedKeptEdits().render(language) + "\n" + *failed.keptEdits;
    }
    copiesParagraph(body, core::Text::discardLeftSetAside(), failed.copies, language);
    body = body.empty() ? failed.message : body + "\n\n" + failed.message;
    const core::Text title = !restoring              ? core::Text::errorTitle()
                             : failed.nothingWritten ? core::Text::undoNotStarted()
                                                     : core::Text::undoUnfinished();
    showNotice(state, title, core::Text::raw(body));
    if (restoring) return reloadStatus(workspace);
    // An undo of a commit refused because HEAD moved since the screen was
    // read: the screen shows where it is now.
    if (commitUndo) return reloadAfterHeadChange(workspace);
    return reloadStatus(workspace);
}

AppEffect AppReducer::commitUndoFound(AppState& state, const core::UnfinishedRestore& unfinished) const {
    WorkspaceState& workspace = *state.workspace;
    if (!unfinished.message) return AppEffect::none();
    // The message goes back into the commit box, as the undo would have put
    // it, unless something is being written there already; then it is only
    // said where the commit (and so its message) is kept.
    const bool boxFree = commitBoxIsFree(workspace);
    if (boxFree) {
        workspace.autoSummary.reset();
        workspace.summary.setText(unfinished.message->summary);
        workspace.description.setText(unfinished.message->description);
    }
    showNotice(state, core::Text::unfinishedRestoreTitle(),
               boxFree ? core::Text::unfinishedCommitUndoFound() : core::Text::unfinishedCommitUndoKept());
    return AppEffect::none();
}

AppEffect AppReducer::unfinishedRestoreFound(AppState& state, const core::UnfinishedRestore& unfinished) const {
    WorkspaceState& workspace = *state.workspace;
    if (unfinished.step == core::UnfinishedRestore::Step::commitUndo) return commitUndoFound(state, unfinished);
    const core::Language language = state.language;
    const bool discarding = unfinished.step == core::UnfinishedRestore::Step::discard;
    const std::size_t all = unfinished.paths.size();
    // Files an undo wrote back before their staged versions: not back, yet
    // changed.
    const bool nothingDone = unfinished.untouched.size() == all && unfinished.indexPending.empty();
    const bool allDone = unfinished.done.size() == all;
    // What `u` takes back: a discard's files that stand discarded or whose
    // user's version left the tree, or what an undo has not brought back
    // yet, another program's write there kept first as a live undo keeps
    // it; never a discard's path that holds another program's write alone.
    // A discard or undo of this run, begun meanwhile, is newer and stays
    // the one `u` acts on.
    std::vector<std::string> taken = discarding ? unfinished.done : unfinished.untouched;
    const auto& pending = discarding ? unfinished.replaced : unfinished.othersStanding;
    taken.insert(taken.end(), pending.begin(), pending.end());
    const std::vector<std::string> undone = inOrderOf(unfinished.paths, taken);
    const bool offered = !undone.empty() && !workspace.lastDiscard && !workspace.isUndoing;
    if (offered) workspace.lastDiscard = DiscardRecord{unfinished.reference, undone};
    std::string body;
    if (discarding && allDone) {
        // Copies left beside the files may hold what the recovery point
        // does not: then the notice does not say it keeps everything.
        body = (unfinished.leftAside.empty() ? core::Text::unfinishedDiscardFinished()
                                             : core::Text::unfinishedDiscardFinishedCopiesStay())
                   .render(language);
    } else if (discarding && nothingDone) {
        body = core::Text::unfinishedDiscardNothingDone().render(language);
    } else if (discarding) {
        paragraph(body, core::Text::unfinishedDiscardFound(), unfinished.done, language);
        pointParagraph(body, core::Text::discardReplacedPartway(), unfinished.reference, unfinished.replaced,
                       language);
        paragraph(body, core::Text::discardNotDone(), unfinished.untouched, language);
    } else if (allDone) {
        body = core::Text::unfinishedUndoFinished().render(language);
    } else if (nothingDone) {
        body = core::Text::unfinishedUndoNothingDone().render(language);
    } else {
        body = core::Text::unfinishedUndoFound().render(language);
        paragraph(body, core::Text::undoBroughtBack(), unfinished.done, language);
        paragraph(body, core::Text::undoNotYetRestored(), unfinished.untouched, language);
    }
    paragraph(body, discarding ? core::Text::discardLeftOtherWrites() : core::Text::undoLeftOtherWrites(),
              unfinished.othersStanding, language);
    // What the user discarded there is still in the point the undo was
    // bringing it back from.
    if (!discarding && !unfinished.othersStanding.empty()) {
        body += "\n\n" + core::Text::undoStillInRecoveryPoint().render(language) + "\n\n" + unfinished.reference;
    }
    // Copies that stay are named, each with its file, so that none is
    // committed unawares.
    copiesParagraph(body, core::Text::restoreLeftSetAside(), unfinished.leftAside, language);
    showNotice(state, core::Text::unfinishedRestoreTitle(), core::Text::raw(body));
    return AppEffect::none();
}

AppEffect AppReducer::ignore(WorkspaceState& workspace, core::FileChange file) const {
    return namedWrite(workspace, core::Text::writeRunningOther(), AppEffect::write("ignore", writeLane(workspace.path),
                            [repository = dependencies_.repository, path = workspace.path,
                             file = std::move(file)](AppEffect::Send send, std::stop_token stop) {
        try {
            GivenUp::unlessGivenUp(stop);
            repository->ignore(path, file, std::stop_token());
            send(WorkspaceAction::Ignored{file.path, file.kind != core::ChangeKind::untracked});
        } catch (...) {
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::IgnoreFailed{ErrorText::describe(std::current_exception())}));
        }
    }));
}

AppEffect AppReducer::ignored(AppState& state, const std::string& path, bool wasTracked) const {
    const std::string name = lastComponent(path);
    AppEffect toast = showToast(state, wasTracked ? core::Text::toastIgnoredUntracked(name) : core::Text::toastIgnored(name),
                                false);
    return AppEffect::merge(std::move(toast), reloadStatus(*state.workspace));
}

}  // namespace tarv::features

// Committing and amending: the commit job, its outcomes, and entering and
// leaving amend mode. `isCommitting` refuses a second commit while one
// runs, and the job never stops half-way: it always reports.
#include <exception>
#include <utility>

#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/App/FolderGone.hpp"

namespace tarv::features {

namespace {

void clearMessage(WorkspaceState& workspace) {
    workspace.summary = core::EditableText("", false);
    workspace.description = core::EditableText("", true);
}

// A failure the engine classified (a rejected hook, a failed signature)
// keeps its classification.
core::Text commitFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const core::RemoteFailure& failure) {
        return core::Text::remoteFailure(failure);
    } catch (...) {
        return core::Text::raw(ErrorText::describe(error));
    }
}

}  // namespace

AppEffect AppReducer::commit(WorkspaceState& workspace) const {
    if (!workspace.canCommit()) return AppEffect::none();
    workspace.isCommitting = true;
    workspace.committingAmend = workspace.isAmending;
    core::CommitMessage message{workspace.summary.text(), workspace.description.text(), workspace.coAuthors};
    core::CommitSelection selection = workspace.changes.commitSelection(workspace.status);
    // An amend rewrites the commit whose message it loaded, or nothing.
    if (workspace.isAmending && workspace.amendTarget && selection.shownHead) {
        selection.shownHead->commit = *workspace.amendTarget;
    }
    std::string summary = core::trimmed(message.summary);
    return AppEffect::write("commit", writeLane(workspace.path),
                            [repository = dependencies_.repository, path = workspace.path,
                             amending = workspace.isAmending, message = std::move(message),
                             selection = std::move(selection),
                             summary = std::move(summary)](AppEffect::Send send, std::stop_token stop) {
        const auto made = [&](std::string notice) {
            if (amending) {
                send(WorkspaceAction::Amended{summary, std::move(notice), path});
            } else {
                send(WorkspaceAction::Committed{summary, std::move(notice), path});
            }
        };
        try {
            GivenUp::unlessGivenUp(stop);
            if (amending) {
                repository->amend(path, message, selection, std::stop_token());
            } else {
                repository->commit(path, message, selection, std::stop_token());
            }
            made({});
        } catch (const core::WriteWarnings& notice) {
            // Made, while another program moved the branch: a commit all
            // the same, with what happened said.
            made(ErrorText::describe(notice));
        } catch (...) {
            if (FolderGone::report(std::current_exception(), path, send)) return;
            send(GivenUp::reported(path, std::current_exception(), WorkspaceAction::CommitFailed{commitFailureText(std::current_exception()), path}));
        }
    });
}

AppEffect AppReducer::commitMade(AppState& state, const std::string& summary, bool amended,
                                 std::string notice) const {
    // The box keeps showing the commit running until the list without its
    // files is in: both change on one frame.
    WorkspaceState& workspace = *state.workspace;
    AppEffect reload = reloadAfterHeadChange(workspace);
    workspace.madeCommit = MadeCommit{summary, amended, std::move(notice), workspace.statusReadsAsked};
    return reload;
}

AppEffect AppReducer::committed(AppState& state, const std::string& summary, bool amended,
                                std::string notice) const {
    WorkspaceState& workspace = *state.workspace;
    workspace.autoSummary.reset();
    workspace.isCommitting = false;
    workspace.committingAmend = false;
    workspace.isAmending = false;
    workspace.amendTarget.reset();
    clearMessage(workspace);
    workspace.coAuthors.clear();
    workspace.focus = WorkspaceFocus::files;
    // The chosen lines are in the commit now; what is left of those files
    // was left out by choice and stays out.
    for (const auto& [path, lines] : workspace.changes.partial) workspace.changes.excluded.insert(path);
    workspace.changes.partial.clear();
    // An undo that waited for this commit takes it back once the status
    // read that shows it is in (this one: see outcomeAfterStatus).
    if (workspace.undoWaits && workspace.discardsRunning == 0) workspace.undoWaitsForStatus = true;
    AppEffect toast = showToast(state, amended ? core::Text::toastAmended(summary) : core::Text::toastCommitted(summary),
                                false);
    if (!notice.empty()) {
        showNotice(state, core::Text::writeNoticeTitle(), core::Text::raw(""), std::move(notice));
    }
    return toast;
}

AppEffect AppReducer::commitFailed(AppState& state, core::Text text) const {
    state.workspace->isCommitting = false;
    state.workspace->committingAmend = false;
    // Nothing was committed: an undo that waited for it has nothing to take
    // back, unless a discard still runs.
    if (state.workspace->discardsRunning == 0) state.workspace->undoWaits = false;
    showNotice(state, core::Text::commitFailedTitle(), std::move(text));
    // A commit refused for what changed meanwhile (another branch checked
    // out, a new tip) shows that change at once.
    // One refused because processes left running hold a commit an earlier
    // run left: that commit is settled once they end.
    WorkspaceState& workspace = *state.workspace;
    return AppEffect::merge(reloadAfterHeadChange(workspace), awaitLeftoversRelease(workspace.path));
}

AppEffect AppReducer::leftCommitEnded(AppState& state, const std::optional<std::string>& summary, bool amended,
                                      std::optional<core::Text> failure) const {
    if (failure) {
        showNotice(state, core::Text::commitFailedTitle(), std::move(*failure));
        return AppEffect::none();
    }
    const std::string made = summary.value_or("");
    return showToast(state, amended ? core::Text::toastAmended(made) : core::Text::toastCommitted(made), false);
}

AppEffect AppReducer::interruptedCommitFinished(AppState& state) const {
    WorkspaceState& workspace = *state.workspace;
    AppEffect toast = showToast(state, core::Text::toastInterruptedCommitFinished(), false);
    return AppEffect::merge(std::move(toast), reloadAfterHeadChange(workspace));
}

std::optional<AppEffect> AppReducer::refuseWhileBoxLocked(AppState& state) const {
    if (!state.workspace || !state.workspace->commitBoxLocked()) return std::nullopt;
    return showToast(state, core::Text::messageKeptWhileCommitting(), false);
}

AppEffect AppReducer::cancelAmend(AppState& state) const {
    if (auto refused = refuseWhileBoxLocked(state)) return std::move(*refused);
    WorkspaceState& workspace = *state.workspace;
    workspace.isAmending = false;
    workspace.amendTarget.reset();
    clearMessage(workspace);
    workspace.focus = WorkspaceFocus::files;
    return AppEffect::none();
}

AppEffect AppReducer::beginAmend(AppState& state) const {
    if (auto refused = refuseWhileBoxLocked(state)) return std::move(*refused);
    const WorkspaceState& workspace = *state.workspace;
    const core::BranchStatus& branch = workspace.status.branch;
    if (workspace.status.operation || !branch.objectID) {
        return showToast(state, core::Text::toastNothingToUndo(), false);
    }
    if (branch.upstream && branch.ahead < 1) return showToast(state, core::Text::toastAmendNotAllowed(), false);
    return AppEffect::run("amend", [repository = dependencies_.repository, path = workspace.path](
                                       AppEffect::Send send, std::stop_token stop) {
        try {
            if (auto head = repository->headMessage(path, stop)) {
                send(WorkspaceAction::AmendMessageLoaded{std::move(head->message), std::move(head->commit)});
            }
        } catch (...) {
            // Without the head message there is nothing to amend from.
        }
    });
}

}  // namespace tarv::features

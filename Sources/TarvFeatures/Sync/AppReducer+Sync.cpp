// Fetch, pull and push of the open workspace: starting one (a single job
// "sync"), the silent background fetch, and what a finished or failed sync
// leaves behind (reloads and a toast, or a message with fixes).
//
// `activity` is what keeps a second visible sync from starting while one
// runs. The background fetch never sets it, so its outcome must never clear
// it either: when the user starts a sync, the background fetch is replaced
// under the same id, and an outcome of that fetch arriving afterwards would
// otherwise end the user's sync on screen and let another one replace (and
// stop) it half-way.
#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Rules/FailureRemedies.hpp"
#include "TarvCore/Rules/RemoteURLParser.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/App/FolderGone.hpp"

namespace tarv::features {

namespace {

using Work = std::function<void(std::stop_token)>;

// The branch that push and publish act on: the current one (a sync never
// pushes without one, see AppReducer::sync).
std::string pushedBranch(const WorkspaceState& workspace) { return workspace.status.branch.head.value_or("HEAD"); }

bool pushes(core::SyncAction action) {
    return action == core::SyncAction::push || action == core::SyncAction::publishBranch;
}

// One remote operation on the repository at `path` as the job "sync",
// reporting exactly one outcome. A stopped background fetch reports nothing
// (the store drops what it sends): it was replaced by a sync that reports
// for itself. A visible sync that the user cancelled says how it ended: it
// stopped (`SyncCancelled`), or it ran to its end because it was past the
// point where stopping loses nothing (a pull moving the branch and files).
// Pull and push change the repository: their job is a write, which leaving
// the program never stops (only the user's cancel does); a fetch is a read.
AppEffect remote(core::SyncAction action, bool silent, std::string path, Work work) {
    AppEffect::Work job = [action, silent, path = std::move(path), work = std::move(work)](AppEffect::Send send,
                                                                                          std::stop_token stop) {
        try {
            work(stop);
            if (silent && stop.stop_requested()) return;
            send(WorkspaceAction::SyncFinished{action, silent});
        } catch (const core::WriteWarnings& warnings) {
            send(WorkspaceAction::SyncFinished{action, silent, ErrorText::describe(warnings)});
        } catch (...) {
            if (stop.stop_requested()) {
                if (!silent) send(WorkspaceAction::SyncCancelled{action});
                return;
            }
            try {
                throw;
            } catch (const core::RemoteFailure& failure) {
                send(WorkspaceAction::SyncFailed{action, failure, "", silent});
            } catch (...) {
                if (FolderGone::report(std::current_exception(), path, send)) return;
                send(GivenUp::reported(path, std::current_exception(),
                                       WorkspaceAction::SyncFailed{action, std::nullopt,
                                                                   ErrorText::describe(std::current_exception()), silent}));
            }
        }
    };
    const bool writes = action != core::SyncAction::fetch;
    AppEffect effect;
    effect.jobs.push_back(AppEffect::Job{"sync", std::move(job), std::nullopt, writes, std::chrono::milliseconds(0)});
    return effect;
}

// What git and the server said, shown after the classified sentence. An
// unrecognised failure is already told by git's first line: the rest of
// what it said follows (the files in the way, the advice).
std::string gitsOwnWords(const core::RemoteFailure& failure) {
    if (!std::holds_alternative<core::RemoteFailure::Other>(failure.value)) return failure.gitMessage;
    const std::size_t lineEnd = failure.gitMessage.find('\n');
    if (lineEnd == std::string::npos) return {};
    return failure.gitMessage.substr(lineEnd + 1);
}

// A silent outcome that arrives while a visible sync runs belongs to a
// background fetch that sync replaced; it must not end the visible one.
bool isStaleBackgroundOutcome(const WorkspaceState& workspace, bool silent) {
    return silent && workspace.sync.activity.has_value();
}

core::Text finishedToast(core::SyncAction action, const WorkspaceState& workspace) {
    switch (action) {
        case core::SyncAction::fetch:
            return core::Text::toastFetched();
        case core::SyncAction::pull:
            return core::Text::toastPulled();
        case core::SyncAction::push:
            return core::Text::toastPushed();
        case core::SyncAction::publishBranch:
        case core::SyncAction::publishRepository:
            break;
    }
    return core::Text::toastPublished(pushedBranch(workspace));
}

}  // namespace

AppEffect AppReducer::sync(AppState& state, core::SyncAction action) const {
    if (!state.workspace) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    if (workspace.sync.activity) return AppEffect::none();
    if (action == core::SyncAction::publishRepository) return openPublish(state, workspace.name);
    if (pushes(action) && !workspace.status.branch.head) {
        // No branch is checked out (a detached HEAD, as while a rebase
        // stands stopped): there is nothing to push, and git would be asked
        // for a branch named HEAD. Before the first status nothing is known.
        if (!workspace.isStatusLoaded) return AppEffect::none();
        const bool operation = workspace.status.operation.has_value();
        return showToast(state, operation ? core::Text::syncNoBranchDuringOperation() : core::Text::syncNoBranch(),
                         true);
    }

    auto repository = dependencies_.repository;
    const std::string path = workspace.path;
    const std::string branch = pushedBranch(workspace);
    workspace.sync.backgroundFetching = false;  // this sync's job replaces it
    AppEffect asks = syncByHandAsks(state);
    workspace.sync.ending.reset();
    // The counts on screen stay until the sync's outcome lands.
    workspace.sync.countsBefore = workspace.shownCounts();
    // Every one honours the user's cancel; the client stops a pull only
    // while it fetches, never while it moves the branch and the files.
    switch (action) {
        case core::SyncAction::fetch:
            workspace.sync.activity = SyncState::Activity::fetching;
            return AppEffect::merge(std::move(asks), remote(action, false, path, [repository, path](std::stop_token stop) {
                                        repository->fetch(path, stop);
                                    }));
        case core::SyncAction::pull:
            workspace.sync.activity = SyncState::Activity::pulling;
            return AppEffect::merge(std::move(asks), remote(action, false, path, [repository, path](std::stop_token stop) {
                                        repository->pull(path, stop);
                                    }));
        case core::SyncAction::push:
        case core::SyncAction::publishBranch:
            workspace.sync.activity = SyncState::Activity::pushing;
            return AppEffect::merge(
                std::move(asks),
                remote(action, false, path,
                       [repository, path, branch, upstream = action == core::SyncAction::publishBranch](
                           std::stop_token stop) { repository->push(path, branch, upstream, stop); }));
        case core::SyncAction::publishRepository:
            break;
    }
    return asks;
}

AppEffect AppReducer::cancelSync(AppState& state) const {
    if (!state.workspace || !state.workspace->sync.activity || state.workspace->sync.cancelling) {
        return AppEffect::none();
    }
    state.workspace->sync.cancelling = true;
    return AppEffect::stop("sync");
}

AppEffect AppReducer::syncCancelled(AppState& state) const {
    if (!state.workspace || !state.workspace->sync.activity) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    // The button shows the sync until the status read below is in.
    workspace.sync.endedActivity = std::exchange(workspace.sync.activity, std::nullopt);
    workspace.sync.cancelling = false;
    state.answeredGitWithSession = false;
    // What git did before it stopped (a fetched branch) shows once reloaded.
    // A read under way may have begun before git changed anything: it is
    // read again, and the toast shows with that read.
    AppEffect effect = AppEffect::merge(loadBranches(workspace.path), reloadStatus(workspace));
    workspace.sync.ending = SyncState::Ending{SyncState::Ending::Kind::stopped, core::Text::toastSyncCancelled(), ""};
    return AppEffect::merge(std::move(effect), showToast(state, core::Text::toastSyncCancelled(), false));
}

AppEffect AppReducer::autoFetchTick(AppState& state) const {
    if (!state.workspace) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    AppEffect next = autoFetch(fetchInterval);
    if (!workspace.remoteURL || workspace.sync.activity) return next;
    // The fetch before, still running, is replaced below and reports
    // nothing: it ends here, and its questions with it (a question it left
    // unanswered counts as declined).
    AppEffect ended = workspace.sync.backgroundFetching ? backgroundFetchEnded(state) : AppEffect::none();
    workspace.sync.backgroundFetching = true;
    return AppEffect::merge(std::move(ended),
                            remote(core::SyncAction::fetch, true, workspace.path,
                                   [repository = dependencies_.repository, path = workspace.path](
                                       std::stop_token stop) { repository->fetchInBackground(path, stop); }),
                            std::move(next));
}

AppEffect AppReducer::syncFinished(AppState& state, core::SyncAction action, bool silent,
                                   std::string warnings) const {
    if (!state.workspace) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    if (silent) workspace.sync.backgroundFetching = false;
    if (isStaleBackgroundOutcome(workspace, silent)) return AppEffect::none();
    AppEffect asked = silent ? backgroundFetchEnded(state) : AppEffect::none();
    state.answeredGitWithSession = false;
    // A visible sync's button, its counts and its toast change together,
    // once the status read below is in (AppReducer::outcomeAfterStatus).
    if (!silent) workspace.sync.endedActivity = workspace.sync.activity;
    workspace.sync.activity.reset();
    workspace.sync.cancelling = false;
    workspace.sync.lastFetched = state.now;

    // A sync the user asked for reads the status again even over a read
    // under way (which may have begun before git moved anything), so that
    // its toast shows with the list after it; a background fetch leaves a
    // read under way alone.
    AppEffect effect = loadBranches(workspace.path);
    if (!silent || !workspace.isRefreshing) effect = AppEffect::merge(std::move(effect), reloadStatus(workspace));
    if (!silent) workspace.sync.endedRead = workspace.statusReadsAsked;
    if (action == core::SyncAction::pull) effect = AppEffect::merge(std::move(effect), loadHistory(workspace.path, 0));
    if (!silent && action != core::SyncAction::publishRepository) {
        const core::Text toast = finishedToast(action, workspace);
        workspace.sync.ending = SyncState::Ending{SyncState::Ending::Kind::done, toast, warnings};
        effect = AppEffect::merge(std::move(effect), showToast(state, toast, false));
    }
    if (!warnings.empty()) {
        showNotice(state, core::Text::writeWarningsTitle(), core::Text::raw(""), std::move(warnings));
    }
    return AppEffect::merge(std::move(asked), std::move(effect), refreshChecks(state, true));
}

AppEffect AppReducer::syncFailed(AppState& state, core::SyncAction action,
                                 const std::optional<core::RemoteFailure>& failure, const std::string& message,
                                 bool silent) const {
    if (!state.workspace) return AppEffect::none();
    WorkspaceState& workspace = *state.workspace;
    if (silent) workspace.sync.backgroundFetching = false;
    if (isStaleBackgroundOutcome(workspace, silent)) return AppEffect::none();
    workspace.sync.activity.reset();
    workspace.sync.cancelling = false;
    // The failure shows at once, and with it what the status tells.
    if (!silent) workspace.sync.countsBefore.reset();
    const bool tokenRejected = failure && std::holds_alternative<core::RemoteFailure::AuthenticationFailed>(failure->value) &&
                               state.answeredGitWithSession;
    if (tokenRejected) state.gitTokenRejected = true;
    state.answeredGitWithSession = false;
    if (silent) return backgroundFetchEnded(state);

    workspace.sync.lastFailed = action;
    const core::Text said = !failure         ? core::Text::raw(message)
                            : tokenRejected ? core::Text::gitTokenRejected()
                                            : core::Text::remoteFailure(*failure);
    workspace.sync.ending = SyncState::Ending{SyncState::Ending::Kind::failed, said, ""};
    if (!failure || tokenRejected) {
        showNotice(state, core::Text::syncFailedTitle(), said);
    } else {
        std::optional<core::RemoteURL> parsed;
        if (workspace.remoteURL) parsed = core::RemoteURLParser::parse(*workspace.remoteURL);
        showNotice(state, core::Text::syncFailedTitle(), said, gitsOwnWords(*failure),
                   core::FailureRemedies::fixes(*failure, parsed, state.session.has_value()));
    }
    // A pull that failed part-way may have fetched or merged some of it.
    return reloadStatus(workspace);
}

}  // namespace tarv::features

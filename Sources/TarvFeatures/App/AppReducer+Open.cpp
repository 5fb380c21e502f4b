// Opening a repository: the workspace, its registry entry, and the keyed
// jobs that keep it current. Every job has a fixed id, so opening another
// repository replaces these jobs of the previous one (its watcher and fetch
// timer end); the builders are reused by the feature flows to reload.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Ports/FileWatching.hpp"
#include "TarvCore/Ports/GitRepositoryClient.hpp"
#include "TarvCore/Ports/RepositoryRegistry.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/FolderGone.hpp"
#include "TarvFeatures/History/TagsRead.hpp"
#include "TarvFeatures/Stash/StashPage.hpp"
#include "TarvFeatures/Workspace/WritesUnderWay.hpp"

namespace tarv::features {

namespace {

// The last path component; a trailing "/" is dropped first unless the path
// is just "/" (whose name is empty).
std::string displayName(const std::string& path) {
    std::string trimmed = path;
    if (trimmed.size() >= 2 && trimmed.back() == '/') trimmed.pop_back();
    const auto slash = trimmed.rfind('/');
    return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

std::optional<std::string> registeredRemote(const std::vector<core::RepositoryEntry>& entries,
                                            const std::string& path) {
    for (const auto& entry : entries) {
        if (entry.path == path) return entry.remoteURL;
    }
    return std::nullopt;
}

// Sends UnfinishedRestoreFound when a program stopped in the middle of a
// discard or undo in the repository at `path`.
void findUnfinishedRestore(core::GitRepositoryClient& repository, const std::string& path,
                           const AppEffect::Send& send, std::stop_token stop) {
    std::optional<core::UnfinishedRestore> unfinished;
    try {
        unfinished = repository.unfinishedRestore(path, stop);
    } catch (...) {
        // Unreadable: the status says what is there, and nothing is
        // offered to finish.
    }
    if (unfinished) send(WorkspaceAction::UnfinishedRestoreFound{path, std::move(*unfinished)});
}

}  // namespace

AppEffect AppReducer::open(AppState& state, const std::string& path) const {
    state.overlay.reset();
    // The writes of the repository left that have not started are given
    // up: none may land there once the screen shows another. Each says so
    // as it reports (leftWriteGivenUp); the one running goes on to its end.
    const bool leaves = state.workspace && state.workspace->path != path;
    AppEffect leftWaits = leaves ? giveUpUnstartedWrites(state.workspace->path) : AppEffect::none();
    const std::string name = displayName(path);
    state.workspace.emplace(path, name, registeredRemote(state.repositories, path));
    state.workspace->viewports = state.viewports;
    state.workspace->isRefreshing = true;
    state.workspace->isSettlingLeftovers = true;
    AppEffect record = upsertRepository(state, path, name, std::nullopt);
    AppEffect overdue = AppEffect::after("openingRest", openingRestDelay, [](AppEffect::Send send, std::stop_token) {
        send(WorkspaceAction::StatusOverdue{});
    });
    AppEffect status = openingStatus(path, ++state.workspace->statusReadsAsked);
    // The waits of the repository open before end with it.
    return AppEffect::merge(AppEffect::cancel("diff"), AppEffect::cancel("commitDiff"),
                            AppEffect::cancel("leftoversRelease"), AppEffect::cancel("operationRelease"),
                            std::move(status), std::move(overdue), watch(path), watchWriteTurn(path),
                            autoFetch(firstFetchDelay),
                            std::move(record), settleLeftovers(path), std::move(leftWaits));
}

AppEffect AppReducer::leftWriteGivenUp(AppState& state, const std::string& path,
                                       const WorkspaceAction& failure) const {
    std::vector<core::WriteKind> gone;
    if (const auto kind = WritesUnderWay::ofFailure(failure)) gone.push_back(*kind);
    state.givenUpWrites.insert(state.givenUpWrites.end(), gone.begin(), gone.end());
    const auto entry = std::find_if(state.repositories.begin(), state.repositories.end(),
                                    [&](const core::RepositoryEntry& each) { return each.path == path; });
    std::string name = entry != state.repositories.end() ? entry->name : displayName(path);
    return showToast(state, core::Text::writesGivenUp(std::move(gone), std::move(name)), false);
}

AppEffect AppReducer::settleLeftovers(const std::string& path) const {
    // What an earlier run stopped half-way left is settled as a write, in
    // the repository's turn; a commit it completes reloads the screen, one
    // it cannot complete yet is said. Being a write, a later opening does
    // not stop it. Then, still ahead of any write the user asks for in this
    // lane (which would replace its record), a discard or undo that a
    // program stopped in the middle of is looked for. Once done, what
    // processes left running still hold back is waited for
    // (LeftoversSettled).
    // Not the user's write: giving up the writes queued in the lane (Stop
    // waiting, leaving the repository) leaves it its place there, so that
    // it still comes before the user's next write. Only the client gives
    // it up, once it waits for the repository's turn (as at quit, where
    // the next start settles it).
    return AppEffect::write("settleLeftovers", writeLane(path),
                            [repository = dependencies_.repository, path](AppEffect::Send send, std::stop_token) {
                                core::SettledLeftovers settled;
                                try {
                                    settled = repository->settleLeftovers(path, std::stop_token());
                                } catch (...) {
                                }
                                if (settled.commitFinished || !settled.unsettled.empty() ||
                                    !settled.clearedRecords.empty()) {
                                    send(WorkspaceAction::InterruptedCommitFinished{
                                        path, settled.commitFinished, std::move(settled.unsettled),
                                        std::move(settled.clearedRecords)});
                                }
                                if (!settled.stashDrop.empty()) {
                                    const core::WriteWarnings said("git stash drop", std::move(settled.stashDrop),
                                                                   std::move(settled.englishStashDrop));
                                    send(WorkspaceAction::StoppedStashDropSettled{path, ErrorText::describe(said)});
                                }
                                findUnfinishedRestore(*repository, path, send, std::stop_token());
                                send(WorkspaceAction::LeftoversSettled{path});
                            });
}

AppEffect AppReducer::awaitLeftoversRelease(const std::string& path) const {
    return AppEffect::run("leftoversRelease", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                          std::stop_token stop) {
        bool released = false;
        try {
            released = repository->awaitLeftoversRelease(path, stop);
        } catch (...) {
            // Nothing to wait on: they are settled at the next write or
            // opening.
        }
        if (!stop.stop_requested()) send(WorkspaceAction::LeftoversReleased{path, released});
    });
}

AppEffect AppReducer::awaitOperationRelease(const std::string& path) const {
    return AppEffect::run("operationRelease", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                          std::stop_token stop) {
        try {
            repository->awaitOperationRelease(path, stop);
        } catch (...) {
            // Nothing to wait with: the status reads that file changes
            // start say when it has ended.
            return;
        }
        if (!stop.stop_requested()) send(WorkspaceAction::OperationReleased{path});
    });
}

AppEffect AppReducer::readOpeningRest(WorkspaceState& workspace) const {
    if (workspace.openingRestRead) return AppEffect::none();
    workspace.openingRestRead = true;
    workspace.history.isLoading = true;
    const std::string& path = workspace.path;
    return AppEffect::merge(AppEffect::cancel("openingRest"), loadBranches(path), loadRemote(path),
                            loadHistory(path, 0), loadStashes(path));
}

AppEffect AppReducer::upsertRepository(AppState& state, const std::string& path, const std::string& name,
                                       const std::optional<std::string>& remote) const {
    return changeRegistry(state, core::RegistryChange::Record{path, name, remote, state.now});
}

namespace {

void readStatus(core::GitRepositoryClient& repository, const std::string& path, std::int64_t read,
                const AppEffect::Send& send, std::stop_token stop) {
    // Dated by when git began to read (which, for the status read ahead at
    // start, is before this job): whatever changed earlier is in it.
    core::DatedStatus dated;
    try {
        dated = repository.datedStatus(path, stop);
    } catch (...) {
        // A read stopped by a newer one (or by a newer open) says nothing.
        if (stop.stop_requested() || FolderGone::report(std::current_exception(), path, send)) return;
        send(WorkspaceAction::StatusFailed{ErrorText::describe(std::current_exception()), read});
        return;
    }
    send(WorkspaceAction::StatusLoaded{std::move(dated.status), dated.readFrom, read});
}

}  // namespace

AppEffect AppReducer::refreshStatus(const std::string& path, std::int64_t read) const {
    return AppEffect::afterWrites(
        "status", writeLane(path),
        [repository = dependencies_.repository, path, read](AppEffect::Send send, std::stop_token stop) {
            readStatus(*repository, path, read, send, stop);
        },
        statusHold);
}

AppEffect AppReducer::openingStatus(const std::string& path, std::int64_t read) const {
    return AppEffect::run("status", [repository = dependencies_.repository, path, read](AppEffect::Send send,
                                                                                       std::stop_token stop) {
        readStatus(*repository, path, read, send, stop);
    });
}

AppEffect AppReducer::loadBranches(const std::string& path) const {
    return AppEffect::run("branches", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                   std::stop_token stop) {
        try {
            send(WorkspaceAction::BranchesLoaded{repository->branches(path, stop)});
        } catch (...) {
            // The previous list stays; the tags are read all the same.
        }
        readTags(*repository, path, send, stop);
    });
}

AppEffect AppReducer::loadRemote(const std::string& path) const {
    return AppEffect::run("remote", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                 std::stop_token stop) {
        std::optional<std::string> url;
        try {
            url = repository->remoteURL(path, "origin", stop);
        } catch (...) {
            url.reset();
        }
        send(WorkspaceAction::RemoteLoaded{std::move(url)});
    });
}

AppEffect AppReducer::loadHistory(const std::string& path, std::int64_t skip) const {
    std::string id = skip == 0 ? "history" : "historyMore";
    return AppEffect::run(std::move(id), [repository = dependencies_.repository, path, skip](AppEffect::Send send,
                                                                                           std::stop_token stop) {
        std::vector<core::Commit> commits;
        try {
            commits = repository->history(path, skip, HistoryState::pageSize, stop);
        } catch (...) {
            if (!stop.stop_requested()) send(WorkspaceAction::HistoryFailed{ErrorText::describe(std::current_exception())});
            return;
        }
        send(WorkspaceAction::HistoryLoaded{std::move(commits), skip});
    });
}

AppEffect AppReducer::loadStashes(const std::string& path, std::int64_t shown) const {
    return AppEffect::run("stashes", [repository = dependencies_.repository, path, shown](AppEffect::Send send,
                                                                                         std::stop_token stop) {
        try {
            send(StashPage::read(*repository, path, stop, shown));
        } catch (...) {
            // A read stopped (its dialog closed, a newer read started) says
            // nothing.
            if (!stop.stop_requested()) send(WorkspaceAction::StashesFailed{ErrorText::describe(std::current_exception())});
        }
    });
}

AppEffect AppReducer::watch(const std::string& path) const {
    return AppEffect::run("watcher", [watcher = dependencies_.watcher, path](AppEffect::Send send,
                                                                            std::stop_token stop) {
        // Stopping the job ends the stream, and with it the watch.
        const auto changes = watcher->changes(path);
        while (const auto change = changes->next(stop)) {
            send(WorkspaceAction::FilesChanged{change->seenAt, change->refsChanged});
        }
    });
}

AppEffect AppReducer::watchWriteTurn(const std::string& path) const {
    return AppEffect::run("writeTurn", [repository = dependencies_.repository, path](AppEffect::Send send,
                                                                                  std::stop_token stop) {
        try {
            repository->watchWriteTurn(
                path, [&](const auto& holders) { send(WorkspaceAction::WriteTurnWaitChanged{path, holders}); },
                stop);
        } catch (...) {
            // Nothing to watch with: a write that waits still waits, unsaid.
        }
    });
}

AppEffect AppReducer::giveUpUnstartedWrites(const std::string& path) const {
    return AppEffect::giveUpWaiting(writeLane(path));
}

std::function<void(const std::string&)> AppReducer::laneGivenUp(
    std::shared_ptr<core::GitRepositoryClient> repository) {
    return [repository = std::move(repository)](const std::string& lane) {
        const std::string prefix = writeLane("");
        if (!repository || lane.compare(0, prefix.size(), prefix) != 0) return;
        repository->cancelWriteTurnWaits(lane.substr(prefix.size()));
    };
}

AppEffect AppReducer::autoFetch(std::chrono::milliseconds delay) const {
    return AppEffect::after("autofetch", delay, [](AppEffect::Send send, std::stop_token) {
        send(WorkspaceAction::AutoFetchTick{});
    });
}

}  // namespace tarv::features

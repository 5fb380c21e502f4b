// What the screen shows of a write while it runs and when it ends.
//
// A write with no band or text of its own is named in the status bar once
// it has run for `writeNamedAfter` (an undo from the key on), until its
// outcome is on screen: the
// state numbers it, its job says when it starts (its turn in the lane has
// come) and when it has ended (right after its outcome, in the same queue),
// and a timer of the runtime loop says when it has run long enough. A quick
// write never shows its name.
//
// A write's outcome lands on one frame: the parts of it that would show
// before the list (the emptied commit box, the sync button and the counts
// after a sync, a write's name) wait for the status read the write asked
// for, and land with it here (the toast waits the same way, see
// WorkspaceState::toastsAfterStatus).
#include <algorithm>
#include <string>
#include <utility>

#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {

namespace {

RunningWrite* numbered(WorkspaceState& workspace, std::int64_t number) {
    auto& writes = workspace.runningWrites;
    const auto found = std::find_if(writes.begin(), writes.end(),
                                    [number](const RunningWrite& write) { return write.number == number; });
    return found == writes.end() ? nullptr : &*found;
}

}  // namespace

AppEffect AppReducer::namedWrite(WorkspaceState& workspace, core::Text name, AppEffect write) {
    const std::string lane = writeLane(workspace.path);
    for (auto& job : write.jobs) {
        if (!job.isWrite || job.lane != lane) continue;
        const std::int64_t number = ++workspace.writesNumbered;
        workspace.runningWrites.push_back(RunningWrite{number, std::move(name)});
        job.work = [work = std::move(job.work), number, path = workspace.path](AppEffect::Send send,
                                                                               std::stop_token stop) {
            send(WorkspaceAction::WriteStarted{number, path});
            work(send, stop);
            send(WorkspaceAction::WriteEnded{number, path});
        };
        break;
    }
    return write;
}

AppEffect AppReducer::namedAtOnce(WorkspaceState& workspace, core::Text name, AppEffect write) {
    const std::size_t before = workspace.runningWrites.size();
    AppEffect named = namedWrite(workspace, std::move(name), std::move(write));
    if (workspace.runningWrites.size() > before) workspace.runningWrites.back().isNamed = true;
    return named;
}

AppEffect AppReducer::writeStarted(const WorkspaceState& workspace, std::int64_t number) const {
    const auto& writes = workspace.runningWrites;
    if (std::none_of(writes.begin(), writes.end(), [number](const RunningWrite& w) { return w.number == number; })) {
        return AppEffect::none();
    }
    return AppEffect::after("writeNamed " + std::to_string(number), writeNamedAfter,
                            [number, path = workspace.path](AppEffect::Send send, std::stop_token) {
        send(WorkspaceAction::WriteRunsLong{number, path});
    });
}

void AppReducer::writeRunsLong(WorkspaceState& workspace, std::int64_t number) const {
    if (RunningWrite* write = numbered(workspace, number)) write->isNamed = true;
}

void AppReducer::writeEnded(WorkspaceState& workspace, std::int64_t number) const {
    RunningWrite* write = numbered(workspace, number);
    if (!write) return;
    // Its outcome waits for the status read after it: so does its name.
    if (!workspace.toastsAfterStatus.empty()) {
        write->endsWithStatus = true;
        write->endsWithRead = workspace.toastsAfterStatus.back().read;
        return;
    }
    std::erase_if(workspace.runningWrites, [number](const RunningWrite& w) { return w.number == number; });
}

AppEffect AppReducer::outcomeAfterStatus(AppState& state, std::optional<std::int64_t> read) const {
    WorkspaceState& workspace = *state.workspace;
    // What waits for a later read than this one (none: the newest) waits on.
    const auto isDue = [&](std::int64_t awaited) { return !read || awaited <= *read; };
    std::erase_if(workspace.runningWrites,
                  [&](const RunningWrite& write) { return write.endsWithStatus && isDue(write.endsWithRead); });
    SyncState& sync = workspace.sync;
    if (isDue(sync.endedRead)) {
        sync.endedActivity.reset();
        if (!sync.activity) sync.countsBefore.reset();
    }
    if (!workspace.madeCommit || !isDue(workspace.madeCommit->read)) return AppEffect::none();
    auto made = std::exchange(workspace.madeCommit, std::nullopt);
    return committed(state, made->summary, made->amended, std::move(made->notice));
}

}  // namespace tarv::features

/*
 * Wraps AppReducer in a RecordingReducer that logs every reduction into a Log shared with the
 * harness, builds a Store over it with a ManualExecutor, and answers test queries from that log.
 * The executor and the log are linked only by order: job i of the executor is taken to be
 * startedIDs[i], which jobsWithID, runJob and settle all rely on. Tests send actions, run chosen
 * jobs or call settle, then read the last outcome or the whole action list.
 */
#include "Support/AppStoreHarness.hpp"

#include <stdexcept>
#include <utility>

namespace tarv::testing {

using features::AppAction;
using features::AppEffect;
using features::AppState;

// Delegates to the real reducer first, then copies the effect's job ids, cancelled ids and
// given-up lanes into the log. Ids are appended to startedIDs in the effect's job order, the order
// the lookups below take as the executor's.
AppEffect AppStoreHarness::RecordingReducer::reduce(AppState& state, AppAction action) const {
    Reduction reduction{action, {}, {}, {}};
    AppEffect effect = reducer.reduce(state, std::move(action));
    // A job with no id is logged as "-", so tests find anonymous jobs with jobsWithID("-").
    for (const auto& job : effect.jobs) reduction.jobIds.push_back(job.id.value_or("-"));
    reduction.cancelledIDs = effect.cancelledIDs;
    reduction.givenUpLanes = effect.givenUpLanes;
    log->startedIDs.insert(log->startedIDs.end(), reduction.jobIds.begin(), reduction.jobIds.end());
    log->reductions.push_back(std::move(reduction));
    return effect;
}

const std::set<std::string>& AppStoreHarness::longLivedJobs() {
    static const std::set<std::string> ids{"credentials", "watcher", "writeTurn", "autofetch", "registryFollow"};
    return ids;
}

AppStoreHarness::AppStoreHarness(AppState initial) : AppStoreHarness(FakePorts{}, std::nullopt, std::move(initial)) {}

AppStoreHarness::AppStoreHarness(FakePorts givenFakes, std::optional<features::Dependencies> dependencies,
                                 AppState initial)
    : fakes(std::move(givenFakes)) {
    // Given dependencies replace the fakes' ones wholesale; the reducer gets a copy of the log_
    // pointer, so it and the harness share one Log.
    RecordingReducer reducer{features::AppReducer(dependencies ? std::move(*dependencies) : fakes.dependencies()),
                             log_};
    store_ = std::make_unique<features::Store<RecordingReducer>>(std::move(initial), std::move(reducer), executor_);
}

void AppStoreHarness::send(AppAction action) { store_->send(std::move(action)); }

// The end a write's job reports after its outcome names nothing new: the
// reduction before it is the outcome's.
const AppStoreHarness::Reduction& AppStoreHarness::lastOutcome() const {
    const auto& reductions = log_->reductions;
    if (reductions.empty()) throw std::logic_error("AppStoreHarness: nothing reduced yet");
    // Walks from the newest reduction back, passing over WorkspaceAction::WriteEnded. For
    // reductions [Commit, WriteEnded] it returns Commit's.
    for (auto it = reductions.rbegin(); it != reductions.rend(); ++it) {
        const auto* action = std::get_if<features::WorkspaceAction>(&it->action.value);
        if (!action || !std::holds_alternative<features::WorkspaceAction::WriteEnded>(action->value)) return *it;
    }
    // Reached only when every reduction is a WriteEnded; the newest is returned then.
    return reductions.back();
}

const std::vector<std::string>& AppStoreHarness::lastJobIds() const { return lastOutcome().jobIds; }

const std::vector<std::string>& AppStoreHarness::lastCancelledIDs() const { return lastOutcome().cancelledIDs; }

const std::vector<std::string>& AppStoreHarness::lastGivenUpLanes() const {
    // Unlike lastJobIds and lastCancelledIDs, this reads the newest reduction even when it is a
    // WriteEnded.
    if (log_->reductions.empty()) throw std::logic_error("AppStoreHarness: nothing reduced yet");
    return log_->reductions.back().givenUpLanes;
}

std::vector<AppAction> AppStoreHarness::reducedActions() const {
    std::vector<AppAction> actions;
    actions.reserve(log_->reductions.size());
    for (const auto& reduction : log_->reductions) actions.push_back(reduction.action);
    return actions;
}

std::vector<std::size_t> AppStoreHarness::jobsWithID(const std::string& id) const {
    std::vector<std::size_t> indexes;
    for (std::size_t i = 0; i < log_->startedIDs.size(); ++i) {
        if (log_->startedIDs[i] == id) indexes.push_back(i);
    }
    return indexes;
}

bool AppStoreHarness::runJob(const std::string& id) {
    const auto indexes = jobsWithID(id);
    // Only the newest job under the id is considered: if it already ran, this returns false even
    // when an older job with that id has not.
    if (indexes.empty() || executor_->job(indexes.back()).ran) return false;
    executor_->runJob(indexes.back());
    return true;
}

void AppStoreHarness::settle(const std::set<std::string>& skipping) {
    bool progressed = true;
    while (progressed) {
        progressed = false;
        for (std::size_t i = 0; i < executor_->jobCount(); ++i) {
            // startedIDs.at throws when the executor holds more jobs than the log has ids, so the
            // two must stay in step.
            if (executor_->job(i).ran || skipping.count(log_->startedIDs.at(i)) > 0 || executor_->waitsForLane(i)) {
                continue;
            }
            executor_->runJob(i);
            progressed = true;
        }
        // Draining reduces posted actions, which may start new jobs, so the loop goes round until
        // a pass neither runs a job nor drains a closure; skipping the long-lived ids is what lets
        // it end.
        if (executor_->drain() > 0) progressed = true;
    }
}

}  // namespace tarv::testing

/*
 * Simulates the live executor's scheduling on the test's thread. `start` records each job in
 * `jobs_` in start order with a started flag, and nothing runs until the test calls `runJob`,
 * `runAllJobs` or `drain`. Ending a lane job marks that lane's next job started and queues a
 * closure in `posted_` that lets the lane's followers go once no job of it is left.
 */
#include "Support/ManualExecutor.hpp"

#include <chrono>
#include <stdexcept>
#include <utility>

namespace tarv::testing {

void ManualExecutor::start(features::EffectExecutor::Job job) {
    const bool timer = job.delay > std::chrono::milliseconds::zero();
    const bool follows = job.after.has_value();
    // A new follower also parks behind unstarted followers of the same lane, since `laneHolds`
    // counts them.
    const bool parked = follows && laneHolds(*job.after);
    jobs_.push_back(Job{std::move(job)});
    // Example: lane "a" holds unrun job 0, so job 1 of "a" gets started false because
    // `waitsForLane(1)` finds job 0.
    jobs_.back().started = !timer && (follows ? !parked : !waitsForLane(jobs_.size() - 1));
}

bool ManualExecutor::laneHolds(const std::string& lane) const {
    for (const Job& other : jobs_) {
        if (other.ran) continue;
        if (other.lane == lane || (other.after == lane && !other.started)) return true;
    }
    return false;
}

void ManualExecutor::post(std::function<void()> closure) { posted_.push_back(std::move(closure)); }

void ManualExecutor::giveUpWaiting(const std::string& lane) { giveUp(lane); }

void ManualExecutor::giveUpEveryWaiting() { giveUp(std::nullopt); }

void ManualExecutor::giveUp(const std::optional<std::string>& lane) {
    for (Job& job : jobs_) {
        // Only writes still waiting are hit, and only their write stop is requested, so such a job
        // still runs its body.
        if (job.started || !job.write || !job.lane || (lane && *job.lane != *lane)) continue;
        job.write->request_stop();
    }
}

bool ManualExecutor::waitsForLane(std::size_t index) const {
    const Job& job = jobs_.at(index);
    // A follower waits until `letGo` marks it started or ends it.
    if (job.after) return !job.started && !job.ran;
    if (!job.lane) return false;
    for (std::size_t i = 0; i < index; ++i) {
        if (jobs_[i].lane == job.lane && !jobs_[i].ran) return true;
    }
    return false;
}

void ManualExecutor::runJob(std::size_t index) {
    Job& job = jobs_.at(index);
    if (job.ran) throw std::logic_error("job already ran");
    if (waitsForLane(index)) throw std::logic_error("job waits for an earlier job of its lane");
    // Stopped before starting: its body is skipped, but its end is still posted below.
    if (!job.started && job.stop.stop_requested()) job.skipped = true;
    job.started = true;
    job.ran = true;
    // Taken out before the body runs, because the body may start more jobs; the steps after it
    // read only these locals.
    auto body = std::move(job.body);
    auto done = std::move(job.done);
    auto stop = job.stop;
    const auto lane = job.lane;
    if (!job.skipped) body(stop.get_token());
    posted_.push_back(std::move(done));
    if (!lane) return;
    // The lane's next job is marked started before any follower is let go.
    startNextInLane(*lane);
    // Let go from the queue, after what the lane's jobs sent.
    for (const Job& follower : jobs_) {
        if (follower.after != lane || follower.started || follower.ran) continue;
        // At most one closure per job end, queued after its end notice; `startFollowers` checks
        // the lane again when the drain reaches it.
        posted_.push_back([this, lane = *lane] { startFollowers(lane); });
        return;
    }
}

void ManualExecutor::dropUnstarted(Job& job) {
    job.ran = true;
    job.skipped = true;
    job.body = nullptr;
    posted_.push_back(std::move(job.done));
}

void ManualExecutor::startFollowers(const std::string& lane) {
    for (const Job& other : jobs_) {
        if (other.lane == lane && !other.ran) return;  // its end lets them go
    }
    releaseFollowers(lane);
}

void ManualExecutor::releaseFollowers(const std::string& lane) {
    for (Job& follower : jobs_) {
        if (follower.after == lane) letGo(follower);
    }
}

void ManualExecutor::boundsPass() {
    for (Job& follower : jobs_) {
        if (follower.after && follower.afterAtMost) letGo(follower);
    }
}

void ManualExecutor::letGo(Job& follower) {
    if (follower.started || follower.ran) return;
    if (!follower.stop.stop_requested()) {
        follower.started = true;
        return;
    }
    // Replaced while it waited: it never starts.
    dropUnstarted(follower);
}

void ManualExecutor::startNextInLane(const std::string& lane) {
    for (std::size_t i = 0; i < jobs_.size(); ++i) {
        Job& next = jobs_[i];
        if (next.lane != lane || next.ran) continue;
        if (!next.stop.stop_requested()) {
            next.started = true;
            return;
        }
        // Stopped while it waited: it never starts, and the lane moves on.
        dropUnstarted(next);
    }
}

void ManualExecutor::runAllJobs() {
    for (bool progress = true; progress;) {
        progress = false;
        for (std::size_t i = 0; i < jobs_.size(); ++i) {
            // Repeats because a run can start new jobs or free the next job of its lane; followers
            // not yet let go are skipped.
            if (jobs_[i].ran || waitsForLane(i)) continue;
            runJob(i);
            progress = true;
        }
    }
}

std::size_t ManualExecutor::drain() {
    std::size_t ran = 0;
    // Closures posted while draining also run before this returns.
    while (!posted_.empty()) {
        auto closure = std::move(posted_.front());
        posted_.pop_front();
        closure();
        ++ran;
    }
    return ran;
}

}  // namespace tarv::testing

#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

namespace tarv::features {

// A description of asynchronous work returned by a reducer: jobs to start,
// in order, ids of running jobs to cancel, in order, and lanes whose waiting
// writes are given up.
//
// A job runs as soon as the executor has a worker for it, unless it names a
// lane: the jobs of one lane run one at a time, in the order they were
// started. A job that follows a lane starts only once that lane has no job
// running or waiting (it holds no place in the lane), or, given a bound,
// once it has waited that long, beside the lane's jobs. A timer is a job
// that starts once its delay has passed. A write
// is never stopped: replacing or cancelling it only forgets it, so it runs
// to its end and reports. Any other job that is replaced or cancelled is
// stopped: if it has not started it never starts, and nothing it sends
// afterwards is reduced.
template <class Action>
struct Effect {
    // Posts an action back to the store; safe to call from any thread, only
    // while the job's work runs.
    using Send = std::function<void(Action)>;
    // A job's body. Runs off the main thread; `stop` fires when the job is
    // cancelled or replaced. It must not throw: failures become actions.
    using Work = std::function<void(Send, std::stop_token)>;

    struct Job {
        std::optional<std::string> id;  // nil: anonymous job
        Work work;
        std::optional<std::string> lane;  // nil: runs beside every other job
        bool isWrite = false;
        std::chrono::milliseconds delay{0};  // a timer's wait before it starts
        std::optional<std::string> after = std::nullopt;  // the lane it waits to be idle
        // How long it waits for that lane at most (none: until it is idle).
        std::optional<std::chrono::milliseconds> afterAtMost = std::nullopt;
    };

    std::vector<Job> jobs;
    std::vector<std::string> cancelledIDs;
    // Jobs stopped even when they are writes, and forgotten.
    std::vector<std::string> interruptedIDs;
    // Jobs asked to stop, even when they are writes, whose outcome is still
    // reduced (the user's own cancel: the job says how it ended).
    std::vector<std::string> stoppedIDs;
    // Lanes whose writes that have not started yet are given up, before
    // this effect's jobs start: each still runs when its turn in the lane
    // comes, in order, with its stop requested, so it says how it ended
    // (a write that sees its stop before it does anything writes nothing).
    // The write running in the lane is left alone.
    std::vector<std::string> givenUpLanes;
    // Lanes whose followers waiting for them start now, beside the lane's
    // jobs, after this effect's jobs were started.
    std::vector<std::string> releasedLanes;

    static Effect none() { return {}; }

    static Effect run(std::optional<std::string> id, Work work) {
        Effect effect;
        effect.jobs.push_back(Job{std::move(id), std::move(work), std::nullopt, false, std::chrono::milliseconds(0)});
        return effect;
    }

    // A write of lane `lane`: never stopped, run after the lane's earlier jobs.
    static Effect write(std::string id, std::string lane, Work work) {
        Effect effect;
        effect.jobs.push_back(Job{std::move(id), std::move(work), std::move(lane), true, std::chrono::milliseconds(0)});
        return effect;
    }

    // A read that starts once the writes of lane `lane` have all ended (those
    // asked for after it too), so that it sees what they did. Asked for
    // again under its id while it waits, it is replaced without having run:
    // any number of requests during the writes make one read after them.
    // With `atMost`, the reads that wait for the lane start once the first
    // of them has waited that long, beside the writes still running.
    static Effect afterWrites(std::string id, std::string lane, Work work,
                              std::optional<std::chrono::milliseconds> atMost = std::nullopt) {
        Effect effect;
        effect.jobs.push_back(Job{std::move(id), std::move(work), std::nullopt, false, std::chrono::milliseconds(0),
                                  std::move(lane), atMost});
        return effect;
    }

    // The reads that wait for lane `lane` start now, beside its jobs: what
    // they wait for no longer tells them anything they need.
    static Effect releaseFollowers(std::string lane) {
        Effect effect;
        effect.releasedLanes.push_back(std::move(lane));
        return effect;
    }

    // A timer: `work` starts once `delay` has passed, unless it was stopped.
    static Effect after(std::optional<std::string> id, std::chrono::milliseconds delay, Work work) {
        Effect effect;
        effect.jobs.push_back(Job{std::move(id), std::move(work), std::nullopt, false, delay});
        return effect;
    }

    static Effect cancel(std::string id) {
        Effect effect;
        effect.cancelledIDs.push_back(std::move(id));
        return effect;
    }

    // Stops the job `id` even when it is a write, and forgets it: for the
    // user's cancel of a write whose work honours its stop only where
    // stopping loses nothing (a pull while it fetches, a push).
    static Effect interrupt(std::string id) {
        Effect effect;
        effect.interruptedIDs.push_back(std::move(id));
        return effect;
    }

    // Asks the job `id` to stop, even when it is a write, and keeps it: what
    // it reports afterwards is reduced, so a job that stops only where
    // stopping loses nothing (a pull while it fetches) tells whether it
    // stopped or ran to its end.
    static Effect stop(std::string id) {
        Effect effect;
        effect.stoppedIDs.push_back(std::move(id));
        return effect;
    }

    // Gives up the writes of lane `lane` that have not started.
    static Effect giveUpWaiting(std::string lane) {
        Effect effect;
        effect.givenUpLanes.push_back(std::move(lane));
        return effect;
    }

    static Effect merge(std::vector<Effect> effects) {
        Effect merged;
        for (auto& effect : effects) {
            for (auto& job : effect.jobs) merged.jobs.push_back(std::move(job));
            for (auto& id : effect.cancelledIDs) merged.cancelledIDs.push_back(std::move(id));
            for (auto& id : effect.interruptedIDs) merged.interruptedIDs.push_back(std::move(id));
            for (auto& id : effect.stoppedIDs) merged.stoppedIDs.push_back(std::move(id));
            for (auto& lane : effect.givenUpLanes) merged.givenUpLanes.push_back(std::move(lane));
            for (auto& lane : effect.releasedLanes) merged.releasedLanes.push_back(std::move(lane));
        }
        return merged;
    }

    template <class... E>
        requires(std::is_same_v<std::remove_cvref_t<E>, Effect> && ...)
    static Effect merge(E&&... effects) {
        std::vector<Effect> list;
        list.reserve(sizeof...(E));
        (list.push_back(std::forward<E>(effects)), ...);
        return merge(std::move(list));
    }

    // Lifts the effect into another action type: each job keeps its id, lane,
    // kind, delay and the lane it follows (with its bound), and sends
    // `transform(action)` for every action it sends.
    template <class NewAction>
    Effect<NewAction> map(std::function<NewAction(Action)> transform) const {
        Effect<NewAction> mapped;
        mapped.cancelledIDs = cancelledIDs;
        mapped.interruptedIDs = interruptedIDs;
        mapped.stoppedIDs = stoppedIDs;
        mapped.givenUpLanes = givenUpLanes;
        mapped.releasedLanes = releasedLanes;
        for (const auto& job : jobs) {
            auto work = job.work;
            mapped.jobs.push_back(typename Effect<NewAction>::Job{
                job.id, [work, transform](typename Effect<NewAction>::Send send, std::stop_token stop) {
                    work([send, transform](Action action) { send(transform(std::move(action))); }, stop);
                },
                job.lane, job.isWrite, job.delay, job.after, job.afterAtMost});
        }
        return mapped;
    }

    bool isEmpty() const {
        return jobs.empty() && cancelledIDs.empty() && interruptedIDs.empty() && stoppedIDs.empty() &&
               givenUpLanes.empty() && releasedLanes.empty();
    }
};

}  // namespace tarv::features

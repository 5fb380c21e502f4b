#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>

namespace tarv::features {

// Where a Store runs its jobs, off the store's thread (or, for tests, when
// the test says). `post` queues a closure to run on the main thread after
// the current work, first in, first out.
//
// `start` takes a job and, once it is due (at once, or after `delay` for a
// timer) and its lane is free, runs `body` with a token of `stop`; then it
// posts `done` to the main thread. The jobs of one lane run one at a time in
// the order they were started. A job with `after` starts only once that lane
// has no job running or waiting, whenever they were started, or, with
// `afterAtMost`, once the first of the lane's waiting followers has waited
// that long; `releaseFollowers` starts them at once. A job whose
// stop was requested before it started never runs; its `done` is posted all
// the same.
//
// `giveUpWaiting` gives up the writes of a lane that have not started: each
// gets its `write` stop requested and still runs when its turn comes, in
// order, so that it can say how it ended. The job running in the lane, and
// jobs that are not writes, are left alone here; a live executor then has
// the lane's writes held beyond it given up (LiveEffectExecutor). It is the
// one way the program gives writes up.
class EffectExecutor {
public:
    struct Job {
        std::stop_source stop;
        std::function<void(std::stop_token)> body;
        std::function<void()> done;
        std::optional<std::string> lane;
        std::chrono::milliseconds delay{0};
        // A write's own stop, the one its body watches; none for a job that
        // is not a write.
        std::optional<std::stop_source> write;
        // The lane this job waits to be idle before it starts; it is not
        // one of the lane's jobs.
        std::optional<std::string> after = std::nullopt;
        // How long it waits for that lane at most (none: until it is idle).
        std::optional<std::chrono::milliseconds> afterAtMost = std::nullopt;
    };

    virtual ~EffectExecutor() = default;
    virtual void start(Job job) = 0;
    virtual void post(std::function<void()> closure) = 0;
    // Gives up the waiting writes of `lane`.
    virtual void giveUpWaiting(const std::string& lane) = 0;
    // Gives up the waiting writes of every lane.
    virtual void giveUpEveryWaiting() = 0;
    // Starts the jobs that wait for `lane` to be idle (one stopped meanwhile
    // only reports its end), beside the lane's jobs.
    virtual void releaseFollowers(const std::string& lane) = 0;
};

}  // namespace tarv::features

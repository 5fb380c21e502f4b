#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarv::features {

// The workers, the jobs waiting for one, and the lanes. A lane is in `lanes`
// while one of its jobs runs or waits for a worker; the jobs behind it wait
// in its queue there, and the jobs that follow it in `followers` until it
// leaves `lanes`, until the bound of one of them has passed since the first
// was parked, or until they are released. Shared by the workers, so it
// outlives the executor until the last job has ended.
class LiveEffectExecutor::Pool : public std::enable_shared_from_this<Pool> {
public:
    using Clock = std::chrono::steady_clock;

    Pool(std::shared_ptr<core::MainQueue> queue, Limits limits, LaneGivenUp laneGivenUp)
        : queue_(std::move(queue)), limits_(limits), laneGivenUp_(std::move(laneGivenUp)) {}

    void accept(Job job) {
        std::lock_guard lock(mutex_);
        ++unfinished_;
        if (job.after && (lanes_.contains(*job.after) || followers_.contains(*job.after))) {
            std::string lane = *job.after;
            follow(lane, std::move(job));
            return;
        }
        if (job.lane) {
            const auto [lane, isNew] = lanes_.try_emplace(*job.lane);
            if (!isNew) {
                lane->second.push_back(std::move(job));
                return;
            }
        }
        makeReady(std::move(job));
    }

    // A timer that has come: runs as a job unless it was stopped meanwhile.
    void due(Job job) {
        if (job.stop.stop_requested()) {
            queue_->post(std::move(job.done));
            return;
        }
        accept(std::move(job));
    }

    // The writes of `lane` (none: of every lane) that wait for a worker or
    // for their lane get their stop requested; they still run in their turn.
    // Under the lock, so that none of them starts meanwhile: a job that has
    // not started has nothing that its stop could call back. Then, so that
    // the write the lane lets go cannot hand its place to the next, the
    // lanes' writes held outside the program's queue are given up.
    void giveUpWaiting(const std::optional<std::string>& lane) {
        std::vector<std::string> given;
        {
            std::lock_guard lock(mutex_);
            for (auto& ready : ready_) giveUp(ready.job, lane);
            for (auto& [name, waiting] : lanes_) {
                for (auto& job : waiting) giveUp(job, lane);
                if (!lane) given.push_back(name);
            }
        }
        if (lane) given.push_back(*lane);
        if (!laneGivenUp_) return;
        for (const auto& name : given) laneGivenUp_(name);
    }

    // On the main thread: the followers of `lane` start now.
    void releaseFollowers(const std::string& lane) {
        std::lock_guard lock(mutex_);
        letGo(followers_.find(lane));
    }

    void close() {
        std::lock_guard lock(mutex_);
        closing_ = true;
        work_.notify_all();
    }

    std::size_t unfinished() const {
        std::lock_guard lock(mutex_);
        return unfinished_;
    }

    // The followers stopped meanwhile end first: their release may wait in
    // the main queue, which the waiting thread does not serve.
    bool waitForIdle(std::chrono::milliseconds limit) {
        std::unique_lock lock(mutex_);
        for (auto& [lane, waiting] : followers_) {
            if (!lanes_.contains(lane)) endStopped(waiting.jobs);
        }
        std::erase_if(followers_, [](const auto& entry) { return entry.second.jobs.empty(); });
        if (unfinished_ == 0) return true;
        return idle_.wait_for(lock, limit, [&] { return unfinished_ == 0; });
    }

    std::size_t workers() const {
        std::lock_guard lock(mutex_);
        return workers_;
    }

private:
    struct Ready {
        Job job;
        Clock::time_point since;
    };

    static void giveUp(Job& job, const std::optional<std::string>& lane) {
        if (job.write && job.lane && (!lane || *job.lane == *lane)) job.write->request_stop();
    }

    // The jobs that wait for one lane to be idle. `round` names this wait
    // of the lane's followers: the bound's timer lets go only the wait it
    // was set in, and is set once per wait (`timed`).
    struct Followers {
        std::vector<Job> jobs;
        std::uint64_t round = 0;
        bool timed = false;
    };

    // Called with the lock held: `job` waits for `lane` to be idle, or for
    // the bound of the first of the lane's followers that has one, counted
    // from when that one was parked: requests repeated during a long write
    // are held no longer than the first. The followers replaced meanwhile
    // end now rather than with the lane, so that those requests hold
    // nothing.
    void follow(const std::string& lane, Job job) {
        const auto [entry, isNew] = followers_.try_emplace(lane);
        Followers& waiting = entry->second;
        if (isNew) waiting.round = ++rounds_;
        endStopped(waiting.jobs);
        const auto bound = job.afterAtMost;
        waiting.jobs.push_back(std::move(job));
        if (!bound || waiting.timed) return;
        waiting.timed = true;
        queue_->postAfter(*bound, [weak = weak_from_this(), lane, round = waiting.round] {
            if (const auto pool = weak.lock()) pool->boundPassed(lane, round);
        });
    }

    // On the main thread, once a follower's bound has passed.
    void boundPassed(const std::string& lane, std::uint64_t round) {
        std::lock_guard lock(mutex_);
        const auto parked = followers_.find(lane);
        if (parked == followers_.end() || parked->second.round != round) return;
        letGo(parked);
    }

    // Called with the lock held: the followers at `parked` become ready (one
    // stopped meanwhile only reports its end).
    void letGo(std::map<std::string, Followers>::iterator parked) {
        if (parked == followers_.end()) return;
        std::vector<Job> jobs = std::move(parked->second.jobs);
        followers_.erase(parked);
        for (auto& job : jobs) makeReady(std::move(job));
    }

    // Called with the lock held: the parked jobs whose stop was requested
    // report their end now.
    void endStopped(std::vector<Job>& waiting) {
        std::erase_if(waiting, [&](Job& parked) {
            if (!parked.stop.stop_requested()) return false;
            queue_->post(std::move(parked.done));
            if (--unfinished_ == 0) idle_.notify_all();
            return true;
        });
    }

    // Called with the lock held.
    void makeReady(Job job) {
        ready_.push_back(Ready{std::move(job), Clock::now()});
        if (ready_.size() <= idleWorkers_) {
            work_.notify_one();
        } else if (workers_ < limits_.workers) {
            spawn();
        } else if (!reliefSet_) {
            reliefSet_ = true;
            queue_->postAfter(limits_.patience, [weak = weak_from_this()] {
                if (const auto pool = weak.lock()) pool->relieve();
            });
        }
    }

    // On the main thread, `patience` after every worker was found busy: a
    // job still waiting that long gets a thread of its own.
    void relieve() {
        std::lock_guard lock(mutex_);
        reliefSet_ = false;
        if (ready_.size() <= idleWorkers_) return;
        if (Clock::now() - ready_.front().since >= limits_.patience) spawn();
        if (ready_.size() > idleWorkers_) {
            reliefSet_ = true;
            queue_->postAfter(limits_.patience, [weak = weak_from_this()] {
                if (const auto pool = weak.lock()) pool->relieve();
            });
        }
    }

    // Called with the lock held.
    void spawn() {
        ++workers_;
        std::thread([pool = shared_from_this()] { pool->work(); }).detach();
    }

    void work() {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (ready_.empty() && !closing_ && workers_ <= limits_.workers) {
                ++idleWorkers_;
                work_.wait(lock);
                --idleWorkers_;
            }
            if (ready_.empty()) break;
            Job job = std::move(ready_.front().job);
            ready_.pop_front();
            lock.unlock();
            run(job);
            lock.lock();
            ended(job.lane);
        }
        --workers_;
    }

    // Without the lock. A job stopped before it started never runs.
    void run(Job& job) {
        if (!job.stop.stop_requested()) job.body(job.stop.get_token());
        job.body = nullptr;  // release captured ports before reporting the end
        queue_->post(std::move(job.done));
    }

    // Called with the lock held: the lane's next job becomes ready.
    void ended(const std::optional<std::string>& lane) {
        if (lane) {
            const auto found = lanes_.find(*lane);
            if (found->second.empty()) {
                lanes_.erase(found);
                releaseLater(*lane);
            } else {
                Job next = std::move(found->second.front());
                found->second.pop_front();
                makeReady(std::move(next));
            }
        }
        if (--unfinished_ == 0) idle_.notify_all();
    }

    // Called with the lock held, once `lane` is idle. Its followers are let
    // go from the main queue, after what the lane's last job sent: the
    // reduction of a write's outcome, which often asks for the same read
    // again, replaces a parked follower (which then never starts) rather
    // than one already running.
    void releaseLater(const std::string& lane) {
        const auto parked = followers_.find(lane);
        if (parked == followers_.end()) return;
        endStopped(parked->second.jobs);
        if (parked->second.jobs.empty()) {
            followers_.erase(parked);
            return;
        }
        queue_->post([weak = weak_from_this(), lane] {
            if (const auto pool = weak.lock()) pool->releaseIfIdle(lane);
        });
    }

    // On the main thread: the followers of `lane` become ready (one stopped
    // meanwhile only reports its end), unless a job of the lane came
    // meanwhile, whose end lets them go.
    void releaseIfIdle(const std::string& lane) {
        std::lock_guard lock(mutex_);
        if (lanes_.contains(lane)) return;
        letGo(followers_.find(lane));
    }

    const std::shared_ptr<core::MainQueue> queue_;
    const Limits limits_;
    const LaneGivenUp laneGivenUp_;
    mutable std::mutex mutex_;
    std::condition_variable work_;
    mutable std::condition_variable idle_;
    std::deque<Ready> ready_;
    std::map<std::string, std::deque<Job>> lanes_;
    std::map<std::string, Followers> followers_;
    std::uint64_t rounds_ = 0;
    std::size_t unfinished_ = 0;
    std::size_t workers_ = 0;
    std::size_t idleWorkers_ = 0;
    bool reliefSet_ = false;
    bool closing_ = false;
};

LiveEffectExecutor::LiveEffectExecutor(std::shared_ptr<core::MainQueue> queue)
    : LiveEffectExecutor(std::move(queue), Limits()) {}

LiveEffectExecutor::LiveEffectExecutor(std::shared_ptr<core::MainQueue> queue, Limits limits)
    : LiveEffectExecutor(std::move(queue), limits, LaneGivenUp()) {}

LiveEffectExecutor::LiveEffectExecutor(std::shared_ptr<core::MainQueue> queue, Limits limits,
                                       LaneGivenUp laneGivenUp)
    : queue_(queue), pool_(std::make_shared<Pool>(std::move(queue), limits, std::move(laneGivenUp))) {}

LiveEffectExecutor::~LiveEffectExecutor() { pool_->close(); }

void LiveEffectExecutor::start(Job job) {
    if (job.delay <= std::chrono::milliseconds::zero()) {
        pool_->accept(std::move(job));
        return;
    }
    const auto delay = job.delay;
    // Weak: the queue the pool holds must not hold the pool.
    queue_->postAfter(delay, [weak = std::weak_ptr<Pool>(pool_), job = std::move(job)]() mutable {
        if (const auto pool = weak.lock()) pool->due(std::move(job));
    });
}

void LiveEffectExecutor::post(std::function<void()> closure) { queue_->post(std::move(closure)); }

void LiveEffectExecutor::giveUpWaiting(const std::string& lane) { pool_->giveUpWaiting(lane); }

void LiveEffectExecutor::giveUpEveryWaiting() { pool_->giveUpWaiting(std::nullopt); }

void LiveEffectExecutor::releaseFollowers(const std::string& lane) { pool_->releaseFollowers(lane); }

std::size_t LiveEffectExecutor::runningCount() const { return pool_->unfinished(); }

bool LiveEffectExecutor::waitForIdle(std::chrono::milliseconds limit) const { return pool_->waitForIdle(limit); }

std::size_t LiveEffectExecutor::workerCount() const { return pool_->workers(); }

}  // namespace tarv::features

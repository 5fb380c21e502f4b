/*
 * Lets one caller at a time run the locator outside the mutex, while the others wait on `settled_`
 * until an executor is cached or that lookup ends. `cached_` and `locating_` are the state they
 * share. Both change only under `mutex_`, and every change is followed by `notify_all` so that
 * waiters check again.
 */
#include "TarvEngine/Service/GitExecutorProvider.hpp"

#include "TarvCore/Concurrency/CancellationError.hpp"
#include "TarvEngine/Service/FolderCheckingRunner.hpp"

namespace tarv::engine {

// The runner is wrapped once here, so every executor handed out, the unconfirmed one included,
// shares that wrapped runner.
GitExecutorProvider::GitExecutorProvider(GitLocator locator, std::shared_ptr<core::ProcessRunning> runner,
                                         std::optional<GitEnvironment::Isolation> isolation,
                                         std::optional<GitEnvironment::Askpass> askpass,
                                         std::map<std::string, std::string> extraEnvironment)
    : locator_(std::move(locator)),
      runner_(FolderCheckingRunner::wrapping(std::move(runner))),
      isolation_(std::move(isolation)),
      askpass_(std::move(askpass)),
      extraEnvironment_(std::move(extraEnvironment)) {}

GitExecutor GitExecutorProvider::executor(std::stop_token stop) {
    {
        std::unique_lock lock(mutex_);
        // After a failed lookup, `locating_` is false and nothing is cached, so a waiter passes
        // the predicate and becomes the next locator itself. The wait returns false only when
        // stopped before that.
        if (!settled_.wait(lock, stop, [this] { return cached_ || !locating_; })) throw core::CancellationError{};
        if (cached_) return *cached_;
        locating_ = true;
    }
    // The lookup runs without the lock; callers arriving meanwhile wait on
    // `settled_` for its answer.
    std::optional<GitInstallation> installation;
    try {
        installation = locator_.locate(stop);
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            // Clearing the flag before rethrowing keeps later callers from waiting forever on a
            // lookup that has ended.
            locating_ = false;
        }
        settled_.notify_all();
        throw;
    }
    GitExecutor executor{runner_, std::move(*installation), isolation_, askpass_, extraEnvironment_};
    {
        std::lock_guard lock(mutex_);
        cached_ = executor;
        locating_ = false;
    }
    settled_.notify_all();
    return executor;
}

std::optional<GitExecutor> GitExecutorProvider::located() {
    std::lock_guard lock(mutex_);
    return cached_;
}

bool GitExecutorProvider::lookingUp() {
    std::lock_guard lock(mutex_);
    return locating_;
}

// No git is run here: the path is taken as found, with a default version.
std::optional<GitExecutor> GitExecutorProvider::unconfirmed() const {
    auto path = locator_.firstCandidate();
    if (!path) return std::nullopt;
    return GitExecutor{runner_, GitInstallation{std::move(*path), core::GitVersion{}}, isolation_, askpass_,
                       extraEnvironment_};
}

}  // namespace tarv::engine

#pragma once

// What a client's watchWriteTurn reports, collected on a thread of its own,
// for tests of writes that wait for another program's turn.

#include <sys/types.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"

namespace tarv::engine::testing {

class TurnReports {
public:
    TurnReports(GitRepositoryClientLive& client, const std::string& path)
        : thread_([this, &client, path](std::stop_token stop) {
              client.watchWriteTurn(
                  path,
                  [this](const std::optional<std::vector<core::MarkHolder>>& holders) {
                      std::lock_guard lock(mutex_);
                      seen_.push_back(holders);
                      changed_.notify_all();
                  },
                  stop);
          }) {}

    // Waits until the last report names `pid` among the holders (a hang is
    // the test's own timeout to catch); that holder.
    core::MarkHolder awaitHolder(pid_t pid) {
        std::unique_lock lock(mutex_);
        core::MarkHolder found;
        changed_.wait(lock, [&] {
            if (seen_.empty() || !seen_.back()) return false;
            const auto& holders = *seen_.back();
            const auto it = std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.pid == pid; });
            if (it == holders.end()) return false;
            found = *it;
            return true;
        });
        return found;
    }
    // Whether any report so far named `pid` among the holders.
    bool everNamed(pid_t pid) {
        std::lock_guard lock(mutex_);
        return std::any_of(seen_.begin(), seen_.end(), [&](const auto& holders) {
            return holders && std::any_of(holders->begin(), holders->end(), [&](const auto& h) { return h.pid == pid; });
        });
    }
    // Waits until the last report says no write waits.
    void awaitNoWait() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !seen_.empty() && !seen_.back(); });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::optional<std::vector<core::MarkHolder>>> seen_;
    std::jthread thread_;
};

}  // namespace tarv::engine::testing

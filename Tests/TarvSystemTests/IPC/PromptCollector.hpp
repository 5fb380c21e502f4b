#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "TarvCore/Concurrency/Channel.hpp"
#include "TarvCore/Models/CredentialPrompt.hpp"

namespace tarv::testing {

// Drains a prompt stream on its own thread so that tests can wait for
// prompts and see when the stream ends.
class PromptCollector {
public:
    explicit PromptCollector(std::shared_ptr<core::Channel<core::CredentialPrompt>> stream)
        : stream_(std::move(stream)), thread_([this](std::stop_token stop) { drain(stop); }) {}

    // Waits until `count` prompts have arrived; true then. Prompts that
    // never come are the test's own timeout to catch.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return prompts_.size() >= count; });
        return true;
    }

    // Waits until the stream has ended; true then (an end that never comes
    // is the test's own timeout to catch).
    bool waitForEnd() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return ended_; });
        return true;
    }

    std::vector<core::CredentialPrompt> prompts() const {
        std::lock_guard lock(mutex_);
        return prompts_;
    }

    std::size_t count() const {
        std::lock_guard lock(mutex_);
        return prompts_.size();
    }

private:
    void drain(std::stop_token stop) {
        while (auto prompt = stream_->next(stop)) {
            {
                std::lock_guard lock(mutex_);
                prompts_.push_back(std::move(*prompt));
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = !stop.stop_requested();
        }
        changed_.notify_all();
    }

    std::shared_ptr<core::Channel<core::CredentialPrompt>> stream_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<core::CredentialPrompt> prompts_;
    bool ended_ = false;
    std::jthread thread_;
};

}  // namespace tarv::testing

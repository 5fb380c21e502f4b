#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <variant>
#include <vector>

#include "TarvCore/Concurrency/Channel.hpp"
#include "TarvCore/Models/CredentialPromptEvent.hpp"

namespace tarv::testing {

// Drains a prompt stream on its own thread so that tests can wait for
// prompts and the ends of unanswered ones, and see when the stream ends.
class PromptCollector {
public:
    explicit PromptCollector(std::shared_ptr<core::Channel<core::CredentialPromptEvent>> stream)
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

    // Waits until `count` prompts have ended unanswered; true then.
    bool waitForEnded(std::size_t count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return endedIds_.size() >= count; });
        return true;
    }

    // The ids of the prompts that ended unanswered, in order.
    std::vector<std::int64_t> endedIds() const {
        std::lock_guard lock(mutex_);
        return endedIds_;
    }

    // Whether each end came after its own prompt.
    bool endsFollowTheirPrompts() const {
        std::lock_guard lock(mutex_);
        return endsInOrder_;
    }

private:
    void drain(std::stop_token stop) {
        while (auto event = stream_->next(stop)) {
            {
                std::lock_guard lock(mutex_);
                if (auto* prompt = std::get_if<core::CredentialPrompt>(&event->value)) {
                    prompts_.push_back(std::move(*prompt));
                } else {
                    const std::int64_t id = std::get<core::CredentialPromptEvent::Ended>(event->value).id;
                    const bool asked = std::any_of(prompts_.begin(), prompts_.end(),
                                                   [id](const core::CredentialPrompt& p) { return p.id == id; });
                    endsInOrder_ = endsInOrder_ && asked;
                    endedIds_.push_back(id);
                }
            }
            changed_.notify_all();
        }
        {
            std::lock_guard lock(mutex_);
            ended_ = !stop.stop_requested();
        }
        changed_.notify_all();
    }

    std::shared_ptr<core::Channel<core::CredentialPromptEvent>> stream_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<core::CredentialPrompt> prompts_;
    std::vector<std::int64_t> endedIds_;
    bool endsInOrder_ = true;
    bool ended_ = false;
    std::jthread thread_;
};

}  // namespace tarv::testing

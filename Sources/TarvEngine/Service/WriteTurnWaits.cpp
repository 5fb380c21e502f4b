/*
 * Keeps the pending writes in a map ordered by id, each with its own stop source. cancel fires
 * those sources for one repository, report records who holds the turn, and watch wakes on a
 * version counter to report the state seen by the oldest waiting write. A Wait removes its entry
 * once, on start, leave or destruction.
 */
#include "TarvEngine/Service/WriteTurnWaits.hpp"

#include <utility>

namespace tarv::engine {

WriteTurnWaits::Wait::Wait(WriteTurnWaits& waits, const std::string& repository, std::stop_token outer)
    : waits_(waits), outer_(std::move(outer), std::function<void()>([this] { source_.request_stop(); })) {
    std::lock_guard lock(waits_.mutex_);
    id_ = waits_.next_++;
    waits_.entries_.emplace(id_, Entry{repository, &source_, std::nullopt});
}

WriteTurnWaits::Wait::~Wait() { leave(); }

void WriteTurnWaits::Wait::leave() {
    std::lock_guard lock(waits_.mutex_);
    leaveLocked();
}

void WriteTurnWaits::Wait::leaveLocked() {
    // The exchange makes leaving idempotent, so the destructor after start or leave does nothing.
    if (std::exchange(left_, true)) return;
    const auto found = waits_.entries_.find(id_);
    const bool shown = found->second.holders.has_value();
    waits_.entries_.erase(found);
    // Only entries that had holders were visible to watchers, so only their removal wakes them.
    if (shown) waits_.changed();
}

bool WriteTurnWaits::Wait::start() {
    std::lock_guard lock(waits_.mutex_);
    // Checked under the same lock cancel takes, so a give-up is either seen here or comes too late
    // to touch the write.
    if (source_.stop_requested()) return false;
    leaveLocked();
    return true;
}

void WriteTurnWaits::Wait::report(std::vector<core::MarkHolder> holders) {
    std::lock_guard lock(waits_.mutex_);
    if (left_) return;
    auto& entry = waits_.entries_.at(id_);
    // An unchanged report does not wake watchers.
    if (entry.holders == holders) return;
    entry.holders = std::move(holders);
    waits_.changed();
}

void WriteTurnWaits::cancel(const std::string& repository) {
    std::lock_guard lock(mutex_);
    for (auto& [id, entry] : entries_) {
        if (entry.repository == repository) entry.source->request_stop();
    }
}

std::optional<std::vector<core::MarkHolder>> WriteTurnWaits::stateOf(const std::string& repository) const {
    // The oldest wait knows the most.
    for (const auto& [id, entry] : entries_) {
        if (entry.repository == repository && entry.holders) return entry.holders;
    }
    return std::nullopt;
}

void WriteTurnWaits::changed() {
    ++version_;
    changed_.notify_all();
}

void WriteTurnWaits::watch(const std::string& repository,
                           const std::function<void(const std::optional<std::vector<core::MarkHolder>>&)>& report,
                           std::stop_token stop) {
    std::optional<std::vector<core::MarkHolder>> reported;
    std::unique_lock lock(mutex_);
    for (;;) {
        std::optional<std::vector<core::MarkHolder>> now = stateOf(repository);
        // Read before unlocking for the callback, so a change made during the callback still
        // triggers another pass.
        const std::uint64_t seen = version_;
        if (now != reported) {
            reported = std::move(now);
            lock.unlock();
            report(reported);
            lock.lock();
        }
        // Returns only once stop is requested; every version bump re-reads the state.
        if (!changed_.wait(lock, stop, [&] { return version_ != seen; })) return;
    }
}

}  // namespace tarv::engine

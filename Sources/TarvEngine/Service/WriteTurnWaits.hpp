#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"

namespace tarv::engine {

// The writes of this program that have not started yet, keyed by the
// repository path as the write queue is: those queued behind another write
// of this program and those waiting for the repository's turn while another
// holds it (WriteTurn). What the screen says while they wait, and the
// user's way to give them up. Safe to use from any thread.
class WriteTurnWaits {
public:
    // One write, registered from before it enters the write queue until it
    // has the turn (`leave`).
    class Wait {
    public:
        Wait(WriteTurnWaits& waits, const std::string& repository, std::stop_token outer);
        ~Wait();
        Wait(const Wait&) = delete;
        Wait& operator=(const Wait&) = delete;

        // Stops when `cancel` gives up the repository's waits, or when the
        // write's own stop is requested.
        std::stop_token token() const { return source_.get_token(); }
        // Tells who holds the turn, as the wait last found: from the first
        // call on, the write is shown as waiting.
        void report(std::vector<core::MarkHolder> holders);
        // The write has the turn: unless it was given up meanwhile (false),
        // it starts, and from then on it is no longer shown as waiting, nor
        // given up. One look under the lock `cancel` takes, so a give-up
        // either comes before it and is seen, or comes after the start and
        // leaves the write alone.
        bool start();
        // No longer shown as waiting, nor given up.
        void leave();

    private:
        // With the waits' lock held.
        void leaveLocked();

        WriteTurnWaits& waits_;
        std::uint64_t id_;
        bool left_ = false;
        std::stop_source source_;
        std::stop_callback<std::function<void()>> outer_;
    };

    // Gives up every write of `repository` not started yet, queued or
    // waiting: they fail as cancelled, having written nothing.
    void cancel(const std::string& repository);

    // Reports each change of what the waits of `repository` know: who holds
    // the turn (none seen: processes this user cannot look at) while one
    // waits, none once no write waits. Returns once `stop` is requested.
    void watch(const std::string& repository,
               const std::function<void(const std::optional<std::vector<core::MarkHolder>>&)>& report,
               std::stop_token stop);

private:
    struct Entry {
        std::string repository;
        std::stop_source* source;
        // None until the wait found the turn held (a write only queued).
        std::optional<std::vector<core::MarkHolder>> holders;
    };
    std::optional<std::vector<core::MarkHolder>> stateOf(const std::string& repository) const;
    void changed();

    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    std::map<std::uint64_t, Entry> entries_;
    std::uint64_t next_ = 1;
    std::uint64_t version_ = 0;
};

}  // namespace tarv::engine

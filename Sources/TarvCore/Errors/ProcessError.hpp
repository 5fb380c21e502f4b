#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <utility>
#include <variant>

namespace tarv::core {

// Failures of running a child process (and of creating the askpass socket).
struct ProcessError : std::exception {
    // The process or socket could not be created; `errorNumber` is the errno
    // of the failing call. `keeper` is the path of the keeper every writing
    // git runs under when it is that keeper which could not be run (missing
    // or not executable); empty otherwise.
    struct SpawnFailed {
        std::int32_t errorNumber = 0;
        std::string keeper;
        bool operator==(const SpawnFailed&) const = default;
    };
    // The run's time limit passed before the process ended.
    struct TimedOut {
        bool operator==(const TimedOut&) const = default;
    };
    // The run was cancelled.
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };

    // A program kept for a write (a git whose keeper was killed) still ran
    // after SIGKILL, and the wait for it gave up; `pid` is the program's.
    // Whatever still holds the repository's turn holds it on.
    struct Abandoned {
        std::int32_t pid = 0;
        bool operator==(const Abandoned&) const = default;
    };
    using Value = std::variant<SpawnFailed, TimedOut, Cancelled, Abandoned>;
    Value value;

    explicit ProcessError(Value value) : value(std::move(value)) {}

    static ProcessError spawnFailed(std::int32_t errorNumber) { return ProcessError(SpawnFailed{errorNumber, {}}); }
    static ProcessError keeperNotRun(std::int32_t errorNumber, std::string keeper) {
        return ProcessError(SpawnFailed{errorNumber, std::move(keeper)});
    }
    static ProcessError timedOut() { return ProcessError(TimedOut{}); }
    static ProcessError cancelled() { return ProcessError(Cancelled{}); }
    static ProcessError abandoned(std::int32_t pid) { return ProcessError(Abandoned{pid}); }

    const char* what() const noexcept override;
    std::string description() const;

    bool operator==(const ProcessError& other) const { return value == other.value; }
};

}  // namespace tarv::core

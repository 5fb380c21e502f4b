#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <stop_token>
#include <utility>

#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/Descriptor.hpp"

// What the process runner and its streams share: starting a child the one
// way this program does, and waiting for it without losing track of it.
namespace tarv::system::child {

using Clock = std::chrono::steady_clock;

// A child just started: its own session and process group (whose id is
// `pid`), every signal at its default action, no descriptor of this process
// but its standard streams. `out` and `err` are the read ends of its output
// pipes; `in` the write end of its input pipe, when it was given one (else
// its input is /dev/null). All three are close-on-exec.
//
// A child that outlives its caller (`ProcessSpec::outlivesCaller`) must
// neither end nor block when this process is gone, and nothing may keep
// what it writes then. Its input, when it has any, is a memory file already
// holding every byte (`in` stays empty). Its output pipes have a second
// reader each: a relay (a shell that becomes `cat`, in a session of its own
// and no child of this process) that waits until `relays` is closed, when
// the run ends or this process dies, and from then on copies whatever still
// comes into /dev/null until the child and whatever it started are done.
// Until then this process alone reads the pipes, as it reads any child's.
//
// Where no relay can be started, `out` and `err` are memory files the
// child writes into, read back from their start once it has ended
// (`memoryFiles`; pread: the child moves the shared offset).
//
// A child started under a keeper (`ProcessSpec::keeperHoldsDescriptors`)
// is the keeper: `kept` is where the keeper's program, once started, is
// told (see KeptProgram).
struct Spawned {
    pid_t pid = 0;
    Descriptor out;
    Descriptor err;
    Descriptor in;
    Descriptor relays;
    Descriptor kept;
    bool memoryFiles = false;
};

// The program a keeper runs, which lives on for a moment when its keeper is
// killed (it is then sent SIGTERM, see Sources/TarvCLI/tarv_keeper.cpp): a
// run is over only once it has ended too, so that nothing is taken for
// over, recovered or started next while a git of the write still runs. Its
// id is also the id of its process group, where its hooks run.
class KeptProgram {
public:
    KeptProgram() = default;
    // `report`: the socket a keeper sends its program's process descriptor
    // on (Spawned::kept); empty for a child without a keeper.
    explicit KeptProgram(Descriptor report) : report_(std::move(report)) {}

    // Whether the program was started and has not ended yet. Asked once
    // the keeper has ended.
    bool running();
    // Sends `signal` to the program (through its process descriptor, which
    // never reaches another process) and to its group, once `running` said
    // it runs. The group's id is free for another group only once nothing
    // is left in it, and then only after the system has gone through every
    // other process id.
    void signal(int signal) const;
    // Waits until the program has ended or `until` passes (at once when it
    // never started); whether it ended.
    bool awaitUntil(Clock::time_point until);
    // A descriptor that becomes readable when the program ends, once
    // `running` said it runs; -1 otherwise.
    int endDescriptor() const noexcept { return program_.get(); }
    // The program's id (and its group's), once `running` said it runs; 0
    // otherwise.
    pid_t id() const noexcept { return id_; }

private:
    void receive();

    Descriptor report_;
    Descriptor program_;
    pid_t id_ = 0;
};

// The keeper's executable: "tarv-keeper" beside this process's own
// executable (both are built and installed into one folder); in a build
// with tests, the one the build made when there is none beside it.
const std::string& keeperPath();

// Starts the child `spec` describes. With `inputPipe` the child reads a pipe
// and `spec.stdin` is not written here; without it, `spec.stdin` (when
// given) goes whole into a file in memory that the child reads. Throws
// ProcessError::spawnFailed (EINVAL for a NUL byte in any string of the
// request, which would silently cut it short); nothing is left open then. A
// `stop` already requested starts nothing and throws ProcessError::cancelled.
//
// Any number of threads may spawn at once, none waits for another: every
// descriptor this makes is close-on-exec from the start and the child closes
// all but its standard three before it runs, so no child can hold another's
// pipe (which would keep that pipe from ever reaching end of file).
Spawned spawn(const core::ProcessSpec& spec, bool inputPipe, std::stop_token stop = {});

// When a run that starts at `start` must have ended; none without a limit
// (also for limits beyond a century, which would overflow the clock).
std::optional<Clock::time_point> deadlineFor(const std::optional<std::chrono::milliseconds>& timeout,
                                             Clock::time_point start);

// A descriptor that becomes readable when the child ends (pidfd); none where
// the kernel has none.
Descriptor openPidfd(pid_t pid);

// Whether the child has ended, without reaping it: the pid stays reserved
// (and its group signalable) until `reap`.
bool hasExited(pid_t pid);

// Waits until the child has ended (without reaping it) or `until` passes;
// whether it ended.
bool waitForExit(pid_t pid, const Descriptor& pidfd, Clock::time_point until);

// Waits for the child and collects it; its wait status.
int reap(pid_t pid);

// How long a child asked to stop has between SIGTERM and SIGKILL.
inline constexpr std::chrono::milliseconds terminationGrace{2000};
// How long a program that was sent SIGKILL is waited for before the wait
// gives up (a process in uninterruptible sleep ends only when its system
// call does).
inline constexpr std::chrono::milliseconds killedWait{10000};

}  // namespace tarv::system::child

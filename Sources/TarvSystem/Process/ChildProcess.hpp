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
// but its standard streams and those its request hands on
// (`ProcessSpec::inheritedDescriptors`, then a keeper's `kept` socket), as
// its 3, 4, and so on. `out` and `err` are the read ends of its output
// pipes; `in` the write end of its input pipe, when it was given one (else
// it reads `ProcessSpec::stdin` from a file in memory that holds it whole,
// or /dev/null when the request has none). All three are close-on-exec.
//
// A child that outlives its caller (`ProcessSpec::outlivesCaller`) must
// neither end nor block when this process is gone, and nothing may keep
// what it writes then. It runs under a keeper (below), with or without
// descriptors to hold. Its input, when it has any, is a memory file already
// holding every byte (`in` stays empty). Its output pipes have a second
// reader, its keeper: once `drain` is closed (the run is over, or this
// process died), whatever still comes is read into nothing until the child
// and whatever it started are done (see Sources/TarvCLI/tarv_keeper.cpp).
// Until then this process alone reads the pipes, as it reads any child's.
//
// A child started under a keeper (`ProcessSpec::keeperHoldsDescriptors`,
// or one that outlives its caller) is the keeper: `kept` is where the
// keeper's program, once started, is told (see KeptProgram).
struct Spawned {
    pid_t pid = 0;
    Descriptor out;
    Descriptor err;
    Descriptor in;
    Descriptor drain;
    Descriptor kept;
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
    // Whether the program was started and has ended, asked at any time: a
    // keeper that still runs then only finishes (ends what is left of the
    // program's group after a stop, runs its finishing step) and is never
    // cut short.
    bool hasEnded();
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
    bool ended_ = false;
};

// The keeper's executable: "tarv-keeper" beside this process's own
// executable (both are built and installed into one folder); in a build
// with tests, for a program other than tarv itself (a test, a benchmark),
// the one the build made when there is none beside it.
const std::string& keeperPath();

// Starts the child `spec` describes. With `inputPipe` the child reads a pipe
// and `spec.stdin` is not written here; without it, `spec.stdin` (when
// given) goes whole into a file in memory that the child reads. Throws
// ProcessError::spawnFailed (EINVAL for a NUL byte in any string of the
// request, which would silently cut it short; also for descriptors handed
// on to a child that outlives its caller without a keeper to hold them);
// nothing is left open then. A `stop` already requested starts nothing and
// throws ProcessError::cancelled.
//
// Any number of threads may spawn at once, none waits for another: every
// descriptor this makes is close-on-exec from the start and the child closes
// all but its standard three before it runs, so no child can hold another's
// pipe (which would keep that pipe from ever reaching end of file).
Spawned spawn(const core::ProcessSpec& spec, bool inputPipe, std::stop_token stop = {});

// A run without a time limit ends at this time point: never.
inline constexpr Clock::time_point noDeadline = Clock::time_point::max();

// When a run that starts at `start` must have ended; `noDeadline` without a
// limit (also for limits beyond a century, which would overflow the clock).
Clock::time_point deadlineFor(const std::optional<std::chrono::milliseconds>& timeout, Clock::time_point start);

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

// Every wait on a process counts only processes that are alive and that
// signals reach: a zombie holds nothing (no descriptor, no lock) and cannot
// be ended, and a process of another user (a set-user-id program a hook
// started) cannot be ended from here either. The waits that have no time
// limit of their own, and why:
// - A run whose request has no limit (a desktop editor, a write the user
//   waits for): the user's stop ends it.
// - The reap of a child sent SIGKILL (a time limit, a stop after its
//   grace), in the runner and in a stream: the kill ends it, unless it is
//   in an uninterruptible system call, which ends with that call; a child
//   is always reaped.
// - A keeper's wait for its program (Sources/TarvCLI/tarv_keeper.cpp): the
//   run's limit and stop reach the program through the keeper, or through
//   the keeper's guard once the keeper is gone.
// - The keeper's wait (after a stop) and the guard's (after the keeper's
//   death) for what is left of the program's group after SIGKILL: only a
//   process in an uninterruptible system call is left, which may still
//   write, so the turn stays held until it ends; the program's own wait for
//   it gives up (ProcessError::abandoned) and says so.
// - The guard's wait for its keeper's word: the keeper's life, bounded as
//   above. Once told, the guard is ended (SIGKILL), never waited for: one
//   that was stopped (SIGSTOP) would never end by itself.
// - The keeper's drain's waits, for the run to be over (or this process
//   gone) and then for every writer of the child's output to be gone (a
//   job a hook left running may write for ever): nothing waits for the
//   drain, and it holds nothing but those pipes.
// - The keeper's wait for the write's finishing step, and the run's wait
//   for a keeper whose program has ended (even after a stop or a time
//   limit): the step puts the write's result in place and must never be
//   cut short; its gits have the executor's time limits.
// - The write turn's wait (engine TurnLockWait) and an owner mark's
//   (engine MarkHolders::awaitRelease): for another holder however long
//   it writes, saying who holds it; the user's stop ends them.
// - The foreground runner's wait for the terminal editor: the user's own
//   program, on the user's terminal.

// How long a child asked to stop has between SIGTERM and SIGKILL.
inline constexpr std::chrono::milliseconds terminationGrace{2000};
// How long a program that was sent SIGKILL is waited for before the wait
// gives up (a process in uninterruptible sleep ends only when its system
// call does).
inline constexpr std::chrono::milliseconds killedWait{10000};

}  // namespace tarv::system::child

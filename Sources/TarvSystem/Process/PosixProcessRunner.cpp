#include "TarvSystem/Process/PosixProcessRunner.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/Process/ChildProcess.hpp"
#include "TarvSystem/Process/Descriptor.hpp"
#include "TarvSystem/Process/ExitStatus.hpp"
#include "TarvSystem/Process/PosixProcessStream.hpp"
#include "TarvSystem/Process/ProcessMessageBuffer.hpp"
#include "TarvSystem/Process/ProcessOutputBuffer.hpp"

namespace tarv::system {

namespace {

using Clock = child::Clock;
using std::chrono::milliseconds;
using child::hasExited;
using child::reap;

// Longest single wait of the loop: bounds how late a stop request or the
// fallback exit check is noticed.
constexpr milliseconds kPollSlice{50};
// How long output is still read after the child itself has ended, for
// programs it left behind that still hold the pipes.
constexpr milliseconds kOutputGraceAfterExit{200};
constexpr std::size_t kScratchSize = 65536;
// Pipes that carry a lot of output are widened to this, once they have
// carried `ProcessOutputBuffer::largeThreshold` bytes: fewer wake-ups.
constexpr int kWidePipe = 1 << 20;

// Shared between the running call and the stop callback, which may run on
// another thread at any time.
struct RunHandle {
    std::mutex mutex;
    pid_t pid = 0;  // the child, while it may still be signalled (not yet reaped)
    // The group of the program a keeper kept, once the keeper is gone.
    pid_t program = 0;
    bool cancelled = false;

    bool isCancelled() {
        std::lock_guard lock(mutex);
        return cancelled;
    }
    // Signals the child's group unless the child has been reaped already (the
    // pid could then belong to someone else), and the kept program's.
    void signalGroup(int signal) {
        std::lock_guard lock(mutex);
        signalLocked(signal);
    }
    void signalLocked(int signal) const {
        if (pid > 0) ::kill(-pid, signal);
        if (program > 0) ::kill(-program, signal);
    }
    void keptProgramIs(pid_t group) {
        std::lock_guard lock(mutex);
        program = group;
    }
};

// The program a keeper kept, once the keeper is gone before it (killed): it
// got SIGTERM then (see Sources/TarvCLI/tarv_keeper.cpp), gets SIGKILL
// once the grace has passed, and is waited for a while longer.
struct Orphan {
    bool orphaned = false;
    bool killed = false;  // SIGKILL reached it while it ran
    Clock::time_point killAt{};

    // Marks the program as outliving its keeper, from now on.
    void begin(child::KeptProgram& kept, RunHandle& handle) {
        if (orphaned) return;
        orphaned = true;
        killAt = Clock::now() + child::terminationGrace;
        handle.keptProgramIs(kept.id());
    }
    void kill(child::KeptProgram& kept) {
        if (!kept.running()) return;
        kept.signal(SIGKILL);
        killed = true;
    }
    // The wait status reported for it: the signal it was sent last. Its own
    // ending is told to its new parent alone; git, sent SIGTERM, removes
    // its lock files and ends by that very signal.
    int status() const { return killed ? SIGKILL : SIGTERM; }
};

// write(2) to a pipe whose reader may be gone, without SIGPIPE ending this
// process whatever the signal's disposition is: the signal is blocked on this
// thread for the call, and one the write raised is taken back before it is
// unblocked. errno is kept from the write.
ssize_t writeWithoutSigpipe(int fd, const void* data, std::size_t size) {
    sigset_t pipeOnly;
    ::sigemptyset(&pipeOnly);
    ::sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    ::pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous);
    sigset_t pending;
    ::sigpending(&pending);
    const bool alreadyPending = ::sigismember(&pending, SIGPIPE) == 1;
    const ssize_t written = ::write(fd, data, size);
    const int writeError = errno;
    if (written < 0 && writeError == EPIPE && !alreadyPending) {
        const timespec noWait{};
        while (::sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = writeError;
    return written;
}

enum class Ending { finished, timedOut, cancelled };

// One output stream of the child: its standard output is kept whole (what
// git prints there is parsed), its standard error within the message bound.
template <class Buffer>
struct OutputStream {
    Descriptor fd;
    Buffer bytes;
    bool widened = false;

    // One read; closes the stream at end of file or on an error.
    void readOnce(std::span<std::uint8_t> scratch) {
        const ssize_t n = bytes.readFrom(fd.get(), scratch);
        if (n > 0) {
            if (!widened && bytes.size() >= ProcessOutputBuffer::largeThreshold) {
                widened = true;
                ::fcntl(fd.get(), F_SETPIPE_SZ, kWidePipe);  // a hint: failure changes nothing
            }
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        fd.reset();
    }
};

struct InputStream {
    Descriptor fd;
    std::span<const std::uint8_t> bytes;
    std::size_t offset = 0;

    void writeOnce() {
        const ssize_t n = writeWithoutSigpipe(fd.get(), bytes.data() + offset, bytes.size() - offset);
        if (n > 0) {
            offset += std::size_t(n);
            if (offset == bytes.size()) fd.reset();  // end of input for the child
            return;
        }
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
        fd.reset();  // the child stopped reading; what it did not take is dropped
    }
};

// Waits for a keeper whose program has ended: it only finishes (ends what
// is left of the program's group after a stop, ends its guard, runs the
// write's finishing step) and is never cut short. Its end is the step's,
// whose gits have their own time limits; a guard that was stopped never
// holds it back (the keeper ends its guard rather than wait for it).
void awaitFinishingKeeper(pid_t pid, const Descriptor& pidfd) {
    while (!child::waitForExit(pid, pidfd, Clock::now() + std::chrono::hours(1))) {
    }
}

// The run's time limit, `deadline`, as it stands at `now` while its child
// (a keeper) runs: none once the limit has passed and the program the
// keeper keeps has ended, for the keeper only finishes then and is never
// cut short (see `awaitFinishingKeeper`). Asked of the program only once
// the limit has passed.
Clock::time_point limitWhileKept(Clock::time_point deadline, Clock::time_point now, child::KeptProgram& kept) {
    return now >= deadline && kept.hasEnded() ? child::noDeadline : deadline;
}

// The kept program is over: its group is never signalled from here again
// (once it is reaped, the id may be another group's).
void forgetKeptProgram(child::KeptProgram& kept, RunHandle& handle) {
    if (kept.hasEnded()) handle.keptProgramIs(0);
}

// Gives a child ended early (cancelled) its grace before SIGKILL,
// reaps it and waits for the program it kept (when it is a keeper), then
// throws how the run ended, or returns the child's exit status when it ran
// to its end.
//
// A kept program that outlives its keeper is stopped without it: SIGTERM
// on a stop, SIGKILL once the grace has passed (at once for a time limit),
// and a wait that gives up (ProcessError::abandoned) when SIGKILL has not
// ended it either. Its result is then the signal it was sent.
int reapEnded(pid_t pid, const Descriptor& pidfd, child::KeptProgram& kept, Orphan& orphan, RunHandle& handle,
              Ending ending) {
    if (ending == Ending::cancelled &&
        !child::waitForExit(pid, pidfd, Clock::now() + child::terminationGrace)) {
        if (kept.hasEnded()) {
            awaitFinishingKeeper(pid, pidfd);
        } else {
            handle.signalGroup(SIGKILL);
            orphan.kill(kept);
        }
    }
    {
        std::lock_guard lock(handle.mutex);
        handle.pid = 0;  // about to be reaped: never signal this pid again
    }
    int status = reap(pid);
    if (kept.running()) {
        orphan.begin(kept, handle);
        if (ending == Ending::cancelled && !orphan.killed) {
            kept.signal(SIGTERM);
            kept.signal(SIGCONT);
        }
        if (ending == Ending::timedOut) orphan.kill(kept);
        if (!orphan.killed && !kept.awaitUntil(orphan.killAt)) orphan.kill(kept);
        if (!kept.awaitUntil(orphan.killAt + child::killedWait)) {
            throw core::ProcessError::abandoned(kept.id());
        }
        forgetKeptProgram(kept, handle);
    }
    if (orphan.orphaned) status = orphan.status();

    if (handle.isCancelled()) throw core::ProcessError::cancelled();
    if (ending == Ending::timedOut) throw core::ProcessError::timedOut();
    return status;
}

}  // namespace

std::unique_ptr<core::ProcessStream> PosixProcessRunner::start(const core::ProcessSpec& spec) {
    return std::make_unique<PosixProcessStream>(spec);
}

core::ProcessResult PosixProcessRunner::run(const core::ProcessSpec& spec, std::stop_token stop) {
    RunHandle handle;
    std::stop_callback onStop(stop, [&handle] {
        std::lock_guard lock(handle.mutex);
        handle.cancelled = true;
        handle.signalLocked(SIGTERM);
        // A kept program whose keeper is gone may be stopped (SIGSTOP): it
        // goes on to act on SIGTERM and remove its lock files.
        if (handle.program > 0) ::kill(-handle.program, SIGCONT);
    });
    // A request cancelled before it starts starts nothing: a child spawned
    // and signalled at once may still run to its end on a busy machine (a
    // git write done, yet reported as cancelled).
    if (handle.isCancelled()) throw core::ProcessError::cancelled();

    // `spawned.drain`, held until this returns, keeps the keeper's drain
    // of a child that outlives this process waiting: this run alone reads
    // the child's output until it is over.
    child::Spawned spawned = child::spawn(spec, spec.stdin.has_value(), stop);
    const pid_t pid = spawned.pid;
    {
        std::lock_guard lock(handle.mutex);
        handle.pid = pid;
        if (handle.cancelled) ::kill(-pid, SIGTERM);
    }
    const Descriptor pidfd = child::openPidfd(pid);

    OutputStream<ProcessOutputBuffer> out;
    OutputStream<ProcessMessageBuffer> err;
    InputStream in;
    out.fd = std::move(spawned.out);
    err.fd = std::move(spawned.err);
    in.fd = std::move(spawned.in);
    // The run is over once the child has ended and, when it is a keeper,
    // the program it kept too: `ends` tells of the one still awaited.
    child::KeptProgram kept(std::move(spawned.kept));
    Orphan orphan;
    int ends = pidfd.get();
    bool keeperGone = false;

    Ending ending = Ending::finished;
    try {
        if (in.fd) {
            in.bytes = std::span<const std::uint8_t>(spec.stdin->data(), spec.stdin->size());
            if (in.bytes.empty())
                in.fd.reset();
            else
                ::fcntl(in.fd.get(), F_SETFL, ::fcntl(in.fd.get(), F_GETFL) | O_NONBLOCK);
        }
        // Left unfilled: read() writes what it returns, and zeroing 64 KiB
        // of fresh pages for every git run cost more than a short run itself.
        const auto scratchBytes = std::make_unique_for_overwrite<std::uint8_t[]>(kScratchSize);
        const std::span<std::uint8_t> scratch(scratchBytes.get(), kScratchSize);
        auto deadline = child::deadlineFor(spec.timeout, Clock::now());
        bool childGone = false;
        bool pollBroken = false;
        Clock::time_point goneAt{};
        const auto ended = [&] {
            if (!keeperGone) {
                keeperGone = true;
                if (kept.running()) {
                    ends = kept.endDescriptor();
                    orphan.begin(kept, handle);
                    return;
                }
            } else if (kept.running()) {
                return;
            }
            forgetKeptProgram(kept, handle);
            childGone = true;
            goneAt = Clock::now();
        };

        for (;;) {
            if (handle.isCancelled()) {
                ending = Ending::cancelled;
                break;
            }
            auto now = Clock::now();
            if (!childGone && (ends < 0 || pollBroken) && hasExited(pid)) {
                ended();
                now = Clock::now();
            }
            const bool pipesOpen = out.fd || err.fd || in.fd;
            if (childGone && (!pipesOpen || now >= goneAt + kOutputGraceAfterExit || now >= deadline)) break;
            if (!keeperGone) deadline = limitWhileKept(deadline, now, kept);
            if (now >= deadline) {
                handle.signalGroup(SIGKILL);
                ending = Ending::timedOut;
                break;
            }
            // Its keeper gone, the program has its grace and then SIGKILL;
            // the wait gives up when that has not ended it either.
            if (orphan.orphaned && !childGone) {
                if (!orphan.killed && now >= orphan.killAt) orphan.kill(kept);
                if (now >= orphan.killAt + child::killedWait) break;
            }

            auto wait = std::min(Clock::duration(kPollSlice), deadline - now);
            if (childGone) wait = std::min(wait, goneAt + kOutputGraceAfterExit - now);
            const int waitMs = static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<milliseconds>(wait).count()));

            pollfd entries[4];
            nfds_t count = 0;
            int outIndex = -1, errIndex = -1, inIndex = -1, pidIndex = -1;
            if (!pollBroken) {
                if (out.fd) outIndex = int(count), entries[count++] = {out.fd.get(), POLLIN, 0};
                if (err.fd) errIndex = int(count), entries[count++] = {err.fd.get(), POLLIN, 0};
                if (in.fd) inIndex = int(count), entries[count++] = {in.fd.get(), POLLOUT, 0};
                if (ends >= 0 && !childGone) pidIndex = int(count), entries[count++] = {ends, POLLIN, 0};
            }
            if (count == 0) {
                // Nothing to poll (no pidfd, or poll itself failed): check back
                // soon, sooner at first since the child is usually just ending.
                std::this_thread::sleep_for(std::min(wait, Clock::duration(milliseconds(pollBroken ? 10 : 1))));
                continue;
            }
            const int ready = ::poll(entries, count, waitMs);
            if (ready < 0) {
                if (errno == EINTR) continue;
                // Stop reading, as at end of file; keep waiting for the child.
                pollBroken = true;
                out.fd.reset();
                err.fd.reset();
                in.fd.reset();
                continue;
            }
            if (ready == 0) continue;
            if (outIndex >= 0 && entries[outIndex].revents != 0) out.readOnce(scratch);
            if (errIndex >= 0 && entries[errIndex].revents != 0) err.readOnce(scratch);
            if (inIndex >= 0 && entries[inIndex].revents != 0) in.writeOnce();
            if (pidIndex >= 0 && entries[pidIndex].revents != 0) ended();
        }

        out.fd.reset();
        err.fd.reset();
        in.fd.reset();
    } catch (...) {
        handle.signalGroup(SIGKILL);
        {
            std::lock_guard lock(handle.mutex);
            handle.pid = 0;
        }
        reap(pid);
        if (kept.running()) {
            kept.signal(SIGKILL);
            kept.awaitUntil(Clock::now() + child::killedWait);
        }
        throw;
    }

    core::ProcessResult result{decodeExitStatus(reapEnded(pid, pidfd, kept, orphan, handle, ending))};
    result.stdout = out.bytes.take();
    result.stderr = err.bytes.take();
    return result;
}

}  // namespace tarv::system

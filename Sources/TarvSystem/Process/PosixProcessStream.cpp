/*
 * Runs a child and hands its standard output to the caller in pieces, draining standard error into
 * a bounded buffer whenever a call has to wait. `read` loops on a nonblocking pipe and, on EAGAIN,
 * parks in `wait`, which polls output, standard error and, when finishing, a pidfd in 50 ms
 * slices, so the stop request and the deadline are checked between slices. `finish` closes the
 * output, waits for exit, takes the last standard error and reaps. The destructor ends a child
 * that was not reaped yet. Every path checks `reaped_` before reaping, and `status_` keeps the
 * result for `finish`.
 */
#include "TarvSystem/Process/PosixProcessStream.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/Process/ChildProcess.hpp"
#include "TarvSystem/Process/ExitStatus.hpp"

namespace tarv::system {

namespace {

using std::chrono::milliseconds;

// Longest single wait: bounds how late a stop request is noticed.
constexpr milliseconds kPollSlice{50};

// An empty descriptor is left alone; an open one keeps its other flags and gains O_NONBLOCK.
void setNonBlocking(const Descriptor& fd) {
    if (fd) ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) | O_NONBLOCK);
}

}  // namespace

PosixProcessStream::PosixProcessStream(const core::ProcessSpec& spec) : timeout_(spec.timeout) {
    child::Spawned spawned = child::spawn(spec, false);
    pid_ = spawned.pid;
    out_ = std::move(spawned.out);
    err_ = std::move(spawned.err);
    // Both pipes must be nonblocking: `read` and `readStderr` rely on EAGAIN to hand control back
    // to `wait`.
    setNonBlocking(out_);
    setNonBlocking(err_);
    // `pidfd_` may stay empty; `wait` then polls only the pipes, or sleeps in 5 ms steps when none
    // is open.
    pidfd_ = child::openPidfd(pid_);
}

PosixProcessStream::~PosixProcessStream() {
    if (reaped_) return;
    out_.reset();
    err_.reset();
    ::kill(-pid_, SIGTERM);
    // The negative pid sends SIGTERM to the whole group. The group gets until the grace deadline
    // before SIGKILL, and the child is reaped either way.
    if (!child::waitForExit(pid_, pidfd_, Clock::now() + child::terminationGrace)) ::kill(-pid_, SIGKILL);
    child::reap(pid_);
}

// Returns 0 only for an empty buffer or at the end of output; once `out_` is closed, every later
// call returns 0 at once.
std::size_t PosixProcessStream::read(std::span<std::uint8_t> buffer, std::stop_token stop) {
    if (buffer.empty()) return 0;
    for (;;) {
        if (!out_) return 0;
        const ssize_t n = ::read(out_.get(), buffer.data(), buffer.size());
        if (n > 0) {
            // Checking after each successful read reaps a child that ended while its output still
            // sits in the pipe.
            reapIfEnded();
            return std::size_t(n);
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) {
            // Throws on a stop request or the time limit; otherwise returns when output is
            // readable or `out_` was closed.
            wait(Until::outputReadable, stop);
            continue;
        }
        out_.reset();  // end of output (or a read error, taken as its end)
        return 0;
    }
}

core::ProcessResult PosixProcessStream::finish(std::stop_token stop) {
    // Closing the output first keeps a child that is still writing from waiting on a full pipe
    // nobody reads.
    out_.reset();
    if (!reaped_) {
        wait(Until::exited, stop);
        readStderr();  // what the child wrote last, without waiting
        err_.reset();
        reapNow();
    }
    core::ProcessResult result{decodeExitStatus(status_)};
    result.stderr = stderr_;
    return result;
}

void PosixProcessStream::wait(Until until, std::stop_token stop) {
    // The deadline is taken from now on every call, so each waiting `read` or `finish` gets the
    // full time limit anew.
    const auto deadline = child::deadlineFor(timeout_, Clock::now());
    for (;;) {
        if (stop.stop_requested()) throw core::ProcessError::cancelled();
        const auto now = Clock::now();
        // `killForTimeout` never returns; it throws.
        if (now >= deadline) killForTimeout();
        if (until == Until::exited && (reaped_ || child::hasExited(pid_))) return;

        auto slice = Clock::duration(kPollSlice);
        slice = std::min(slice, deadline - now);
        // Rounding up keeps poll from waking just before the deadline. Example: 12.3 ms left gives
        // a 13 ms wait, and more than 50 ms left gives 50.
        const int waitMs = static_cast<int>(std::max<std::int64_t>(0, std::chrono::ceil<milliseconds>(slice).count()));

        pollfd entries[3];
        nfds_t count = 0;
        int outIndex = -1, errIndex = -1;
        // Slots are filled in order, so `outIndex` and `errIndex` record where each descriptor
        // landed. The pidfd needs no index: its readiness only ends the poll, and the loop
        // rechecks `hasExited`.
        if (until == Until::outputReadable && out_) outIndex = int(count), entries[count++] = {out_.get(), POLLIN, 0};
        if (err_) errIndex = int(count), entries[count++] = {err_.get(), POLLIN, 0};
        if (until == Until::exited && pidfd_) entries[count++] = {pidfd_.get(), POLLIN, 0};
        // With the output already closed there is nothing to wait for, and `read` then returns 0.
        if (until == Until::outputReadable && outIndex < 0) return;
        if (count == 0) {
            // Waiting for the end without a pidfd and with nothing to read.
            std::this_thread::sleep_for(std::min(slice, Clock::duration(milliseconds(5))));
            continue;
        }
        const int ready = ::poll(entries, count, waitMs);
        // Poll errors other than EINTR get a short sleep rather than a tight retry, and stop and
        // the deadline are still checked each turn.
        if (ready < 0 && errno != EINTR) {
            std::this_thread::sleep_for(std::min(slice, Clock::duration(milliseconds(5))));
            continue;
        }
        if (ready <= 0) continue;
        // Standard error is drained before the output check, so the child never blocks on that
        // pipe.
        if (errIndex >= 0 && entries[errIndex].revents != 0) readStderr();
        if (outIndex >= 0 && entries[outIndex].revents != 0) return;
    }
}

// Reads until EAGAIN or the end, and drops bytes past `stderrLimit` so the pipe keeps draining.
// Example: with 65,000 bytes kept and 4,096 read, keep = min(4096, 65536 − 65000) = 536.
void PosixProcessStream::readStderr() {
    std::uint8_t chunk[4096];
    while (err_) {
        const ssize_t n = ::read(err_.get(), chunk, sizeof chunk);
        if (n > 0) {
            const std::size_t keep = std::min(std::size_t(n), stderrLimit - std::min(stderrLimit, stderr_.size()));
            stderr_.insert(stderr_.end(), chunk, chunk + keep);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno == EAGAIN) return;
        err_.reset();
    }
}

void PosixProcessStream::killForTimeout() {
    out_.reset();
    err_.reset();
    if (!reaped_) {
        ::kill(-pid_, SIGKILL);
        reapNow();
    }
    throw core::ProcessError::timedOut();
}

void PosixProcessStream::reapIfEnded() {
    if (reaped_ || !child::hasExited(pid_)) return;
    readStderr();
    reapNow();
}

void PosixProcessStream::reapNow() {
    status_ = child::reap(pid_);
    reaped_ = true;
}

}  // namespace tarv::system

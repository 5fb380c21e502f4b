/*
 * Runs a reader thread that polls three sources: a control pipe carrying the main thread's
 * commands, a self-pipe filled by the signal handler, and the terminal input. `send` stores a
 * command, writes a wake byte and waits on a condition variable until the thread reports that
 * command's serial carried out. Decoded keys, resizes and terminations are yielded into the shared
 * stream, and a pending escape sequence is flushed when its timer runs out. `stop` joins the
 * thread, restores the earlier signal actions, closes the pipes and finishes the stream.
 */
#include "TarvTerminal/Backend/InputPump.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <iterator>
#include <cerrno>

#include "TarvTerminal/Backend/WindowSize.hpp"

namespace tarv::terminal {
namespace {

// The index order here is the order of `previousActions_`, and the static_assert ties the count to
// `forwardedCount`.
constexpr int forwardedSignals[] = {SIGWINCH, SIGTERM, SIGHUP, SIGINT, SIGQUIT};
static_assert(std::size(forwardedSignals) == InputPump::forwardedCount);

// The write end of the signal self-pipe, read by the handlers.
std::atomic<int> signalPipeWrite{-1};

// Does only async-signal-safe work: one write of the signal number as a byte. errno is restored,
// so the interrupted code sees its own value. With the pipe nonblocking, a full pipe drops the
// byte instead of blocking the handler.
extern "C" void forwardSignal(int signalNumber) {
    const int saved = errno;
    const int fd = signalPipeWrite.load();
    if (fd >= 0) {
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
    }
    errno = saved;
}

bool makePipe(int& readEnd, int& writeEnd) {
    int fds[2];
    // Nonblocking ends let `drain` stop at EAGAIN and keep the handler from blocking;
    // close-on-exec keeps them out of spawned programs.
    if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    readEnd = fds[0];
    writeEnd = fds[1];
    return true;
}

void closeIfOpen(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void drain(int fd) {
    char buffer[256];
    while (::read(fd, buffer, sizeof buffer) > 0) {
    }
}

}  // namespace

InputPump::InputPump(std::shared_ptr<InputEventStream> stream, int inputDescriptor, int sizeDescriptor,
                     std::chrono::milliseconds escapeWait, InputDecoder::AltMeaning altMeaning)
    : stream_(std::move(stream)),
      input_(inputDescriptor),
      sizeDescriptor_(sizeDescriptor),
      escapeWait_(escapeWait),
      decoder_(std::move(altMeaning)) {}

InputPump::~InputPump() { stop(); }

void InputPump::start() {
    if (started_) return;
    started_ = true;
    makePipe(controlRead_, controlWrite_);
    int signalWrite = -1;
    if (makePipe(signalRead_, signalWrite)) {
        // The handler reads a single global write end; exchanging replaces, and closes, any end
        // still installed before.
        const int previous = signalPipeWrite.exchange(signalWrite);
        if (previous >= 0) close(previous);
    }
    struct sigaction action {};
    action.sa_handler = forwardSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART makes most system calls interrupted by these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < forwardedCount; ++i) sigaction(forwardedSignals[i], &action, &previousActions_[i]);
    // The thread starts last, since `run` polls both pipes from its first round.
    thread_ = std::thread([this] { run(); });
}

// Serial numbers let the caller wait for its own command. Example: `sent_` 3 becomes serial 4, and
// the wait ends once `carriedOut_` reaches 4, even after a spurious wakeup.
void InputPump::send(Command command) {
    if (!started_ || stopped_ || !thread_.joinable()) return;
    std::unique_lock lock(mutex_);
    command_ = command;
    const std::uint64_t serial = ++sent_;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(controlWrite_, &byte, 1);
    done_.wait(lock, [&] { return carriedOut_ >= serial; });
}

void InputPump::pause() { send(Command::pause); }

void InputPump::resume() { send(Command::resume); }

void InputPump::stop() {
    if (!started_ || stopped_) return;
    // `send` runs before `stopped_` is set, because its guard returns early once `stopped_` is
    // true.
    send(Command::stop);
    stopped_ = true;
    if (thread_.joinable()) thread_.join();
    // Signals that arrive from now on take the actions they had before the
    // session, normally their defaults. Leaving them ignored made a program
    // unkillable by its terminal's hangup while it exited: the leak checker
    // stops the world at exit by tracing the process, a SIGCONT that comes
    // with the hangup cancels the tracer's SIGSTOP, and with the hangup
    // ignored nothing ever ended the wait (an orphan spinning at 100% CPU).
    for (std::size_t i = 0; i < forwardedCount; ++i) sigaction(forwardedSignals[i], &previousActions_[i], nullptr);
    // After this exchange the handler loads −1 and writes nothing, so the write end can be closed.
    const int signalWrite = signalPipeWrite.exchange(-1);
    if (signalWrite >= 0) close(signalWrite);
    closeIfOpen(signalRead_);
    closeIfOpen(controlRead_);
    closeIfOpen(controlWrite_);
    // The thread has been joined, so no yield can follow `finish`.
    stream_->finish();
}

void InputPump::yieldAll(std::vector<InputEvent>& events) {
    for (InputEvent& e : events) stream_->yield(std::move(e));
    events.clear();
}

void InputPump::handleSignal(int signalNumber) {
    if (signalNumber == SIGWINCH) {
        if (auto size = WindowSize::ofTerminal(sizeDescriptor_, input_)) stream_->yield(InputEvent::resize(*size));
        return;
    }
    // While paused, these signals belong to the external program that owns the terminal.
    if (paused_ && (signalNumber == SIGINT || signalNumber == SIGQUIT)) return;
    stream_->yield(InputEvent::terminate());
}

void InputPump::readInput() {
    char buffer[readSize];
    const ssize_t n = ::read(input_, buffer, sizeof buffer);
    // Nothing to read right now; the next poll tries again.
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
        // The end of input, or a terminal that went away: say so once and
        // stop watching it.
        inputEnded_ = true;
        flushScheduled_ = false;
        stream_->yield(InputEvent::terminate());
        return;
    }
    std::vector<InputEvent> events;
    decoder_.feed(std::string_view(buffer, static_cast<std::size_t>(n)), events);
    yieldAll(events);
    // Each read restarts the timer. Example: ESC at 0 ms schedules a flush at 30 ms, and "[A"
    // arriving at 10 ms completes the sequence, so nothing is pending.
    flushScheduled_ = decoder_.hasPending();
    if (flushScheduled_) flushAt_ = std::chrono::steady_clock::now() + escapeWait_;
}

void InputPump::run() {
    for (;;) {
        pollfd fds[3];
        nfds_t count = 0;
        fds[count++] = pollfd{controlRead_, POLLIN, 0};
        fds[count++] = pollfd{signalRead_, POLLIN, 0};
        // Paused or ended input is left out of the poll, so a hung-up or unread descriptor cannot
        // keep waking it.
        const bool watchInput = !paused_ && !inputEnded_;
        if (watchInput) fds[count++] = pollfd{input_, POLLIN, 0};

        // −1 waits with no limit. With a flush scheduled, 12.4 ms left gives 13 ms, and a time
        // already past gives 0.
        int timeout = -1;
        if (flushScheduled_) {
            const auto left = flushAt_ - std::chrono::steady_clock::now();
            timeout = left <= std::chrono::steady_clock::duration::zero()
                          ? 0
                          : static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(left).count());
        }
        const int ready = ::poll(fds, count, timeout);
        if (ready < 0) continue;

        // Commands come first, and `continue` skips the rest of this round; signal bytes or input
        // still ready wake the next poll.
        if (ready > 0 && (fds[0].revents & POLLIN)) {
            drain(controlRead_);
            std::lock_guard lock(mutex_);
            switch (command_) {
            case Command::pause:
                paused_ = true;
                flushScheduled_ = false;
                break;
            case Command::resume:
                if (paused_) {
                    // Drops what was typed while paused, and resetting the decoder forgets
                    // half-decoded bytes.
                    tcflush(input_, TCIFLUSH);
                    decoder_.reset();
                    paused_ = false;
                }
                break;
            case Command::stop:
                // The stop is reported before returning, so `send`'s wait ends before `stop` joins
                // the thread.
                carriedOut_ = sent_;
                done_.notify_all();
                return;
            case Command::none:
                break;
            }
            command_ = Command::none;
            carriedOut_ = sent_;
            done_.notify_all();
            continue;
        }
        if (ready > 0 && (fds[1].revents & POLLIN)) {
            unsigned char signals[64];
            const ssize_t n = ::read(signalRead_, signals, sizeof signals);
            // Each byte is one signal number written by the handler.
            for (ssize_t k = 0; k < n; ++k) handleSignal(signals[k]);
        }
        // Hang-up and error events also go to `readInput`, whose failing read then ends the input
        // instead of waking poll again and again.
        if (ready > 0 && watchInput && (fds[2].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL))) {
            readInput();
        }
        if (flushScheduled_ && std::chrono::steady_clock::now() >= flushAt_) {
            flushScheduled_ = false;
            if (decoder_.hasPending()) {
                std::vector<InputEvent> events = decoder_.flushPending();
                yieldAll(events);
            }
        }
    }
}

}  // namespace tarv::terminal

/*
 * Runs a child on a pseudo-terminal made by forkpty and gives the test two channels from it. The
 * first is the terminal master, whose bytes gather in output_. The second is a close-on-exec pipe
 * whose lines the child writes with report; they gather in reportBuffer_ until nextReport splits
 * them off. Both descriptors are non-blocking and pump is the one place that reads them, so every
 * wait loops on pump with either the time left of a limit or one-second slices. The destructor
 * kills the child's group and its whole session, then reaps the child unless wait already did.
 */
#include "Support/PtyProcess.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "Support/SessionProcesses.hpp"

namespace tarv::testing {
namespace {

using Clock = std::chrono::steady_clock;

// How long one poll of a wait without a limit may block.
constexpr int pollSliceMs = 1000;

// Clamps to 0 once the deadline has passed, so poll gets a zero timeout rather than a negative
// one, which would block without end.
int remainingMs(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

}  // namespace

// Appends the newline that ends a line for nextReport, then loops because a pipe write may take
// only part of the text; EINTR retries, and any other failure or a zero-byte write gives up
// without a sign.
void report(int fd, std::string_view line) {
    std::string text(line);
    text.push_back('\n');
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t n = ::write(fd, rest.data(), rest.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        rest.remove_prefix(static_cast<std::size_t>(n));
    }
}

PtyProcess PtyProcess::run(const std::function<int(int report)>& body, unsigned short columns,
                           unsigned short rows) {
    int reportPipe[2];
    // Close-on-exec, so a program the body executes does not inherit the write end.
    if (pipe2(reportPipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    PtyProcess process;
    // The child becomes a session leader with the terminal's slave side as its controlling
    // terminal and standard streams, sized by `size`; the master lands in process.master_.
    const pid_t pid = forkpty(&process.master_, nullptr, nullptr, &size);
    if (pid < 0) throw std::runtime_error("forkpty failed");
    if (pid == 0) {
        close(reportPipe[0]);
        int code = 99;
        try {
            code = body(reportPipe[1]);
        } catch (...) {
            // A body that throws exits with 98.
            code = 98;
        }
        // _exit leaves the child without running atexit handlers or static destructors of its copy
        // of the test process.
        _exit(code);
    }
    // With the parent's write end closed, reads return 0 once the child and whatever inherited the
    // write end are gone, which sets reportsEnded_.
    close(reportPipe[1]);
    process.pid_ = pid;
    process.reportRead_ = reportPipe[0];
    // Non-blocking, so a read in pump after poll never stalls the test.
    fcntl(process.master_, F_SETFL, fcntl(process.master_, F_GETFL) | O_NONBLOCK);
    fcntl(process.reportRead_, F_SETFL, fcntl(process.reportRead_, F_GETFL) | O_NONBLOCK);
    return process;
}

// execv searches no PATH, so argv[0] must be a path; if execv returns, the child exits with 127.
PtyProcess PtyProcess::spawn(const std::vector<std::string>& argv, unsigned short columns, unsigned short rows) {
    return run(
        [argv](int) {
            std::vector<char*> args;
            // execv takes char* but does not change the strings, so the const_cast only satisfies
            // its signature.
            for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
            args.push_back(nullptr);
            execv(args[0], args.data());
            return 127;
        },
        columns, rows);
}

// Leaves the source with pid_ and both descriptors at -1, so its destructor neither kills, reaps
// nor closes anything.
PtyProcess::PtyProcess(PtyProcess&& other) noexcept
    : pid_(other.pid_),
      master_(other.master_),
      reportRead_(other.reportRead_),
      reaped_(other.reaped_),
      output_(std::move(other.output_)),
      reportBuffer_(std::move(other.reportBuffer_)),
      reports_(std::move(other.reports_)),
      reportCursor_(other.reportCursor_) {
    other.pid_ = -1;
    other.master_ = -1;
    other.reportRead_ = -1;
}

PtyProcess::~PtyProcess() {
    if (pid_ > 0) {
        // The child leads a session of its own (forkpty), whose id is its
        // process id: its process group goes first, then any other group of
        // that session (whatever it started and moved elsewhere).
        if (!reaped_) kill(-pid_, SIGKILL);
        // killSession rescans /proc until the session is empty, so processes that moved to other
        // groups die too.
        killSession(pid_);
        if (!reaped_) {
            int status = 0;
            // The blocking waitpid comes after SIGKILL, so it returns promptly; EINTR retries.
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
    }
    if (master_ >= 0) close(master_);
    if (reportRead_ >= 0) close(reportRead_);
}

void PtyProcess::write(std::string_view bytes) {
    while (!bytes.empty()) {
        // The master is non-blocking, so a full input queue gives EAGAIN; the loop then polls up
        // to 100 ms for room and retries. Any other error drops the rest of the bytes.
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
            pollfd p{master_, POLLOUT, 0};
            ::poll(&p, 1, 100);
        } else {
            return;
        }
    }
}

void PtyProcess::pump(int timeoutMs) {
    pollfd fds[2];
    nfds_t count = 0;
    // Only sources not yet ended are polled; once both have ended count is 0 and poll only sleeps
    // for timeoutMs.
    const bool terminal = master_ >= 0 && !terminalEnded_;
    const bool reports = reportRead_ >= 0 && !reportsEnded_;
    if (terminal) fds[count++] = {master_, POLLIN, 0};
    if (reports) fds[count++] = {reportRead_, POLLIN, 0};
    // A timeout, EINTR or poll error returns with nothing read.
    if (::poll(fds, count, timeoutMs) <= 0) return;
    char buffer[4096];
    // The terminal is added first whenever it is polled, so it is fds[0]; the report pipe is then
    // the last entry, fds[count - 1], in both cases.
    if (terminal && fds[0].revents != 0) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            output_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            terminalEnded_ = true;  // the child's side is closed (EIO)
        }
    }
    if (reports && fds[count - 1].revents != 0) {
        const ssize_t n = ::read(reportRead_, buffer, sizeof buffer);
        if (n > 0) {
            reportBuffer_.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            reportsEnded_ = true;
        }
    }
}

void PtyProcess::noteLongWait(const char* what, Clock::time_point start, bool& noted) const {
    // Prints at most once per wait: the caller's flag starts false and is set here, and nothing
    // prints before a minute has passed since start.
    if (noted || Clock::now() - start < std::chrono::minutes(1)) return;
    noted = true;
    std::cerr << "PtyProcess: still waiting for " << what << " after a minute; terminal output so far: "
              << ::testing::PrintToString(output_) << "; reports: " << ::testing::PrintToString(reports_)
              << "; unread report text: " << ::testing::PrintToString(reportBuffer_) << std::endl;
}

bool PtyProcess::readUntil(const std::function<bool(const std::string&)>& done,
                           std::optional<std::chrono::milliseconds> limit) {
    const Clock::time_point start = Clock::now();
    bool noted = false;
    for (;;) {
        // done is checked before any read, so output gathered by an earlier wait can satisfy it at
        // once; a limit of 0 ms checks once and returns.
        if (done(output_)) return true;
        if (master_ < 0 || terminalEnded_) return false;
        if (limit && Clock::now() >= start + *limit) return false;
        // With a limit of 1000 ms and 750 ms gone, poll waits 250 ms; without one, one-second
        // slices let the minute note fire.
        pump(limit ? remainingMs(start + *limit) : pollSliceMs);
        if (!limit) noteLongWait("terminal output", start, noted);
    }
}

bool PtyProcess::readUntilContains(std::string_view text, std::optional<std::chrono::milliseconds> limit) {
    return readUntil([&](const std::string& out) { return out.find(text) != std::string::npos; }, limit);
}

void PtyProcess::readFor(std::chrono::milliseconds duration) {
    // A done that never holds reads until the duration passes or the terminal ends.
    readUntil([](const std::string&) { return false; }, duration);
}

void PtyProcess::readToEnd() {
    // No limit: returns only when the child's side of the terminal is closed.
    readUntil([](const std::string&) { return false; });
}

std::optional<std::string> PtyProcess::nextReport(std::optional<std::chrono::milliseconds> limit) {
    const Clock::time_point start = Clock::now();
    bool noted = false;
    for (;;) {
        // A buffered line is taken before any further read, so lines that came in one read come
        // out one per call; a last line without a newline is never returned.
        const std::size_t newline = reportBuffer_.find('\n');
        if (newline != std::string::npos) {
            std::string line = reportBuffer_.substr(0, newline);
            // Erases the newline too.
            reportBuffer_.erase(0, newline + 1);
            // Every returned line is also kept in reports_, which is how waitForReport collects
            // the lines before the match.
            reports_.push_back(line);
            return line;
        }
        if (reportRead_ < 0 || reportsEnded_) return std::nullopt;
        if (limit && Clock::now() >= start + *limit) return std::nullopt;
        pump(limit ? remainingMs(start + *limit) : pollSliceMs);
        if (!limit) noteLongWait("a report", start, noted);
    }
}

bool PtyProcess::waitForReport(std::string_view line, std::optional<std::chrono::milliseconds> limit) {
    const Clock::time_point start = Clock::now();
    for (;;) {
        std::optional<std::chrono::milliseconds> left;
        // The time left is recomputed on each pass, so the limit bounds the whole wait and not
        // each nextReport.
        if (limit) left = std::chrono::duration_cast<std::chrono::milliseconds>(start + *limit - Clock::now());
        if (left && left->count() <= 0) return false;
        const auto next = nextReport(left);
        if (!next) return false;
        if (*next == line) return true;
    }
}

std::optional<int> PtyProcess::wait(bool stops) {
    const Clock::time_point start = Clock::now();
    bool noted = false;
    for (;;) {
        int status = 0;
        // WNOHANG turns waitpid into a poll that alternates with 5 ms pumps.
        const pid_t r = waitpid(pid_, &status, WNOHANG | (stops ? WUNTRACED : 0));
        if (r == pid_) {
            // A stop returns without setting reaped_, so the destructor still kills and reaps the
            // child.
            if (WIFEXITED(status) || WIFSIGNALED(status)) reaped_ = true;
            return status;
        }
        // ECHILD, when there is no child to wait for, gives nullopt.
        if (r < 0 && errno != EINTR) return std::nullopt;
        // Keeps the terminal and the report pipe drained, so that a child
        // writing to them never blocks while the test waits.
        pump(5);
        noteLongWait(stops ? "the child to stop or end" : "the child to end", start, noted);
    }
}

termios PtyProcess::attributes() const {
    termios t{};
    // On failure the zeroed struct is returned.
    tcgetattr(master_, &t);
    return t;
}

void PtyProcess::resize(unsigned short columns, unsigned short rows) {
    winsize size{};
    size.ws_col = columns;
    size.ws_row = rows;
    // Changing the size on the master makes the kernel send SIGWINCH to the terminal's foreground
    // process group.
    ioctl(master_, TIOCSWINSZ, &size);
}

void PtyProcess::hangUp() {
    if (master_ >= 0) close(master_);
    // With master_ at -1, pump skips the terminal, readUntil returns false at once and the
    // destructor does not close it again.
    master_ = -1;
}

}  // namespace tarv::testing

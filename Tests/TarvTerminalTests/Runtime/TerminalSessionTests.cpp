// The terminal session against a real pseudo-terminal: each test runs the
// session in a child process whose terminal is a new pty and reads, byte for
// byte, what the child writes to it.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "Support/NoTerminalProcess.hpp"
#include "Support/PtyProcess.hpp"
#include "Support/TerminalEventDescription.hpp"
#include "TarvTerminal/Backend/TerminalError.hpp"
#include "TarvTerminal/Backend/TerminalOutput.hpp"
#include "TarvTerminal/Runtime/TerminalSession.hpp"

namespace tarv::terminal {
namespace {

using namespace std::chrono_literals;
using testing::PtyProcess;
using testing::report;

const std::string allOn =
    "\x1b[?1049h\x1b[?25l\x1b[2J\x1b[?1000h\x1b[?1002h\x1b[?1006h\x1b[?1004h\x1b[?2004h";
// The modes are turned off in the reverse of the order they were enabled. Then attributes are
// reset, the cursor is shown and the alternate screen is left, 58 bytes in all.
const std::string reset =
    "\x1b[?2004l\x1b[?1004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

// The size is that of the terminal the frames reach, whichever standard
// descriptors were redirected: output piped (`tarv | cat`), and also input
// and error, which leaves only the controlling terminal.
TEST(TerminalSessionSize, IsTheTerminalsWhenStandardDescriptorsAreNotIt) {
    // name labels the case in SCOPED_TRACE, and redirected lists the descriptors the child points
    // away from the pty before asking for the size.
    struct Case {
        const char* name;
        std::vector<int> redirected;
    };
    const Case cases[] = {{"output piped", {1}}, {"every standard descriptor elsewhere", {0, 1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto child = PtyProcess::run(
            [&](int out) {
                // The write end of this pipe replaces each listed descriptor, so those descriptors
                // become a pipe instead of the pty. The child returns 2 if the pipe cannot be
                // made.
                int sink[2];
                if (pipe(sink) != 0) return 2;
                for (const int descriptor : c.redirected) dup2(sink[1], descriptor);
                // The size is asked of a session that is never started.
                const Size size = TerminalSession().size();
                report(out, std::to_string(size.width) + "x" + std::to_string(size.height));
                return 0;
            },
            120, 40);
        const auto line = child.nextReport();
        ASSERT_TRUE(line.has_value());
        // 120x40 is the size the pty was created with, so the session must find it even with the
        // redirected descriptors.
        EXPECT_EQ(*line, "120x40");
        EXPECT_TRUE(child.wait());
    }
}

// This is true only if every listed flag is off: canonical mode, echo, signals and extensions in
// the local flags, CR translation and flow control in the input flags, and output processing.
bool isRaw(const termios& t) {
    return !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_iflag & (ICRNL | IXON)) && !(t.c_oflag & OPOST);
}

// Waits in the child for a key event with this character.
bool waitForKey(InputEventStream& events, const std::string& character) {
    // Events that are not this key are consumed and dropped. The function returns false once
    // next() yields nothing, meaning the stream ended without the key.
    while (auto event = events.next()) {
        if (const auto* key = event->get<InputEvent::Key>()) {
            if (key->event == KeyEvent::character(character)) return true;
        }
    }
    return false;
}

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    // The search resumes one byte after each match, so overlapping matches count: "aaa" contains
    // "aa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(TerminalSession, SequencesDependOnOptionsOnlyOnEntry) {
    EXPECT_EQ(TerminalSession::enterSequence({false, false, false}), "\x1b[?1049h\x1b[?25l\x1b[2J");
    EXPECT_EQ(TerminalSession::enterSequence({true, true, true}), allOn);
    // Only the middle option on adds exactly one mode sequence after the screen setup. That shows
    // each option maps to one sequence of its own.
    EXPECT_EQ(TerminalSession::enterSequence({false, true, false}), "\x1b[?1049h\x1b[?25l\x1b[2J\x1b[?1004h");
    EXPECT_EQ(TerminalSession::resetSequence(), reset);
    EXPECT_EQ(TerminalSession::resetSequence().size(), 58u);
}

TEST(TerminalSession, StartTakesTheTerminalAndStopGivesItBackOnce) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session;
        auto events = session.start();
        report(out, "started");
        if (!waitForKey(*events, "s")) return 2;
        session.stop();
        report(out, "stopped");
        session.stop();
        report(out, "stopped again");
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("started"));
    // The test reads until at least allOn's length has arrived, and the check below then requires
    // the output to be exactly allOn, with nothing extra.
    ASSERT_TRUE(child.readUntil([](const std::string& o) { return o.size() >= allOn.size(); }));
    EXPECT_EQ(child.output(), allOn);
    EXPECT_TRUE(isRaw(child.attributes()));
    // The output is cleared before the key is sent, so what remains at the end was written by the
    // two stop calls.
    child.clearOutput();
    child.write("s");
    ASSERT_TRUE(child.waitForReport("stopped"));
    ASSERT_TRUE(child.waitForReport("stopped again"));
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    child.readToEnd();
    // Exactly one reset shows that the second stop wrote nothing.
    EXPECT_EQ(child.output(), reset);
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
    EXPECT_TRUE(child.attributes().c_lflag & ECHO);
}

// The inner scope runs the destructor before "done", so neither stop nor the destructor may write
// anything when start was never called.
TEST(TerminalSession, StopWithoutStartWritesNothing) {
    auto child = PtyProcess::run([](int out) {
        {
            TerminalSession session;
            session.stop();
        }
        report(out, "done");
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("done"));
    ASSERT_TRUE(child.wait());
    child.readToEnd();
    EXPECT_EQ(child.output(), "");
}

TEST(TerminalSession, WithoutOptionsOnlyTheScreenIsEntered) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session(TerminalSession::Options{false, false, false, {}});
        session.start();
        report(out, "started");
        return 0;  // the destructor stops the session
    });
    ASSERT_TRUE(child.waitForReport("started"));
    ASSERT_TRUE(child.wait());
    child.readToEnd();
    EXPECT_EQ(child.output(), "\x1b[?1049h\x1b[?25l\x1b[2J" + reset);
}

TEST(TerminalSession, StandardInputNotATerminalThrowsAndWritesNothing) {
    // The child returns 0 only for the notATTY error, 3 for any other TerminalError, and 4 if
    // start does not throw.
    const auto outcome = testing::runWithoutTerminal([] {
        try {
            TerminalSession session;
            session.start();
        } catch (const TerminalError& error) {
            return error == TerminalError::notATTY() ? 0 : 3;
        }
        return 4;
    });
    EXPECT_EQ(outcome.output, "");
    EXPECT_EQ(outcome.exitCode, 0);
}

TEST(TerminalSession, FatalSignalRestoresTheTerminalThenDies) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session;
        session.start();
        report(out, "started");
        abort();
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("started"));
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    child.readToEnd();
    // Exactly allOn followed by reset: on SIGABRT the session resets the terminal once, and the
    // process still dies by that signal.
    EXPECT_EQ(child.output(), allOn + reset);
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
}

TEST(TerminalSession, AfterStopAFatalSignalTakesItsDefaultActionAlone) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session;
        session.start();
        session.stop();
        report(out, "stopped");
        abort();
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("stopped"));
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status));
    EXPECT_EQ(WTERMSIG(*status), SIGABRT);
    child.readToEnd();
    // Stop already wrote the reset, so a second copy would mean a fatal signal after stop still
    // ran the session's restore.
    EXPECT_EQ(count(child.output(), reset), 1u);
}

// Once the session has stopped, a hangup or SIGTERM ends the process again
// however long its exit takes (here: forever). With them still ignored, a
// program stuck on its way out outlived its terminal.
TEST(TerminalSession, AfterStopHangupAndTerminationEndTheProcess) {
    // Each signal gets its own child. The hangup goes through the pty, and SIGTERM is sent to the
    // child's pid.
    for (const int signalNumber : {SIGHUP, SIGTERM}) {
        auto child = PtyProcess::run([](int out) {
            TerminalSession session;
            session.start();
            session.stop();
            report(out, "stopped");
            for (;;) pause();
            return 0;
        });
        ASSERT_TRUE(child.waitForReport("stopped"));
        if (signalNumber == SIGHUP) {
            child.hangUp();
        } else {
            kill(child.pid(), SIGTERM);
        }
        const auto status = child.wait();
        // If wait gives back no status, the child did not end, and the message reports it as still
        // running.
        ASSERT_TRUE(status) << "still running after signal " << signalNumber;
        EXPECT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), signalNumber);
    }
}

TEST(TerminalSession, SuspendGivesTheTerminalBackAndTakesItAgainOnContinue) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session;
        auto events = session.start();
        report(out, "started");
        if (!waitForKey(*events, "z")) return 2;
        session.suspend();
        report(out, "continued");
        if (!waitForKey(*events, "q")) return 3;
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("started"));
    child.readUntilContains(allOn);
    child.clearOutput();
    child.write("z");
    // wait(true) also returns when the child stops rather than exits. suspend must have written
    // the reset and restored canonical mode before the child stopped.
    const auto stopped = child.wait(true);
    ASSERT_TRUE(stopped);
    ASSERT_TRUE(WIFSTOPPED(*stopped));
    child.readUntilContains(reset);
    EXPECT_EQ(child.output(), reset);
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
    child.clearOutput();
    // SIGCONT lets suspend return. Before "continued" is reported, the session must have written
    // allOn again and put the terminal back in raw mode.
    kill(child.pid(), SIGCONT);
    ASSERT_TRUE(child.waitForReport("continued"));
    child.readUntilContains(allOn);
    EXPECT_EQ(child.output(), allOn);
    EXPECT_TRUE(isRaw(child.attributes()));
    child.write("q");
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(TerminalSession, LendsTheTerminalToAnExternalProgramAndDropsWhatWasTypedMeanwhile) {
    auto child = PtyProcess::run([](int out) {
        TerminalSession session;
        auto events = session.start();
        report(out, "started");
        if (!waitForKey(*events, "x")) return 2;
        // While the terminal is lent, it must be in canonical mode, so the fgets below gets a
        // whole line.
        session.suspendForExternalProgram();
        report(out, "lent");
        // The program reads a line the way programs do on a normal terminal.
        char line[64] = {0};
        if (!fgets(line, sizeof line, stdin)) return 3;
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        report(out, "program read " + text);
        session.resumeAfterExternalProgram();
        report(out, "resumed");
        auto event = events->next();
        report(out, event ? describe(*event) : "nothing");
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("started"));
    child.write("x");
    ASSERT_TRUE(child.waitForReport("lent"));
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
    // fgets takes "hello\n". "leftover" stays unread, and resumeAfterExternalProgram must discard
    // it: the next event has to be the key k, not the l of leftover.
    child.write("hello\nleftover");
    ASSERT_TRUE(child.waitForReport("program read hello"));
    ASSERT_TRUE(child.waitForReport("resumed"));
    EXPECT_TRUE(isRaw(child.attributes()));
    child.write("k");
    ASSERT_TRUE(child.waitForReport("key 'k'")) << ::testing::PrintToString(child.reports());
}

TEST(TerminalSession, WritesToASlowNonBlockingTerminalWaitInsteadOfSpinning) {
    const std::string payload = [] {
        std::string p;
        // The payload is at least 256 KiB, far more than the pty can buffer, so writeAll has to
        // wait for the reader many times.
        for (int i = 0; p.size() < 256 * 1024; ++i) p += "line " + std::to_string(i) + "\r\n";
        return p;
    }();
    auto child = PtyProcess::run([&payload](int out) {
        termios t{};
        tcgetattr(1, &t);
        cfmakeraw(&t);
        tcsetattr(1, TCSANOW, &t);
        // With the output raw and non-blocking, a write to a full pty returns at once instead of
        // blocking, so writeAll must wait for room itself.
        fcntl(1, F_SETFL, fcntl(1, F_GETFL) | O_NONBLOCK);
        // Interruptions by a signal whose handler does not restart calls.
        struct sigaction action {};
        // sa_flags stays zero, so there is no SA_RESTART. A system call that SIGUSR1 interrupts
        // fails with EINTR instead of resuming.
        action.sa_handler = [](int) {};
        sigaction(SIGUSR1, &action, nullptr);
        report(out, "ready");
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const auto start = std::chrono::steady_clock::now();
        TerminalOutput::writeAll(1, payload);
        const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const auto seconds = [](const timeval& tv) { return double(tv.tv_sec) + double(tv.tv_usec) / 1e6; };
        const double cpu = seconds(after.ru_utime) - seconds(before.ru_utime) + seconds(after.ru_stime) -
                           seconds(before.ru_stime);
        // The verdict is "calm" when the CPU time spent in writeAll is under half the elapsed
        // time. Otherwise the child reports both numbers.
        report(out, cpu < wall / 2 ? "calm" : "busy cpu " + std::to_string(cpu) + " wall " + std::to_string(wall));
        return 0;
    });
    ASSERT_TRUE(child.waitForReport("ready"));
    // A slow reader (4 KiB every 2 ms) that also interrupts the writer now
    // and then. It goes on from what the wait for the report already read
    // of the terminal.
    std::string received = child.output();
    child.clearOutput();
    for (int round = 0; received.size() < payload.size(); ++round) {
        char buffer[4096];
        // Short or failed reads add nothing, and the loop simply tries again after the sleep.
        const ssize_t n = read(child.master(), buffer, sizeof buffer);
        if (n > 0) received.append(buffer, static_cast<std::size_t>(n));
        // Every fifth round interrupts the writer while it is waiting.
        if (round % 5 == 0) kill(child.pid(), SIGUSR1);
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(received.size(), payload.size());
    // The whole payload must arrive unchanged and in order, even with the interruptions and
    // partial writes.
    EXPECT_TRUE(received == payload);
    const auto verdict = child.nextReport();
    ASSERT_TRUE(verdict);
    EXPECT_EQ(*verdict, "calm");
}

}  // namespace
}  // namespace tarv::terminal

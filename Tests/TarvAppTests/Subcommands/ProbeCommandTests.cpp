// The live probes on a real pseudo-terminal: what they print, and that the
// terminal is given back when they are killed or crash while they wait.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>

#include "Support/NoTerminalProcess.hpp"
#include "Support/PtyProcess.hpp"
#include "TarvApp/Subcommands/Probe/ProbeCommand.hpp"
#include "TarvApp/Subcommands/Probe/ProbeTerminalGuard.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using core::Language;
using testing::PtyProcess;

// The bytes each probe writes when it switches mouse reporting on. The tests wait for them before
// writing input or sending a signal, so nothing reaches the child before the probe is waiting.
const std::string mouseOn = "\x1b[?1000h\x1b[?1002h\x1b[?1006h";

// Cooked means canonical line input and echo are both set; a probe that left the terminal raw
// after it ended fails this check.
bool isCooked(const termios& t) { return (t.c_lflag & ICANON) && (t.c_lflag & ECHO); }

TEST(ProbeCommand, ScrollProbeSummarisesTheWheelUntilAKey) {
    // Both limits are an hour, which the prompt shows as 3600 s, so only the key written below can
    // end the recording.
    auto child = PtyProcess::run([](int) { return ProbeCommand::scrollProbe(Language::en, {1h, 1h}); });
    ASSERT_TRUE(child.readUntilContains(mouseOn)) << child.output();
    EXPECT_NE(child.output().find("Scroll with the wheel or trackpad over this window (3600 s or any key to stop)"),
              std::string::npos);
    // Two identical mouse reports, which the summary counts as 2 events of one gesture; the q
    // after them is the key that stops the probe.
    child.write("\x1b[<65;3;3M\x1b[<65;3;3M");
    child.write("q");
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    // Read to the end after the exit, since the summary is printed once the recording stops.
    child.readToEnd();
    EXPECT_NE(child.output().find("2 events in 1 gestures"), std::string::npos) << child.output();
    // The attributes are taken after the child has ended, so this checks what the probe put back.
    EXPECT_TRUE(isCooked(child.attributes()));
}

TEST(ProbeCommand, ProbeWithASilentTerminalReportsNoAnswersAndNoClick) {
    // Nothing is ever written to the terminal, so with one-second limits every query and the click
    // wait time out. Each expected line is what the probe prints for a silence.
    auto child = PtyProcess::run([](int) { return ProbeCommand::probe(Language::en, {1s, 1s}); });
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    child.readToEnd();
    const std::string& out = child.output();
    for (const char* line : {"Live terminal probe", "the terminal did not answer DA1",
                             "no answer (the terminal does not implement DECRQM)", "24-bit sample",
                             "Click anywhere in this window", "no click arrived"}) {
        EXPECT_NE(out.find(line), std::string::npos) << line << "\n" << out;
    }
}

// A kill or a crash while the probe waits leaves a usable terminal: mouse
// reporting off, the saved attributes back, then the signal's own end.
TEST(ProbeCommand, KilledOrCrashingDuringItsWaitsGivesTheTerminalBack) {
    struct Case {
        bool scroll;
        int signal;
    };
    // The scroll probe and the full probe, each under signals that end a process and under ones
    // that crash it.
    const Case cases[] = {{true, SIGTERM}, {true, SIGHUP}, {true, SIGINT}, {true, SIGSEGV},
                          {false, SIGTERM}, {false, SIGQUIT}, {false, SIGABRT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scroll ? "scroll-probe" : "doctor --probe") + " signal " +
                     std::to_string(c.signal));
        auto child = PtyProcess::run([scroll = c.scroll](int) {
            const rlimit noCore{0, 0};
            // A core limit of zero keeps the crash signals from writing a core file.
            setrlimit(RLIMIT_CORE, &noCore);
            return scroll ? ProbeCommand::scrollProbe(Language::en, {1h, 1h})
                          : ProbeCommand::probe(Language::en, {1h, 1h});
        });
        // The click wait (or the recording) has switched the mouse on.
        ASSERT_TRUE(child.readUntilContains(mouseOn)) << child.output();
        // Cleared so the exact comparison below sees only what is written after the kill.
        child.clearOutput();
        ::kill(child.pid(), c.signal);
        const auto status = child.wait();
        ASSERT_TRUE(status);
        EXPECT_TRUE(WIFSIGNALED(*status));
        // The child must end by the very signal it was sent, not by a normal exit after restoring
        // the terminal.
        EXPECT_EQ(WTERMSIG(*status), c.signal);
        child.readToEnd();
        // Exactly the guard's reset sequence and nothing else may follow the kill.
        EXPECT_EQ(child.output(), std::string(ProbeTerminalGuard::resetSequence));
        EXPECT_TRUE(isCooked(child.attributes()));
    }
}

TEST(ProbeCommand, AfterTheProbeTheSignalsAreAsBefore) {
    auto child = PtyProcess::run([](int out) {
        // SIGINT is ignored beforehand, so the check sees whether the probe restores a setting
        // that was not the default.
        signal(SIGINT, SIG_IGN);
        const int code = ProbeCommand::scrollProbe(Language::en, {5s, 5s});
        struct sigaction term {}, interrupt {}, segv {};
        sigaction(SIGTERM, nullptr, &term);
        sigaction(SIGINT, nullptr, &interrupt);
        sigaction(SIGSEGV, nullptr, &segv);
        // The verdict goes out through the descriptor the harness passes in, and is compared whole
        // below.
        testing::report(out, std::string("code ") + std::to_string(code) +
                                 (term.sa_handler == SIG_DFL ? " term-default" : " term-changed") +
                                 (interrupt.sa_handler == SIG_IGN ? " int-ignored" : " int-changed") +
                                 (segv.sa_handler == SIG_DFL ? " segv-default" : " segv-changed"));
        return 0;
    });
    ASSERT_TRUE(child.readUntilContains(mouseOn)) << child.output();
    child.write("q");
    EXPECT_TRUE(child.waitForReport("code 0 term-default int-ignored segv-default"))
        << ::testing::PrintToString(child.reports());
}

TEST(ProbeCommand, WithoutATerminalBothProbesRefuseAndPrintNothing) {
    for (const bool scroll : {true, false}) {
        const auto outcome = testing::runWithoutTerminal([scroll] {
            // Each probe runs with its default limits; with no terminal it must return 1 before
            // writing anything.
            return scroll ? ProbeCommand::scrollProbe(Language::en) : ProbeCommand::probe(Language::en);
        });
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.output, "");
    }
}

}  // namespace
}  // namespace tarv::app

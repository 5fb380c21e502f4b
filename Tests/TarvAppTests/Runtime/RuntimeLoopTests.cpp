// The runtime loop on a real pseudo-terminal, driving a small fake
// application (FakeHost): each test runs the loop in a child process whose
// terminal is a new pty and watches what reaches the terminal.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <map>

#include "FakeHost.hpp"
#include "Support/NoTerminalProcess.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/PtyProcess.hpp"
#include "TarvApp/Runtime/RuntimeLoop.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using tarv::testing::contextSwitches;
using tarv::testing::PtyProcess;
using tarv::testing::report;

const std::string enter = "\x1b[?1049h\x1b[?25l\x1b[2J";
const std::string reset =
    "\x1b[?2004l\x1b[?1004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l";

bool isRaw(const termios& t) { return !(t.c_lflag & (ICANON | ECHO | ISIG)); }

// Waits for a report from `from` on that contains `text`, keeping the
// terminal drained; as long as it takes, or up to `limit` when one is given.
bool waitForReportContaining(PtyProcess& child, const std::string& text,
                             std::optional<std::chrono::milliseconds> limit = std::nullopt, std::size_t from = 0) {
    const auto start = std::chrono::steady_clock::now();
    for (std::size_t seen = from;; ++seen) {
        while (seen >= child.reports().size()) {
            std::optional<std::chrono::milliseconds> left;
            if (limit) {
                left = std::chrono::duration_cast<std::chrono::milliseconds>(start + *limit -
                                                                             std::chrono::steady_clock::now());
                if (left->count() <= 0) return false;
            }
            if (!child.nextReport(left)) return false;
        }
        if (child.reports()[seen].find(text) != std::string::npos) return true;
    }
}

bool reported(const PtyProcess& child, const std::string& line) {
    return std::find(child.reports().begin(), child.reports().end(), line) != child.reports().end();
}

// Runs programs by reporting them; "vim" and "vi" start or not as scripted.
class ScriptedForeground final : public core::ForegroundProcessRunning {
public:
    ScriptedForeground(int reportFD, std::map<std::string, bool> starts)
        : report_(reportFD), starts_(std::move(starts)) {}
    std::optional<std::int32_t> run(const std::string& program, const std::vector<std::string>& arguments,
                                    std::stop_token) override {
        std::string line = "ran " + program;
        for (const std::string& a : arguments) line += " " + a;
        report(report_, line + (testing::isRawTerminal() ? " on raw" : " on cooked"));
        if (!starts_[program]) return std::nullopt;
        return 0;
    }

private:
    int report_;
    std::map<std::string, bool> starts_;
};

struct Options {
    std::map<std::string, bool> starts;
    // Beyond any test's run unless a test sets it: a clock tick draws.
    std::chrono::milliseconds clock = std::chrono::hours(1);
    // Posts a late job's action and drains the queue after the loop ended.
    bool drainAfterwards = false;
};

PtyProcess startLoop(Options options = {}) {
    return PtyProcess::run([options](int out) {
        auto queue = std::make_shared<core::MainQueue>();
        testing::FakeHost host(queue, out);
        auto foreground = std::make_shared<ScriptedForeground>(out, options.starts);
        RuntimeLoop::Settings settings;
        settings.clockInterval = options.clock;
        RuntimeLoop loop(host, queue, foreground, [out] { report(out, "shutdown"); }, settings);
        const int code = loop.run("/start/dir");
        report(out, "exit " + std::to_string(code));
        if (options.drainAfterwards) {
            // The late write reports back only now, after the terminal was
            // given back.
            testing::lateWriteGate().open();
            // Until the late action has come (one that never comes is the
            // test's own timeout to catch).
            const int framesAtExit = host.framesDrawn();
            const auto& lines = host.store().state().lines;
            const auto reduced = [&] { return std::find(lines.begin(), lines.end(), "late action") != lines.end(); };
            while (!reduced()) {
                queue->drain();
                if (!reduced()) std::this_thread::sleep_for(10ms);
            }
            const bool late = reduced();
            report(out, std::string(late ? "late action reduced" : "no late action") + ", frames drawn after exit " +
                            std::to_string(host.framesDrawn() - framesAtExit));
        }
        return code;
    });
}

void expectCleanExit(PtyProcess& child) {
    ASSERT_TRUE(waitForReportContaining(child, "exit 0")) << ::testing::PrintToString(child.reports());
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
    child.readToEnd();
    EXPECT_TRUE(child.attributes().c_lflag & ICANON);
    EXPECT_EQ(child.output().substr(child.output().size() - std::min(child.output().size(), reset.size())), reset);
}

TEST(RuntimeLoop, LaunchesDrawsAndQuitsThroughTheHost) {
    auto child = startLoop();
    ASSERT_TRUE(child.readUntilContains("launched /start/dir")) << child.output();
    EXPECT_EQ(child.output().rfind(enter, 0), 0u);
    child.write("x");
    ASSERT_TRUE(waitForReportContaining(child, "last x")) << ::testing::PrintToString(child.reports());
    child.write("q");
    expectCleanExit(child);
    EXPECT_TRUE(reported(child, "detached while raw")) << ::testing::PrintToString(child.reports());
    EXPECT_TRUE(reported(child, "shutdown"));
}

TEST(RuntimeLoop, ControlCQuitsThroughTheStateAndSignalsEndTheLoop) {
    struct Case {
        std::string bytes;
        int signal;
    };
    const Case cases[] = {{"\x03", 0}, {"", SIGTERM}, {"", SIGHUP}, {"", SIGINT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.signal);
        auto child = startLoop();
        ASSERT_TRUE(child.readUntilContains("launched")) << child.output();
        if (c.signal != 0) {
            ::kill(child.pid(), c.signal);
        } else {
            child.write(c.bytes);
        }
        expectCleanExit(child);
    }
}

TEST(RuntimeLoop, WithoutATerminalItShutsDownAndExitsOneWithoutTouchingTheScreen) {
    const auto outcome = tarv::testing::runWithoutTerminal([] {
        auto queue = std::make_shared<core::MainQueue>();
        testing::FakeHost host(queue, -1);
        bool shutdown = false;
        RuntimeLoop loop(host, queue, nullptr, [&] { shutdown = true; }, {});
        const int code = loop.run("/x");
        return code == 1 && shutdown && host.framesDrawn() == 0 ? 7 : 1;
    });
    EXPECT_EQ(outcome.exitCode, 7);
    EXPECT_EQ(outcome.output, "");
}

TEST(RuntimeLoop, ResizeRedrawsAtTheNewSize) {
    auto child = startLoop();
    ASSERT_TRUE(waitForReportContaining(child, "size 80x24"));
    child.clearOutput();
    child.resize(100, 30);
    ASSERT_TRUE(waitForReportContaining(child, "size 100x30"));
    // Redrawn whole: the launch line (unchanged) is written again.
    EXPECT_TRUE(child.readUntilContains("launched /start/dir")) << child.output();
    child.write("q");
    expectCleanExit(child);
}

// ctrl-Z from the keyboard and SIGTSTP from outside both give the terminal
// back before stopping and take it again on continue.
TEST(RuntimeLoop, ControlZAndAnExternalStopSignalSuspendAlike) {
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "kill -TSTP" : "ctrl-Z");
        auto child = startLoop();
        ASSERT_TRUE(child.readUntilContains("launched")) << child.output();
        child.clearOutput();
        if (external) {
            ::kill(child.pid(), SIGTSTP);
        } else {
            child.write("\x1a");
        }
        const auto stopped = child.wait(true);
        ASSERT_TRUE(stopped);
        ASSERT_TRUE(WIFSTOPPED(*stopped));
        ASSERT_TRUE(child.readUntilContains(reset)) << child.output();
        EXPECT_TRUE(child.attributes().c_lflag & ICANON);
        child.clearOutput();
        ::kill(child.pid(), SIGCONT);
        ASSERT_TRUE(child.readUntilContains("launched /start/dir")) << child.output();
        EXPECT_EQ(child.output().rfind(enter, 0), 0u);
        EXPECT_TRUE(isRaw(child.attributes()));
        child.write("q");
        expectCleanExit(child);
    }
}

TEST(RuntimeLoop, SpinnerTurnsOnlyWhileBusy) {
    auto child = startLoop();
    ASSERT_TRUE(waitForReportContaining(child, "frame tick 0"));
    child.write("b");
    ASSERT_TRUE(waitForReportContaining(child, "frame tick 4"));
    child.write("n");
    // The key reaches the host at some tick; the spinner, due while busy,
    // turns once more after it (the frame of that last tick), then never.
    const std::size_t before = child.reports().size();
    ASSERT_TRUE(waitForReportContaining(child, "routed n at tick ", std::nullopt, before));
    const auto routed = std::find_if(child.reports().begin() + static_cast<std::ptrdiff_t>(before),
                                     child.reports().end(), [](const std::string& r) {
                                         return r.rfind("routed n at tick ", 0) == 0;
                                     });
    const int lastTick = std::stoi(routed->substr(std::string("routed n at tick ").size())) + 1;
    ASSERT_TRUE(waitForReportContaining(child, "frame tick " + std::to_string(lastTick) + " ", std::nullopt, before))
        << ::testing::PrintToString(child.reports());
    // Every frame drawn so far has reached the terminal: each is one
    // synchronized update (the frame count in it changes every time).
    const auto drawn = std::count_if(child.reports().begin(), child.reports().end(),
                                     [](const std::string& r) { return r.rfind("frame tick ", 0) == 0; });
    ASSERT_TRUE(child.readUntil([&](const std::string& out) {
        std::ptrdiff_t ends = 0;
        for (auto at = out.find("\x1b[?2026l"); at != std::string::npos; at = out.find("\x1b[?2026l", at + 1)) ++ends;
        return ends >= drawn;
    }));
    // Once idle, nothing more is drawn.
    const std::size_t frames = child.reports().size();
    child.clearOutput();
    child.readFor(500ms);
    while (child.nextReport(2ms)) {
    }
    EXPECT_EQ(child.output(), "");
    EXPECT_EQ(child.reports().size(), frames);
    child.write("q");
    expectCleanExit(child);
}

TEST(RuntimeLoop, ClockSendsATickEveryInterval) {
    Options options;
    options.clock = 150ms;
    auto child = startLoop(options);
    ASSERT_TRUE(waitForReportContaining(child, "clock 3"));
    child.write("q");
    expectCleanExit(child);
}

TEST(RuntimeLoop, NothingWakesTheProcessWhileIdle) {
    auto child = startLoop();
    ASSERT_TRUE(child.readUntilContains("launched")) << child.output();
    // Once it has settled, some five seconds pass without any context
    // switch; a process that something keeps waking never gets there: the
    // test's own timeout says so.
    for (;;) {
        const std::int64_t before = contextSwitches(child.pid());
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(5s);
        if (contextSwitches(child.pid()) == before) break;
    }
    child.write("q");
    expectCleanExit(child);
}

// `e` asks for the terminal editor (vim, then vi), `E` for a chosen editor's
// command line: either gets the terminal in its normal mode.
TEST(RuntimeLoop, TerminalEditorGetsTheTerminalVimFirstThenVi) {
    struct Case {
        std::string key;
        std::map<std::string, bool> starts;
        std::vector<std::string> runs;
        std::string outcome;
    };
    const Case cases[] = {
        {"e", {{"vim", true}}, {"ran vim -- /tmp/notes.txt on cooked"}, "editor done"},
        {"e", {{"vi", true}}, {"ran vim -- /tmp/notes.txt on cooked", "ran vi -- /tmp/notes.txt on cooked"},
         "editor done"},
        {"e", {}, {"ran vim -- /tmp/notes.txt on cooked", "ran vi -- /tmp/notes.txt on cooked"}, "editor failed"},
        {"E", {{"nano", true}}, {"ran nano -w /tmp/notes.txt on cooked"}, "editor done"},
        {"E", {}, {"ran nano -w /tmp/notes.txt on cooked"}, "editor failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + " " + c.outcome + " " + std::to_string(c.runs.size()));
        Options options;
        options.starts = c.starts;
        auto child = startLoop(options);
        ASSERT_TRUE(child.readUntilContains("launched")) << child.output();
        child.write(c.key);
        ASSERT_TRUE(child.readUntilContains(c.outcome)) << child.output();
        EXPECT_TRUE(isRaw(child.attributes()));
        // A key typed now is reported after everything the loop did so far.
        child.write("x");
        ASSERT_TRUE(waitForReportContaining(child, "routed x at tick "));
        std::vector<std::string> runs;
        bool drewWhileLent = false;
        bool lent = false;
        for (const std::string& r : child.reports()) {
            if (r.rfind("ran ", 0) == 0) {
                runs.push_back(r);
                lent = true;
            }
            if (lent && runs.size() < c.runs.size() && r.rfind("frame", 0) == 0) drewWhileLent = true;
        }
        EXPECT_FALSE(drewWhileLent);
        EXPECT_EQ(runs, c.runs);
        child.write("q");
        expectCleanExit(child);
    }
}

// A write (never stopped) reports back after quit: its action is
// reduced if anyone drains the queue, but no frame reaches the terminal once
// it has been given back, and the host was detached while the terminal was
// still the interface's.
TEST(RuntimeLoop, NoFrameIsWrittenAfterTheTerminalIsGivenBack) {
    Options options;
    options.drainAfterwards = true;
    auto child = startLoop(options);
    ASSERT_TRUE(child.readUntilContains("launched")) << child.output();
    child.write("j");
    child.write("q");
    ASSERT_TRUE(waitForReportContaining(child, "late action reduced, frames drawn after exit 0"))
        << ::testing::PrintToString(child.reports());
    const auto status = child.wait();
    ASSERT_TRUE(status);
    child.readToEnd();
    const std::string& out = child.output();
    const auto lastReset = out.rfind(reset);
    ASSERT_NE(lastReset, std::string::npos);
    EXPECT_EQ(out.substr(lastReset + reset.size()), "");
    EXPECT_EQ(out.find("late action"), std::string::npos);
    const auto& reports = child.reports();
    EXPECT_NE(std::find(reports.begin(), reports.end(), "detached while raw"), reports.end())
        << ::testing::PrintToString(reports);
}

}  // namespace
}  // namespace tarv::app

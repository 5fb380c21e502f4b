// The live terminal session, input pump, renderer and scheduler together, in
// the small demo program, on real terminals: tmux (keys, raw bytes, a real
// bracketed paste, signals, suspension, resizing, what the screen shows and
// which modes the pane is in) and a pseudo-terminal (the bytes written).

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "Support/PtyProcess.hpp"
#include "Support/TmuxSession.hpp"
#include "TarvTerminal/Text/DisplayWidth.hpp"

namespace tarv::terminal {
namespace {

using namespace std::chrono_literals;
using testing::PtyProcess;
using testing::TmuxSession;

// Each test reaches the demo through this built path, and the tests check that it is executable
// before running it.
const std::string demo = std::string(TARV_BINARY_DIR) + "/test-programs/tarv_terminal_demo";
// alternate screen, any mouse reporting, cursor shown
const std::string modesFormat = "#{alternate_on} #{mouse_any_flag} #{cursor_flag}";
// These are the values of modesFormat while the demo holds the pane: alternate screen on, mouse
// reporting on, cursor hidden.
const std::string running = "1 1 0";
// These values are the opposite of running, and they are what the pane shows once the demo has
// handed the terminal back.
const std::string restored = "0 0 1";

// Each test gets a fresh 80x24 tmux pane with the demo already running in it, so the tests share
// no state.
class DemoInTmux : public ::testing::Test {
protected:
    void SetUp() override {
        if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        ASSERT_EQ(access(demo.c_str(), X_OK), 0) << demo << " is not built";
        tmux = std::make_unique<TmuxSession>(80, 24);
        pidFile = tmux->directory() + "/demo.pid";
        // The shell sets the core size limit to 0, and the demo inherits it, so the SIGABRT test
        // leaves no core file in the pane's directory.
        tmux->typeLine("ulimit -c 0; " + demo + " --pid-file " + pidFile);
        // The test waits for both the title and the running modes before sending any input, so no
        // key arrives before the demo is in raw mode.
        ASSERT_TRUE(tmux->waitForText("tarv terminal demo")) << tmux->capture();
        ASSERT_TRUE(tmux->waitForDisplay(modesFormat, running)) << tmux->display(modesFormat);
    }

    // The demo writes this file through --pid-file, and it is read again on each call. A missing
    // or unreadable file yields 0, which the signal tests reject with ASSERT_GT before calling
    // kill.
    pid_t demoPid() {
        std::ifstream in(pidFile);
        pid_t pid = 0;
        in >> pid;
        return pid;
    }

    // The demo shows its most recent event after the prefix "last: ".
    bool waitForLast(const std::string& text) { return tmux->waitForText("last: " + text); }

    std::unique_ptr<TmuxSession> tmux;
    std::string pidFile;
};

TEST_F(DemoInTmux, QuitGivesTheTerminalBack) {
    tmux->sendLiteral("q");
    ASSERT_TRUE(tmux->waitForText("demo finished")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
}

TEST_F(DemoInTmux, KeysMouseAndPasteArriveDecoded) {
    tmux->sendKeys({"Up"});
    EXPECT_TRUE(waitForLast("key up")) << tmux->capture();
    tmux->sendKeys({"F5"});
    EXPECT_TRUE(waitForLast("key F5")) << tmux->capture();
    tmux->sendKeys({"C-s"});
    EXPECT_TRUE(waitForLast("key ctrl+'s'")) << tmux->capture();
    // This is a raw mouse report with column 10 and row 5. The demo is expected to show it as 9,4,
    // so the decoded position is counted from 0.
    tmux->sendBytes("\x1b[<0;10;5M");
    EXPECT_TRUE(waitForLast("mouse press left at 9,4")) << tmux->capture();
    tmux->sendBytes("\x1b[<65;3;3M");
    EXPECT_TRUE(waitForLast("mouse scroll down at 2,2")) << tmux->capture();
    // tmux pastes this text as a real bracketed paste, and the demo is expected to show it as one
    // paste event rather than as keys.
    tmux->paste("hello paste");
    EXPECT_TRUE(waitForLast("paste [hello paste]")) << tmux->capture();
    tmux->sendBytes("\x1b[I");
    EXPECT_TRUE(waitForLast("focus in")) << tmux->capture();
}

TEST_F(DemoInTmux, HangUpSignalGivesTheTerminalBack) {
    ASSERT_GT(demoPid(), 0);
    kill(demoPid(), SIGHUP);
    ASSERT_TRUE(tmux->waitForText("demo finished")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
}

TEST_F(DemoInTmux, TerminationSignalGivesTheTerminalBack) {
    ASSERT_GT(demoPid(), 0);
    kill(demoPid(), SIGTERM);
    ASSERT_TRUE(tmux->waitForText("demo finished")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
}

// There is no "demo finished" to wait for here. The test checks only that the modes were restored
// before the process died, and that the shell works again afterwards.
TEST_F(DemoInTmux, AbortGivesTheTerminalBackBeforeDying) {
    ASSERT_GT(demoPid(), 0);
    kill(demoPid(), SIGABRT);
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
    // The shell is usable again: it echoes what is typed, line by line.
    tmux->typeLine("echo back-in-the-shell");
    // The text must appear twice: once as the echoed command line and once as the output of echo.
    // Seeing both shows the shell echoes input and runs commands again.
    EXPECT_TRUE(tmux->waitForScreen([](const std::string& screen) {
        const auto first = screen.find("back-in-the-shell");
        return first != std::string::npos && screen.find("back-in-the-shell", first + 1) != std::string::npos;
    })) << tmux->capture();
}

TEST_F(DemoInTmux, SuspendAndContinue) {
    // C-z reaches the demo through the pane's terminal, and the shell prints "Stopped" once the
    // job is suspended. While stopped, the pane must show the restored modes.
    tmux->sendKeys({"C-z"});
    ASSERT_TRUE(tmux->waitForText("Stopped")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
    // After fg continues the demo, it must report "continued", take the modes back and redraw its
    // title.
    tmux->typeLine("fg");
    ASSERT_TRUE(waitForLast("continued")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, running)) << tmux->display(modesFormat);
    EXPECT_TRUE(tmux->waitForText("tarv terminal demo"));
    tmux->sendLiteral("q");
    EXPECT_TRUE(tmux->waitForText("demo finished")) << tmux->capture();
}

TEST_F(DemoInTmux, ExternalProgramGetsANormalTerminal) {
    // The x key makes the demo start an external program, which waits for a line. While it runs,
    // the pane must be back in its normal modes.
    tmux->sendLiteral("x");
    ASSERT_TRUE(tmux->waitForText("external program running")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, restored)) << tmux->display(modesFormat);
    tmux->typeLine("done");
    ASSERT_TRUE(waitForLast("external program finished")) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay(modesFormat, running)) << tmux->display(modesFormat);
}

TEST_F(DemoInTmux, ResizeRedrawsAtTheNewSize) {
    tmux->resize(100, 30);
    ASSERT_TRUE(tmux->waitForText("size 100x30")) << tmux->capture();
    EXPECT_TRUE(waitForLast("resize 100x30")) << tmux->capture();
    // Shrinking the pane checks only the size line. The "last" line may still hold the earlier
    // resize event.
    tmux->resize(60, 20);
    ASSERT_TRUE(tmux->waitForText("size 60x20")) << tmux->capture();
}

// Wide characters, an emoji and a combining mark on one row do not shift the
// rest of it: its "|" stands in the same column as on the plain row, and the
// last column's "<" is in the last column.
TEST_F(DemoInTmux, MixedRowLinesUp) {
    std::string ascii, mixed;
    // This keeps the last row starting with each prefix; rfind(prefix, 0) == 0 is a prefix test.
    ASSERT_TRUE(tmux->waitForScreen([&](const std::string& screen) {
        std::istringstream lines(screen);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("ascii:", 0) == 0) ascii = line;
            if (line.rfind("mixed:", 0) == 0) mixed = line;
        }
        return !ascii.empty() && !mixed.empty();
    })) << tmux->capture();
    // This gives the display width of everything before the first "|". If a row had no "|", find
    // returns npos and the whole row is measured.
    const auto bar = [](const std::string& line) { return DisplayWidth::width(line.substr(0, line.find('|'))); };
    EXPECT_EQ(bar(ascii), 18) << ascii;
    EXPECT_EQ(bar(mixed), 18) << mixed;
    ASSERT_NE(mixed.find('<'), std::string::npos) << mixed;
    // A width of 79 before "<" puts "<" in column 79 counted from 0, which is the 80th and last
    // column of the pane.
    EXPECT_EQ(DisplayWidth::width(mixed.substr(0, mixed.find('<'))), 79) << mixed;
}

TEST(DemoOnPty, WritesFramesInSynchronizedUpdatesAndRestoresOnQuit) {
    ASSERT_EQ(access(demo.c_str(), X_OK), 0) << demo << " is not built";
    // The demo runs directly on a 60x10 pseudo-terminal without tmux, so the test sees the exact
    // bytes it writes.
    auto child = PtyProcess::spawn({demo}, 60, 10);
    ASSERT_TRUE(child.readUntilContains("tarv terminal demo")) << ::testing::PrintToString(child.output());
    const std::string& out = child.output();
    // rfind at position 0 makes this a prefix test: the output must begin with the enter sequence.
    EXPECT_EQ(out.rfind("\x1b[?1049h\x1b[?25l\x1b[2J", 0), 0u);
    EXPECT_NE(out.find("\x1b[?2026h\x1b[?25l\x1b[0m\x1b[2J"), std::string::npos);
    // Reading up to the end of the first synchronized update before clearing means the quit check
    // below sees only what the demo writes after q.
    child.readUntilContains("\x1b[?2026l");
    child.clearOutput();
    child.write("q");
    ASSERT_TRUE(child.readUntilContains("demo finished")) << ::testing::PrintToString(child.output());
    EXPECT_NE(child.output().find(
                  "\x1b[?2004l\x1b[?1004l\x1b[?1006l\x1b[?1002l\x1b[?1000l\x1b[0m\x1b[?25h\x1b[?1049l"),
              std::string::npos);
    // The child has printed "demo finished", so waiting here collects its exit status, which must
    // be a normal exit with code 0.
    const auto status = child.wait();
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(DemoOnPty, RefusesToRunWithoutATerminal) {
    ASSERT_EQ(access(demo.c_str(), X_OK), 0);
    // None of the standard descriptors is a terminal, and the demo must exit with status 1.
    // std::system returns a wait status, which is why the macros are used.
    const std::string command = demo + " < /dev/null > /dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}

}  // namespace
}  // namespace tarv::terminal

// The whole program in a real terminal (tmux): start, the screen of a real
// repository, quitting, signals, job control, resizing, idling, the
// gallery.

#include <gtest/gtest.h>

#include <signal.h>

#include <filesystem>
#include <fstream>

#include "Support/ProcessTestUtil.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using tarv::testing::contextSwitches;
using testing::TarvInTmux;

class Interface : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        t = std::make_unique<TarvInTmux>();
        t->writeFile("draft.txt", "a draft\n");
    }
    std::unique_ptr<TarvInTmux> t;
};

TEST_F(Interface, OpensTheRepositoryAndQuitsWithControlC) {
    t->writeFile("notes/todo.txt", "milk\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("todo.txt")) << t->tmux->capture();
    EXPECT_TRUE(t->tmux->waitForText("main")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

TEST_F(Interface, TerminatingSignalsEndItCleanly) {
    for (const int signal : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        t->start();
        ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
        ASSERT_GT(t->pid(), 0);
        ::kill(t->pid(), signal);
        t->expectExitedCleanly();
    }
}

// ctrl-Z and a SIGTSTP from outside both hand the terminal back to the
// shell before stopping; `fg` brings the whole screen back.
TEST_F(Interface, SuspendsToTheShellAndComesBackWithFg) {
    for (const bool external : {false, true}) {
        SCOPED_TRACE(external ? "kill -TSTP" : "ctrl-Z");
        t->start();
        ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
        if (external) {
            ::kill(t->pid(), SIGTSTP);
        } else {
            t->tmux->sendKeys({"C-z"});
        }
        ASSERT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "0")) << t->tmux->capture();
        ASSERT_TRUE(t->tmux->waitForText("Stopped")) << t->tmux->capture();
        t->tmux->typeLine("stty -g > " + t->home + "/stty.suspended; fg");
        ASSERT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "1")) << t->tmux->capture();
        ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
        t->tmux->sendKeys({"C-c"});
        t->expectExitedCleanly();
        std::ifstream suspended(t->home + "/stty.suspended"), before(t->home + "/stty.before");
        std::string a, b;
        std::getline(suspended, a);
        std::getline(before, b);
        EXPECT_EQ(a, b) << "the shell got the terminal back in its own mode";
    }
}

TEST_F(Interface, ResizeRedrawsAndATooSmallWindowGetsTheNotice) {
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->resize(40, 10);
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) { return s.find("draft.txt") == std::string::npos; }))
        << t->tmux->capture();
    EXPECT_TRUE(t->tmux->waitForText("50")) << t->tmux->capture();
    t->tmux->resize(120, 35);
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// A linked worktree open in the program and moved away from outside (by
// hand or by git from the main worktree): the welcome screen comes with the
// toast that says why, without a key pressed.
TEST_F(Interface, AWorktreeMovedAwayGivesTheWelcomeScreenAtOnce) {
    struct Case {
        const char* name;
        bool byGit;
    };
    for (const Case& c : {Case{"by hand", false}, Case{"by git worktree move", true}}) {
        SCOPED_TRACE(c.name);
        const std::string linked = t->home + "/linked";
        const std::string moved = t->home + "/moved";
        t->git({"worktree", "add", "--detach", linked});
        std::ofstream(linked + "/only-here.txt") << "x\n";
        t->start({}, {}, linked);
        ASSERT_TRUE(t->tmux->waitForText("only-here.txt", 30s)) << t->tmux->capture();
        if (c.byGit) {
            t->git({"worktree", "move", linked, moved});
        } else {
            std::filesystem::rename(linked, moved);
        }
        EXPECT_TRUE(t->tmux->waitForScreen(
            [](const std::string& screen) {
                return screen.find("Pick a repository to get started") != std::string::npos &&
                       screen.find("No longer at its path") != std::string::npos;
            },
            30s))
            << t->tmux->capture();
        t->tmux->sendKeys({"C-c"});
        t->expectExitedCleanly();
        std::filesystem::remove_all(moved);
        t->git({"worktree", "prune"});
    }
}

// Once the opening loads are done the process sleeps: nothing but the clock
// (every 30 seconds) wakes it. Some five seconds pass without any context
// switch; one such span that holds a tick is followed by another. A process
// that something keeps waking never gets there: the test's own timeout says so.
TEST_F(Interface, NothingWakesTheProcessWhileIdle) {
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    for (;;) {
        const std::int64_t before = contextSwitches(t->pid());
        ASSERT_GE(before, 0);
        std::this_thread::sleep_for(5s);
        if (contextSwitches(t->pid()) == before) break;
    }
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

TEST_F(Interface, GalleryTurnsPagesSwitchesThemeAndHidesTheCaption) {
    t->start({"--gallery"});
    ASSERT_TRUE(t->tmux->waitForText("Gallery 1/10 · Changes")) << t->tmux->capture();
    t->tmux->sendKeys({"Space"});
    ASSERT_TRUE(t->tmux->waitForText("Gallery 2/10")) << t->tmux->capture();
    t->tmux->sendLiteral("hh");
    ASSERT_TRUE(t->tmux->waitForText("Gallery 10/10 · Onboarding")) << t->tmux->capture();
    const auto colours = [&] { return t->tmux->tmux({"capture-pane", "-e", "-p", "-t", "test"}); };
    const std::string dark = colours();
    t->tmux->sendLiteral("t");
    ASSERT_TRUE(t->tmux->waitForScreen([&](const std::string&) { return colours() != dark; })) << colours();
    t->tmux->sendLiteral("i");
    ASSERT_TRUE(t->tmux->waitForScreen(
        [](const std::string& s) { return s.find("Gallery 10/10") == std::string::npos; }))
        << t->tmux->capture();
    // Clicks and plain "c" do nothing; ctrl-C leaves.
    t->tmux->sendBytes("\x1b[<0;5;5M\x1b[<0;5;5m");
    t->tmux->sendLiteral("c");
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

}  // namespace
}  // namespace tarv::app

// Working on a real repository through the real program in tmux: the History
// tab, the terminal editor, sync against the local bare remote and against a
// remote that is not there, the help.

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <sstream>

#include "Support/FileLockHolder.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/TurnHolder.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using testing::TarvInTmux;
using tarv::testing::processReadFile;
using tarv::testing::processWaitUntil;
using tarv::testing::processWriteFile;

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

class Workflow : public ::testing::Test {
protected:
    void SetUp() override {
        if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
        t = std::make_unique<TarvInTmux>();
        t->writeFile("draft.txt", "a draft\n");
    }
    // A folder of fake editors; "vim" and "vi" as asked. Each says what it
    // opened, waits for a line (on the normal terminal) and appends a line
    // to the file.
    std::string editors(bool vim, bool vi) const {
        const std::string bin = t->home + "/bin-" + std::to_string(vim) + std::to_string(vi);
        std::filesystem::create_directories(bin);
        for (const auto& [name, wanted] : {std::pair{"vim", vim}, std::pair{"vi", vi}}) {
            if (!wanted) continue;
            processWriteFile(bin + "/" + name,
                             std::string("#!/bin/sh\nprintf 'fake ") + name +
                                 " editing %s %s\\n' \"$1\" \"$2\"\nread line\n"
                                 "printf 'edited by " + name + "\\n' >> \"$2\"\n",
                             true);
        }
        return bin;
    }
    std::unique_ptr<TarvInTmux> t;
};

TEST_F(Workflow, HistoryTabListsTheCommits) {
    t->git({"add", "draft.txt"});
    t->git({"commit", "-m", "Second commit"});
    t->writeFile("draft.txt", "changed\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("2");
    ASSERT_TRUE(t->tmux->waitForText("Second commit")) << t->tmux->capture();
    EXPECT_TRUE(t->tmux->waitForText("First commit")) << t->tmux->capture();
    t->tmux->sendLiteral("1");
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) { return s.find("Second commit") == s.npos; }));
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// The terminal editor gets the normal terminal: vim first, vi when there is
// no vim, a notice when there is neither; the interface comes back whole.
TEST_F(Workflow, TerminalEditorRunsVimElseViOnTheNormalScreen) {
    struct Case {
        bool vim;
        bool vi;
        std::string ran;
    };
    const Case cases[] = {{true, true, "vim"}, {false, true, "vi"}, {false, false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ran.empty() ? "neither" : c.ran);
        t->start({}, {{"PATH", editors(c.vim, c.vi)}, {"TARV_GIT", "/usr/bin/git"}});
        ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
        t->tmux->sendLiteral("v");
        if (c.ran.empty()) {
            ASSERT_TRUE(t->tmux->waitForText("Could not open vim or vi")) << t->tmux->capture();
        } else {
            ASSERT_TRUE(t->tmux->waitForText("fake " + c.ran + " editing -- " + t->repository + "/draft.txt"))
                << t->tmux->capture();
            EXPECT_EQ(t->tmux->display("#{alternate_on}"), "0");
            t->tmux->typeLine("done");
            ASSERT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "1")) << t->tmux->capture();
            ASSERT_TRUE(t->tmux->waitForText("edited by " + c.ran)) << t->tmux->capture();
            EXPECT_EQ(processReadFile(t->repository + "/draft.txt"), "a draft\nedited by " + c.ran + "\n");
        }
        t->tmux->sendKeys({"C-c"});
        t->expectExitedCleanly();
        t->writeFile("draft.txt", "a draft\n");
    }
}

TEST_F(Workflow, SyncPushesToTheBareRemote) {
    t->git({"add", "draft.txt"});
    t->git({"commit", "-m", "Ready to push"});
    const std::string head = trimmed(t->git({"rev-parse", "HEAD"}));
    t->writeFile("other.txt", "x\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("other.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("s");
    EXPECT_TRUE(processWaitUntil([&] { return trimmed(t->git({"rev-parse", "main"}, t->remote)) == head; }))
        << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

TEST_F(Workflow, SyncWithAMissingRemoteShowsTheFailure) {
    t->git({"remote", "set-url", "origin", t->home + "/gone.git"});
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("s");
    ASSERT_TRUE(t->tmux->waitForText("Could not sync")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

TEST_F(Workflow, HelpShowsTheShortcuts) {
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("?");
    ASSERT_TRUE(t->tmux->waitForText("Keyboard shortcuts")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// A filter that hides every change says so, and the way it tells to show
// them again works: "/", erase the filter, Esc.
TEST_F(Workflow, AFilterThatHidesEveryChangeSaysSoAndHowToShowThem) {
    t->writeFile("notes.txt", "notes\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("notes.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("/zzz");
    t->tmux->sendKeys({"Escape"});
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) {
        return s.find("2 changed files hidden by") != std::string::npos &&
               s.find("0 changed files") != std::string::npos &&
               s.find("Press / and erase the") != std::string::npos;
    })) << t->tmux->capture();
    EXPECT_EQ(t->tmux->capture().find("No local changes"), std::string::npos) << t->tmux->capture();
    t->tmux->sendLiteral("/");
    t->tmux->sendKeys({"C-u", "Escape"});
    // The list's hint is back once Escape has left the filter: an Escape
    // still unread would join the ctrl-C after it into one Alt chord.
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) {
        return s.find("draft.txt") != std::string::npos && s.find("hidden by") == std::string::npos &&
               s.find("Space include") != std::string::npos;
    })) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// One added line of two included, then committed with a typed summary.
TEST_F(Workflow, IncludeOneLineAndCommit) {
    t->git({"add", "draft.txt"});
    t->git({"commit", "-m", "Draft"});
    t->writeFile("README.md", "# work\nline one\nline two\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("README.md")) << t->tmux->capture();
    ASSERT_TRUE(t->tmux->waitForText("line two")) << t->tmux->capture();
    t->tmux->sendKeys({"Space"});  // the file out of the commit
    t->tmux->sendKeys({"Enter"});  // to its diff
    t->tmux->sendLiteral("G");     // the last row: "line two"
    t->tmux->sendKeys({"Space"});  // that line in
    t->tmux->sendLiteral("c");
    t->tmux->sendLiteral("Add line two");
    t->tmux->sendKeys({"C-s"});
    EXPECT_TRUE(processWaitUntil([&] { return trimmed(t->git({"log", "-1", "--format=%s"})) == "Add line two"; }))
        << t->tmux->capture();
    EXPECT_EQ(t->git({"show", "HEAD:README.md"}), "# work\nline two\n");
    EXPECT_EQ(processReadFile(t->repository + "/README.md"), "# work\nline one\nline two\n");
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// A commit whose hook runs long is still under way at quit: the program
// leaves the alternate screen, says on the normal screen what it waits for
// and ends once the commit is made; ctrl-C ends it at once, and git makes
// the commit on its own.
TEST_F(Workflow, QuittingDuringALongCommitSaysWhatItWaitsFor) {
    const std::string started = t->home + "/hook-started";
    const std::string release = t->home + "/hook-release";
    processWriteFile(t->repository + "/.git/hooks/pre-commit",
                     "#!/bin/sh\ntouch '" + started + "'\nwhile [ ! -e '" + release +
                         "' ]; do sleep 0.05; done\n",
                     true);
    for (const bool interrupt : {false, true}) {
        SCOPED_TRACE(interrupt ? "ctrl-C while waiting" : "waiting to the end");
        std::filesystem::remove(started);
        std::filesystem::remove(release);
        const std::string summary = interrupt ? "Slow commit, left to git" : "Slow commit";
        t->writeFile("draft.txt", summary + "\n");
        t->start();
        ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
        t->tmux->sendLiteral("c");
        t->tmux->sendLiteral(summary);
        t->tmux->sendKeys({"C-s"});
        ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(started); })) << t->tmux->capture();
        t->tmux->sendKeys({"Escape"});
        // Back in the list (its hints show) before "q": an Esc and a q read
        // together are one Alt-q.
        ASSERT_TRUE(t->tmux->waitForText("c message")) << t->tmux->capture();
        t->tmux->sendLiteral("q");
        EXPECT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "0"));
        EXPECT_TRUE(t->tmux->waitForText("waiting for git to finish the commit")) << t->tmux->capture();
        EXPECT_TRUE(t->tmux->waitForText("C quits now; git will finish on its own")) << t->tmux->capture();
        EXPECT_FALSE(tarv::testing::processIsGone(t->pid())) << "tarv waits for the commit";
        if (interrupt) {
            t->tmux->sendKeys({"C-c"});
            EXPECT_NE(t->waitForExit(), -1) << t->tmux->capture();
            processWriteFile(release, "", false);
        } else {
            processWriteFile(release, "", false);
            t->expectExitedCleanly();
        }
        EXPECT_TRUE(processWaitUntil([&] { return trimmed(t->git({"log", "-1", "--format=%s"})) == summary; }));
        t->tmux->typeLine("clear");
    }
}

// The terminal goes away during a commit whose hook runs long: its hangup
// ends the program's screen as quit does, and a second hangup (a closed
// window sends more than one) does not end the program half-way. Once the
// hook lets git commit, the program completes the commit and ends: the
// user's index follows the commit, and nothing is left in the git folder.
TEST_F(Workflow, HangupsDuringALongCommitLetTheCommitComplete) {
    const std::string started = t->home + "/hook-started";
    const std::string release = t->home + "/hook-release";
    processWriteFile(t->repository + "/.git/hooks/pre-commit",
                     "#!/bin/sh\ntouch '" + started + "'\nwhile [ ! -e '" + release +
                         "' ]; do sleep 0.05; done\n",
                     true);
    t->writeFile("draft.txt", "hung up\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendLiteral("c");
    t->tmux->sendLiteral("Hung up");
    t->tmux->sendKeys({"C-s"});
    ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(started); })) << t->tmux->capture();
    ASSERT_EQ(::kill(t->pid(), SIGHUP), 0);
    ASSERT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "0")) << t->tmux->capture();
    ::kill(t->pid(), SIGHUP);
    ::kill(t->pid(), SIGTERM);
    processWriteFile(release, "", false);
    EXPECT_EQ(t->waitForExit(), 0) << t->tmux->capture();
    EXPECT_EQ(trimmed(t->git({"log", "-1", "--format=%s"})), "Hung up");
    EXPECT_EQ(t->git({"status", "--porcelain", "--", "draft.txt"}), "");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(t->repository + "/.git")) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("tarv-commit") || name.ends_with(".lock")) left.push_back(name);
    }
    EXPECT_EQ(left, std::vector<std::string>{});
}

// A push whose server takes its time is still under way at quit: the
// program says it waits for the push and, once it ends, how it ended. A
// push is not left running with nobody to end it: ctrl-C stops it (its
// server side with it) and the program says so. A push that did not land
// ends the program with a failure's exit code.
TEST_F(Workflow, QuittingDuringAPushSaysHowItEnded) {
    const std::string started = t->home + "/hook-started";
    const std::string release = t->home + "/hook-release";
    const std::string hookPid = t->home + "/hook-pid";
    processWriteFile(t->remote + "/hooks/pre-receive",
                     "#!/bin/sh\necho $$ > '" + hookPid + "'\ntouch '" + started + "'\nwhile [ ! -e '" + release +
                         "' ]; do sleep 0.05; done\nexit $(cat '" + release + "')\n",
                     true);
    struct Case {
        const char* name;
        const char* release;  // the hook's exit code; none: ctrl-C instead
        const char* said;
        bool lands;
    };
    const Case cases[] = {
        {"to its end", "0", "tarv: Push complete", true},
        {"refused by the server", "1", "tarv: Could not sync: ", false},
        {"ctrl-C while waiting", nullptr, "tarv: Sync cancelled (the push was stopped", false},
    };
    int commits = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(started);
        std::filesystem::remove(release);
        t->writeFile("draft.txt", "push " + std::to_string(++commits) + "\n");
        t->git({"add", "draft.txt"});
        t->git({"commit", "-q", "-m", std::string("Push: ") + c.name});
        const std::string head = trimmed(t->git({"rev-parse", "HEAD"}));
        const std::string before = trimmed(t->git({"rev-parse", "main"}, t->remote));
        t->start();
        ASSERT_TRUE(t->tmux->waitForText("c message")) << t->tmux->capture();
        t->tmux->sendLiteral("s");
        ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(started); })) << t->tmux->capture();
        t->tmux->sendLiteral("q");
        EXPECT_TRUE(t->tmux->waitForDisplay("#{alternate_on}", "0"));
        EXPECT_TRUE(t->tmux->waitForText("waiting for git to finish the push")) << t->tmux->capture();
        EXPECT_TRUE(t->tmux->waitForText("C stops the push)")) << t->tmux->capture();
        if (c.release != nullptr) {
            // Whole or not at all: the hook reads its exit code as soon as
            // the file is there.
            processWriteFile(release + ".new", c.release, false);
            std::filesystem::rename(release + ".new", release);
        } else {
            t->tmux->sendKeys({"C-c"});
        }
        // A push that did not land is no success of the program.
        EXPECT_EQ(t->waitForExit(), c.lands ? 0 : 1) << t->tmux->capture();
        EXPECT_TRUE(t->tmux->waitForText(c.said)) << t->tmux->capture();
        EXPECT_EQ(trimmed(t->git({"rev-parse", "main"}, t->remote)), c.lands ? head : before);
        if (c.release == nullptr) {
            const pid_t hook = std::stoi(processReadFile(hookPid));
            EXPECT_TRUE(processWaitUntil([&] { return tarv::testing::processIsGone(hook); }))
                << "the server side of the push was left running";
            processWriteFile(release, "1", false);
        }
        t->tmux->typeLine("clear");
    }
}

// Quit while a discard waits for the repository's turn, which another
// process holds, with a commit queued behind it: the program ends without
// waiting for the holder, nothing is written, and what it prints after the
// end names both writes as given up.
TEST_F(Workflow, QuittingGivesUpTheWritesWaitingForTheTurnAndNamesThem) {
    t->writeFile("README.md", "# changed\n");
    const std::string head = trimmed(t->git({"rev-parse", "HEAD"}));
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("README.md")) << t->tmux->capture();
    tarv::testing::TurnHolder holder(t->repository + "/.git/tarv-write-turn");
    t->tmux->sendLiteral("d");
    ASSERT_TRUE(t->tmux->waitForText("Discard changes?")) << t->tmux->capture();
    t->tmux->sendKeys({"Enter"});
    ASSERT_TRUE(t->tmux->waitForText("process " + std::to_string(holder.pid()))) << t->tmux->capture();
    t->tmux->sendLiteral("c");
    t->tmux->sendLiteral("Never made");
    t->tmux->sendKeys({"C-s"});
    t->tmux->sendKeys({"Escape"});
    ASSERT_TRUE(t->tmux->waitForText("c message")) << t->tmux->capture();
    t->tmux->sendLiteral("q");
    EXPECT_EQ(t->waitForExit(), 0) << t->tmux->capture();
    EXPECT_TRUE(t->tmux->waitForText("tarv: The waiting discard and commit were given up: nothing was done"))
        << t->tmux->capture();
    EXPECT_FALSE(tarv::testing::processIsGone(holder.pid())) << "the holder was waited for";
    holder.release();
    EXPECT_EQ(processReadFile(t->repository + "/README.md"), "# changed\n");
    EXPECT_EQ(trimmed(t->git({"rev-parse", "HEAD"})), head);
}

// A discard keeps a snapshot reference; undo brings the change back.
TEST_F(Workflow, DiscardAndUndo) {
    t->git({"add", "draft.txt"});
    t->git({"commit", "-m", "Draft"});
    t->writeFile("README.md", "# changed\n");
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("README.md")) << t->tmux->capture();
    t->tmux->sendLiteral("d");
    ASSERT_TRUE(t->tmux->waitForText("Discard changes?")) << t->tmux->capture();
    t->tmux->sendKeys({"Enter"});
    ASSERT_TRUE(processWaitUntil([&] { return processReadFile(t->repository + "/README.md") == "# work\n"; }))
        << t->tmux->capture();
    EXPECT_NE(t->git({"for-each-ref", "refs/tarv/snapshots/"}), "");
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) { return s.find("README.md") == s.npos; }))
        << t->tmux->capture();
    t->tmux->sendLiteral("u");
    EXPECT_TRUE(processWaitUntil([&] { return processReadFile(t->repository + "/README.md") == "# changed\n"; }))
        << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// `u` while a merge is in progress takes no commit back: the branch stays,
// the merge stays, and the screen says why.
TEST_F(Workflow, UndoDuringAMergeTakesNoCommitBack) {
    t->git({"switch", "-q", "-c", "other"});
    t->writeFile("other.txt", "other\n");
    t->git({"add", "other.txt"});
    t->git({"commit", "-q", "-m", "Other"});
    t->git({"switch", "-q", "main"});
    t->git({"add", "draft.txt"});
    t->git({"commit", "-q", "-m", "Draft"});
    t->git({"merge", "-q", "--no-ff", "--no-commit", "other"});
    const std::string head = t->git({"rev-parse", "HEAD"});
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("ready to complete")) << t->tmux->capture();
    t->tmux->sendLiteral("u");
    ASSERT_TRUE(t->tmux->waitForText("finish or abort it before undoing a commit")) << t->tmux->capture();
    EXPECT_EQ(t->git({"rev-parse", "HEAD"}), head);
    EXPECT_TRUE(std::filesystem::exists(t->repository + "/.git/MERGE_HEAD"));
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

TEST_F(Workflow, PaletteFindsAndRunsACommand) {
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    t->tmux->sendKeys({"C-p"});
    ASSERT_TRUE(t->tmux->waitForText("Commands")) << t->tmux->capture();
    t->tmux->sendLiteral("history");
    ASSERT_TRUE(t->tmux->waitForText("⌕ history")) << t->tmux->capture();
    t->tmux->sendKeys({"Enter"});
    ASSERT_TRUE(t->tmux->waitForText("First commit")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// The cell of the first occurrence of `text` on the screen, 1-based as the
// mouse reports count.
std::pair<int, int> cellOf(const std::string& screen, const std::string& text) {
    std::istringstream rows(screen);
    int y = 1;
    for (std::string row; std::getline(rows, row); ++y) {
        const auto at = row.find(text);
        if (at != std::string::npos) {
            // Columns count characters; the rows before it may hold multi-byte ones.
            int x = 1;
            for (std::size_t i = 0; i < at; ++i) {
                if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++x;
            }
            return {x, y};
        }
    }
    return {0, 0};
}

std::string sgr(int button, std::pair<int, int> cell, bool press) {
    return "\x1b[<" + std::to_string(button) + ";" + std::to_string(cell.first) + ";" + std::to_string(cell.second) +
           (press ? "M" : "m");
}

TEST_F(Workflow, MouseClicksATabAndTheWheelScrollsTheDiff) {
    std::string lines;
    for (int i = 1; i <= 200; ++i) lines += "row " + std::to_string(i) + "\n";
    t->writeFile("draft.txt", lines);
    t->start();
    ASSERT_TRUE(t->tmux->waitForText("row 1")) << t->tmux->capture();
    const auto row1 = cellOf(t->tmux->capture(), "row 1");
    for (int i = 0; i < 8; ++i) t->tmux->sendBytes(sgr(65, row1, true));
    ASSERT_TRUE(t->tmux->waitForScreen([](const std::string& s) { return s.find("row 1\n") == s.npos && s.find("row 1 ") == s.npos; }))
        << t->tmux->capture();
    const auto tab = cellOf(t->tmux->capture(), "History");
    ASSERT_GT(tab.first, 0);
    t->tmux->sendBytes(sgr(0, tab, true) + sgr(0, tab, false));
    ASSERT_TRUE(t->tmux->waitForText("First commit")) << t->tmux->capture();
    t->tmux->sendKeys({"C-c"});
    t->expectExitedCleanly();
}

// Another copy of the program is stuck while it holds the lock of the list
// of repositories. Opening the repository records it, which cannot be saved
// meanwhile; a quit right after gives the change up within a short bound
// instead of waiting for the lock once per queued change, names no git
// while none runs, and says that the list was not saved and why.
TEST_F(Workflow, AQuitIsNotHeldByAStuckHolderOfTheRepositoryListsLock) {
    const std::string state = t->home + "/state";
    std::filesystem::create_directories(state + "/tarv");
    tarv::testing::FileLockHolder holder(state + "/tarv/repositories.json.lock");
    ASSERT_TRUE(holder.held());
    t->start({}, {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    // ctrl-C quits whatever is open: the notice that the list was not saved
    // is a dialog, which a plain q would only close.
    t->tmux->sendKeys({"C-c"});
    EXPECT_TRUE(t->tmux->waitForText("tarv: The list of repositories was not saved (its lock is held by process " +
                                     std::to_string(holder.pid()) + ")"))
        << t->tmux->capture();
    EXPECT_EQ(t->waitForExit(), 0) << t->tmux->capture();
    EXPECT_EQ(t->tmux->capture().find("waiting for git"), std::string::npos) << t->tmux->capture();
    EXPECT_FALSE(std::filesystem::exists(state + "/tarv/repositories.json"));
}


// The holder lets the lock go after the change gave up on it: the quit
// tries the change once more, stores it, and says nothing of a holder that
// is gone.
TEST_F(Workflow, AChangeGivenUpOnAHeldLockIsStoredAtQuitOnceTheLockIsFree) {
    const std::string state = t->home + "/state";
    std::filesystem::create_directories(state + "/tarv");
    tarv::testing::FileLockHolder holder(state + "/tarv/repositories.json.lock");
    ASSERT_TRUE(holder.held());
    const std::string pid = std::to_string(holder.pid());
    t->start({}, {{"XDG_STATE_HOME", state}});
    ASSERT_TRUE(t->tmux->waitForText("draft.txt")) << t->tmux->capture();
    // The change gave up: its notice names the holder.
    ASSERT_TRUE(t->tmux->waitForText(pid)) << t->tmux->capture();
    holder.release();
    // The notice is a dialog: ctrl-C quits past it.
    t->tmux->sendKeys({"C-c"});
    EXPECT_EQ(t->waitForExit(), 0) << t->tmux->capture();
    const std::string screen = t->tmux->capture();
    EXPECT_EQ(screen.find("tarv: The list of repositories was not saved"), std::string::npos) << screen;
    // The list held nothing before: the repository opened is its entry.
    const std::string text = processReadFile(state + "/tarv/repositories.json");
    EXPECT_NE(text.find("\"lastOpened\""), std::string::npos) << text;
}

}  // namespace
}  // namespace tarv::app

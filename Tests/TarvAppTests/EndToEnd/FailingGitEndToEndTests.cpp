// The whole program in a real terminal (tmux) with a git that answers its
// version and fails every other command, as a broken installation or a
// wrapper script does.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using testing::TarvInTmux;

using testing::screenWords;

// A git that fails `command` with `said` while the file `broken` exists and
// is the installed git otherwise; its path.
std::string gitFailingWhile(const TarvInTmux& t, const std::string& command, const std::string& broken,
                            const std::string& said) {
    const std::string git = t.home + "/git";
    tarv::testing::processWriteFile(git,
                                    "#!/bin/sh\n"
                                    "case \"$*\" in *'" + command + "'*)\n"
                                    "  if [ -e '" + broken + "' ]; then\n"
                                    "    echo '" + said + "' >&2; exit 128\n"
                                    "  fi;;\n"
                                    "esac\n"
                                    "exec /usr/bin/git \"$@\"\n",
                                    true);
    return git;
}

// Runs the palette's command `name`.
void runFromPalette(TarvInTmux& t, const std::string& name) {
    t.tmux->sendKeys({"C-p"});
    ASSERT_TRUE(t.tmux->waitForText("Commands")) << t.tmux->capture();
    t.tmux->sendLiteral(name);
    ASSERT_TRUE(t.tmux->waitForText("⌕ " + name)) << t.tmux->capture();
    t.tmux->sendKeys({"Enter"});
}

// At start, a git that fails is told one way whatever its exit code and
// words: that git fails as soon as it starts, in its words, with Retry; never
// an internal error name, never the identity form for the identity the
// configuration holds. Retry, once git works again, opens the repository
// the program was started in.
TEST(FailingGitEndToEnd, AtStartIsToldOneWayAndRetryOpensTheStartRepository) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* name;
        std::string said;
        int exitCode;
    };
    const Case cases[] = {
        {"fatal, exit 128", "fatal: wrapper: git is broken", 128},
        {"no fatal, exit 1", "wrapper: git is broken", 1},
    };
    const std::string retry = core::Text::onboardingRetry().english();
    const std::string identityForm = core::Text::onboardingIdentityIntro().english();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TarvInTmux t;
        t.writeFile("draft.txt", "a draft\n");
        const std::string broken = t.home + "/git-broken";
        const std::string git = t.home + "/git";
        tarv::testing::processWriteFile(broken, "");
        tarv::testing::processWriteFile(git,
                                        "#!/bin/sh\n"
                                        "if [ \"$1\" = --version ]; then exec /usr/bin/git \"$@\"; fi\n"
                                        "if [ -e '" + broken + "' ]; then echo '" + c.said + "' >&2; exit " +
                                            std::to_string(c.exitCode) + "; fi\n"
                                        "exec /usr/bin/git \"$@\"\n",
                                        true);
        t.start({}, {{"TARV_GIT", git}});
        const std::string told = "git (" + git + ") fails as soon as it starts: " + c.said;
        ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
            return screenWords(screen).find(told) != std::string::npos;
        })) << t.tmux->capture();
        const std::string shown = screenWords(t.tmux->capture());
        EXPECT_NE(shown.find(retry), std::string::npos) << shown;
        EXPECT_EQ(shown.find(identityForm), std::string::npos) << shown;
        EXPECT_EQ(shown.find("GitError"), std::string::npos) << shown;
        EXPECT_EQ(shown.find("commandFailed"), std::string::npos) << shown;

        std::filesystem::remove(broken);
        t.tmux->sendKeys({"Enter"});
        ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();
        t.tmux->sendKeys({"C-c"});
        t.expectExitedCleanly();
    }
}

// A git that a signal ends at start (a wrapper that crashes) is said to have
// been ended by that signal, named, in either language; never as a bare
// exit status.
TEST(FailingGitEndToEnd, AGitASignalEndsAtStartIsSaidSoWithTheSignalsName) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    struct Case {
        const char* language;
        std::string fails;
        std::string signal;
        std::string status;
    };
    const Case cases[] = {
        {"en", ") fails as soon as it starts: ", "it was ended by the signal SIGSEGV", "exit 139"},
        {"es", ") falla nada más arrancar: ", "terminó por la señal SIGSEGV", "código de salida 139"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        TarvInTmux t;
        const std::string git = t.home + "/git";
        tarv::testing::processWriteFile(git,
                                        "#!/bin/sh\n"
                                        "if [ \"$1\" = --version ]; then exec /usr/bin/git \"$@\"; fi\n"
                                        "kill -SEGV $$\n",
                                        true);
        t.start({"--lang", c.language}, {{"TARV_GIT", git}});
        const std::string told = "git (" + git + c.fails + c.signal;
        ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
            return screenWords(screen).find(told) != std::string::npos;
        })) << t.tmux->capture();
        const std::string shown = screenWords(t.tmux->capture());
        EXPECT_EQ(shown.find(c.status), std::string::npos) << shown;
        EXPECT_EQ(shown.find("139"), std::string::npos) << shown;
        t.tmux->sendKeys({"C-c"});
        t.expectExitedCleanly();
    }
}

// The stash dialog of a repository whose stash list git cannot read (exit
// 128): the dialog says so with git's words and offers nothing to act on,
// never "Loading…" for ever; once git reads it again, the next change of the
// repository shows the list.
TEST(FailingGitEndToEnd, AStashListGitCannotReadIsToldAndReadAgainOnAChange) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    TarvInTmux t;
    t.writeFile("draft.txt", "a draft\n");
    t.writeFile("kept.txt", "kept\n");
    t.git({"add", "kept.txt"});
    t.git({"stash", "push", "-q", "-m", "kept for later", "--", "kept.txt"});
    const std::string broken = t.home + "/stash-list-broken";
    const std::string git = gitFailingWhile(t, "stash list", broken, "fatal: wrapper: the stash log is unreadable");
    tarv::testing::processWriteFile(broken, "");
    t.start({}, {{"TARV_GIT", git}});
    ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();
    runFromPalette(t, "View stashes");
    if (HasFatalFailure()) return;
    const std::string unreadable = core::Text::stashListUnreadable().english();
    ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
        const std::string shown = screenWords(screen);
        return shown.find(unreadable) != std::string::npos &&
               shown.find("fatal: wrapper: the stash log is unreadable") != std::string::npos;
    })) << t.tmux->capture();
    std::string shown = screenWords(t.tmux->capture());
    EXPECT_EQ(shown.find(core::Text::loading().english()), std::string::npos) << shown;
    EXPECT_EQ(shown.find("restore"), std::string::npos) << shown;
    EXPECT_NE(shown.find(core::Text::stashUnreadableHint().english()), std::string::npos) << shown;

    // git reads the list again; the next change of the repository shows it.
    std::filesystem::remove(broken);
    t.writeFile("another.txt", "a change\n");
    ASSERT_TRUE(t.tmux->waitForText("kept for later")) << t.tmux->capture();
    shown = screenWords(t.tmux->capture());
    EXPECT_EQ(shown.find(unreadable), std::string::npos) << shown;
    EXPECT_NE(shown.find("restore"), std::string::npos) << shown;
    t.tmux->sendKeys({"Escape"});
    ASSERT_TRUE(t.tmux->waitForScreen([](const std::string& screen) {
        return screen.find("Stashes") == std::string::npos;
    })) << t.tmux->capture();
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

// The worktree dialog whose list git could not read when it opened: while
// the failure shows, the list is read again on the dialog's own pace, with
// no change in the repository, and shows once git reads it; the hint bar
// offers no Enter until there is a row to choose.
TEST(FailingGitEndToEnd, AWorktreeListThatFailedIsReadAgainWhileTheDialogIsOpen) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    TarvInTmux t;
    t.writeFile("draft.txt", "a draft\n");
    t.git({"worktree", "add", "-q", "-b", "side", t.home + "/side-tree"});
    const std::string broken = t.home + "/worktree-list-broken";
    const std::string git = gitFailingWhile(t, "worktree list", broken, "fatal: wrapper: the worktrees are unreadable");
    t.start({}, {{"TARV_GIT", git}});
    ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();
    tarv::testing::processWriteFile(broken, "");
    runFromPalette(t, "Worktrees");
    if (HasFatalFailure()) return;
    const std::string failed = core::Text::worktreeListFailed().english();
    ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
        return screenWords(screen).find(failed) != std::string::npos;
    })) << t.tmux->capture();
    const std::string confirm = core::Text::hint(core::HintItem::confirm).english();
    EXPECT_EQ(screenWords(t.tmux->capture()).find(confirm), std::string::npos) << t.tmux->capture();

    // git reads the list again; nothing changes in the repository.
    std::filesystem::remove(broken);
    ASSERT_TRUE(t.tmux->waitForText("side-tree")) << t.tmux->capture();
    const std::string shown = screenWords(t.tmux->capture());
    EXPECT_EQ(shown.find(failed), std::string::npos) << shown;
    EXPECT_NE(shown.find(confirm), std::string::npos) << shown;
    t.tmux->sendKeys({"Escape"});
    ASSERT_TRUE(t.tmux->waitForScreen([](const std::string& screen) {
        return screen.find("side-tree") == std::string::npos;
    })) << t.tmux->capture();
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

}  // namespace
}  // namespace tarv::app

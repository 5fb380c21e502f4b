// The undo of a discard through the real program in tmux, held part-way by a
// git that waits at the undo's first read of the recovery point: the screen
// says the undo runs from the key, beside the discard's toast, and the list
// that shows what it did lands with its toast.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using testing::TarvInTmux;
using tarv::testing::processWaitUntil;
using tarv::testing::processWriteFile;

// A git that, once the file `armed` exists, waits at its first command that
// names a recovery point until the file `released` exists (writing
// `reached` when it begins to wait), at most about two minutes; the
// installed git otherwise.
std::string gitHeldAtTheRecoveryPoint(const TarvInTmux& t, const std::string& armed, const std::string& reached,
                                      const std::string& released) {
    const std::string git = t.home + "/git";
    processWriteFile(git,
                     "#!/bin/sh\n"
                     "case \"$*\" in *refs/tarv/snapshots/[0-9]*)\n"
                     "  if rm '" + armed + "' 2>/dev/null; then\n"
                     "    : > '" + reached + "'\n"
                     "    i=0\n"
                     "    while [ ! -e '" + released + "' ] && [ $i -lt 2400 ]; do sleep 0.05; i=$((i+1)); done\n"
                     "  fi;;\n"
                     "esac\n"
                     "exec /usr/bin/git \"$@\"\n",
                     true);
    return git;
}

TEST(UndoProgressEndToEnd, AnUndoIsNamedFromTheKeyBesideTheToastAndItsListLandsWithItsToast) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    constexpr int files = 12;
    TarvInTmux t(80, 24);
    for (int i = 0; i < files; ++i) t.writeFile("new/file" + std::to_string(i) + ".txt", "new\n");
    const std::string armed = t.home + "/armed";
    const std::string reached = t.home + "/reached";
    const std::string released = t.home + "/released";
    t.start({}, {{"TARV_GIT", gitHeldAtTheRecoveryPoint(t, armed, reached, released)}});
    const std::string all = core::Text::changedFiles(files).english();
    ASSERT_TRUE(t.tmux->waitForText(all)) << t.tmux->capture();

    t.tmux->sendKeys({"C-p"});
    ASSERT_TRUE(t.tmux->waitForText("Commands")) << t.tmux->capture();
    t.tmux->sendLiteral("Discard all");
    ASSERT_TRUE(t.tmux->waitForText("\u2315 Discard all")) << t.tmux->capture();
    t.tmux->sendKeys({"Enter"});
    ASSERT_TRUE(t.tmux->waitForText("Discard changes?")) << t.tmux->capture();
    t.tmux->sendKeys({"Enter"});
    const std::string discarded = core::Text::toastDiscarded().english();
    ASSERT_TRUE(t.tmux->waitForText(discarded)) << t.tmux->capture();

    // `u` while the discard's toast is up: the undo's name shows beside it.
    processWriteFile(armed, "");
    t.tmux->sendLiteral("u");
    const std::string running = core::Text::writeRunningRestore().english();
    EXPECT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
        return screen.find(running) != std::string::npos && screen.find(discarded) != std::string::npos;
    })) << t.tmux->capture();
    ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(reached); }, t.tmux->defaultWait))
        << t.tmux->capture();

    // Once it ends, its list and its toast land together.
    processWriteFile(released, "");
    const std::string restored = core::Text::toastRestored().english();
    const std::string none = core::Text::changedFiles(0).english();
    std::string shown;
    ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& screen) {
        if (screen.find(none) == std::string::npos) shown = screen;
        return !shown.empty();
    })) << t.tmux->capture();
    EXPECT_NE(shown.find(all), std::string::npos) << shown;
    EXPECT_NE(shown.find(restored), std::string::npos) << "the list landed before its toast:\n" << shown;
    EXPECT_EQ(shown.find(running), std::string::npos) << shown;
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

}  // namespace
}  // namespace tarv::app

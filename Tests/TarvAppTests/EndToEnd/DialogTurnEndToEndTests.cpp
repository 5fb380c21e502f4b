// A dialog the user did not open never takes what they type: the real
// program in tmux, a sync whose fetch fails while the commit summary is
// being typed. The failure waits until the typing stops, and every key lands
// in the summary.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using testing::TarvInTmux;
using tarv::testing::processWaitUntil;
using tarv::testing::processWriteFile;

bool shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// Closes the dialog showing `text` with Esc. A dialog takes keys only once
// a person could have seen it (half a second after it was drawn, counted
// again from each key read meanwhile): an Esc sooner goes to the screen
// beneath, so Esc is pressed again, a while apart, until it closes.
bool closeWithEscape(TarvInTmux& t, const std::string& text) {
    for (int attempt = 0; attempt < 60; ++attempt) {
        t.tmux->sendKeys({"Escape"});
        if (t.tmux->waitForScreen([&](const std::string& s) { return !shows(s, text); }, 2s)) return true;
    }
    return false;
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

// A git whose fetch, while the file `hold` exists, waits for the file
// `release` and then fails as an unreachable remote does; every other
// command is the installed git's. No network is involved.
std::string gitWithHeldFetch(const TarvInTmux& t, const std::string& hold, const std::string& release) {
    const std::string git = t.home + "/git";
    processWriteFile(git,
                     "#!/bin/sh\n"
                     "for a in \"$@\"; do\n"
                     "  if [ \"$a\" = fetch ] && [ -e '" + hold + "' ]; then\n"
                     "    while [ ! -e '" + release + "' ]; do sleep 0.02; done\n"
                     "    echo 'fatal: could not read from remote repository' >&2; exit 128\n"
                     "  fi\n"
                     "done\n"
                     "exec /usr/bin/git \"$@\"\n",
                     true);
    return git;
}

// The sync's fetch fails while the summary is typed one key after another:
// nothing is drawn over it until the typing stops; then "Could not sync"
// shows, and the summary committed is every key typed.
TEST(DialogTurnEndToEnd, AFailingSyncWaitsWhileTheSummaryIsTypedAndTakesNoneOfItsKeys) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    TarvInTmux t;
    t.writeFile("draft.txt", "a draft\n");
    const std::string hold = t.home + "/hold-fetch";
    const std::string release = t.home + "/release-fetch";
    const std::string git = gitWithHeldFetch(t, hold, release);
    processWriteFile(hold, "");
    t.start({}, {{"TARV_GIT", git}});
    ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();

    const std::string failed = core::Text::syncFailedTitle().english();
    const std::string fetching = core::Text::syncFetching().english();
    t.tmux->sendLiteral("s");
    ASSERT_TRUE(t.tmux->waitForText(fetching)) << t.tmux->capture();
    t.tmux->sendLiteral("c");
    std::string summary = "Keep every key ";
    t.tmux->sendLiteral(summary);
    processWriteFile(release, "");
    // Key after key until the sync's end is on screen (its failure was
    // taken in), with nothing drawn over the summary meanwhile.
    const std::string letters = "abcdefghijklmnoprstuvwxyz";
    for (std::size_t i = 0;; ++i) {
        ASSERT_LT(i, 400u) << "the sync never ended: " << t.tmux->capture();
        const std::string key(1, letters[i % letters.size()]);
        t.tmux->sendLiteral(key);
        summary += key;
        const std::string screen = t.tmux->capture();
        ASSERT_EQ(screen.find(failed), std::string::npos) << "drawn while the summary was typed:\n" << screen;
        if (screen.find(fetching) == std::string::npos) break;
    }
    t.tmux->sendLiteral(" and the tail");
    summary += " and the tail";
    ASSERT_TRUE(t.tmux->waitForText(failed)) << t.tmux->capture();

    ASSERT_TRUE(closeWithEscape(t, failed)) << t.tmux->capture();
    t.tmux->sendKeys({"C-s"});
    EXPECT_TRUE(processWaitUntil([&] { return trimmed(t.git({"log", "-1", "--format=%s"})) == summary; }))
        << trimmed(t.git({"log", "-1", "--format=%s"})) << "\n" << t.tmux->capture();
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

}  // namespace
}  // namespace tarv::app

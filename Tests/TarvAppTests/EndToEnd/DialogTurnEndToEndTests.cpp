// A key acts on what the user saw when pressing it: the real program in
// tmux. A sync whose fetch fails while the commit summary is being typed
// waits until the typing stops, and every key lands in the summary; the
// background fetch's question for a remote over http that answers 401
// never takes what is typed into the summary, whatever the pauses; Esc and
// Enter in one write cancel a discard; keys held in a picker never reach
// the list beneath when a failure takes the picker's place.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/LoopbackHTTPServer.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvInTmux.hpp"

namespace tarv::app {
namespace {

using namespace std::chrono_literals;
using testing::TarvInTmux;
using tarv::testing::LoopbackHTTPServer;
using tarv::testing::processReadFile;
using tarv::testing::processWaitUntil;
using tarv::testing::processWriteFile;

bool shows(const std::string& screen, const std::string& text) { return screen.find(text) != std::string::npos; }

// The parent of process `pid`; 0 when it is gone.
int parentOf(int pid) {
    const std::string stat = processReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    int parent = 0;
    rest >> state >> parent;
    return parent;
}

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

// Whether a process named `name` runs below process `ancestor`.
bool runsBelow(int ancestor, const std::string& name) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        if (processReadFile(entry.path().string() + "/comm") != name + "\n") continue;
        for (int at = std::atoi(pid.c_str()); at > 1; at = parentOf(at)) {
            if (at == ancestor) return true;
        }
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
    EXPECT_TRUE(processWaitUntil([&] { return trimmed(t.git({"log", "-1", "--format=%s"})) == summary; }, 150s))
        << trimmed(t.git({"log", "-1", "--format=%s"})) << "\n" << t.tmux->capture();
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

// The background fetch of a repository whose remote over http answers 401
// asks for a user name while the summary is being typed. It never takes the
// place of the field, whatever the pauses between words (from half a second
// to three): every word goes into the commit message, none reaches the
// server as a credential. Leaving the field lets the question show.
TEST(DialogTurnEndToEnd, TypedWordsNeverBecomeTheBackgroundFetchsCredentials) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    LoopbackHTTPServer server;
    server.fallback([](const LoopbackHTTPServer::Request&) {
        return LoopbackHTTPServer::Response::text(401, "credentials needed\n")
            .with("WWW-Authenticate", "Basic realm=\"tarv test\"");
    });
    TarvInTmux t;
    t.git({"remote", "set-url", "origin", server.url("/work.git")});
    t.writeFile("draft.txt", "a draft\n");
    t.start({}, {{"no_proxy", "127.0.0.1"}, {"NO_PROXY", "127.0.0.1"}});
    ASSERT_TRUE(t.tmux->waitForText("draft.txt")) << t.tmux->capture();
    const std::string asks = core::Text::credentialsTitle().english();

    t.tmux->sendLiteral("c");
    t.tmux->sendLiteral("Fix");
    // The fetch that starts after the opening has asked: its askpass
    // program waits for the answer.
    ASSERT_TRUE(processWaitUntil([&] { return runsBelow(t.pid(), "tarv-askpass"); }, 150s)) << t.tmux->capture();
    // The pauses are the input under test, not waits for a condition.
    const struct {
        std::chrono::milliseconds pause;
        const char* typed;
    } words[] = {{500ms, " the"}, {1150ms, " parser"}, {1000ms, "\r"}, {1200ms, "details"},
                 {2000ms, " and"}, {3000ms, " more"}, {700ms, "\r"}, {1500ms, "end"}};
    for (const auto& word : words) {
        std::this_thread::sleep_for(word.pause);
        if (std::string(word.typed) == "\r") {
            t.tmux->sendKeys({"Enter"});
        } else {
            t.tmux->sendLiteral(word.typed);
        }
        ASSERT_FALSE(shows(t.tmux->capture(), asks)) << "the question took the field's place:\n" << t.tmux->capture();
    }
    t.tmux->sendKeys({"C-s"});
    const std::string message = "Fix the parser\n\ndetails and more\nend";
    EXPECT_TRUE(processWaitUntil([&] { return trimmed(t.git({"log", "-1", "--format=%B"})) == message; }, 150s))
        << t.git({"log", "-1", "--format=%B"}) << "\n" << t.tmux->capture();

    t.tmux->sendKeys({"Escape"});
    EXPECT_TRUE(t.tmux->waitForText(asks)) << "leaving the field lets it show:\n" << t.tmux->capture();
    for (const LoopbackHTTPServer::Request& request : server.requests()) {
        EXPECT_FALSE(request.header("Authorization")) << *request.header("Authorization");
    }
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

// Esc and Enter in one write, on the confirmation of a discard: Esc closes
// it and Enter goes to the list; nothing is discarded. The commit typed
// next, which a discard asked for first would have run after, still holds
// the change.
TEST(DialogTurnEndToEnd, EscapeAndEnterInOneWriteCancelADiscard) {
    if (!tarv::testing::TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
    TarvInTmux t;
    t.writeFile("README.md", "# changed\n");
    t.start();
    ASSERT_TRUE(t.tmux->waitForText("README.md")) << t.tmux->capture();
    const std::string discard = core::Text::discardTitle().english();
    t.tmux->sendLiteral("d");
    ASSERT_TRUE(t.tmux->waitForText(discard)) << t.tmux->capture();
    t.tmux->sendBytes("\x1b\r");
    ASSERT_TRUE(t.tmux->waitForScreen([&](const std::string& s) { return !shows(s, discard); })) << t.tmux->capture();

    t.tmux->sendLiteral("c");
    t.tmux->sendLiteral("Keep the change");
    t.tmux->sendKeys({"C-s"});
    const auto committed = [&] { return trimmed(t.git({"log", "-1", "--format=%s"})) == "Keep the change"; };
    ASSERT_TRUE(processWaitUntil(committed, 150s)) << t.tmux->capture();
    EXPECT_EQ(t.git({"show", "HEAD:README.md"}), "# changed\n");
    EXPECT_EQ(processReadFile(t.repository + "/README.md"), "# changed\n");
    EXPECT_EQ(t.git({"for-each-ref", "refs/tarv/snapshots"}), "") << "no discard kept anything aside";
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

// `d` held in the Tags picker (key repeat) while the sync under way fails:
// the failure takes the picker's place, and none of the held keys, before
// it was drawn or while they go on, reaches the Changes list beneath (where
// `d` asks to discard the chosen file).
TEST(DialogTurnEndToEnd, KeysHeldInAPickerNeverReachTheListBeneathItsFailure) {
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
    const std::string discard = core::Text::discardTitle().english();
    const std::string noTags = core::Text::tagsEmpty().english();
    t.tmux->sendLiteral("s");
    ASSERT_TRUE(t.tmux->waitForText(core::Text::syncFetching().english())) << t.tmux->capture();
    t.tmux->sendKeys({"C-p"});
    ASSERT_TRUE(t.tmux->waitForText("Commands")) << t.tmux->capture();
    t.tmux->sendLiteral("tags");
    t.tmux->sendKeys({"Enter"});
    ASSERT_TRUE(t.tmux->waitForText(noTags)) << t.tmux->capture();

    // Key after key, as a held key repeats, until the failure has been on
    // the screen for twenty more of them.
    std::size_t afterFailure = 0;
    for (std::size_t i = 0; afterFailure < 20; ++i) {
        ASSERT_LT(i, 600u) << "the sync never failed: " << t.tmux->capture();
        if (i == 5) processWriteFile(release, "");
        t.tmux->sendLiteral("d");
        const std::string screen = t.tmux->capture();
        ASSERT_FALSE(shows(screen, discard)) << "a held key reached the list beneath:\n" << screen;
        if (shows(screen, failed)) ++afterFailure;
    }
    EXPECT_TRUE(t.tmux->waitForText(failed)) << t.tmux->capture();
    EXPECT_FALSE(shows(t.tmux->capture(), discard)) << t.tmux->capture();
    EXPECT_EQ(processReadFile(t.repository + "/draft.txt"), "a draft\n");
    t.tmux->sendKeys({"C-c"});
    t.expectExitedCleanly();
}

}  // namespace
}  // namespace tarv::app

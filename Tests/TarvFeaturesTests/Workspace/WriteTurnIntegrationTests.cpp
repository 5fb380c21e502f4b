// Writes that wait for the repository's turn while another process holds
// it, on a real repository through the live client, the live executor and
// the main queue, pumped on this thread as the program's loop does.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Support/LiveStore.hpp"
#include "Support/TurnHolder.hpp"

namespace tarv::features {
namespace {

// A hook that says it started and then waits for the test: it opens the
// FIFO `gate`, makes `started`, then reads the gate, which the value holds
// open for writing until `open` or the end of the value closes it: a failed
// test never leaves the hook (and the commit) waiting.
class HookGate {
public:
    explicit HookGate(const std::string& folder) : started_(folder + "/hook-started"), gate_(folder + "/hook-gate") {
        EXPECT_EQ(::mkfifo(gate_.c_str(), 0600), 0);
        held_ = ::open(gate_.c_str(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(held_, 0);
    }
    ~HookGate() { open(); }
    HookGate(const HookGate&) = delete;
    HookGate& operator=(const HookGate&) = delete;

    std::string script() const {
        // The gate is open for reading before the hook says it started:
        // once the test closes it, the reading ends, however late it began.
        return "#!/bin/sh\nexec 3<'" + gate_ + "'\n: > '" + started_ + "'\ncat <&3 >/dev/null\n";
    }
    bool started() const { return std::filesystem::exists(started_); }
    // Lets the hook go on: its reading ends once no writer is left.
    void open() {
        if (held_ >= 0) ::close(held_);
        held_ = -1;
    }

private:
    std::string started_;
    std::string gate_;
    int held_ = -1;
};

// Opens the live store's repository past onboarding and pumps until its
// status is loaded and nothing left by an earlier run is being settled;
// with `watched`, the inotify watcher reports what changes in it.
void openLoaded(testing::LiveStore& live, bool watched = false) {
    live.connect();
    AppState state;
    state.onboarding.step = OnboardingState::Step::done();
    live.open(std::move(state), watched ? live.liveGit() : live.liveRepository());
    live.store->send(AppAction::OpenRepository{live.repo.path()});
    ASSERT_TRUE(live.pumpUntil([&] {
        const auto& workspace = live.state().workspace;
        return workspace && workspace->isStatusLoaded && !workspace->isSettlingLeftovers;
    }));
}

// One "Stop waiting" gives up the write that waits for the turn and the
// one queued behind it in the program's lane: both say so, neither writes,
// and the typed commit message stays.
TEST(WriteTurnIntegrationTest, OneStopWaitingGivesUpTheWaitingWriteAndTheOneQueuedBehindIt) {
    testing::LiveStore live;
    live.repo.writeFile("a.txt", "a\n");
    live.repo.commitAll("Base");
    live.repo.writeFile("a.txt", "changed\n");
    live.repo.writeFile("b.txt", "new\n");
    const std::string head = live.repo.revParse("HEAD");
    openLoaded(live);
    const auto workspace = [&]() -> const WorkspaceState& { return *live.state().workspace; };
    ASSERT_TRUE(live.state().workspace);
    live.store->send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::summary}));
    live.store->send(AppAction::Edit{core::TextEdit::insert("Kept message")});

    testing::TurnHolder holder(live.repo.path() + "/.git/tarv-write-turn");
    std::vector<core::FileChange> discarded;
    for (const auto& file : workspace().status.files) {
        if (file.path == "a.txt") discarded.push_back(file);
    }
    ASSERT_EQ(discarded.size(), 1u);
    live.store->send(AppAction(WorkspaceAction::DiscardConfirmed{discarded}));
    ASSERT_TRUE(workspace().canCommit());
    live.store->send(AppAction(WorkspaceAction::Commit{}));
    ASSERT_TRUE(live.pumpUntil([&] {
        const auto& holders = workspace().writeTurnHolders;
        return holders && !holders->empty() && holders->front().pid == holder.pid();
    }));

    live.store->send(AppAction(WorkspaceAction::StopWaitingForWriteTurn{}));
    ASSERT_TRUE(live.pumpUntil([&] { return live.count<WorkspaceAction::WriteGivenUp>() == 2; }));
    EXPECT_EQ(live.state().givenUpWrites, (std::vector<core::WriteKind>{core::WriteKind::discard,
                                                                         core::WriteKind::commit}));
    EXPECT_FALSE(workspace().isCommitting);
    EXPECT_EQ(workspace().discardsRunning, 0);
    EXPECT_EQ(workspace().summary.text(), "Kept message");
    EXPECT_FALSE(live.state().overlay.has_value());
    holder.release();
    EXPECT_EQ(live.repo.readFile("a.txt"), "changed\n");
    EXPECT_EQ(live.repo.revParse("HEAD"), head);
}

// A switch to another repository while this program's own commit runs (its
// hook holds it) and a discard is queued behind it: the commit lands, the
// discard is given up and said, naming the repository left, and nothing of
// it is written there; the repository open now is left alone, the message
// typed into its box too.
TEST(WriteTurnIntegrationTest, ASwitchGivesUpTheDiscardQueuedBehindThisProgramsRunningCommit) {
    testing::LiveStore live;
    live.repo.writeFile("a.txt", "a\n");
    live.repo.writeFile("b.txt", "b\n");
    live.repo.commitAll("Base");
    live.repo.writeFile("a.txt", "a changed\n");
    live.repo.writeFile("b.txt", "b changed\n");
    HookGate hook(live.repo.root());
    live.repo.writeFile(".git/hooks/pre-commit", hook.script());
    ASSERT_EQ(::chmod((live.repo.path() + "/.git/hooks/pre-commit").c_str(), 0755), 0);
    testing::TempGitRepo other;
    other.writeFile("o.txt", "o\n");
    other.commitAll("Other");
    openLoaded(live);
    const auto workspace = [&]() -> const WorkspaceState& { return *live.state().workspace; };
    ASSERT_TRUE(live.state().workspace);

    // The commit takes a.txt only, and runs until the test lets its hook go.
    live.store->send(AppAction(WorkspaceAction::ToggleInclude{"b.txt"}));
    live.store->send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::summary}));
    live.store->send(AppAction::Edit{core::TextEdit::insert("Commit a")});
    ASSERT_TRUE(workspace().canCommit());
    live.store->send(AppAction(WorkspaceAction::Commit{}));
    ASSERT_TRUE(live.pumpUntil([&] { return hook.started(); }));
    std::vector<core::FileChange> discarded;
    for (const auto& file : workspace().status.files) {
        if (file.path == "b.txt") discarded.push_back(file);
    }
    ASSERT_EQ(discarded.size(), 1u);
    live.store->send(AppAction(WorkspaceAction::DiscardConfirmed{discarded}));

    live.store->send(AppAction::OpenRepository{other.path()});
    ASSERT_TRUE(live.pumpUntil([&] { return workspace().path == other.path(); }));
    live.store->send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::summary}));
    live.store->send(AppAction::Edit{core::TextEdit::insert("Typed in the other")});
    hook.open();
    // Both have reported: the discard as given up, or as run.
    ASSERT_TRUE(live.pumpUntil([&] {
        const std::size_t discardEnded = live.count<WorkspaceAction::WriteGivenUp>() +
                                         live.count<WorkspaceAction::Discarded>() +
                                         live.count<WorkspaceAction::DiscardFailed>();
        return live.count<WorkspaceAction::Committed>() == 1 && discardEnded == 1;
    }));
    EXPECT_EQ(live.repo.readFile("b.txt"), "b changed\n");
    EXPECT_EQ(live.count<WorkspaceAction::WriteGivenUp>(), 1u);
    EXPECT_EQ(live.repo.git({"log", "-1", "--format=%s"}), "Commit a\n");
    EXPECT_EQ(workspace().path, other.path());
    EXPECT_EQ(workspace().discardsRunning, 0);
    EXPECT_EQ(workspace().summary.text(), "Typed in the other") << "the left commit cleared the open box";
    EXPECT_EQ(live.state().givenUpWrites, std::vector<core::WriteKind>{core::WriteKind::discard});
    ASSERT_TRUE(live.state().toast.has_value());
    const std::string left = std::filesystem::path(live.repo.path()).filename().string();
    EXPECT_EQ(live.state().toast->text, core::Text::writesGivenUp({core::WriteKind::discard}, left));
}

// A file another program makes while this program's commit is under way
// shows in the list before the commit ends: read beside the commit that
// runs its hook, once the change has waited the short while a quick write
// would take, and at once beside the commit that waits for another copy's
// turn. The commit then lands, and the list read after it shows it.
TEST(WriteTurnIntegrationTest, AFileMadeOutsideShowsWhileTheCommitRunsOrWaits) {
    for (const bool waitsForTurn : {false, true}) {
        SCOPED_TRACE(waitsForTurn ? "the commit waits for another's turn" : "the commit's hook runs");
        testing::LiveStore live;
        live.repo.writeFile("a.txt", "a\n");
        live.repo.commitAll("Base");
        live.repo.writeFile("a.txt", "changed\n");
        HookGate hook(live.repo.root());
        live.repo.writeFile(".git/hooks/pre-commit", hook.script());
        ASSERT_EQ(::chmod((live.repo.path() + "/.git/hooks/pre-commit").c_str(), 0755), 0);
        openLoaded(live, true);
        const auto workspace = [&]() -> const WorkspaceState& { return *live.state().workspace; };
        const auto lists = [&](const std::string& path) {
            const auto& files = workspace().status.files;
            return std::any_of(files.begin(), files.end(), [&](const auto& file) { return file.path == path; });
        };
        std::optional<testing::TurnHolder> holder;
        if (waitsForTurn) holder.emplace(live.repo.path() + "/.git/tarv-write-turn");

        live.store->send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::summary}));
        live.store->send(AppAction::Edit{core::TextEdit::insert("Commit a")});
        ASSERT_TRUE(workspace().canCommit());
        live.store->send(AppAction(WorkspaceAction::Commit{}));
        ASSERT_TRUE(live.pumpUntil([&] { return waitsForTurn ? workspace().writeTurnHolders.has_value() : hook.started(); }));
        live.repo.writeFile("outside.txt", "made by another program\n");
        ASSERT_TRUE(live.pumpUntil([&] { return lists("outside.txt"); }));
        EXPECT_EQ(live.count<WorkspaceAction::Committed>(), 0u) << "the commit ended before the file showed";

        if (holder) holder->release();
        ASSERT_TRUE(live.pumpUntil([&] { return hook.started(); }));
        hook.open();
        ASSERT_TRUE(live.pumpUntil([&] {
            return live.count<WorkspaceAction::Committed>() == 1 && !workspace().isRefreshing && !lists("a.txt");
        }));
        EXPECT_EQ(live.repo.git({"log", "-1", "--format=%s"}), "Commit a\n");
        EXPECT_TRUE(lists("outside.txt"));
        EXPECT_FALSE(lists("a.txt"));
    }
}

}  // namespace
}  // namespace tarv::features

// Writes that wait for the repository's turn while another process holds
// it, on a real repository through the live client, the live executor and
// the main queue, pumped on this thread as the program's loop does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/LiveStore.hpp"
#include "Support/TurnHolder.hpp"

namespace tarv::features {
namespace {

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
    live.connect();
    AppState state;
    state.onboarding.step = OnboardingState::Step::done();
    live.open(std::move(state), live.liveRepository());
    const auto workspace = [&]() -> const WorkspaceState& { return *live.state().workspace; };
    live.store->send(AppAction::OpenRepository{live.repo.path()});
    ASSERT_TRUE(live.pumpUntil([&] {
        return live.state().workspace && workspace().isStatusLoaded && !workspace().isSettlingLeftovers;
    }));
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

}  // namespace
}  // namespace tarv::features

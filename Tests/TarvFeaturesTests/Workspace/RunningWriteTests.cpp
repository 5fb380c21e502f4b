// A write with no band or text of its own says what runs once it has run
// for a while: the status bar names it from the timer its start sets until
// its outcome is on screen. A quick write is never named. An undo is named
// from the key on.
#include <gtest/gtest.h>

#include <string>

#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "WorkspaceFixtures.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using WA = WorkspaceAction;

const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

AppState withFiles(std::vector<core::FileChange> files) {
    AppState state = withWorkspace();
    state.workspace->status.files = std::move(files);
    state.workspace->isStatusLoaded = true;
    return state;
}

std::string timerOf(std::int64_t number) { return "writeNamed " + std::to_string(number); }

// The name the status bar shows; none when it shows none.
std::optional<core::Text> named(const AppStoreHarness& h) {
    const RunningWrite* write = ws(h).namedWrite();
    return write ? std::optional(write->name) : std::nullopt;
}

// Asked for, then started by its job: the number it was given.
std::int64_t started(AppStoreHarness& h, WorkspaceAction request) {
    h.send(AppAction(std::move(request)));
    EXPECT_EQ(ws(h).runningWrites.size(), 1u);
    const std::int64_t number = ws(h).runningWrites.back().number;
    EXPECT_EQ(sendWorkspace(h, WA::WriteStarted{number, "/r"}), Ids{timerOf(number)});
    return number;
}

// Past the threshold the status bar names the write (an undo from the key
// on); the name goes with its outcome: with the status read after it when its
// toast waits for that read (list, toast and name on one frame), else as its
// job ends, right after a failure's message.
TEST(RunningWriteTest, AWriteRunningPastTheThresholdIsNamedUntilItsOutcomeIsOnScreen) {
    struct Case {
        const char* name;
        WorkspaceAction request;
        core::Text shown;
        WorkspaceAction outcome;
        bool endsWithStatus;
        bool fromTheKey = false;
    };
    const Case cases[] = {
        {"discard", WA::DiscardConfirmed{{changed("a")}}, core::Text::writeRunningDiscard(),
         WA::Discarded{DiscardRecord{"refs/tarv/discard", {"a"}}}, true},
        {"switch", WA::SwitchBranch{"topic"}, core::Text::writeRunningSwitch(),
         WA::BranchOperationDone{core::Text::toastBranchSwitched("topic"), "", "topic", "/r"}, true},
        {"undo of a discard that fails", WA::Undo{}, core::Text::writeRunningRestore(),
         WA::UndoFailed{"it broke"}, false, true},
        {"undo of a discard", WA::Undo{}, core::Text::writeRunningRestore(), WA::Restored{core::SnapshotRestore{}},
         true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withFiles({changed("a")});
        state.workspace->lastDiscard = DiscardRecord{"refs/tarv/before", {"b"}};
        AppStoreHarness h(std::move(state));
        h.send(AppAction(c.request));
        if (c.fromTheKey) {
            EXPECT_EQ(named(h), c.shown) << "from the key";
        } else {
            EXPECT_FALSE(named(h)) << "not before the threshold";
        }
        ASSERT_EQ(ws(h).runningWrites.size(), 1u);
        const std::int64_t number = ws(h).runningWrites.back().number;
        EXPECT_EQ(sendWorkspace(h, WA::WriteStarted{number, "/r"}), Ids{timerOf(number)});
        if (!c.fromTheKey) {
            EXPECT_FALSE(named(h)) << "not before the threshold";
        }
        ASSERT_TRUE(h.runJob(timerOf(number)));
        h.drain();
        EXPECT_EQ(named(h), c.shown);

        h.send(AppAction(c.outcome));
        h.send(AppAction(WA::WriteEnded{number, "/r"}));
        if (c.endsWithStatus) {
            EXPECT_EQ(named(h), c.shown) << "its outcome is not on screen yet";
            EXPECT_FALSE(h.state().toast);
            h.send(AppAction(WA::StatusLoaded{statusOf(Paths{"b"})}));
            EXPECT_TRUE(h.state().toast) << "the toast lands with the name's end";
        } else {
            EXPECT_TRUE(h.state().overlay);
        }
        EXPECT_FALSE(named(h));
        EXPECT_TRUE(ws(h).runningWrites.empty());
    }
}

// A write that ends before the threshold never shows its name; nor does one
// that waits for the repository's turn (the band says what waits); nor one
// of a repository left meanwhile.
TEST(RunningWriteTest, AQuickWaitingOrLeftWriteIsNeverNamed) {
    {
        AppStoreHarness h(withFiles({changed("a")}));
        const std::int64_t number = started(h, WA::DiscardConfirmed{{changed("a")}});
        h.send(AppAction(WA::DiscardFailed{"no"}));
        h.send(AppAction(WA::WriteEnded{number, "/r"}));
        ASSERT_TRUE(h.runJob(timerOf(number)));
        h.drain();
        EXPECT_FALSE(named(h));
        EXPECT_TRUE(ws(h).runningWrites.empty());
    }
    {
        AppStoreHarness h(withFiles({changed("a")}));
        const std::int64_t number = started(h, WA::DiscardConfirmed{{changed("a")}});
        h.send(AppAction(WA::WriteTurnWaitChanged{"/r", std::vector<core::MarkHolder>{{4242, "tarv", true}}}));
        ASSERT_TRUE(h.runJob(timerOf(number)));
        h.drain();
        EXPECT_FALSE(named(h));
    }
    {
        AppStoreHarness h(withFiles({changed("a")}));
        h.send(AppAction(WA::DiscardConfirmed{{changed("a")}}));
        EXPECT_TRUE(sendWorkspace(h, WA::WriteStarted{1, "/elsewhere"}).empty());
        h.send(AppAction(WA::WriteRunsLong{1, "/elsewhere"}));
        EXPECT_FALSE(named(h));
    }
}

// The job says it started before anything else and ended after its outcome.
TEST(RunningWriteTest, TheJobTellsItsStartBeforeAndItsEndAfterItsOutcome) {
    AppStoreHarness h(withFiles({changed("a")}));
    h.send(AppAction(WA::DiscardConfirmed{{changed("a")}}));
    const std::size_t before = h.reducedActions().size();
    ASSERT_TRUE(h.runJob("discard"));
    h.drain();
    const auto actions = h.reducedActions();
    ASSERT_EQ(actions.size(), before + 3);
    const auto& first = std::get<WorkspaceAction>(actions[before].value);
    const auto& outcome = std::get<WorkspaceAction>(actions[before + 1].value);
    const auto& last = std::get<WorkspaceAction>(actions[before + 2].value);
    EXPECT_EQ(first, WorkspaceAction(WA::WriteStarted{1, "/r"}));
    EXPECT_TRUE(std::holds_alternative<WA::Discarded>(outcome.value));
    EXPECT_EQ(last, WorkspaceAction(WA::WriteEnded{1, "/r"}));
}

}  // namespace
}  // namespace tarv::features

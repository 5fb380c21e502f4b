// The stash flow: stashing (nothing on a clean tree, the branch or "HEAD"
// and the time as message), restoring and dropping the row the user sees,
// the outcomes, and the guard that keeps a quick second drop from hitting a
// stash that moved into the dropped one's position.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "DirectReducer.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using Actions = std::vector<AppAction>;

core::StashEntry entry(int index, std::string message) {
    // A stash's commit goes with its message, whatever its place.
    std::string commit = "c-" + message;
    return core::StashEntry{"stash@{" + std::to_string(index) + "}", std::move(message), "main", 100 - index,
                            std::move(commit)};
}

std::vector<core::StashEntry> threeStashes() { return {entry(0, "first"), entry(1, "second"), entry(2, "third")}; }

AppState withStashPicker(std::vector<core::StashEntry> entries, std::optional<std::int64_t> selected) {
    AppState state = withWorkspace();
    state.workspace->stashes = entries;
    StashPickerState picker(std::move(entries));
    picker.list.selected = selected;
    state.overlay = std::move(picker);
    return state;
}

const StashPickerState* openPicker(const AppState& state) {
    return state.overlay ? std::get_if<StashPickerState>(&state.overlay->value) : nullptr;
}

std::vector<std::string> references(const StashPickerState& picker) {
    std::vector<std::string> names;
    for (const auto& e : picker.entries) names.push_back(e.reference);
    return names;
}

std::vector<core::StashEntry> manyStashes(std::size_t count) {
    std::vector<core::StashEntry> entries;
    for (std::size_t i = 0; i < count; ++i) entries.push_back(entry(static_cast<int>(i), "s" + std::to_string(i)));
    return entries;
}

// The stash list is read a page at a time: the picker, opened before the
// first read came in, says it is loading (not that there are no stashes),
// then shows the first page and says when git lists more.
TEST(StashListTest, TheListShowsItsFirstPageAndSaysThereIsMore) {
    struct Case {
        const char* name;
        std::size_t listed;
        std::size_t shown;
        bool more;
    };
    const auto page = static_cast<std::size_t>(StashPickerState::pageSize);
    const Case cases[] = {
        {"no stashes", 0, 0, false},
        {"a full page and no more", page, page, false},
        {"one more than a page", page + 1, page, true},
        {"a log of thousands", 20 * page, page, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d;
        d.fakes.repository->answers.stashes = manyStashes(c.listed);
        const AppEffect opened = d.reducer.perform(d.state, core::AppCommand::showStashes);
        EXPECT_EQ(DirectReducer::ids(opened), Ids{"stashes"});
        const auto* picker = openPicker(d.state);
        ASSERT_TRUE(picker);
        EXPECT_TRUE(picker->isLoading);
        EXPECT_TRUE(picker->entries.empty());

        d.reduce(DirectReducer::run(opened));
        picker = openPicker(d.state);
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->isLoading);
        EXPECT_EQ(picker->entries.size(), c.shown);
        EXPECT_EQ(picker->more, c.more);
        EXPECT_EQ(d.state.workspace->stashes.size(), c.shown);
        EXPECT_EQ(d.state.workspace->moreStashes, c.more);

        // Opened again, it shows what was read, at once.
        d.state.overlay.reset();
        EXPECT_EQ(DirectReducer::ids(d.reducer.perform(d.state, core::AppCommand::showStashes)), Ids{"stashes"});
        picker = openPicker(d.state);
        ASSERT_TRUE(picker);
        EXPECT_FALSE(picker->isLoading);
        EXPECT_EQ(picker->more, c.more);
    }
}

// End in a list longer than a page goes to the oldest stash: the move goes
// on as the pages behind it land, and until it has got there, Enter and
// drop act on nothing (not on the last row of the first page).
TEST(StashListTest, EndReachesTheOldestStashPastThePagesLoaded) {
    const auto page = static_cast<std::size_t>(StashPickerState::pageSize);
    AppState state = withStashPicker(manyStashes(page), 0);
    std::get<StashPickerState>(state.overlay->value).more = true;
    tarv::testing::AppStoreHarness h(std::move(state));
    h.fakes.repository->answers.stashes = manyStashes(page + 100);

    h.send(OverlayAction::MoveSelection{1'000'000});
    EXPECT_EQ(h.lastJobIds(), Ids{"stashesMore"});
    h.send(OverlayAction::DropSelection{});
    h.send(OverlayAction::ActivateSelection{});
    EXPECT_TRUE(h.jobsWithID("stash").empty()) << "the oldest is not loaded yet: nothing is dropped";

    ASSERT_TRUE(h.runJob("stashesMore"));
    h.drain();
    const StashPickerState* picker = openPicker(h.state());
    ASSERT_TRUE(picker && picker->list.selected);
    EXPECT_EQ(picker->entries.size(), page + 100);
    EXPECT_EQ(picker->entries.at(static_cast<std::size_t>(*picker->list.selected)).message, "s599");
    h.send(OverlayAction::DropSelection{});
    ASSERT_TRUE(h.runJob("stash"));
    EXPECT_EQ(h.fakes.repository->calls("dropStash"), (std::vector<std::string>{"dropStash /r c-s599"}));
}

TEST(StashChangesTest, StashesWithTheBranchAndTheTimeUnlessThereIsNothingToStashOrAStashRuns) {
    struct Case {
        const char* name;
        bool changed;
        std::optional<std::string> head;
        bool stashing;
        Ids jobs;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {"a clean tree: a toast and no git", false, "main", false, {"toast"}, {}},
        {"on a branch", true, "main", false, {"stash"}, {"stash /r main \u00B7 1700000000", "stashes /r"}},
        {"on a detached head", true, std::nullopt, false, {"stash"}, {"stash /r HEAD \u00B7 1700000000", "stashes /r"}},
        {"while a stash job runs", true, "main", true, {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d;
        d.state.now = 1700000000;
        auto& workspace = *d.state.workspace;
        if (c.changed) workspace.status.files = {changed("a")};
        workspace.status.branch.head = c.head;
        workspace.isStashing = c.stashing;
        const AppEffect effect = d.reducer.stashChanges(d.state);
        EXPECT_EQ(DirectReducer::ids(effect), c.jobs);
        const Actions sent = DirectReducer::run(effect);
        EXPECT_EQ(d.fakes.repository->calls(), c.calls);
        EXPECT_EQ(workspace.isStashing, c.changed || c.stashing);
        if (!c.changed) {
            EXPECT_EQ(d.state.toast->text, core::Text::nothingToStash());
        }
        if (c.jobs == Ids{"stash"}) {
            EXPECT_EQ(sent, (Actions{WorkspaceAction::StashesLoaded{{}},
                                     WorkspaceAction::StashOperationDone{core::Text::toastStashed()}}));
        }
    }
}

TEST(StashOutcomeTest, SuccessRefreshesStatusAndListFailureShowsTheMessageAndReloadsTheList) {
    struct Case {
        const char* name;
        WorkspaceAction outcome;
        Ids jobs;
        bool refreshing;
        std::optional<core::Text> toast;
        std::optional<core::Text> messageBody;
    };
    const Case cases[] = {
        {"done", WorkspaceAction::StashOperationDone{core::Text::toastStashRestored()}, {"status", "stashes"},
         true, core::Text::toastStashRestored(), std::nullopt},
        {"failed", WorkspaceAction::StashOperationFailed{"CONFLICT in a.txt"}, {"status", "stashes"}, true, std::nullopt,
         core::Text::raw("CONFLICT in a.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withStashPicker(threeStashes(), 0);
        state.workspace->isStashing = true;
        tarv::testing::AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, c.outcome), c.jobs);
        const WorkspaceState& workspace = *h.state().workspace;
        EXPECT_FALSE(workspace.isStashing);
        EXPECT_EQ(workspace.isRefreshing, c.refreshing);
        // A failure is told at once; a success with the list it leaves.
        const auto& told = heldToast(workspace) ? heldToast(workspace) : h.state().toast;
        EXPECT_EQ(told ? std::optional(told->text) : std::nullopt, c.toast);
        if (c.messageBody) {
            const auto* message = std::get_if<Overlay::Message>(&h.state().overlay->value);
            ASSERT_TRUE(message);
            EXPECT_EQ(message->title, core::Text::errorTitle());
            EXPECT_EQ(message->body, *c.messageBody);
        } else {
            EXPECT_TRUE(openPicker(h.state()));
        }
    }
}

// The restore was done with something to say: git's own lines about
// problems on the way, titled as such, or this program's notice of what it
// did about another program's change to the list (git reported nothing),
// titled as a notice.
TEST(StashOutcomeTest, ARestoreWithSomethingToSayIsDoneAndTheWordsFollowUnderTheirTitle) {
    struct Case {
        const char* name;
        core::WriteWarnings said;
        bool ownNotice;
        core::Text title;
    };
    const Case cases[] = {
        {"git's words", core::WriteWarnings("git stash pop stash@{0}", "warning: unable to rmdir 'mod': Directory not empty"),
         false, core::Text::writeWarningsTitle()},
        {"the program's notice",
         core::WriteWarnings("git stash apply c-first", "Los cambios del stash se han aplicado; otro programa ya lo "
                                                        "había quitado de la lista.",
                             "The stash's changes were applied; another program had already removed it from the "
                             "list."),
         true, core::Text::writeNoticeTitle()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(withStashPicker(threeStashes(), 0));
        d.fakes.repository->fail("restoreStash", c.said);
        const Actions sent = DirectReducer::run(d.reducer.restoreSelectedStash(d.state, *openPicker(d.state)));
        const std::string words = ErrorText::describe(c.said);
        const WorkspaceAction::StashOperationDone done{core::Text::toastStashRestored(), words, c.ownNotice};
        ASSERT_FALSE(sent.empty());
        EXPECT_EQ(sent.back(), AppAction(done));

        tarv::testing::AppStoreHarness h(withStashPicker(threeStashes(), 0));
        EXPECT_EQ(sendWorkspace(h, done), (Ids{"status", "stashes"}));
        ASSERT_TRUE(heldToast(*h.state().workspace));
        EXPECT_EQ(heldToast(*h.state().workspace)->text, core::Text::toastStashRestored());
        EXPECT_TRUE(h.state().overlay == Overlay::message(c.title, core::Text::raw(""), words));
    }
}

TEST(StashPickerActionTest, RestoreAndDropActOnlyOnASelectedRowOfAnOpenRepositoryWhileNoStashRuns) {
    struct Case {
        const char* name;
        std::optional<std::int64_t> selected;
        bool workspace;
        bool stashing;
    };
    const Case cases[] = {
        {"nothing selected", std::nullopt, true, false},
        {"selection past the end", 3, true, false},
        {"no repository open", 0, false, false},
        {"a stash job runs", 0, true, true},
    };
    for (const bool restore : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(restore ? "restore: " : "drop: ") + c.name);
            AppState state = withStashPicker(threeStashes(), c.selected);
            state.workspace->isStashing = c.stashing;
            if (!c.workspace) state.workspace.reset();
            DirectReducer d(std::move(state));
            const StashPickerState picker = *openPicker(d.state);
            const AppEffect effect =
                restore ? d.reducer.restoreSelectedStash(d.state, picker) : d.reducer.dropSelectedStash(d.state, picker);
            EXPECT_TRUE(effect.isEmpty());
            ASSERT_TRUE(openPicker(d.state));
            EXPECT_EQ(*openPicker(d.state), picker);
            if (c.workspace) {
                EXPECT_EQ(d.state.workspace->isStashing, c.stashing);
            }
        }
    }
}

// The row of a stash being dropped stays while the drop runs; it leaves
// when the list read after the drop says it left. Where git took another
// stash (another program changed the list just before) the chosen one is
// still listed, and its row stays, selected.
TEST(StashDropTest, TheDroppedRowLeavesWhenTheListReadAfterTheDropSaysItLeft) {
    struct Case {
        const char* name;
        std::vector<core::StashEntry> entries;
        std::int64_t selected;
        std::string dropped;
        std::vector<core::StashEntry> listAfter;
        std::vector<std::string> shown;
        std::optional<std::int64_t> selectedAfter;
    };
    const Case cases[] = {
        {"the first of three", threeStashes(), 0, "c-first", {entry(0, "second"), entry(1, "third")},
         {"stash@{0}", "stash@{1}"}, 0},
        {"the middle one", threeStashes(), 1, "c-second", {entry(0, "first"), entry(1, "third")},
         {"stash@{0}", "stash@{1}"}, 1},
        {"the last of three: the new last row", threeStashes(), 2, "c-third", {entry(0, "first"), entry(1, "second")},
         {"stash@{0}", "stash@{1}"}, 1},
        {"the only one: nothing selected", {entry(0, "only")}, 0, "c-only", {}, {}, std::nullopt},
        {"git took another stash: the chosen stays", threeStashes(), 1, "c-second",
         {entry(0, "first"), entry(1, "second"), entry(2, "third")}, {"stash@{0}", "stash@{1}", "stash@{2}"}, 1},
        {"another program dropped the newest, git took the third: the chosen stays", threeStashes(), 1, "c-second",
         {entry(0, "third"), entry(1, "second")}, {"stash@{0}", "stash@{1}"}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(withStashPicker(c.entries, c.selected));
        const StashPickerState picker = *openPicker(d.state);
        const AppEffect effect = d.reducer.dropSelectedStash(d.state, picker);
        EXPECT_EQ(DirectReducer::ids(effect), Ids{"stash"});
        ASSERT_TRUE(openPicker(d.state));
        EXPECT_EQ(openPicker(d.state)->entries, picker.entries) << "nothing is shown gone before the drop's result";
        EXPECT_EQ(openPicker(d.state)->list, picker.list);
        EXPECT_TRUE(d.state.workspace->isStashing);

        d.fakes.repository->answers.stashes = c.listAfter;
        const Actions sent = DirectReducer::run(effect);
        EXPECT_EQ(d.fakes.repository->calls(), (std::vector<std::string>{"dropStash /r " + c.dropped, "stashes /r"}));
        ASSERT_FALSE(sent.empty());
        d.reduce({sent.front()});
        ASSERT_TRUE(openPicker(d.state));
        EXPECT_EQ(references(*openPicker(d.state)), c.shown);
        EXPECT_EQ(openPicker(d.state)->list.selected, c.selectedAfter);
    }
}

// Dropping the newest stash renumbers the others: what was stash@{1} is
// stash@{0} once git has dropped it. A second drop pressed before the list
// is read again is ignored until the job has reported the list it read after
// its write; then the row the user sees is dropped, by its commit.
TEST(StashDropTest, AQuickSecondDropNeverHitsAStashThatMovedIntoTheDroppedPosition) {
    DirectReducer d(withStashPicker(threeStashes(), 0));
    const AppEffect first = d.reducer.dropSelectedStash(d.state, *openPicker(d.state));
    ASSERT_EQ(DirectReducer::ids(first), Ids{"stash"});

    // The picker still shows "first" on row 0 while its drop runs: both a
    // drop and a restore wait.
    EXPECT_EQ(openPicker(d.state)->entries[0].message, "first");
    EXPECT_TRUE(d.reducer.dropSelectedStash(d.state, *openPicker(d.state)).isEmpty());
    EXPECT_TRUE(d.reducer.restoreSelectedStash(d.state, *openPicker(d.state)).isEmpty());
    EXPECT_TRUE(openPicker(d.state));

    // The job drops, reads what git holds now and reports it first.
    d.fakes.repository->answers.stashes = {entry(0, "second"), entry(1, "third")};
    EXPECT_EQ(d.reduce(DirectReducer::run(first)), (Ids{"status", "stashes"}));
    EXPECT_FALSE(d.state.workspace->isStashing);
    ASSERT_TRUE(openPicker(d.state));
    EXPECT_EQ(references(*openPicker(d.state)), (std::vector<std::string>{"stash@{0}", "stash@{1}"}));

    // Now the row the user sees is dropped under the reference git uses.
    const AppEffect second = d.reducer.dropSelectedStash(d.state, *openPicker(d.state));
    EXPECT_EQ(openPicker(d.state)->entries[0].message, "second");
    d.fakes.repository->answers.stashes = {entry(0, "third")};
    d.reduce(DirectReducer::run(second));
    EXPECT_EQ(d.fakes.repository->calls("dropStash"),
              (std::vector<std::string>{"dropStash /r c-first", "dropStash /r c-second"}));
    EXPECT_EQ(d.state.workspace->stashes, (std::vector<core::StashEntry>{entry(0, "third")}));
}

TEST(StashRestoreTest, RestoreClosesThePickerAndAFailureStillReloadsTheList) {
    struct Case {
        const char* name;
        bool fails;
        Ids jobs;
    };
    const Case cases[] = {
        {"restored", false, {"status", "stashes"}},
        {"a conflict while restoring", true, {"status", "stashes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(withStashPicker(threeStashes(), 1));
        if (c.fails) d.fakes.repository->fail("restoreStash", core::GitError::commandFailed("stash", 1, "CONFLICT"));
        const AppEffect effect = d.reducer.restoreSelectedStash(d.state, *openPicker(d.state));
        EXPECT_EQ(DirectReducer::ids(effect), Ids{"stash"});
        EXPECT_FALSE(d.state.overlay);
        const Actions sent = DirectReducer::run(effect);
        EXPECT_EQ(d.fakes.repository->calls(), (std::vector<std::string>{"restoreStash /r c-second", "stashes /r"}));
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_EQ(sent[0], AppAction(WorkspaceAction::StashesLoaded{{}}));
        EXPECT_EQ(d.reduce(sent), c.jobs);
        EXPECT_FALSE(d.state.workspace->isStashing);
        EXPECT_EQ(d.state.overlay.has_value(), c.fails);
    }
}

// Records, per stash write, whether the token it was handed could ever stop,
// and requests `replaced` meanwhile: the job is replaced while its git runs.
class TokenWatchingRepository final : public tarv::testing::FakeRepository {
public:
    std::atomic<int> stoppable = 0;
    std::stop_source replaced;
    void stash(const std::string& r, const std::string& m, std::stop_token s) override {
        note(s);
        FakeRepository::stash(r, m, s);
    }
    void restoreStash(const std::string& r, const std::string& ref, std::stop_token s) override {
        note(s);
        FakeRepository::restoreStash(r, ref, s);
    }
    void dropStash(const std::string& r, const std::string& ref, std::stop_token s) override {
        note(s);
        FakeRepository::dropStash(r, ref, s);
    }

private:
    void note(const std::stop_token& stop) {
        if (stop.stop_possible()) ++stoppable;
        replaced.request_stop();
    }
};

TEST(StashJobTest, AStashJobReplacedWhileItRunsStillFinishesItsWriteAndReports) {
    auto repository = std::make_shared<TokenWatchingRepository>();
    AppState state = withStashPicker(threeStashes(), 0);
    state.workspace->status.files = {changed("a")};
    DirectReducer d(std::move(state), [&](Dependencies& dependencies) { dependencies.repository = repository; });
    const AppEffect writes[] = {
        d.reducer.dropSelectedStash(d.state, *openPicker(d.state)),
        (d.state.workspace->isStashing = false, d.reducer.restoreSelectedStash(d.state, *openPicker(d.state))),
        (d.state.workspace->isStashing = false, d.reducer.stashChanges(d.state)),
    };
    for (const auto& write : writes) {
        repository->replaced = std::stop_source();
        const Actions sent = DirectReducer::run(write, repository->replaced.get_token());
        ASSERT_EQ(sent.size(), 2u);
        EXPECT_TRUE(std::holds_alternative<WorkspaceAction>(sent[1].value));
    }
    EXPECT_EQ(repository->calls("dropStash").size() + repository->calls("restoreStash").size() +
                  repository->calls("stash").size(),
              3u);
    EXPECT_EQ(repository->stoppable.load(), 0);
}

// Opening settles, with what an earlier run left, a stash drop that run was
// stopped in the middle of: what became of it is said in a notice titled
// for what it is (not as the outcome of something the user did), and the
// stash list is read again (a stash may be back in it).
TEST(StashJobTest, ADropAnEarlierRunLeftIsSaidAtOpeningAndTheListReadAgain) {
    tarv::testing::AppStoreHarness h;
    h.fakes.repository->answers.stashDropSettled = "devuelto";
    h.fakes.repository->answers.englishStashDropSettled = "put back";
    h.send(AppAction::RepositoryChecked{"/r", true});
    ASSERT_TRUE(h.runJob("status"));
    h.settle({"credentials", "watcher", "autofetch", "toast", "settleLeftovers"});
    ASSERT_TRUE(h.runJob("settleLeftovers"));
    h.drain();
    const auto settled = std::find_if(h.log().reductions.begin(), h.log().reductions.end(), [](const auto& each) {
        const auto* action = std::get_if<WorkspaceAction>(&each.action.value);
        return action && std::holds_alternative<WorkspaceAction::StoppedStashDropSettled>(action->value);
    });
    ASSERT_NE(settled, h.log().reductions.end());
    EXPECT_EQ(settled->jobIds, Ids{"stashes"});
    ASSERT_TRUE(h.state().overlay);
    const auto* message = std::get_if<Overlay::Message>(&h.state().overlay->value);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->title, core::Text::stashDropInterruptedTitle());
    EXPECT_EQ(message->detail, ErrorText::describe(core::WriteWarnings("git stash drop", "devuelto", "put back")));
}

}  // namespace
}  // namespace tarv::features

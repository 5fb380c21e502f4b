// The workspace reducer's frame and its short arms: nothing without an open
// repository, the loading results that store lists and messages, and the
// gestures of navigation (focus, tabs, scrolling, diff text selection,
// copying) and of inclusion.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "../Diff/DiffFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/GivenUp.hpp"
#include "TarvFeatures/Workspace/WritesUnderWay.hpp"
#include "WorkspaceFixtures.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;

// Dereferences the optional workspace without a check, so it is only called on harnesses built
// from a state with an open workspace, such as one from withWorkspace.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// Each action in the list is sent to a harness whose state has no workspace; the state must come
// out equal to what it was and no job may start.
TEST(WorkspaceReducerTest, NothingHappensWithoutAnOpenRepository) {
    const WorkspaceAction actions[] = {
        WorkspaceAction::StatusLoaded{statusOf(Paths{"a"})},
        WorkspaceAction::FilesChanged{},
        WorkspaceAction::SelectFile{"a"},
        WorkspaceAction::Commit{},
        WorkspaceAction::Undo{},
        WorkspaceAction::DiscardConfirmed{{changed("a")}},
        WorkspaceAction::ChooseConflict{0, core::ConflictChoice::both},
        WorkspaceAction::HistoryLoaded{commitsFrom(0, 3), 0},
        WorkspaceAction::SetTab{WorkspaceTab::history},
        WorkspaceAction::EndDiffTextSelection{"copied text"},
    };
    // A fresh harness for each action, so one action's effect cannot hide or cause another's.
    for (const auto& action : actions) {
        AppStoreHarness h;
        const AppState before = h.state();
        h.send(AppAction(action));
        AppState after = h.state();
        // The clock is copied over before comparing, so the clock alone is allowed to differ after
        // a send.
        after.now = before.now;
        // The variant index of the action's alternative names the failing case in the message.
        EXPECT_TRUE(after == before) << "case " << action.value.index();
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(WorkspaceReducerTest, ListsAreStoredAndOpenPickersShowTheNewOnes) {
    AppState state = withWorkspace();
    // The open picker starts with two entries, so replacing it with the one-entry list is visible.
    state.overlay = StashPickerState({core::StashEntry{"stash@{0}", "old"}, core::StashEntry{"stash@{1}", "older"}});
    AppStoreHarness h(std::move(state));
    const std::vector<core::StashEntry> stashes{core::StashEntry{"stash@{0}", "new"}};
    h.send(AppAction(WorkspaceAction::StashesLoaded{stashes}));
    EXPECT_EQ(ws(h).stashes, stashes);
    // The open picker is rebuilt from the loaded list, so the old "old" and "older" rows are gone.
    EXPECT_TRUE(h.state().overlay == Overlay(StashPickerState(stashes)));

    h.send(AppAction(WorkspaceAction::TagsLoaded{{core::Tag{"v1", "c1"}}}));
    EXPECT_EQ(ws(h).tags.size(), 1u);
    // Loading tags leaves the stash picker exactly as it was.
    EXPECT_TRUE(h.state().overlay == Overlay(StashPickerState(stashes))) << "the tag picker is not open";

    h.send(AppAction(WorkspaceAction::BranchesLoaded{{core::Branch{"main"}}}));
    EXPECT_EQ(ws(h).branches.size(), 1u);
}

// A dialog that lists repository state follows a change made elsewhere (a
// `git stash` or `git stash pop` in a shell, a `git worktree add`, a tag):
// beside the status, its list is read again, and the selection stays on the
// stash (by commit), worktree (by path) or tag (by name) it was on; when
// that one is gone nothing is selected, and a move starts from its place.
TEST(WorkspaceReducerTest, AnOpenListDialogFollowsAChangeMadeElsewhere) {
    using Answers = tarv::testing::FakeRepository::Answers;
    // The last field is "c-" followed by the message; it is what a vacated selection remembers, as
    // "c-a" in the popped cases below.
    const auto stash = [](const char* message) { return core::StashEntry{"", message, "main", 0, std::string("c-") + message}; };
    // Builds a stash picker with a selected row, plus the row and stash commit a selection left
    // when its stash disappeared.
    const auto stashes = [&](std::optional<std::int64_t> row, std::vector<core::StashEntry> entries,
                             std::optional<std::int64_t> vacated = std::nullopt,
                             std::optional<std::string> vacatedBy = std::nullopt) {
        StashPickerState picker(std::move(entries));
        picker.list.selected = row;
        picker.list.vacated = vacated;
        picker.list.vacatedBy = std::move(vacatedBy);
        return Overlay(std::move(picker));
    };
    // A worktree at the path with no branch; the other fields are the same for every tree.
    const auto tree = [](const char* path) { return core::Worktree{path, std::nullopt, "abc", false}; };
    // Worktree and tag pickers are built scrolled to the top with the given selected row.
    const auto trees = [](std::optional<std::int64_t> row, std::vector<core::Worktree> list) {
        return Overlay(WorktreePickerState(std::move(list), core::ListScroll{.offset = 0, .selected = row}));
    };
    const auto tags = [](std::optional<std::int64_t> row, std::vector<core::Tag> list) {
        return Overlay(TagPickerState(std::move(list), core::ListScroll{.offset = 0, .selected = row}));
    };
    const core::Tag v1{"v1", "c1"}, v2{"v2", "c2"}, v3{"v3", "c3"};
    // refsChanged is passed to FilesChanged; elsewhere edits the fake repository's answers; jobs
    // are the ids FilesChanged must start; read is the one job then run.
    struct Case {
        const char* name;
        Overlay before;
        bool refsChanged;
        std::function<void(Answers&)> elsewhere;
        Ids jobs;
        const char* read;
        Overlay after;
    };
    // Traces: in the first case row 1 holds "b"; a new stash at the top pushes "b" to row 2 and
    // the selection follows it. Popping the selected "a" at row 0 selects nothing but keeps row 0
    // and "c-a". A worktree added before "/w/b" moves the selection from 1 to 2. refsChanged adds
    // the "branches" and "remote" reads, and tags come in with the "branches" read.
    const Case cases[] = {
        {"a stash made: the rows move down, the selection with its stash",
         stashes(1, {stash("a"), stash("b"), stash("c")}), false,
         [&](Answers& a) { a.stashes = {stash("new"), stash("a"), stash("b"), stash("c")}; },
         {"status", "stashes"}, "stashes", stashes(2, {stash("new"), stash("a"), stash("b"), stash("c")})},
        {"the selected stash popped: nothing selected, its row kept for a move",
         stashes(0, {stash("a"), stash("b"), stash("c")}), false,
         [&](Answers& a) { a.stashes = {stash("b"), stash("c")}; },
         {"status", "stashes"}, "stashes", stashes(std::nullopt, {stash("b"), stash("c")}, 0, "c-a")},
        {"a stash made while the list was empty", stashes(std::nullopt, {}), false,
         [&](Answers& a) { a.stashes = {stash("new")}; }, {"status", "stashes"}, "stashes", stashes(0, {stash("new")})},
        {"the last stash popped: nothing selected", stashes(0, {stash("a")}), false, [](Answers&) {},
         {"status", "stashes"}, "stashes", stashes(std::nullopt, {}, 0, "c-a")},
        {"a worktree added with its branch", trees(1, {tree("/r"), tree("/w/b")}), true,
         [&](Answers& a) { a.worktrees = {tree("/r"), tree("/w/a"), tree("/w/b")}; },
         {"status", "branches", "remote", "worktrees"}, "worktrees",
         trees(2, {tree("/r"), tree("/w/a"), tree("/w/b")})},
        {"a worktree added without a branch", trees(1, {tree("/r"), tree("/w/b")}), false,
         [&](Answers& a) { a.worktrees = {tree("/r"), tree("/w/a"), tree("/w/b")}; }, {"status", "worktrees"},
         "worktrees", trees(2, {tree("/r"), tree("/w/a"), tree("/w/b")})},
        {"a tag made before the selected one", tags(1, {v1, v3}), true,
         [&](Answers& a) { a.tags = {v1, v2, v3}; }, {"status", "branches", "remote"}, "branches",
         tags(2, {v1, v2, v3})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = c.before;
        AppStoreHarness h(std::move(state));
        // The change made elsewhere is put into the answers before the send, so the reads the send
        // starts return it.
        c.elsewhere(h.fakes.repository->answers);
        // The first field carries no time here; other tests pass steady_clock::now().
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{std::nullopt, c.refsChanged}), c.jobs);
        // Only the read named by the case runs; drain then reduces what it sent, so the overlay
        // reflects that one list.
        ASSERT_TRUE(h.runJob(c.read));
        h.drain();
        EXPECT_TRUE(h.state().overlay == c.after);
        // The lists behind the dialog are the ones read.
        EXPECT_EQ(ws(h).stashes, h.fakes.repository->answers.stashes);
        EXPECT_EQ(ws(h).tags, h.fakes.repository->answers.tags);
    }
}

TEST(WorkspaceReducerTest, TheRemoteIsRecordedInTheRegistry) {
    AppState state = withWorkspace();
    // The registry entry has the workspace's path "/r" and no remote yet, so the test can see the
    // loaded URL reach it.
    state.repositories = {core::RepositoryEntry{"/r", "r", std::nullopt, 1, false}};
    AppStoreHarness h(std::move(state));
    // Besides storing the URL, the reducer starts exactly one job, the "registry" one.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::RemoteLoaded{"https://example.com/o/r.git"}), (Ids{"registry"}));
    EXPECT_EQ(ws(h).remoteURL, "https://example.com/o/r.git");
    EXPECT_EQ(h.state().repositories.at(0).remoteURL, "https://example.com/o/r.git");
}

TEST(WorkspaceReducerTest, CheckResultsAreKeptOnlyForTheirKey) {
    AppState state = withWorkspace();
    // Only results for this key are kept; the "o/r@topic" result arrives for another branch and is
    // dropped, leaving no checks.
    state.workspace->sync.checksKey = "o/r@main";
    AppStoreHarness h(std::move(state));
    h.send(AppAction(WorkspaceAction::ChecksLoaded{"o/r@topic", core::CheckSummary{1, 0, 0}}));
    EXPECT_EQ(ws(h).sync.checks, std::nullopt);
    h.send(AppAction(WorkspaceAction::ChecksLoaded{"o/r@main", core::CheckSummary{2, 1, 0}}));
    EXPECT_EQ(ws(h).sync.checks, (core::CheckSummary{2, 1, 0}));
}

TEST(WorkspaceReducerTest, TheMergeMessageFillsOnlyASummaryTheUserDidNotWrite) {
    struct Case {
        const char* name;
        std::string summary;
        std::optional<std::string> autoSummary;
        std::string message;
        std::string expectedSummary;
        std::string expectedDescription;
    };
    // The first line becomes the summary and the rest, trimmed, the description: "  body line \n"
    // gives "body line". A summary equal to autoSummary was written by the program and is
    // replaced; one without autoSummary, or one that differs from it, was the user's and stays
    // with its description.
    const Case cases[] = {
        {"empty summary", "", std::nullopt, "Merge topic\n\n  body line \n", "Merge topic", "body line"},
        {"one line", "", std::nullopt, "Merge topic", "Merge topic", ""},
        {"an empty first line", "", std::nullopt, "\nbody", "", "body"},
        {"our own summary is replaced", "Merge old", "Merge old", "Merge new\nx", "Merge new", "x"},
        {"the user's summary stays", "mine", std::nullopt, "Merge topic\nx", "mine", "keep"},
        {"a summary the user changed stays", "mine", "Merge old", "Merge topic\nx", "mine", "keep"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        // The status shows a merge under way, as it does when the merge message is read.
        state.workspace->status.operation = core::RepositoryOperation::merge;
        state.workspace->summary.setText(c.summary);
        state.workspace->autoSummary = c.autoSummary;
        // The description starts as "keep", so the cases that leave the draft alone can be told
        // from those that write it.
        state.workspace->description.setText("keep");
        AppStoreHarness h(std::move(state));
        h.send(AppAction(WorkspaceAction::MergeMessageLoaded{c.message}));
        EXPECT_EQ(ws(h).summary.text(), c.expectedSummary);
        EXPECT_EQ(ws(h).description.text(), c.expectedDescription);
        // Only where the draft was filled is autoSummary checked: it records the summary the
        // program wrote, so a later merge message may replace it.
        if (c.expectedDescription != "keep") {
            EXPECT_EQ(ws(h).autoSummary, c.expectedSummary);
        }
    }
}

TEST(NavigationTest, FocusRingsFollowTheVisibleTab) {
    struct Case {
        const char* name;
        WorkspaceTab tab;
        WorkspaceFocus from;
        bool reverse;
        WorkspaceFocus expected;
    };
    using F = WorkspaceFocus;
    // The changes ring runs from files through diff to description and wraps both ways; the
    // history ring is historyList, historyFiles, historyDiff. A focus from the other tab lands on
    // diff going forward and on description going back.
    const Case cases[] = {
        {"changes forward", WorkspaceTab::changes, F::files, false, F::diff},
        {"changes wraps", WorkspaceTab::changes, F::description, false, F::files},
        {"changes backward wraps", WorkspaceTab::changes, F::files, true, F::description},
        {"history forward wraps", WorkspaceTab::history, F::historyDiff, false, F::historyList},
        {"history backward", WorkspaceTab::history, F::historyFiles, true, F::historyList},
        {"from the other tab forward", WorkspaceTab::changes, F::historyList, false, F::diff},
        {"from the other tab backward", WorkspaceTab::changes, F::historyList, true, F::description},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->tab = c.tab;
        state.workspace->focus = c.from;
        // The filter starts focused so each case also shows that cycling focus takes it away.
        state.workspace->changes.isFilterFocused = true;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(WorkspaceAction::CycleFocus{c.reverse}));
        EXPECT_EQ(ws(h).focus, c.expected);
        EXPECT_FALSE(ws(h).changes.isFilterFocused);
    }
}

TEST(NavigationTest, FocusAndTheFilter) {
    AppStoreHarness h(withWorkspace());
    // Focusing the filter moves the focus to files even from summary; focusing files keeps the
    // filter, focusing diff drops it.
    h.send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::summary}));
    h.send(AppAction(WorkspaceAction::SetFilterFocused{true}));
    EXPECT_EQ(ws(h).focus, WorkspaceFocus::files);
    EXPECT_TRUE(ws(h).changes.isFilterFocused);
    h.send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::files}));
    EXPECT_TRUE(ws(h).changes.isFilterFocused);
    h.send(AppAction(WorkspaceAction::Focus{WorkspaceFocus::diff}));
    EXPECT_FALSE(ws(h).changes.isFilterFocused);
    // Switching to the changes tab puts the focus back on files, here from diff.
    h.send(AppAction(WorkspaceAction::SetTab{WorkspaceTab::changes}));
    EXPECT_EQ(ws(h).focus, WorkspaceFocus::files);
}

TEST(NavigationTest, TheActiveDiffPaneScrollsAndSelectsText) {
    for (const auto tab : {WorkspaceTab::changes, WorkspaceTab::history}) {
        SCOPED_TRACE(tab == WorkspaceTab::changes ? "changes" : "history");
        AppState state = withWorkspace();
        state.workspace->tab = tab;
        // Both panes start at offset 2 so the untouched one can be told apart.
        state.workspace->changes.diff.horizontalOffset = 2;
        state.workspace->history.diff.horizontalOffset = 2;
        AppStoreHarness h(std::move(state));
        // The lambdas read the harness state again at each call, since every send replaces it.
        const auto& active = [&]() -> const DiffViewState& {
            return tab == WorkspaceTab::changes ? ws(h).changes.diff : ws(h).history.diff;
        };
        const auto& other = [&]() -> const DiffViewState& {
            return tab == WorkspaceTab::changes ? ws(h).history.diff : ws(h).changes.diff;
        };
        // Scrolling left by 5 from 2 stops at 0 rather than going negative, and only in the
        // visible tab's pane.
        h.send(AppAction(WorkspaceAction::ScrollDiffHorizontally{-5}));
        EXPECT_EQ(active().horizontalOffset, 0);
        EXPECT_EQ(other().horizontalOffset, 2);

        h.send(AppAction(WorkspaceAction::BeginDiffTextSelection{{3, 0, 4}}));
        // The middle field is the side of the diff; a point on another side than the anchor's does
        // not extend the selection.
        h.send(AppAction(WorkspaceAction::ExtendDiffTextSelection{{5, 1, 1}}));
        EXPECT_EQ(active().textSelection, (DiffTextSelection{{3, 0, 4}, {3, 0, 4}})) << "the other side is ignored";
        h.send(AppAction(WorkspaceAction::ExtendDiffTextSelection{{5, 0, 1}}));
        EXPECT_EQ(active().textSelection, (DiffTextSelection{{3, 0, 4}, {5, 0, 1}}));
        EXPECT_EQ(other().textSelection, std::nullopt);

        h.send(AppAction(WorkspaceAction::EndDiffTextSelection{"hello"}));
        EXPECT_TRUE(active().textSelection) << "copying keeps the selection";
        // Copying starts the "-" job that writes the clipboard and the "toast" job of the "copied"
        // toast.
        EXPECT_EQ(h.lastJobIds(), (Ids{"-", "toast"}));
        // Ending with no text clears the selection and starts nothing.
        h.send(AppAction(WorkspaceAction::EndDiffTextSelection{""}));
        EXPECT_EQ(active().textSelection, std::nullopt);
        EXPECT_EQ(h.lastJobIds(), Ids{});
        // The job's clipboard call runs only now, with the text sent earlier.
        h.runJob("-");
        EXPECT_EQ(h.fakes.platform->calls(), (Paths{"copyToClipboard hello"}));
    }
}

TEST(NavigationTest, AFailedCopyReplacesTheCopiedToastWithTheError) {
    AppStoreHarness h(withWorkspace());
    // The platform fake throws for the clipboard call, with a message that becomes the toast text.
    h.fakes.platform->fail("copyToClipboard", core::GitError::invalidArgument("no clipboard tool"));
    h.send(AppAction(WorkspaceAction::EndDiffTextSelection{"text"}));
    // The "copied" toast is shown at once, before the job that copies has run.
    EXPECT_EQ(h.state().toast->text, core::Text::copied());
    h.runJob("-");
    // Once the job's failure is reduced, the error text takes the toast's place and is flagged as
    // an error.
    h.drain();
    EXPECT_EQ(h.state().toast->text, core::Text::raw("no clipboard tool"));
    EXPECT_TRUE(h.state().toast->isError);
}

TEST(InclusionTest, ToggleAllWorksOnTheVisibleFilesOnly) {
    struct Case {
        const char* name;
        Paths included;
        Paths expected;
    };
    // Visible with the filter "src": src/a, src/b; hidden: doc.
    const Case cases[] = {
        {"all visible included: all leave", {"src/a", "src/b", "doc"}, {"doc"}},
        {"one visible excluded: all join", {"src/a"}, {"src/a", "src/b"}},
        {"none included", {}, {"src/a", "src/b"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        auto& workspace = *state.workspace;
        workspace.status = statusOf(Paths{"src/a", "doc", "src/b"});
        for (const auto& file : workspace.status.files) {
            // Inclusion is kept as a set of excluded paths, so every file not named by the case is
            // excluded.
            if (std::find(c.included.begin(), c.included.end(), file.path) == c.included.end()) {
                workspace.changes.excluded.insert(file.path);
            }
        }
        // A line chosen in src/a makes it partly included; toggling all drops every partial
        // choice.
        workspace.changes.partial["src/a"] = PartialFileSelection{{core::LineRef{0, 1}}, testing::threeHunks()};
        // The filter "SRC" still shows src/a and src/b, so the match ignores case.
        workspace.changes.filter = core::EditableText("SRC");
        AppStoreHarness h(std::move(state));
        h.send(AppAction(WorkspaceAction::ToggleAll{}));
        EXPECT_EQ(includedPaths(ws(h)), c.expected);
        EXPECT_TRUE(ws(h).changes.partial.empty());
    }

    // A file with a partial choice is excluded whole by the first toggle, which drops the choice,
    // and included whole by the second.
    AppState state = withWorkspace();
    state.workspace->status = statusOf(Paths{"a"});
    state.workspace->changes.partial["a"] = PartialFileSelection{{core::LineRef{0, 1}}, testing::threeHunks()};
    AppStoreHarness h(std::move(state));
    h.send(AppAction(WorkspaceAction::ToggleInclude{"a"}));
    EXPECT_TRUE(includedPaths(ws(h)).empty());
    EXPECT_TRUE(ws(h).changes.partial.empty());
    h.send(AppAction(WorkspaceAction::ToggleInclude{"a"}));
    EXPECT_EQ(includedPaths(ws(h)), (Paths{"a"}));
}

TEST(NavigationTest, ScrollingMovesTheWindowNotTheSelection) {
    AppState state = withWorkspace();
    auto& workspace = *state.workspace;
    for (int i = 0; i < 30; ++i) workspace.status.files.push_back(changed("f" + std::to_string(100 + i)));
    workspace.changes.list.selected = 2;
    workspace.changes.diff.setDiff(testing::diffWithLines({50}));
    workspace.history.commits = commitsFrom(0, 30);
    // With no more history to load, scrolling the history list asks for no further page, which the
    // no-jobs check below relies on.
    workspace.history.hasMore = false;
    workspace.history.files = {core::CommitFile{"a"}, core::CommitFile{"b"}};
    AppStoreHarness h(std::move(state));
    struct Case {
        Pane pane;
        std::int64_t by;
        std::int64_t expected;
    };
    // Offsets are clamped: 100 on the 30 files stops at 20 and on the diff at 31, 7 on the 30
    // commits is taken as is, and the two history files and the history diff do not move.
    const Case cases[] = {{Pane::files, 100, 20}, {Pane::diff, 100, 31}, {Pane::historyList, 7, 7},
                          {Pane::historyFiles, 9, 0}, {Pane::historyDiff, 5, 0}};
    for (const auto& c : cases) {
        h.send(AppAction(WorkspaceAction::Scroll{c.pane, c.by}));
        EXPECT_TRUE(h.lastJobIds().empty());
    }
    EXPECT_EQ(ws(h).changes.list.offset, 20);
    // The selected file stays on row 2 though the window moved past it.
    EXPECT_EQ(ws(h).changes.list.selected, 2);
    EXPECT_EQ(ws(h).changes.diff.offset, 31);
    EXPECT_EQ(ws(h).history.list.offset, 7);
    EXPECT_EQ(ws(h).history.filesList.offset, 0);
}

// What a write waiting for another program's turn knows is shown until no
// write waits; another repository's says nothing here. Stopping the wait
// gives up the repository's writes that have not started (through its
// lane, whose executor has the client give up its waits too), and only
// while one is shown.
TEST(WorkspaceReducerTest, AWaitForTheRepositorysTurnIsShownUntilItEndsAndCanBeStopped) {
    using Holders = std::vector<core::MarkHolder>;
    // One holder of the repository's turn, used as the holders shown during a wait.
    const Holders copy{{4242, "tarv", true}};
    struct Case {
        const char* name;
        std::optional<Holders> before;
        WorkspaceAction action;
        std::optional<Holders> after;
        Ids jobs;
        Ids givenUpLanes;
        Paths calls;
    };
    // An empty holder list is still a wait and is shown; a wait reported for "/other" is ignored.
    // Stopping gives up the write lane of "/r" but leaves the holders shown until the wait itself
    // is reported changed; with nothing waiting it gives up nothing.
    const Case cases[] = {
        {"a wait begins", std::nullopt, WorkspaceAction::WriteTurnWaitChanged{"/r", copy}, copy, {}, {}, {}},
        {"holders nobody can see", std::nullopt, WorkspaceAction::WriteTurnWaitChanged{"/r", Holders{}}, Holders{},
         {}, {}, {}},
        {"another repository's wait", std::nullopt, WorkspaceAction::WriteTurnWaitChanged{"/other", copy},
         std::nullopt, {}, {}, {}},
        {"the wait ends", copy, WorkspaceAction::WriteTurnWaitChanged{"/r", std::nullopt}, std::nullopt, {}, {}, {}},
        {"stopped by the user", copy, WorkspaceAction::StopWaitingForWriteTurn{}, copy, {},
         {AppReducer::writeLane("/r")}, {}},
        {"stopped with nothing waiting", std::nullopt, WorkspaceAction::StopWaitingForWriteTurn{}, std::nullopt, {},
         {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->writeTurnHolders = c.before;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, c.action), c.jobs);
        EXPECT_EQ(h.lastGivenUpLanes(), c.givenUpLanes);
        EXPECT_EQ(ws(h).writeTurnHolders, c.after);
        // Any job left is run, and no case may have reached the repository.
        h.settle();
        EXPECT_EQ(h.fakes.repository->calls(), c.calls);
    }
}

// A write given up before any git of it ran reports its failure as usual
// (what it marked as under way ends), but no error is shown: a notice says
// what was given up and that nothing was done; a typed commit message
// stays, and the given-up writes are kept for what is said after quit.
TEST(WorkspaceReducerTest, AGivenUpWriteEndsAsItsFailureAndSaysNothingWasDone) {
    // A cancellation counts as given up; a timeout is an ordinary failure.
    const auto cancelled = std::make_exception_ptr(core::ProcessError::cancelled());
    const auto refused = std::make_exception_ptr(core::ProcessError::timedOut());
    const WorkspaceAction commitFailed = WorkspaceAction::CommitFailed{core::Text::raw("Operation cancelled"), "/r"};
    // reported passes the timed-out failure through unchanged and turns the cancelled one into
    // WriteGivenUp.
    EXPECT_EQ(GivenUp::reported("/r", refused, commitFailed), commitFailed);
    const WorkspaceAction givenUp = GivenUp::reported("/r", cancelled, commitFailed);
    ASSERT_TRUE(std::holds_alternative<WorkspaceAction::WriteGivenUp>(givenUp.value));

    // A commit in amend mode and one discard are under way; the given-up commit must end only the
    // commit.
    AppState state = withWorkspace();
    state.workspace->isCommitting = true;
    state.workspace->committingAmend = true;
    state.workspace->isAmending = true;
    state.workspace->discardsRunning = 1;
    state.workspace->summary = core::EditableText("my message", false);
    AppStoreHarness h(std::move(state));
    h.send(AppAction(givenUp));
    EXPECT_FALSE(ws(h).isCommitting);
    EXPECT_EQ(ws(h).discardsRunning, 1);
    // The draft stays as it was, its amend mode with it.
    EXPECT_EQ(ws(h).summary.text(), "my message");
    EXPECT_TRUE(ws(h).isAmending);
    EXPECT_FALSE(h.state().overlay);
    // Said with the list read after it.
    ASSERT_TRUE(heldToast(ws(h)));
    // The write is named as an amend because the commit was an amend, and no repository is named
    // because it is the open one.
    EXPECT_EQ(heldToast(ws(h))->text, core::Text::writesGivenUp({core::WriteKind::amend}, std::nullopt));
    EXPECT_FALSE(heldToast(ws(h))->isError);
    // The given-up kinds are also collected on the app state, outside the workspace.
    EXPECT_EQ(h.state().givenUpWrites, std::vector<core::WriteKind>{core::WriteKind::amend});
}

// Opening another repository gives up the writes of the one left that have
// not started, whether they wait for another program's turn or queue behind
// this program's own running write; each says so as it reports, naming the
// repository left, and touches nothing of the one open now.
// A write's toast lands with the list it describes: shown with the status
// read the write asked for, never over the list from before it ("Stash
// restored" above the files the stash put back, not above "No local
// changes"). The toast shown before stays meanwhile. A held toast is never
// lost and never covers a newer one: a failed read is told after it, a toast
// shown meanwhile stands and it follows, a second write's toast follows the
// first; a read asked before the write does not let it go.
TEST(WorkspaceReducerTest, AWritesToastShowsWithTheStatusReadAfterIt) {
    // The write's own toast, and the toast already on screen before it.
    const core::Text restored = core::Text::toastStashRestored();
    const core::Text before = core::Text::toastFetched();
    const core::Text notice = core::Text::raw("Could not open the editor");
    const core::Text failure = core::Text::raw("git status failed");
    using Shown = std::pair<core::Text, bool>;  // text, is an error
    struct Case {
        const char* name;
        std::vector<AppAction> between;
        WorkspaceAction statusIn;
        Ids jobs;
        // On screen once the read is in, then each after the one before is
        // dismissed.
        std::vector<Shown> inTurn;
        bool stillHeld;
    };
    // A read that loads starts "diff", plus "toast" when it puts a toast on screen; after a notice
    // the notice keeps the screen, so no toast job starts. The third field of the last
    // StatusLoaded marks a read asked before the write, which keeps the restored toast held.
    const Case cases[] = {
        {"the status read", {}, WorkspaceAction::StatusLoaded{statusOf(Paths{"a"})}, {"diff", "toast"},
         {{restored, false}}, false},
        {"a failed read: the outcome, then the failure", {}, WorkspaceAction::StatusFailed{"git status failed"},
         {"toast"}, {{restored, false}, {failure, true}}, false},
        {"a notice between: it stands, the outcome follows", {AppAction::Notice{notice, true}},
         WorkspaceAction::StatusLoaded{statusOf(Paths{"a"})}, {"diff"}, {{notice, true}, {restored, false}}, false},
        {"a notice between and a failed read", {AppAction::Notice{notice, true}},
         WorkspaceAction::StatusFailed{"git status failed"}, {}, {{notice, true}, {restored, false}, {failure, true}},
         false},
        {"a second write's toast: both, in turn",
         {WorkspaceAction::StashOperationDone{core::Text::toastStashDropped()}},
         WorkspaceAction::StatusLoaded{statusOf(Paths{"a"})}, {"diff", "toast"},
         {{restored, false}, {core::Text::toastStashDropped(), false}}, false},
        {"a read asked before the write: the toast waits", {},
         WorkspaceAction::StatusLoaded{statusOf(Paths{"a"}), std::nullopt, 0}, {"diff"}, {{before, false}}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        // The counter matches the id of the toast already shown.
        state.toastCounter = 1;
        state.toast = Toast{1, before, false};
        AppStoreHarness h(std::move(state));
        // The write asks for a status read and a stash list read, and holds its toast instead of
        // showing it.
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StashOperationDone{restored}), (Ids{"status", "stashes"}));
        ASSERT_TRUE(h.state().toast);
        EXPECT_EQ(h.state().toast->text, before) << "the toast from before stays";
        ASSERT_TRUE(heldToast(ws(h)));
        EXPECT_EQ(heldToast(ws(h))->text, restored);
        for (const auto& action : c.between) h.send(action);

        EXPECT_EQ(sendWorkspace(h, c.statusIn), c.jobs);
        for (const auto& [text, isError] : c.inTurn) {
            ASSERT_TRUE(h.state().toast);
            EXPECT_EQ(h.state().toast->text, text);
            EXPECT_EQ(h.state().toast->isError, isError);
            // Dismissing the toast on screen by its id brings up the next one in turn.
            h.send(AppAction(AppAction::DismissToast{h.state().toast->id}));
        }
        EXPECT_FALSE(h.state().toast) << "nothing more to show";
        EXPECT_EQ(heldToast(ws(h)).has_value(), c.stillHeld);
    }
}

// A write that failed may have changed something on its way (a checkout
// stopped half-way, a stash restored in part, a pull that fetched): its
// failure is followed by a status read, as its success is, so a read taken
// while it ran does not stay on screen. One that may have moved HEAD reads
// history and branches once that status is in.
TEST(WorkspaceReducerTest, EveryFailedWriteIsFollowedByAStatusRead) {
    struct Case {
        const char* name;
        WorkspaceAction failure;
        Ids jobs;
        Ids afterRead;
    };
    // Each failure asks for a status read, the stash one also for the stash list; branch, merge
    // and replay failures ask for history and branches only once that status is in.
    const Case cases[] = {
        {"a branch operation", WorkspaceAction::BranchOperationFailed{"error: could not checkout"}, {"status"},
         {"history", "branches"}},
        {"a merge or an abort", WorkspaceAction::MergeFailed{"error: could not merge"}, {"status"},
         {"history", "branches"}},
        {"a replay or a conflict write", WorkspaceAction::OperationFailed{"error: could not apply"}, {"status"},
         {"history", "branches"}},
        {"a stash", WorkspaceAction::StashOperationFailed{"CONFLICT in a.txt"}, {"status", "stashes"}, {}},
        {"an ignore", WorkspaceAction::IgnoreFailed{"permission denied"}, {"status"}, {}},
        {"a discard that changed nothing", WorkspaceAction::DiscardFailed{"index.lock exists"}, {"status"}, {}},
        {"an undo of a discard a newer one replaced", WorkspaceAction::UndoFailed{"index.lock exists"}, {"status"},
         {}},
        {"a pull", WorkspaceAction::SyncFailed{core::SyncAction::pull, std::nullopt, "fatal: refusing", false},
         {"status"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        WorkspaceState& workspace = *state.workspace;
        // Every write flag is set, so each failure's arm has a mark of its own to end.
        workspace.isStashing = true;
        workspace.discardsRunning = 1;
        workspace.replaysRunning = 1;
        workspace.isUndoing = true;
        workspace.restoringDiscard = DiscardRecord{"refs/tarv/snapshots/1", {"a"}};
        workspace.lastDiscard = DiscardRecord{"refs/tarv/snapshots/2", {"b"}};
        workspace.sync.activity = SyncState::Activity::pulling;
        AppStoreHarness h(std::move(state));
        EXPECT_EQ(sendWorkspace(h, c.failure), c.jobs);
        // The read marks the workspace refreshing, so it is not taken for an idle state.
        EXPECT_TRUE(ws(h).isRefreshing);
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{})}), c.afterRead);
    }
}

TEST(WorkspaceReducerTest, LeavingARepositoryGivesUpItsWritesNotStarted) {
    // Both ways a write may wait: behind another program's turn, or behind this program's own
    // commit.
    for (const bool waits : {true, false}) {
        SCOPED_TRACE(waits ? "another program holds the turn" : "behind this program's own write");
        AppState state = withWorkspace();
        state.workspace->isCommitting = true;
        state.workspace->discardsRunning = 1;
        if (waits) state.workspace->writeTurnHolders = std::vector<core::MarkHolder>{{4242, "tarv", true}};
        AppStoreHarness h(std::move(state));
        h.send(AppAction(AppAction::OpenRepository{"/other"}));
        // Running the jobs would let the toast's timer dismiss it, so the toast job is skipped.
        settleKeepingToast(h);
        Ids givenUpLanes;
        // Lanes given up by every reduction during settling are gathered, so the single give-up of
        // "/r" is found whichever reduction made it.
        for (const auto& reduction : h.log().reductions) {
            givenUpLanes.insert(givenUpLanes.end(), reduction.givenUpLanes.begin(), reduction.givenUpLanes.end());
        }
        EXPECT_EQ(givenUpLanes, Ids{AppReducer::writeLane("/r")});

        // The discard of "/r" reports its cancellation only after "/other" is open.
        h.send(AppAction(GivenUp::reported("/r", std::make_exception_ptr(core::ProcessError::cancelled()),
                                           WorkspaceAction::DiscardFailed{"Operation cancelled"})));
        EXPECT_EQ(ws(h).path, "/other");
        // The count belongs to the new workspace and is left alone by the old repository's report.
        EXPECT_EQ(ws(h).discardsRunning, 0);
        EXPECT_FALSE(h.state().overlay);
        ASSERT_TRUE(h.state().toast);
        // Unlike a write of the open repository, whose toast waits for its status read, this one
        // is shown at once and names the repository left, "r".
        EXPECT_EQ(h.state().toast->text, core::Text::writesGivenUp({core::WriteKind::discard}, "r"));
        EXPECT_EQ(h.state().givenUpWrites, std::vector<core::WriteKind>{core::WriteKind::discard});
    }
}

// What the band names among the waiting writes: the opening's own check
// while it runs, and settling only once something was found left and let go
// by what held it; a commit beside them keeps its place after them.
TEST(WorkspaceReducerTest, TheOpeningsCheckIsNamedAsSuchAndSettlingOnlyForWhatWasLeft) {
    using core::WriteKind;
    // The opening's check and a commit are both under way.
    AppState state = withWorkspace();
    state.workspace->isSettlingLeftovers = true;
    state.workspace->isCommitting = true;
    AppStoreHarness h(std::move(state));
    // The opening's check comes first and the commit keeps its place after it.
    EXPECT_EQ(WritesUnderWay::of(ws(h)), (std::vector<WriteKind>{WriteKind::openingCheck, WriteKind::commit}));
    sendWorkspace(h, WorkspaceAction::LeftoversSettled{"/r"});
    EXPECT_EQ(WritesUnderWay::of(ws(h)), std::vector<WriteKind>{WriteKind::commit});
    // Leftovers found and let go make the band name settling, still before the commit.
    sendWorkspace(h, WorkspaceAction::LeftoversReleased{"/r", true});
    EXPECT_EQ(WritesUnderWay::of(ws(h)), (std::vector<WriteKind>{WriteKind::settleLeftovers, WriteKind::commit}));
    sendWorkspace(h, WorkspaceAction::LeftoversSettled{"/r"});
    // Settling again clears the flag that leftovers were found.
    EXPECT_FALSE(ws(h).leftoversFound);
}

// Opening the repository already open gives nothing up.
TEST(WorkspaceReducerTest, OpeningTheOpenRepositoryAgainGivesNothingUp) {
    // A commit is under way, yet opening "/r" again gives up no lane.
    AppState state = withWorkspace();
    state.workspace->isCommitting = true;
    AppStoreHarness h(std::move(state));
    h.send(AppAction(AppAction::OpenRepository{"/r"}));
    EXPECT_TRUE(h.lastGivenUpLanes().empty());
}

}  // namespace
}  // namespace tarv::features

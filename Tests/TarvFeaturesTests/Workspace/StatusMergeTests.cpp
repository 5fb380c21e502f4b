// Merging a fresh status into the workspace: what the next commit includes,
// which file stays selected, how its diff reloads, the conflict reads, the
// queued refresh, the merge message and the reloads after HEAD moved.
#include <gtest/gtest.h>

#include "../Diff/DiffFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "WorkspaceFixtures.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using K = core::DiffLine::Kind;

// This dereferences the workspace without a check, so every test here must start from
// withWorkspace.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

// All steps share one harness, so each step starts from the previous one's sets. A status includes
// every path it newly lists, an exclusion lasts only while its path stays listed, and toggling an
// unlisted path changes nothing.
TEST(StatusMergeTest, NewFilesAreIncludedAndExclusionsLastWhileTheFileStays) {
    struct Step {
        const char* name;
        std::optional<Paths> status;       // a status with these paths, or
        std::optional<std::string> toggle;  // the user toggles this path
        Paths included;
        Paths excluded;
    };
    // A path that leaves and comes back counts as new: 'a' is excluded, drops out in the fifth
    // step, and is included again when listed in the sixth.
    const Step steps[] = {
        {"first status: every file is new", Paths{"a", "b"}, {}, {"a", "b"}, {}},
        {"the user excludes a", {}, "a", {"b"}, {"a"}},
        {"a path the status does not list is not included", {}, "ghost", {"b"}, {"a"}},
        {"a still changed: stays excluded", Paths{"b", "a"}, {}, {"b"}, {"a"}},
        {"a committed away", Paths{"b"}, {}, {"b"}, {}},
        {"a changes again: new, included", Paths{"a", "b", "c"}, {}, {"a", "b", "c"}, {}},
        {"the user excludes b and c", {}, "b", {"a", "c"}, {"b"}},
        {"", {}, "c", {"a"}, {"b", "c"}},
        {"c gone, b stays excluded", Paths{"a", "b"}, {}, {"a"}, {"b"}},
        {"everything gone", Paths{}, {}, {}, {}},
    };
    AppStoreHarness h(withWorkspace());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.status) h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(*step.status)}));
        if (step.toggle) h.send(AppAction(WorkspaceAction::ToggleInclude{*step.toggle}));
        EXPECT_EQ(includedPaths(ws(h)), step.included);
        // The excluded set is sorted before comparing, so the check does not depend on its stored
        // order.
        EXPECT_EQ(sorted(ws(h).changes.excluded), step.excluded);
    }
}

TEST(StatusMergeTest, LineSelectionsOfFilesThatLeaveAreDropped) {
    AppState state = withWorkspace();
    auto& changes = state.workspace->changes;
    state.workspace->status = statusOf(Paths{"a", "b"});
    changes.partial["a"] = PartialFileSelection{{core::LineRef{0, 1}}, testing::threeHunks()};
    changes.partial["b"] = PartialFileSelection{{core::LineRef{0, 2}}, testing::threeHunks()};
    AppStoreHarness h(std::move(state));
    // Only partial line selections of paths still listed survive: 'a' leaves, so its entry goes,
    // and 'b' keeps its own.
    h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(Paths{"b"})}));
    EXPECT_EQ(ws(h).changes.partial.size(), 1u);
    EXPECT_TRUE(ws(h).changes.partial.contains("b"));
}

TEST(StatusMergeTest, TheSelectionFallsBackToTheFirstVisibleFile) {
    struct Case {
        const char* name;
        std::optional<std::string> selected;
        std::string filter;
        Paths files;
        std::optional<std::string> expected;
        std::optional<std::int64_t> listRow;
        Ids jobs;
    };
    // The selection keeps its path while the status lists it and the filter shows it, and
    // otherwise moves to the first visible file. listRow counts visible rows only, so with filter
    // 'b' the file 'b' is row 0. With nothing visible, no diff job starts.
    const Case cases[] = {
        {"nothing selected yet", std::nullopt, "", {"a", "b"}, "a", 0, {"diff"}},
        {"the selected file stays", "b", "", {"a", "b"}, "b", 1, {"diff"}},
        {"the selected file left", "gone", "", {"a", "b"}, "a", 0, {"diff"}},
        {"the selected file is filtered out", "a", "b", {"a", "b"}, "b", 0, {"diff"}},
        {"every file filtered out", "a", "zzz", {"a", "b"}, std::nullopt, std::nullopt, {}},
        {"an empty status", "a", "", {}, std::nullopt, std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        auto& workspace = *state.workspace;
        // splitDiff is set so the empty pane expected below must also keep the split layout,
        // DiffViewState(true).
        workspace.splitDiff = true;
        workspace.changes.selectedPath = c.selected;
        workspace.changes.filter = core::EditableText(c.filter);
        // Giving the selected path loaded hunks lets the cases left with nothing to select check
        // that the pane is reset rather than left holding the old file.
        if (c.selected) {
            workspace.changes.diff.path = c.selected;
            workspace.changes.diff.setDiff(testing::threeHunks());
        }
        AppStoreHarness h(std::move(state));
        h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(c.files)}));
        EXPECT_EQ(ws(h).changes.selectedPath, c.expected);
        EXPECT_EQ(ws(h).changes.list.selected, c.listRow);
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        if (!c.expected) {
            EXPECT_TRUE(ws(h).changes.diff == DiffViewState(true)) << "an empty pane in the current layout";
        }
    }
}

// A reload of the path already shown keeps the old hunks and offset while isLoading is set, so the
// pane does not go blank. When the diff job lands, the offset of 3 is clamped to 0 for the
// one-line diff.
TEST(StatusMergeTest, TheSameFileReloadsKeepingItsContentAnotherOneStartsEmpty) {
    AppState state = withWorkspace();
    auto& workspace = *state.workspace;
    workspace.changes.selectedPath = "a";
    workspace.changes.diff.path = "a";
    workspace.changes.diff.setDiff(testing::threeHunks());
    workspace.changes.diff.offset = 3;
    AppStoreHarness h(std::move(state));
    const core::Diff newer = testing::diffOf({{K::added}});
    // Both paths answer with the same one-line diff, so the later move to 'b' needs no further
    // setup.
    h.fakes.repository->answers.diffs = {{"a", newer}, {"b", newer}};

    h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(Paths{"a", "b"})}));
    EXPECT_TRUE(ws(h).changes.diff.isLoading);
    EXPECT_EQ(ws(h).changes.diff.diff(), testing::threeHunks()) << "still on screen while it reloads";
    EXPECT_EQ(ws(h).changes.diff.offset, 3);
    h.runJob("diff");
    h.drain();
    EXPECT_EQ(ws(h).changes.diff.diff(), newer);
    EXPECT_FALSE(ws(h).changes.diff.isLoading);
    EXPECT_EQ(ws(h).changes.diff.offset, 0) << "clamped to the new rows";

    // "a" leaves: "b" is selected and its pane starts empty.
    h.send(AppAction(WorkspaceAction::StatusLoaded{statusOf(Paths{"b"})}));
    // A newly selected path gets its own empty, loading pane rather than the previous file's
    // hunks.
    EXPECT_EQ(ws(h).changes.diff.path, "b");
    EXPECT_EQ(ws(h).changes.diff.diff(), std::nullopt);
    EXPECT_TRUE(ws(h).changes.diff.isLoading);
}

// The stale document for 'resolved.txt' goes as soon as the status lands, before any read runs.
// 'a.txt' is read again although it already had a document, and a conflicted file with no markers
// is still stored, with a count of 0.
TEST(StatusMergeTest, EveryConflictedFileIsReadOnceAndStaleDocumentsGo) {
    AppState state = withWorkspace();
    state.workspace->changes.conflicts["resolved.txt"] = core::ConflictDocument::parse("x\n");
    state.workspace->changes.conflicts["a.txt"] = core::ConflictDocument::parse("old\n");
    AppStoreHarness h(std::move(state));
    h.fakes.files->put("/r/a.txt", "<<<<<<< HEAD\nmine\n=======\ntheirs\n>>>>>>> topic\n");
    h.fakes.files->put("/r/dir/b.txt", "plain\n");
    const auto status = statusOf({changed("a.txt", core::ChangeKind::conflicted), changed("m.txt"),
                                  changed("dir/b.txt", core::ChangeKind::conflicted)},
                                 core::RepositoryOperation::merge);
    h.send(AppAction(WorkspaceAction::StatusLoaded{status}));
    // Jobs come in this order: one read per conflicted path in status order, then the diff, then
    // the merge message because this status begins a merge. 'm.txt' is not conflicted, so it gets
    // no read.
    EXPECT_EQ(h.lastJobIds(), (Ids{"conflict-read-a.txt", "conflict-read-dir/b.txt", "diff", "mergeMessage"}));
    EXPECT_FALSE(ws(h).changes.conflicts.contains("resolved.txt"));

    h.runJob("conflict-read-a.txt");
    h.runJob("conflict-read-dir/b.txt");
    h.drain();
    // Each read targets the path under the repository root '/r', once.
    EXPECT_EQ(h.fakes.files->calls("readFile"), (Paths{"readFile /r/a.txt", "readFile /r/dir/b.txt"}));
    ASSERT_TRUE(ws(h).changes.conflicts.contains("a.txt"));
    EXPECT_EQ(ws(h).changes.conflicts.at("a.txt").conflictCount(), 1);
    EXPECT_EQ(ws(h).changes.conflicts.at("dir/b.txt").conflictCount(), 0);

    // The same status again reads both again, once each.
    h.send(AppAction(WorkspaceAction::StatusLoaded{status}));
    // Sending the same status again re-reads every conflicted file but asks for no merge message,
    // because the operation was already a merge.
    EXPECT_EQ(h.lastJobIds(), (Ids{"conflict-read-a.txt", "conflict-read-dir/b.txt", "diff"}));
}

// At most one status read runs at a time. Any number of changes during it only set refreshQueued,
// and the read's end starts exactly one more read.
TEST(StatusMergeTest, AChangeDuringARefreshIsQueuedOnce) {
    AppStoreHarness h(withWorkspace());
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), (Ids{"status"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), Ids{});
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), Ids{});
    EXPECT_TRUE(ws(h).refreshQueued);

    // The first load starts the queued read and clears the queue, so isRefreshing stays true.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{})}), (Ids{"status"}));
    EXPECT_TRUE(ws(h).isRefreshing);
    EXPECT_FALSE(ws(h).refreshQueued);
    // That second read had nothing queued behind it, so its end starts nothing and the refresh
    // stops.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{})}), Ids{});
    EXPECT_FALSE(ws(h).isRefreshing);

    // A read that fails with changes queued reads them all the same; one
    // with nothing queued starts no other.
    sendWorkspace(h, WorkspaceAction::FilesChanged{});
    sendWorkspace(h, WorkspaceAction::FilesChanged{});
    // A failed read with changes queued shows an error toast and then starts the queued read, in
    // that job order.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusFailed{"boom"}), (Ids{"toast", "status"}));
    EXPECT_FALSE(ws(h).refreshQueued);
    EXPECT_TRUE(ws(h).isRefreshing);
    EXPECT_TRUE(h.state().toast->isError);
    // With nothing queued, a failure only toasts and ends the refresh.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusFailed{"boom"}), (Ids{"toast"}));
    EXPECT_FALSE(ws(h).isRefreshing);
    // With no read running, a change starts one at once.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), (Ids{"status"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{})}), Ids{});
}

// Changes the watcher dates: a read that began after a change was seen
// shows it, so such a change queued during the read (the tail of this
// program's own write), or reported once it is in, starts no other read;
// one seen after the read began, or not dated, does, as does any change
// when the read is not dated.
TEST(StatusMergeTest, AChangeSeenBeforeTheReadBeganStartsNoOtherRead) {
    using Instant = core::WatchedChange::Instant;
    // Turns milliseconds into an instant on the watcher's clock, counted from its zero point; an
    // empty value gives an undated change or read.
    const auto at = [](std::optional<int> ms) -> std::optional<Instant> {
        if (!ms) return std::nullopt;
        return Instant{} + std::chrono::milliseconds(*ms);
    };
    struct Case {
        const char* name;
        std::vector<std::optional<int>> queued;  // seen while the read runs
        std::optional<int> startedAt;            // when the read began
        Ids afterLoad;
        std::optional<int> later;                // seen, reported once it is in
        Ids afterLater;
    };
    // A queued change counts as shown only if it was seen strictly before the read began. So 40
    // against 30 and 30 against 30 both start another read, as do an undated change and an undated
    // read. A change reported after the load follows the same rule: 25 is skipped, while 35 or an
    // undated one starts a read.
    const Case cases[] = {
        {"all seen before the read began", {10, 20}, 30, {}, 25, {}},
        {"one seen after it began", {10, 40}, 30, {"status"}, std::nullopt, {}},
        {"one seen as it began", {30}, 30, {"status"}, std::nullopt, {}},
        {"one not dated", {10, std::nullopt}, 30, {"status"}, std::nullopt, {}},
        {"a read not dated", {10}, std::nullopt, {"status"}, std::nullopt, {}},
        {"nothing queued, a later change seen after the read began", {}, 30, {}, 35, {"status"}},
        {"nothing queued, a later change not dated", {}, 30, {}, std::nullopt, {"status"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withWorkspace());
        ASSERT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{}), (Ids{"status"}));
        for (const auto& seen : c.queued) {
            EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{at(seen)}), Ids{});
        }
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{}), at(c.startedAt)}), c.afterLoad);
        // Cases whose load already started a read stop here; their later change is left empty.
        if (!c.afterLoad.empty()) continue;
        EXPECT_EQ(sendWorkspace(h, WorkspaceAction::FilesChanged{at(c.later)}), c.afterLater);
    }
}

TEST(StatusMergeTest, TheMergeMessageLoadsWhenAMergeBeginsAndTheSummaryIsNotTheUsers) {
    struct Case {
        const char* name;
        std::optional<core::RepositoryOperation> before;
        std::optional<core::RepositoryOperation> after;
        std::string summary;
        std::optional<std::string> autoSummary;
        bool loads;
    };
    using Op = core::RepositoryOperation;
    // The message is asked for only when the operation becomes merge, not while the same merge
    // goes on or when a rebase begins. It also needs a summary that is empty or still equal to
    // autoSummary, so a typed or edited summary blocks it.
    const Case cases[] = {
        {"a merge begins, empty summary", std::nullopt, Op::merge, "", std::nullopt, true},
        {"a merge begins after a rebase", Op::rebase, Op::merge, "", std::nullopt, true},
        {"the summary is the one we filled in", std::nullopt, Op::merge, "Merge x", "Merge x", true},
        {"the user typed a summary", std::nullopt, Op::merge, "mine", std::nullopt, false},
        {"the user changed our summary", std::nullopt, Op::merge, "mine", "Merge x", false},
        {"the same merge again", Op::merge, Op::merge, "", std::nullopt, false},
        {"a rebase begins", std::nullopt, Op::rebase, "", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.workspace->status.operation = c.before;
        state.workspace->summary.setText(c.summary);
        state.workspace->autoSummary = c.autoSummary;
        AppStoreHarness h(std::move(state));
        const Ids jobs = sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf({}, c.after)});
        // Comparing the whole job list with just 'mergeMessage' also checks that nothing else
        // starts alongside it.
        EXPECT_EQ(jobs == Ids{"mergeMessage"}, c.loads);
    }
}

// A merge ends outside the program (committed or aborted in a shell): the
// title the program filled in for it leaves the box with it, and so does
// the rest of that message while it is as filled in; what the user typed
// stays, and so does the box of a commit that waits or runs.
TEST(StatusMergeTest, TheMergeTitleLeavesWithTheMerge) {
    struct Case {
        const char* name;
        std::string summary;
        std::optional<std::string> autoSummary;
        std::string description;
        std::string autoDescription;
        bool committing;
        std::optional<core::RepositoryOperation> after;
        std::string expectedSummary;
        std::string expectedDescription;
    };
    const std::string title = "Merge branch 'rb3'";
    using Op = core::RepositoryOperation;
    // Once the status no longer shows a merge, the summary is cleared only while it equals
    // autoSummary, and the description only while it equals autoDescription. A rebase after the
    // merge counts as the merge ending. A merge that goes on, or a commit in progress, keeps both.
    const Case cases[] = {
        {"our title", title, title, "", "", false, std::nullopt, "", ""},
        {"our title and body", title, title, "* rb3: x", "* rb3: x", false, std::nullopt, "", ""},
        {"our title, a body the user wrote", title, title, "why", "", false, std::nullopt, "", "why"},
        {"our title, a body the user changed", title, title, "* rb3: x, why", "* rb3: x", false, std::nullopt, "",
         "* rb3: x, why"},
        {"a title the user changed", "My merge", title, "", "", false, std::nullopt, "My merge", ""},
        {"a title the user typed", "typed", std::nullopt, "", "", false, std::nullopt, "typed", ""},
        {"a rebase follows the merge", title, title, "", "", false, Op::rebase, "", ""},
        {"the merge goes on", title, title, "", "", false, Op::merge, title, ""},
        {"a commit waits with it", title, title, "", "", true, std::nullopt, title, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        auto& workspace = *state.workspace;
        // Every case starts inside a merge, so the status sent below alone decides whether the
        // merge ended.
        workspace.status.operation = Op::merge;
        workspace.summary.setText(c.summary);
        workspace.autoSummary = c.autoSummary;
        workspace.description.setText(c.description);
        workspace.autoDescription = c.autoDescription;
        workspace.isCommitting = c.committing;
        AppStoreHarness h(std::move(state));
        sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf({}, c.after)});
        EXPECT_EQ(ws(h).summary.text(), c.expectedSummary);
        EXPECT_EQ(ws(h).description.text(), c.expectedDescription);
        // A title cleared can never be taken for ours again.
        if (c.expectedSummary.empty()) {
            // autoSummary is reset with the cleared title, so a summary typed later is never
            // compared with the old merge title.
            EXPECT_EQ(ws(h).autoSummary, std::nullopt);
        }
    }
}

// The message read for a merge that the status on screen no longer shows
// (it ended while the message was read) fills nothing in; the status that
// shows the merge asks for it again.
TEST(StatusMergeTest, AMergeMessageReadForAMergeNotOnScreenFillsNothing) {
    // The status on screen shows no merge, so the message arriving after it is ignored and summary
    // and autoSummary stay empty.
    AppStoreHarness h(withWorkspace());
    sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf(Paths{})});
    sendWorkspace(h, WorkspaceAction::MergeMessageLoaded{"Merge branch 'rb3'"});
    EXPECT_TRUE(ws(h).summary.isEmpty());
    EXPECT_EQ(ws(h).autoSummary, std::nullopt);

    // Once a status shows the merge, the message fills both summary and autoSummary, and that
    // marks the title as the program's own for the clearing rules above.
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusOf({}, core::RepositoryOperation::merge)}),
              Ids{"mergeMessage"});
    sendWorkspace(h, WorkspaceAction::MergeMessageLoaded{"Merge branch 'rb3'"});
    EXPECT_EQ(ws(h).summary.text(), "Merge branch 'rb3'");
    EXPECT_EQ(ws(h).autoSummary, "Merge branch 'rb3'");
}

// HEAD counts as moved when the branch name or the commit id differs from the last status, and
// then history and branches reload. The first status only sets the baseline. A head with no name
// is a value of its own, so a repeat of it reloads nothing.
TEST(StatusMergeTest, HistoryAndBranchesReloadWhenHeadMovesButNotOnTheFirstStatus) {
    auto statusAt = [](std::optional<std::string> head, std::optional<std::string> id) {
        core::WorkingTreeStatus status;
        status.branch.head = std::move(head);
        status.branch.objectID = std::move(id);
        return status;
    };
    AppStoreHarness h(withWorkspace());
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt("main", "1")}), Ids{});
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt("main", "1")}), Ids{});
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt("main", "2")}), (Ids{"history", "branches"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt("topic", "2")}), (Ids{"history", "branches"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt(std::nullopt, "2")}),
              (Ids{"history", "branches"}));
    EXPECT_EQ(sendWorkspace(h, WorkspaceAction::StatusLoaded{statusAt(std::nullopt, "2")}), Ids{});
}

}  // namespace
}  // namespace tarv::features

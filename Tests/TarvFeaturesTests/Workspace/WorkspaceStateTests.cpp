/*
 * Unit tests for WorkspaceState, the per-repository state built from a path, a display name and an
 * optional remote URL. Each test builds a fresh workspace, sets its public fields such as status,
 * changes.excluded, summary and the flags, and then checks the derived queries: canCommit,
 * canUndoCommit, currentBranch, hasRemote, syncContext, includedCount and hasUnresolvedConflicts.
 * Table-driven tests loop over rows and tag each failed expectation with the row's name, so a
 * failing case can be found by its label.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarvFeatures/Workspace/WorkspaceState.hpp"

namespace tarv::features {
namespace {

using core::ChangeKind;
using core::RepositoryOperation;

// Builds a FileChange with only the path and kind set, leaving every other field at its default.
// The kind defaults to modified, so a plain call yields an ordinary includable change.
core::FileChange file(std::string path, ChangeKind kind = ChangeKind::modified) {
    core::FileChange change;
    change.path = std::move(path);
    change.kind = kind;
    return change;
}

TEST(WorkspaceStateTests, FreshWorkspaceHasItsInitialValues) {
    // The remote URL is wrapped in std::string so it binds to the optional remote parameter;
    // passing std::nullopt instead is how later tests build a workspace without a remote.
    const WorkspaceState workspace("/work/app", "app", std::string("git@example.com:me/app.git"));
    EXPECT_EQ(workspace.path, "/work/app");
    EXPECT_EQ(workspace.name, "app");
    EXPECT_EQ(workspace.remoteURL, "git@example.com:me/app.git");
    EXPECT_EQ(workspace.tab, WorkspaceState::Tab::changes);
    EXPECT_EQ(workspace.focus, WorkspaceState::Focus::files);
    EXPECT_EQ(workspace.status, core::WorkingTreeStatus{});
    EXPECT_FALSE(workspace.isStatusLoaded);
    EXPECT_FALSE(workspace.isRefreshing);
    EXPECT_FALSE(workspace.refreshQueued);
    EXPECT_EQ(workspace.changes, ChangesState{});

    EXPECT_TRUE(workspace.history.commits.empty());
    EXPECT_EQ(workspace.history.list, (core::ListScroll{0, std::nullopt}));
    EXPECT_TRUE(workspace.history.hasMore);
    EXPECT_FALSE(workspace.history.isLoading);
    EXPECT_TRUE(workspace.history.files.empty());
    EXPECT_EQ(workspace.history.filesList, (core::ListScroll{0, std::nullopt}));
    EXPECT_FALSE(workspace.history.isLoadingFiles);
    EXPECT_EQ(workspace.history.selectedFilePath, std::nullopt);
    // The history diff is expected to equal a DiffViewState built with false, not a
    // default-constructed one.
    EXPECT_EQ(workspace.history.diff, DiffViewState(false));

    EXPECT_TRUE(workspace.branches.empty());
    EXPECT_TRUE(workspace.stashes.empty());
    EXPECT_TRUE(workspace.tags.empty());
    EXPECT_EQ(workspace.autoSummary, std::nullopt);
    EXPECT_TRUE(workspace.summary.isEmpty());
    // Summary and description are both empty editors; only the description accepts newlines.
    EXPECT_FALSE(workspace.summary.allowsNewlines());
    EXPECT_TRUE(workspace.description.isEmpty());
    EXPECT_TRUE(workspace.description.allowsNewlines());
    EXPECT_FALSE(workspace.isCommitting);
    EXPECT_FALSE(workspace.splitDiff);
    EXPECT_TRUE(workspace.coAuthors.empty());
    EXPECT_FALSE(workspace.isAmending);
    EXPECT_EQ(workspace.branchTarget, std::nullopt);
    EXPECT_EQ(workspace.sync, SyncState{});
    EXPECT_EQ(workspace.lastDiscard, std::nullopt);
    EXPECT_EQ(workspace.viewports, Viewports{});

    EXPECT_FALSE(workspace.canCommit());
    EXPECT_FALSE(workspace.canUndoCommit());
    // With no branch head in the status, currentBranch falls back to the literal "HEAD".
    EXPECT_EQ(workspace.currentBranch(), "HEAD");
    // True only because a remote URL was passed to the constructor.
    EXPECT_TRUE(workspace.hasRemote());
    EXPECT_EQ(workspace.includedCount(), 0);
    EXPECT_FALSE(workspace.hasUnresolvedConflicts());
}

TEST(WorkspaceStateTests, ViewportDefaults) {
    const Viewports viewports;
    EXPECT_EQ(viewports.fileList, 10);
    EXPECT_EQ(viewports.diff, 20);
    EXPECT_EQ(viewports.diffWidth, 80);
    EXPECT_EQ(viewports.historyList, 10);
    EXPECT_EQ(viewports.historyFiles, 5);
    EXPECT_EQ(viewports.picker, 8);
}

// The rows pin down the commit rules. The summary must be non-blank, and whitespace such as " \t "
// counts as blank, but rebase and cherry-pick rows pass with an empty summary. At least one file
// must be included unless amending or in a merge. A conflicted file blocks only while an operation
// is in progress. isCommitting always blocks.
TEST(WorkspaceStateTests, CanCommit) {
    struct Row {
        const char* name;
        std::optional<RepositoryOperation> operation;
        const char* summary;
        bool included;  // a.txt is included
        bool conflicted;  // b.txt is conflicted
        bool amending;
        bool committing;
        bool expected;
    };
    const Row rows[] = {
        {"summary and an included file", std::nullopt, "Fix", true, false, false, false, true},
        {"empty summary", std::nullopt, "", true, false, false, false, false},
        {"blank summary with a file", std::nullopt, " \t ", true, false, false, false, false},
        {"blank summary without a file", std::nullopt, "  ", false, false, false, false, false},
        {"nothing included", std::nullopt, "Fix", false, false, false, false, false},
        {"amending needs no file", std::nullopt, "Fix", false, false, true, false, true},
        {"amending still needs a summary", std::nullopt, " ", false, false, true, false, false},
        {"while committing", std::nullopt, "Fix", true, false, false, true, false},
        {"conflicted file without an operation", std::nullopt, "Fix", true, true, false, false, true},
        {"merge with a conflict left", RepositoryOperation::merge, "Merge", true, true, false, false, false},
        {"merge resolved", RepositoryOperation::merge, "Merge", true, false, false, false, true},
        {"merge with an empty summary", RepositoryOperation::merge, "", true, false, false, false, false},
        // Every conflict resolved to the current side: nothing is left to
        // include, and git completes the merge all the same.
        {"merge resolved, nothing included", RepositoryOperation::merge, "Merge", false, false, false, false, true},
        {"merge resolved, nothing included, blank summary", RepositoryOperation::merge, " ", false, false, false, false,
         false},
        {"merge, nothing included, a conflict left", RepositoryOperation::merge, "Merge", false, true, false, false,
         false},
        {"merge resolved, nothing included, while committing", RepositoryOperation::merge, "Merge", false, false,
         false, true, false},
        {"rebase without conflicts, nothing typed", RepositoryOperation::rebase, "", false, false, false, false, true},
        {"rebase with a conflict left", RepositoryOperation::rebase, "Fix", true, true, false, false, false},
        {"rebase while committing", RepositoryOperation::rebase, "", false, false, false, true, false},
        {"cherry-pick without conflicts", RepositoryOperation::cherryPick, "", false, false, false, false, true},
        {"revert with a conflict left", RepositoryOperation::revert, "", false, true, false, false, false},
    };
    // A new workspace per row keeps exclusions and flags from one row out of the next.
    for (const auto& row : rows) {
        WorkspaceState workspace("/r", "r", std::nullopt);
        workspace.status.operation = row.operation;
        // a.txt is always present; row.included only decides whether it is excluded below.
        workspace.status.files = {file("a.txt")};
        if (row.conflicted) {
            workspace.status.files.push_back(file("b.txt", ChangeKind::conflicted));
            // The conflicted file is also excluded, so it never counts as included. The "merge,
            // nothing included, a conflict left" row therefore has zero included files and still
            // fails because of the conflict alone.
            workspace.changes.excluded.insert("b.txt");
        }
        if (!row.included) workspace.changes.excluded.insert("a.txt");
        workspace.summary.setText(row.summary);
        workspace.isAmending = row.amending;
        workspace.isCommitting = row.committing;
        EXPECT_EQ(workspace.canCommit(), row.expected) << row.name;
    }
}

// Undo needs a commit (objectID). Without an upstream any commit can be undone; with one, ahead
// must be above zero, as in ahead 2 giving true and ahead 0 giving false. A missing objectID wins
// even when ahead is 1.
TEST(WorkspaceStateTests, CanUndoCommitOnlyWhatWasNotPushed) {
    struct Row {
        const char* name;
        std::optional<std::string> objectID;
        std::optional<std::string> upstream;
        std::int64_t ahead;
        bool expected;
    };
    const Row rows[] = {
        {"no commit yet", std::nullopt, std::nullopt, 0, false},
        {"no upstream", "abc", std::nullopt, 0, true},
        {"upstream, ahead", "abc", "origin/main", 2, true},
        {"upstream, up to date", "abc", "origin/main", 0, false},
        {"no commit but ahead", std::nullopt, "origin/main", 1, false},
    };
    for (const auto& row : rows) {
        WorkspaceState workspace("/r", "r", std::nullopt);
        workspace.status.branch.objectID = row.objectID;
        workspace.status.branch.upstream = row.upstream;
        workspace.status.branch.ahead = row.ahead;
        EXPECT_EQ(workspace.canUndoCommit(), row.expected) << row.name;
    }
}

// No remote URL was given, so hasRemote is false; currentBranch returns the head name verbatim,
// slash included.
TEST(WorkspaceStateTests, CurrentBranchAndRemote) {
    WorkspaceState workspace("/r", "r", std::nullopt);
    EXPECT_FALSE(workspace.hasRemote());
    workspace.status.branch.head = "feature/x";
    EXPECT_EQ(workspace.currentBranch(), "feature/x");
}

// The context copies ahead 3 and behind 1 from the branch status and lastFetched unchanged from
// sync. hasRemote comes from the constructor's URL and hasUpstream from the upstream being set.
TEST(WorkspaceStateTests, SyncContextComesFromTheStatusAndTheSyncState) {
    WorkspaceState workspace("/r", "r", std::string("https://example.com/me/r.git"));
    workspace.status.branch.head = "main";
    workspace.status.branch.upstream = "origin/main";
    workspace.status.branch.ahead = 3;
    workspace.status.branch.behind = 1;
    workspace.sync.lastFetched = 1'700'000'000;

    core::SyncContext expected;
    expected.hasRemote = true;
    expected.hasUpstream = true;
    expected.ahead = 3;
    expected.behind = 1;
    expected.lastFetched = 1'700'000'000;
    // The produced context is expected to carry now as 0, so the test does not depend on the
    // clock.
    expected.now = 0;
    // Expected alongside the upstream "origin/main"; the bare case below leaves remoteName at its
    // default.
    expected.remoteName = "origin";
    EXPECT_EQ(workspace.syncContext(), expected);

    // No branch named (a detached HEAD, or no status yet).
    const WorkspaceState bare("/b", "b", std::nullopt);
    // With no head, no upstream and no remote, the result equals a default SyncContext except for
    // hasBranch being false.
    core::SyncContext noBranch;
    noBranch.hasBranch = false;
    EXPECT_EQ(bare.syncContext(), noBranch);
}

// Three files with "b" excluded gives 2; the conflicted "c" still counts as included.
TEST(WorkspaceStateTests, IncludedCountAndUnresolvedConflicts) {
    WorkspaceState workspace("/r", "r", std::nullopt);
    workspace.status.files = {file("a"), file("b"), file("c", ChangeKind::conflicted)};
    workspace.changes.excluded = {"b"};
    EXPECT_EQ(workspace.includedCount(), 2);

    // A conflict is unresolved only when an operation is in progress and at least one file is
    // conflicted; each half alone gives false.
    EXPECT_FALSE(workspace.hasUnresolvedConflicts()) << "a conflicted file without an operation";
    workspace.status.operation = RepositoryOperation::merge;
    EXPECT_TRUE(workspace.hasUnresolvedConflicts());
    // Removes "c", the only conflicted file, leaving the merge operation set.
    workspace.status.files.pop_back();
    EXPECT_FALSE(workspace.hasUnresolvedConflicts()) << "an operation without conflicted files";
}

// Equality covers nested state such as the summary text, the exclusions and lastDiscard, so
// changing one field of a copy makes it unequal.
TEST(WorkspaceStateTests, CopiesAndComparesFieldWise) {
    WorkspaceState workspace("/r", "r", std::nullopt);
    workspace.summary.setText("Fix");
    workspace.changes.excluded = {"a"};
    WorkspaceState copy = workspace;
    EXPECT_EQ(copy, workspace);
    copy.lastDiscard = DiscardRecord{"refs/tarv/snapshots/1", {"a"}};
    EXPECT_NE(copy, workspace);
    // The moved-to object keeps the lastDiscard value the copy held before the move.
    WorkspaceState moved = std::move(copy);
    EXPECT_EQ(moved.lastDiscard, (DiscardRecord{"refs/tarv/snapshots/1", {"a"}}));
}

}  // namespace
}  // namespace tarv::features

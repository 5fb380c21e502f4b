// Copies a stopped discard or undo left under generated names: listed, never
// ticked for a commit unless the user ticks them, and never read by git.
#include <gtest/gtest.h>

#include <algorithm>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Palette/PaletteCommands.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Inclusion = VisibleFiles::Inclusion;

// The expected path lists are sorted, so this root copy comes before "a", since '.' sorts before
// letters.
const std::string copyX = ".tarv-aside-4242-0123456789abcdef";
const std::string copyY = "src/.tarv-aside-4242-fedcba9876543210";

// Dereferences the workspace, so the harness state must have one.
const WorkspaceState& ws(const AppStoreHarness& h) { return *h.state().workspace; }

core::FileChange copyOf(const std::string& path) {
    // A copy is an untracked change marked with isAsideCopy.
    core::FileChange file = changed(path, core::ChangeKind::untracked);
    file.isAsideCopy = true;
    return file;
}

// A status of "a" and the given copies.
core::WorkingTreeStatus withCopies(const Paths& copies) {
    // "a" comes first, then the copies in the order given.
    std::vector<core::FileChange> files = {changed("a")};
    for (const auto& path : copies) files.push_back(copyOf(path));
    return statusOf(std::move(files));
}

TEST(AsideCopyTest, ACopyIsTickedOnlyByTheUsersOwnTick) {
    struct Step {
        const char* name;
        WorkspaceAction action;
        Paths included;
        Inclusion box;
    };
    // Steps run in one harness, each on the state the step before left.
    const Step steps[] = {
        {"a copy arrives unticked", WorkspaceAction::StatusLoaded{withCopies({copyX})}, {"a"}, Inclusion::all},
        {"unticking all leaves every file out", WorkspaceAction::ToggleAll{}, {}, Inclusion::none},
        {"ticking all leaves the copy out", WorkspaceAction::ToggleAll{}, {"a"}, Inclusion::all},
        {"the user ticks it", WorkspaceAction::ToggleInclude{copyX}, {".tarv-aside-4242-0123456789abcdef", "a"},
         Inclusion::all},
        {"a later status keeps the tick", WorkspaceAction::StatusLoaded{withCopies({copyX})},
         {".tarv-aside-4242-0123456789abcdef", "a"}, Inclusion::all},
        {"unticking all takes it out too", WorkspaceAction::ToggleAll{}, {}, Inclusion::none},
        {"and ticking all leaves it out", WorkspaceAction::ToggleAll{}, {"a"}, Inclusion::all},
        {"the user ticks it again", WorkspaceAction::ToggleInclude{copyX}, {".tarv-aside-4242-0123456789abcdef", "a"},
         Inclusion::all},
        {"it leaves the status", WorkspaceAction::StatusLoaded{withCopies({})}, {"a"}, Inclusion::all},
        {"back, it arrives unticked, and so does a new one",
         WorkspaceAction::StatusLoaded{withCopies({copyX, copyY})}, {"a"}, Inclusion::all},
        {"a file left out shows in the box", WorkspaceAction::ToggleInclude{"a"}, {}, Inclusion::none},
        {"the box counts a ticked copy", WorkspaceAction::ToggleInclude{copyY},
         {"src/.tarv-aside-4242-fedcba9876543210"}, Inclusion::some},
    };
    AppStoreHarness h(withWorkspace());
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        sendWorkspace(h, step.action);
        // Four views must agree on each step: the included paths, their count, the box and the
        // commit selection.
        EXPECT_EQ(includedPaths(ws(h)), step.included);
        EXPECT_EQ(ws(h).includedCount(), static_cast<std::int64_t>(step.included.size()));
        EXPECT_EQ(ws(h).changes.visibleFiles(ws(h).status).inclusion(), step.box);
        Paths committed = ws(h).changes.commitSelection(ws(h).status).wholePaths;
        // The commit selection is sorted to match the sorted expected list.
        std::sort(committed.begin(), committed.end());
        EXPECT_EQ(committed, step.included);
    }
}

// Under a filter the box is worked out row by row; it reads alike.
TEST(AsideCopyTest, TheBoxUnderAFilterLeavesUntickedCopiesOut) {
    AppStoreHarness h(withWorkspace());
    sendWorkspace(h, WorkspaceAction::StatusLoaded{withCopies({copyX, copyY})});
    AppState state = h.state();
    // The filter "a" also matches both copy names, which contain an "a", so three rows are
    // visible.
    state.workspace->changes.filter = core::EditableText("a", false);
    AppStoreHarness filtered(std::move(state));
    EXPECT_EQ(ws(filtered).changes.visibleFiles(ws(filtered).status).size(), 3);
    // The two unticked copies are visible, yet the box still reads all.
    EXPECT_EQ(ws(filtered).changes.visibleFiles(ws(filtered).status).inclusion(), Inclusion::all);
    sendWorkspace(filtered, WorkspaceAction::ToggleAll{});
    // Unticking and ticking every visible row leaves the copies out, as without a filter.
    sendWorkspace(filtered, WorkspaceAction::ToggleAll{});
    EXPECT_EQ(includedPaths(ws(filtered)), Paths{"a"});
}

// Selecting a copy, or a status that keeps it selected, asks the port for
// no diff: the pane says what it is instead, and a read of the file shown
// before is stopped.
TEST(AsideCopyTest, NoGitReadsACopyWhenItIsSelected) {
    struct Case {
        const char* name;
        std::string selected;
        WorkspaceAction action;
        Ids jobs;
        Ids cancelled;
    };
    // Leaving the copy for "a" starts a diff read and cancels nothing.
    const Case cases[] = {
        {"selecting it", "a", WorkspaceAction::SelectFile{copyX}, {}, {"diff"}},
        {"a status while it is selected", copyX, WorkspaceAction::StatusLoaded{withCopies({copyX})}, {}, {"diff"}},
        {"selecting another file", copyX, WorkspaceAction::SelectFile{"a"}, {"diff"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h(withWorkspace());
        sendWorkspace(h, WorkspaceAction::StatusLoaded{withCopies({copyX})});
        sendWorkspace(h, WorkspaceAction::SelectFile{c.selected});
        // sendWorkspace returns the ids of the jobs the action started.
        EXPECT_EQ(sendWorkspace(h, c.action), c.jobs);
        EXPECT_EQ(h.lastCancelledIDs(), c.cancelled);
        h.settle();
        const Paths reads = h.fakes.repository->calls("diff");
        // No diff call may name any file under the copies' prefix.
        EXPECT_TRUE(std::none_of(reads.begin(), reads.end(), [](const std::string& call) {
            return call.find(".tarv-aside-") != std::string::npos;
        })) << ::testing::PrintToString(reads);
        // With no job, the pane shows the copy's path, not loading and with no diff.
        if (c.jobs.empty()) {
            EXPECT_EQ(ws(h).changes.diff.path, copyX);
            EXPECT_FALSE(ws(h).changes.diff.isLoading);
            EXPECT_FALSE(ws(h).changes.diff.diff());
        }
    }
}

// A copy's generated name has no place in the user's .gitignore: the
// palette does not offer it, and the command does nothing.
TEST(AsideCopyTest, ACopyIsNotIgnored) {
    AppStoreHarness h(withWorkspace());
    sendWorkspace(h, WorkspaceAction::StatusLoaded{withCopies({copyX})});
    sendWorkspace(h, WorkspaceAction::SelectFile{copyX});
    const auto offered = PaletteCommands::available(h.state());
    // The palette does not offer ignoreFile while the copy is selected.
    EXPECT_EQ(std::count(offered.begin(), offered.end(), core::AppCommand::ignoreFile), 0);
    // Sending the command anyway starts no job, and no ignore call is made.
    h.send(AppAction::Command{core::AppCommand::ignoreFile});
    EXPECT_TRUE(h.lastJobIds().empty());
    h.settle();
    EXPECT_TRUE(h.fakes.repository->calls("ignore").empty());
}

}  // namespace
}  // namespace tarv::features

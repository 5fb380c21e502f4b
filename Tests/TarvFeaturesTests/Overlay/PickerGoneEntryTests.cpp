// The entry chosen in a picker leaves its list (another program deleted the
// tag, dropped the stash, removed the worktree, branch or repository): the
// choice never moves to a neighbour. Nothing is chosen until the user
// moves; Enter and drop say the entry is gone and touch nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/Branches/BranchRows.hpp"
#include "TarvFeatures/Overlay/OverlayRows.hpp"
#include "TarvFeatures/Repositories/RepositoryRows.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Names = std::vector<std::string>;
using WA = WorkspaceAction;

// Builds five picker scenarios (tags, stashes, worktrees, branches, repositories) and runs each
// through the same three tests with an AppStoreHarness. Each Picker bundles a factory for the
// opening state with "b" chosen, an action that rereads the list without "b", one that brings "b"
// back, and a function that turns a state into the names of the rows shown. `chosen` maps the
// overlay's selected index through that function, so every test reads the choice as a name rather
// than an index. Each test follows the same order: open, reread, then send keys, moves or clicks
// and check the selection, toast, started jobs and repository calls.
core::ListScroll choosing(std::int64_t row) { return core::ListScroll{.offset = 0, .selected = row}; }

std::vector<core::Tag> tags(const Names& names) {
    std::vector<core::Tag> list;
    // Each tag's hash is made from its name, e.g. "b" gives "sha-b", so equal names always give
    // equal tags.
    for (const auto& name : names) list.push_back(core::Tag{name, "sha-" + name});
    return list;
}

std::vector<core::StashEntry> stashes(const Names& names) {
    std::vector<core::StashEntry> list;
    for (const auto& name : names) {
        core::StashEntry entry;
        // References are numbered by position: before the reread "b" holds stash@{1}, and after it
        // "c" does, so a choice kept by reference alone would land on "c", which the tests reject.
        entry.reference = "stash@{" + std::to_string(list.size()) + "}";
        entry.message = name;
        entry.commit = "commit-" + name;
        list.push_back(entry);
    }
    return list;
}

std::vector<core::Worktree> worktrees(const Names& names) {
    std::vector<core::Worktree> list;
    for (const auto& name : names) {
        core::Worktree worktree;
        worktree.path = "/w/" + name;
        // Only "a" is the main worktree, and it stays in every list, so "b" is always a removable
        // one.
        worktree.isMain = name == "a";
        list.push_back(worktree);
    }
    return list;
}

std::vector<core::Branch> branches(const Names& names) {
    std::vector<core::Branch> list;
    // Commit times fall by one per entry in the order given: a=100, b=99, c=98, d=97.
    std::int64_t committed = 100;
    for (const auto& name : names) {
        core::Branch branch{name};
        branch.isCurrent = name == "a";
        branch.lastCommitTimestamp = committed--;
        list.push_back(branch);
    }
    return list;
}

// The three recent ones first ("a", "x", "y"), then every entry by name.
std::vector<core::RepositoryEntry> repositories(const Names& names) {
    std::vector<core::RepositoryEntry> list;
    for (const auto& name : names) {
        // "b" and "c" share the lowest time, 1, so they appear only in the by-name part of the
        // rows.
        const std::int64_t opened = name == "a" ? 50 : name == "x" ? 40 : name == "y" ? 30 : 1;
        list.push_back(core::RepositoryEntry{"/r/" + name, name, std::nullopt, opened, std::nullopt});
    }
    return list;
}

// One scenario, so a single loop can drive every picker through the same steps.
struct Picker {
    const char* name;
    // The picker open on `before`, "b" chosen.
    std::function<AppState()> open;
    // The list read again without "b".
    AppAction reread;
    // The list read again with "b" back (made anew under its name or path).
    AppAction again;
    // The names of the rows the open picker shows.
    std::function<Names(const AppState&)> rows;
    // The toast text expected when Enter or drop acts on the gone entry.
    core::Text gone;
    // Whether drop is also tried; true for tags, stashes and worktrees, false for branches and
    // repositories.
    bool drops;
};

std::vector<Picker> pickers() {
    // The two lists differ only in "b", which stands at index 1 before the reread and has "c" in
    // its place after it.
    const Names before{"a", "b", "c", "d"};
    const Names after{"a", "c", "d"};
    // Marks onboarding done and installs the overlay on a workspace state.
    const auto withPicker = [](Overlay overlay) {
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        state.overlay = std::move(overlay);
        return state;
    };
    return {
        {"tags", [=] { return withPicker(TagPickerState(tags(before), choosing(1))); }, WA::TagsLoaded{tags(after)},
         WA::TagsLoaded{tags(before)},
         [](const AppState& s) {
             Names names;
             for (const auto& tag : std::get<TagPickerState>(s.overlay->value).tags) names.push_back(tag.name);
             return names;
         },
         core::Text::pickedTagGone(), true},
        {"stashes",
         [=] {
             StashPickerState picker(stashes(before));
             picker.list = choosing(1);
             return withPicker(picker);
         },
         WA::StashesLoaded{stashes(after), false, 0},
         WA::StashesLoaded{stashes(before), false, 0},
         [](const AppState& s) {
             Names names;
             for (const auto& entry : std::get<StashPickerState>(s.overlay->value).entries) names.push_back(entry.message);
             return names;
         },
         core::Text::pickedStashGone(), true},
        {"worktrees", [=] { return withPicker(WorktreePickerState(worktrees(before), choosing(1))); },
         WA::WorktreesLoaded{worktrees(after)},
         WA::WorktreesLoaded{worktrees(before)},
         [](const AppState& s) {
             Names names;
             for (const auto& each : std::get<WorktreePickerState>(s.overlay->value).worktrees) {
                 // Strips the "/w/" prefix that worktrees() adds, giving back the bare name.
                 names.push_back(each.path.substr(3));
             }
             return names;
         },
         core::Text::pickedWorktreeGone(), true},
        {"branches",
         [=] {
             // The branch picker's rows come from the workspace's branches, so the list is set
             // there and only the selection on the picker.
             AppState state = withPicker(BranchPickerState(BranchPickerState::Mode::deleteBranch));
             state.workspace->branches = branches(before);
             std::get<BranchPickerState>(state.overlay->value).list = choosing(1);
             return state;
         },
         WA::BranchesLoaded{branches(after)},
         WA::BranchesLoaded{branches(before)},
         [](const AppState& s) {
             Names names;
             // Read with an empty filter, so every branch that can be selected counts as a row.
             for (const auto& each : BranchRows::selectable(s.workspace->branches, "")) names.push_back(each.name);
             return names;
         },
         core::Text::pickedBranchGone(), false},
        {"repositories",
         [=] {
             AppState state = withPicker(RepositoryPickerState());
             // With three recent entries first and then all by name, the rows are a, x, y, a, b,
             // c, x, y, so index 4 is "b"; after the reread they are a, x, y, a, c, x, y and "c"
             // takes index 4.
             state.repositories = repositories({"a", "b", "c", "x", "y"});
             std::get<RepositoryPickerState>(state.overlay->value).list = choosing(4);
             return state;
         },
         AppAction::RegistryRefreshed{repositories({"a", "c", "x", "y"}), 0},
         AppAction::RegistryRefreshed{repositories({"a", "b", "c", "x", "y"}), 0},
         [](const AppState& s) {
             Names names;
             for (const auto& each : RepositoryRows::selectable(s.repositories, "")) names.push_back(each.name);
             return names;
         },
         core::Text::pickedRepositoryGone(), false},
    };
}

std::optional<std::string> chosen(const AppState& state, const Picker& picker) {
    // No list or no selection gives no name; a selection past the end of the rows makes `at`
    // throw, which fails the test.
    const core::ListScroll* list = OverlayRows::list(*state.overlay);
    if (list == nullptr || !list->selected) return std::nullopt;
    return picker.rows(state).at(static_cast<std::size_t>(*list->selected));
}

TEST(PickerGoneEntryTest, EnterAndDropSayTheChosenEntryLeftAndTouchNothing) {
    for (const Picker& picker : pickers()) {
        SCOPED_TRACE(picker.name);
        AppStoreHarness h(picker.open());
        ASSERT_EQ(chosen(h.state(), picker), "b");
        h.send(picker.reread);
        // "c" now sits where "b" stood, yet the selection must be cleared rather than moved to it.
        EXPECT_EQ(chosen(h.state(), picker), std::nullopt) << "no neighbour is chosen for the user";

        // Enter is always tried, drop only where the picker supports it.
        std::vector<AppAction> keys{OverlayAction::ActivateSelection{}};
        if (picker.drops) keys.push_back(OverlayAction::DropSelection{});
        for (const AppAction& key : keys) {
            h.send(key);
            ASSERT_TRUE(h.state().toast);
            EXPECT_EQ(h.state().toast->text, picker.gone);
            // Each key may start only the job that shows the toast.
            EXPECT_EQ(h.lastJobIds(), Ids{"toast"}) << "nothing else started";
            ASSERT_TRUE(h.state().overlay) << "the picker stays";
        }
        // Checked once after all keys: no key reached the repository.
        EXPECT_TRUE(h.fakes.repository->calls().empty());

        h.send(picker.reread);
        EXPECT_EQ(chosen(h.state(), picker), std::nullopt) << "a further read chooses nothing either";
        // Gone "b" stood at index 1 (4 for repositories); after the reread that index holds "c",
        // so a move down lands there and not on "d".
        h.send(OverlayAction::MoveSelection{1});
        EXPECT_EQ(chosen(h.state(), picker), "c") << "a move down starts where the gone entry stood";
    }
}

// The entry chosen leaves and comes back under its name or path (a branch
// deleted and made anew by another program between two reads): what is
// listed is not gone. It is chosen again, and Enter acts on it.
TEST(PickerGoneEntryTest, AnEntryListedAgainIsChosenAgain) {
    for (const Picker& picker : pickers()) {
        SCOPED_TRACE(picker.name);
        AppStoreHarness h(picker.open());
        h.send(picker.reread);
        ASSERT_EQ(chosen(h.state(), picker), std::nullopt);
        // The restored list holds "b" under the same name or path, which is enough to choose it
        // again.
        h.send(picker.again);
        EXPECT_EQ(chosen(h.state(), picker), "b");
        h.send(OverlayAction::ActivateSelection{});
        // Only the gone toast is ruled out; any other toast Enter raises is allowed.
        EXPECT_FALSE(h.state().toast && h.state().toast->text == picker.gone) << "said gone while it is listed";
    }
}

// A move up from the gone entry's place chooses the one before it; a click
// chooses its row.
TEST(PickerGoneEntryTest, AMoveOrAClickChoosesAgain) {
    for (const Picker& picker : pickers()) {
        SCOPED_TRACE(picker.name);
        // Each way of choosing gets its own harness, so a click and a move never see each other's
        // state.
        for (const bool click : {false, true}) {
            AppStoreHarness h(picker.open());
            h.send(picker.reread);
            const Names rows = picker.rows(h.state());
            // Index of "c" after the reread: 1 for tags, so a move up chooses rows[0] = "a"; 4 for
            // repositories, so a move up chooses rows[3], the "a" in the by-name part.
            const auto c = std::find(rows.begin(), rows.end(), "c") - rows.begin();
            h.send(click ? AppAction(OverlayAction::Select{c}) : AppAction(OverlayAction::MoveSelection{-1}));
            EXPECT_EQ(chosen(h.state(), picker), click ? "c" : rows.at(static_cast<std::size_t>(c - 1)));
        }
    }
}

}  // namespace
}  // namespace tarv::features

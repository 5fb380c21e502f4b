// Reading the stash list for its dialog: a page at a time as the selection
// nears the end of the rows loaded, a read that fails told in the dialog,
// and the reads of a closed dialog stopped.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "DirectReducer.hpp"
#include "TarvCore/Errors/GitError.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using Actions = std::vector<AppAction>;

core::StashEntry entry(int index, const std::string& message) {
    return core::StashEntry{"stash@{" + std::to_string(index) + "}", message, "main", 100 - index, "c-" + message};
}

std::vector<core::StashEntry> stashes(int count, int from = 0) {
    std::vector<core::StashEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back(entry(i, "s" + std::to_string(from + i)));
    return entries;
}

StashPickerState* openPicker(AppState& state) {
    return state.overlay ? std::get_if<StashPickerState>(&state.overlay->value) : nullptr;
}

AppState withPicker(std::vector<core::StashEntry> entries, std::optional<std::int64_t> selected,
                    std::optional<std::string> failure = std::nullopt) {
    AppState state = withWorkspace();
    state.workspace->stashes = entries;
    state.workspace->stashesRead = true;
    StashPickerState picker(std::move(entries));
    picker.list.selected = selected;
    picker.failure = std::move(failure);
    state.overlay = std::move(picker);
    return state;
}

const std::string reason = "git stash list failed (exit 128): fatal: bad object refs/stash";

// What reaches the open dialog: a failed read shows git's reason in place
// of the rows and leaves nothing to act on; a read that works again shows
// the rows; a change of the repository reads again; closing the dialog
// stops its reads.
TEST(StashListReadTest, AFailedReadIsToldInTheDialogAndReadAgainOnAChange) {
    struct Case {
        const char* name;
        AppState given;
        AppAction action;
        // The dialog after: open, its failure, its rows and selection.
        bool open;
        std::optional<std::string> failure;
        std::size_t rows;
        std::optional<std::int64_t> selected;
        // Whether the list is read again.
        bool readsAgain;
        std::vector<std::string> cancelled;
    };
    AppState loading = withPicker({}, std::nullopt);
    openPicker(loading)->isLoading = true;
    AppState noDialog = withWorkspace();
    const Case cases[] = {
        {"a failed first read: the reason, no rows", loading, WorkspaceAction::StashesFailed{reason}, true, reason, 0,
         std::nullopt, false, {}},
        {"a failed read again: the rows shown before go", withPicker(stashes(3), 1),
         WorkspaceAction::StashesFailed{reason}, true, reason, 0, std::nullopt, false, {}},
        {"a failed read with no dialog open: nothing opens", noDialog, WorkspaceAction::StashesFailed{reason}, false,
         std::nullopt, 0, std::nullopt, false, {}},
        {"a read that works again: the rows, no reason", withPicker({}, std::nullopt, reason),
         WorkspaceAction::StashesLoaded{stashes(3)}, true, std::nullopt, 3, 0, false, {}},
        {"a change of the repository: read again", withPicker({}, std::nullopt, reason),
         WorkspaceAction::FilesChanged{std::chrono::steady_clock::now(), true}, true, reason, 0, std::nullopt,
         true, {}},
        {"the dialog closed: its reads stop", withPicker({}, std::nullopt, reason), OverlayAction::Dismiss{}, false,
         std::nullopt, 0, std::nullopt, false, {"stashes", "stashesMore"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d(c.given);
        const AppEffect effect = d.reducer.reduce(d.state, c.action);
        StashPickerState* picker = openPicker(d.state);
        ASSERT_EQ(picker != nullptr, c.open);
        if (picker) {
            EXPECT_EQ(picker->failure, c.failure);
            EXPECT_EQ(picker->entries.size(), c.rows);
            EXPECT_EQ(picker->list.selected, c.selected);
            EXPECT_FALSE(picker->isLoading);
            // Enter and d find nothing to act on while the reason shows.
            if (picker->failure) {
                const StashPickerState shown = *picker;
                EXPECT_TRUE(d.reducer.restoreSelectedStash(d.state, shown).isEmpty());
                EXPECT_TRUE(d.reducer.dropSelectedStash(d.state, shown).isEmpty());
            }
        }
        const Ids jobs = DirectReducer::ids(effect);
        EXPECT_EQ(std::ranges::count(jobs, "stashes"), c.readsAgain ? 1 : 0);
        EXPECT_EQ(effect.cancelledIDs, c.cancelled);
    }
}

// The read job itself: git's failure reaches the dialog through the one
// error describer; a read stopped (its dialog closed) says nothing.
TEST(StashListReadTest, TheReadJobSendsGitsReasonUnlessItWasStopped) {
    DirectReducer d(withPicker({}, std::nullopt));
    d.fakes.repository->fail("stashes", core::GitError::commandFailed("git stash list", 128, "fatal: bad object"));
    const AppEffect read = d.reducer.loadStashes(d.state.workspace->path);
    const Actions sent = DirectReducer::run(read);
    ASSERT_EQ(sent.size(), 1u);
    const auto* failed = std::get_if<WorkspaceAction>(&sent[0].value);
    ASSERT_TRUE(failed);
    const auto* told = std::get_if<WorkspaceAction::StashesFailed>(&failed->value);
    ASSERT_TRUE(told);
    EXPECT_NE(told->message.find("fatal: bad object"), std::string::npos);
    EXPECT_TRUE(DirectReducer::run(read, DirectReducer::stopped()).empty());
}

// A list of more than a page: each next page is read when the selection
// comes near the end of the rows loaded, after the entry that ends them
// (which is checked), until every stash can be reached and acted on.
TEST(StashListReadTest, EveryStashIsReachedPageByPage) {
    DirectReducer d;
    d.fakes.repository->answers.stashes = stashes(1203);
    d.reduce(DirectReducer::run(d.reducer.perform(d.state, core::AppCommand::showStashes)));
    ASSERT_TRUE(openPicker(d.state));
    EXPECT_EQ(openPicker(d.state)->entries.size(), 500u);
    EXPECT_TRUE(openPicker(d.state)->more);

    // Far from the end: nothing more is read.
    EXPECT_TRUE(d.reducer.reduce(d.state, OverlayAction::Select{100}).isEmpty());
    for (const std::size_t loaded : {1000u, 1203u}) {
        SCOPED_TRACE(loaded);
        const auto last = static_cast<std::int64_t>(openPicker(d.state)->entries.size()) - 1;
        const AppEffect more = d.reducer.reduce(d.state, OverlayAction::Select{last});
        ASSERT_EQ(DirectReducer::ids(more), Ids{"stashesMore"});
        EXPECT_TRUE(openPicker(d.state)->isLoadingMore);
        // Asked again while it is read: one read only.
        EXPECT_TRUE(d.reducer.reduce(d.state, OverlayAction::MoveSelection{-1}).isEmpty());
        d.reduce(DirectReducer::run(more));
        EXPECT_EQ(openPicker(d.state)->entries.size(), loaded);
        EXPECT_FALSE(openPicker(d.state)->isLoadingMore);
    }
    EXPECT_FALSE(openPicker(d.state)->more);
    EXPECT_EQ(d.fakes.repository->calls("stashes"),
              (std::vector<std::string>{"stashes /r", "stashes /r skip 499", "stashes /r skip 999"}));
    const auto& entries = openPicker(d.state)->entries;
    for (std::size_t i = 0; i < entries.size(); ++i) ASSERT_EQ(entries[i].message, "s" + std::to_string(i));
    // The oldest stash is dropped by its own commit.
    d.reducer.reduce(d.state, OverlayAction::Select{1202});
    DirectReducer::run(d.reducer.reduce(d.state, OverlayAction::DropSelection{}));
    EXPECT_EQ(d.fakes.repository->calls("dropStash"), (std::vector<std::string>{"dropStash /r c-s1202"}));
}

// Runs the jobs of `effect` and reduces what they send, then the jobs
// those start, until none is left (the toast timer aside).
void settle(DirectReducer& d, const AppEffect& effect) {
    for (auto& action : DirectReducer::run(effect)) settle(d, d.reducer.reduce(d.state, std::move(action)));
}

// End pressed as soon as the dialog opens, while the list is read again
// (or read for the first time): it reaches the oldest stash whichever read
// lands first. Until it has, no row is chosen and drop acts on nothing;
// then drop takes the oldest.
TEST(StashListReadTest, EndRightAfterTheDialogOpensReachesTheOldestWhicheverReadLandsFirst) {
    struct Case {
        const char* name;
        // The workspace read the first page before the dialog opened.
        bool readBefore;
        // The page End asked for lands before the dialog's own read.
        bool pageFirst;
        int listed;
    };
    const Case cases[] = {
        {"the dialog's read lands first", true, false, 600},
        {"the page lands first", true, true, 600},
        {"the list not read before", false, false, 600},
        {"the list not read before, shorter than a page", false, false, 300},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d;
        d.fakes.repository->answers.stashes = stashes(c.listed);
        if (c.readBefore) {
            d.state.workspace->stashes = stashes(500);
            d.state.workspace->stashesRead = true;
            d.state.workspace->moreStashes = true;
        }
        const AppEffect opened = d.reducer.perform(d.state, core::AppCommand::showStashes);
        const AppEffect end = d.reducer.reduce(d.state, OverlayAction::MoveSelection{1'000'000});
        ASSERT_TRUE(openPicker(d.state));
        EXPECT_GT(openPicker(d.state)->moveLeft, 0) << "the move waits for the rows it goes to";
        EXPECT_TRUE(DirectReducer::ids(d.reducer.reduce(d.state, OverlayAction::DropSelection{})).empty());

        // The job replaced by a later one of its id still runs here: what
        // it sends is dropped.
        settle(d, c.pageFirst ? end : opened);
        settle(d, c.pageFirst ? opened : end);
        const StashPickerState* picker = openPicker(d.state);
        ASSERT_TRUE(picker && picker->list.selected);
        EXPECT_EQ(picker->moveLeft, 0);
        EXPECT_EQ(picker->entries.size(), static_cast<std::size_t>(c.listed));
        const std::string oldest = "s" + std::to_string(c.listed - 1);
        EXPECT_EQ(picker->entries.at(static_cast<std::size_t>(*picker->list.selected)).message, oldest);
        DirectReducer::run(d.reducer.reduce(d.state, OverlayAction::DropSelection{}));
        EXPECT_EQ(d.fakes.repository->calls("dropStash"), (std::vector<std::string>{"dropStash /r c-" + oldest}));
    }
}

// The list changed between two pages. The next page is read from the entry
// that ends the rows shown: when that entry is no longer there, the list is
// read again from the top, as far down as was shown and a page, and the
// selection stays on its stash; nothing is shown twice or left out. A page
// that comes in after the list was read again is dropped.
TEST(StashListReadTest, APageAfterAChangedListReadsTheListAgainFromTheTop) {
    struct Case {
        const char* name;
        std::vector<core::StashEntry> meanwhile;
        std::size_t rows;
        std::string first;
    };
    const Case cases[] = {
        {"unchanged", stashes(1100), 1000, "s0"},
        {"two stashes saved meanwhile", stashes(1102, -2), 1000, "s-2"},
        {"the newest dropped meanwhile", stashes(1099, 1), 1000, "s1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DirectReducer d;
        d.fakes.repository->answers.stashes = stashes(1100);
        d.reduce(DirectReducer::run(d.reducer.perform(d.state, core::AppCommand::showStashes)));
        const AppEffect more = d.reducer.reduce(d.state, OverlayAction::Select{499});
        ASSERT_EQ(DirectReducer::ids(more), Ids{"stashesMore"});
        d.fakes.repository->answers.stashes = c.meanwhile;
        d.reduce(DirectReducer::run(more));
        const StashPickerState* picker = openPicker(d.state);
        ASSERT_TRUE(picker);
        ASSERT_EQ(picker->entries.size(), c.rows);
        EXPECT_EQ(picker->entries.front().message, c.first);
        for (std::size_t i = 1; i < picker->entries.size(); ++i) {
            ASSERT_NE(picker->entries[i].commit, picker->entries[i - 1].commit) << i;
        }
        ASSERT_TRUE(picker->list.selected);
        EXPECT_EQ(picker->entries[static_cast<std::size_t>(*picker->list.selected)].message, "s499");
    }
    {
        SCOPED_TRACE("a page that comes in after the list was read again");
        DirectReducer d;
        d.fakes.repository->answers.stashes = stashes(1100);
        d.reduce(DirectReducer::run(d.reducer.perform(d.state, core::AppCommand::showStashes)));
        const AppEffect more = d.reducer.reduce(d.state, OverlayAction::Select{499});
        const Actions page = DirectReducer::run(more);
        const AppEffect again = d.reducer.reduce(d.state, WorkspaceAction::StashesLoaded{stashes(500), true});
        EXPECT_EQ(again.cancelledIDs, std::vector<std::string>{"stashesMore"});
        d.reduce(page);
        EXPECT_EQ(openPicker(d.state)->entries.size(), 500u);
    }
}

}  // namespace
}  // namespace tarv::features

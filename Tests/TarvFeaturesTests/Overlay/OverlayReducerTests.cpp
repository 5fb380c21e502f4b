// The overlay reducer: nothing without an overlay, results dropped once
// their overlay kind is gone, the list gestures, the branch tabs, dismissing
// and confirming each kind with the jobs it cancels or starts, and dropping
// a stash.
#include <gtest/gtest.h>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using tarv::testing::AppStoreHarness;
using Responses = std::vector<tarv::testing::FakeCredentialBroker::Response>;

// Builds the scroll state the cases compare against. Per the cases below, Scroll moves offset
// while MoveSelection and Select move selected, and an empty selected means no row is chosen.
core::ListScroll listAt(std::int64_t offset, std::optional<std::int64_t> selected) {
    return core::ListScroll{.offset = offset, .selected = selected};
}

// The prompts share one text and host and differ only in id and kind, so overlay and queue
// comparisons turn on those two fields alone.
core::CredentialPrompt promptOf(std::int64_t id, core::CredentialPrompt::Kind kind) {
    return core::CredentialPrompt{id, kind, "Password for 'https://host': ", "https://host"};
}

// The last field differs per entry ("c-a", "c-b", "c-c") and is what dropStash is called with:
// selecting row 1 leads to "dropStash /r c-b" further down.
std::vector<core::StashEntry> threeStashes() {
    return {core::StashEntry{"stash@{0}", "a", std::nullopt, 0, "c-a"},
            core::StashEntry{"stash@{1}", "b", std::nullopt, 0, "c-b"},
            core::StashEntry{"stash@{2}", "c", std::nullopt, 0, "c-c"}};
}

// The state after the action, its time set back to the state before, so the
// two compare equal when nothing else changed.
AppState unstamped(const AppStoreHarness& h, const AppState& before) {
    AppState after = h.state();
    // The reducer may stamp the current time on any action, so the time is copied back from
    // before; otherwise an ignored action would still fail the equality.
    after.now = before.now;
    return after;
}

// Nothing changed but the time, and no job started or was cancelled.
void expectUntouched(const AppStoreHarness& h, const AppState& before) {
    // Compares the whole AppState, so a change to any field, overlay or queue included, fails the
    // check.
    EXPECT_TRUE(unstamped(h, before) == before);
    // Both the started and the cancelled job lists must be empty; an ignored action may neither
    // start nor stop work.
    EXPECT_TRUE(h.lastJobIds().empty());
    EXPECT_TRUE(h.lastCancelledIDs().empty());
}

// One value per action kind listed here, each carrying a payload that would change something if a
// matching overlay were open.
const OverlayAction everyAction[] = {
    OverlayAction::MoveSelection{1},
    OverlayAction::Select{2},
    OverlayAction::SetBranchTab{BranchPickerState::Tab::pullRequests},
    OverlayAction::ApplyFix{core::FailureFix::retry()},
    OverlayAction::PathChecked{"/r2"},
    OverlayAction::RepositoryCreated{"/r2"},
    OverlayAction::CreateRepositoryFailed{core::Text::raw("no")},
    OverlayAction::CloneFinished{"/r2"},
    OverlayAction::CloneFailed{core::Text::raw("no")},
    OverlayAction::FocusPublishField{PublishRepositoryState::Field::description},
    OverlayAction::PublishFinished{"o/r"},
    OverlayAction::PublishFailed{core::Text::raw("no")},
    OverlayAction::Scroll{1},
    OverlayAction::Dismiss{},
    OverlayAction::ActivateSelection{},
    OverlayAction::SwitchCloneField{},
    OverlayAction::Confirm{},
    OverlayAction::Submitted{},
    OverlayAction::CreateRepositoryInstead{},
    OverlayAction::TogglePublishPrivate{},
    OverlayAction::DropSelection{},
};

TEST(OverlayReducerTest, WithoutAnOverlayEveryActionIsIgnored) {
    for (const auto& action : everyAction) {
        // The trace shows the failing action's variant index, since the actions carry no name.
        SCOPED_TRACE(action.value.index());
        // A fresh state per action, so one action's effect cannot hide or cause another's.
        const AppState before = withWorkspace();
        AppStoreHarness h(before);
        h.send(AppAction(action));
        expectUntouched(h, before);
    }
}

// A result arriving for an overlay kind that is no longer open must change nothing, even when the
// open overlay holds similar fields.
TEST(OverlayReducerTest, AResultForAnotherOverlayKindIsDropped) {
    struct Case {
        const char* name;
        Overlay open;
        OverlayAction action;
    };
    // The first case matters most: a path check answered with no repository would set an error and
    // offer creation on a path prompt, but here the prompt has already become a clone form.
    const Case cases[] = {
        {"path check answered after the prompt became a clone form", ClonePromptState("/home"),
         OverlayAction::PathChecked{std::nullopt}},
        {"path check with a root", Overlay::Help{}, OverlayAction::PathChecked{"/r2"}},
        {"creation failure", Overlay::message(core::Text::raw("t"), core::Text::raw("b")),
         OverlayAction::CreateRepositoryFailed{core::Text::raw("no")}},
        {"clone failure", PathPromptState(), OverlayAction::CloneFailed{core::Text::raw("no")}},
        {"publish field", Overlay::Help{}, OverlayAction::FocusPublishField{PublishRepositoryState::Field::visibility}},
        {"branch tab", PaletteState(), OverlayAction::SetBranchTab{BranchPickerState::Tab::pullRequests}},
        {"clone field", BranchPickerState(), OverlayAction::SwitchCloneField{}},
        {"publish visibility", ClonePromptState("/home"), OverlayAction::TogglePublishPrivate{}},
        {"create instead", NewBranchState(), OverlayAction::CreateRepositoryInstead{}},
        {"drop on a palette", PaletteState(), OverlayAction::DropSelection{}},
        {"list gesture on a prompt", NewBranchState(), OverlayAction::MoveSelection{1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState before = withWorkspace();
        before.overlay = c.open;
        AppStoreHarness h(before);
        h.send(AppAction(c.action));
        expectUntouched(h, before);
    }
}

TEST(OverlayReducerTest, ResultsChangeTheOverlayTheyBelongTo) {
    // Each case's given and expected overlays start from the same baseline and apply only their
    // own edits, so any field the reducer changes but the case does not list fails the equality.
    const auto path = [](auto change) {
        PathPromptState prompt(true);
        // The padding around "/x" lets the first case check that the error names the trimmed path.
        prompt.path = core::EditableText("  /x  ", false);
        prompt.isChecking = true;
        change(prompt);
        return prompt;
    };
    const auto clone = [](auto change) {
        ClonePromptState prompt("/home");
        change(prompt);
        return prompt;
    };
    const auto publish = [](auto change) {
        PublishRepositoryState form("tarv");
        change(form);
        return form;
    };
    struct Case {
        const char* name;
        Overlay given;
        OverlayAction action;
        Overlay expected;
    };
    const Case cases[] = {
        {"no repository at the path: the trimmed path in the error and the offer to create",
         path([](auto&) {}), OverlayAction::PathChecked{std::nullopt}, path([](auto& p) {
             // A finished check ends the checking state whatever its outcome.
             p.isChecking = false;
             // "  /x  " trimmed gives "/x", the path the error names.
             p.error = core::Text::notARepository("/x");
             p.offersCreate = true;
         })},
        {"creation failed: the error, still in create mode", path([](auto&) {}),
         OverlayAction::CreateRepositoryFailed{core::Text::raw("denied")}, path([](auto& p) {
             // Unlike a missing repository, a creation failure sets no offersCreate; the prompt
             // keeps its mode and shows the error.
             p.isChecking = false;
             p.error = core::Text::raw("denied");
         })},
        {"clone failed", clone([](auto& p) { p.isCloning = true; }), OverlayAction::CloneFailed{core::Text::raw("no")},
         clone([](auto& p) { p.error = core::Text::raw("no"); })},
        {"clone field to the destination", clone([](auto&) {}), OverlayAction::SwitchCloneField{},
         clone([](auto& p) { p.field = ClonePromptState::Field::destination; })},
        {"clone field back to the address", clone([](auto& p) { p.field = ClonePromptState::Field::destination; }),
         OverlayAction::SwitchCloneField{}, clone([](auto&) {})},
        {"publish field", publish([](auto&) {}),
         OverlayAction::FocusPublishField{PublishRepositoryState::Field::visibility},
         publish([](auto& p) { p.field = PublishRepositoryState::Field::visibility; })},
        {"publish failed in the form", publish([](auto& p) { p.isPublishing = true; }),
         OverlayAction::PublishFailed{core::Text::raw("taken")},
         publish([](auto& p) { p.error = core::Text::raw("taken"); })},
        {"publish failed after the form was replaced", Overlay::Help{},
         OverlayAction::PublishFailed{core::Text::raw("taken")},
         Overlay::message(core::Text::syncFailedTitle(), core::Text::raw("taken"))},
        {"visibility toggled", publish([](auto&) {}), OverlayAction::TogglePublishPrivate{},
         publish([](auto& p) { p.isPrivate = false; })},
        {"visibility kept while publishing", publish([](auto& p) { p.isPublishing = true; }),
         OverlayAction::TogglePublishPrivate{}, publish([](auto& p) { p.isPublishing = true; })},
        {"create instead without the offer", path([](auto& p) { p.isCreating = false; }),
         OverlayAction::CreateRepositoryInstead{}, path([](auto& p) { p.isCreating = false; })},
        {"the same branch tab again", BranchPickerState(), OverlayAction::SetBranchTab{BranchPickerState::Tab::branches},
         BranchPickerState()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = c.given;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(c.action));
        // The whole overlay is compared, so fields the case leaves unedited must come back
        // unchanged.
        EXPECT_TRUE(h.state().overlay == c.expected);
        // These results only edit the open overlay; none may start or cancel a job.
        EXPECT_TRUE(h.lastJobIds().empty());
        EXPECT_TRUE(h.lastCancelledIDs().empty());
    }
}

// A repository found, created or cloned is opened even when some unrelated overlay has replaced
// the one that asked for it.
TEST(OverlayReducerTest, RepositoryResultsOpenItWhateverOverlayIsOpen) {
    struct Case {
        const char* name;
        Overlay open;
        OverlayAction action;
    };
    const Case cases[] = {
        {"a found root", PathPromptState(), OverlayAction::PathChecked{"/r2"}},
        {"created", Overlay::Help{}, OverlayAction::RepositoryCreated{"/r2"}},
        {"cloned", PaletteState(), OverlayAction::CloneFinished{"/r2"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = c.open;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(c.action));
        // ASSERT rather than EXPECT, because the next line dereferences the workspace.
        ASSERT_TRUE(h.state().workspace);
        EXPECT_EQ(h.state().workspace->path, "/r2");
        EXPECT_FALSE(h.state().overlay);
        // Opening a repository starts some work for it; the exact ids are not pinned here.
        EXPECT_FALSE(h.lastJobIds().empty());
    }
}

TEST(OverlayReducerTest, ListGesturesUseTheRowsOfTheOpenKind) {
    // Four default pull requests are enough rows for a move of 2 from row 0.
    std::vector<core::PullRequest> pullRequests(4);
    BranchPickerState pullRequestTab;
    pullRequestTab.tab = BranchPickerState::Tab::pullRequests;
    pullRequestTab.pullRequests = PullRequestList::loaded(pullRequests);
    // A copy of the loaded tab with only the pull request list set to loading, so the "no rows"
    // case differs in that one field.
    BranchPickerState loadingTab = pullRequestTab;
    loadingTab.pullRequests = PullRequestList::loading();
    struct Case {
        const char* name;
        Overlay given;
        OverlayAction action;
        core::ListScroll expected;
    };
    // Worked numbers: three stashes clamp 0+5 to row 2; two menu commands clamp Select{9} to row
    // 1; help with 30 lines and 8 shown stops at offset 30−8=22; a message with 12 lines stops at
    // 12−8=4; negative scrolls stop at 0.
    const Case cases[] = {
        {"a move stops at the last stash", StashPickerState(threeStashes()), OverlayAction::MoveSelection{5},
         listAt(0, 2)},
        {"a selection past the end is clamped", ContextMenuState({core::AppCommand::refresh, core::AppCommand::help}, 0, 0),
         OverlayAction::Select{9}, listAt(0, 1)},
        {"pull requests are the rows of their tab", pullRequestTab, OverlayAction::MoveSelection{2}, listAt(0, 2)},
        {"no rows while the pull requests load", loadingTab, OverlayAction::MoveSelection{1}, listAt(0, std::nullopt)},
        {"a scroll moves the offset, not the selection", TagPickerState(std::vector<core::Tag>(20)),
         OverlayAction::Scroll{5}, listAt(5, 0)},
        {"with no rows nothing is selected", WorktreePickerState(), OverlayAction::MoveSelection{1},
         listAt(0, std::nullopt)},
        // 30 help lines drawn, 8 shown.
        {"the help scrolls over its lines", Overlay::Help{}, OverlayAction::Scroll{5}, listAt(5, std::nullopt)},
        {"the help stops at its last page", Overlay::Help{}, OverlayAction::Scroll{1'000'000}, listAt(22, std::nullopt)},
        {"the help stops at its first line", Overlay::Help{listAt(3, std::nullopt)}, OverlayAction::Scroll{-9},
         listAt(0, std::nullopt)},
        // 12 message lines drawn, 8 shown.
        {"a long message scrolls over its lines", Overlay::message(core::Text::errorTitle(), core::Text::raw("x")),
         OverlayAction::Scroll{3}, listAt(3, std::nullopt)},
        {"a message stops at its last page", Overlay::message(core::Text::errorTitle(), core::Text::raw("x")),
         OverlayAction::Scroll{1'000'000}, listAt(4, std::nullopt)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        // These viewport sizes feed the clamping in the cases: 8 rows shown, 30 help lines and 12
        // message lines drawn.
        state.viewports.picker = 8;
        state.viewports.helpLines = 30;
        state.viewports.messageLines = 12;
        state.overlay = c.given;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(c.action));
        std::optional<core::ListScroll> list;
        // Overlay kinds have no common base, so the visit extracts the list from whichever
        // alternative holds one.
        std::visit(
            [&](const auto& payload) {
                // Alternatives without a list member are skipped at compile time; for those the
                // optional stays empty and the ASSERT below fails the case.
                if constexpr (requires { payload.list; }) list = payload.list;
            },
            h.state().overlay->value);
        ASSERT_TRUE(list);
        EXPECT_EQ(*list, c.expected);
    }
}

TEST(OverlayReducerTest, SwitchingBranchTabsStartsAtTheFirstRowAndStopsThePullRequestLoads) {
    AppState state = withWorkspace();
    BranchPickerState picker;
    // Starting away from row 0 (offset 3, row 4) makes the reset to the first row visible.
    picker.list = listAt(3, 4);
    state.overlay = picker;
    AppStoreHarness h(std::move(state));

    h.send(AppAction(OverlayAction::SetBranchTab{BranchPickerState::Tab::pullRequests}));
    auto* shown = std::get_if<BranchPickerState>(&h.state().overlay->value);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tab, BranchPickerState::Tab::pullRequests);
    // Selected becomes 0 here, while the loading-tab case above leaves the selection empty after a
    // move; a tab switch sets the first row without looking at the rows.
    EXPECT_EQ(shown->list, listAt(0, 0)) << "reset even before any pull request is there";
    // Moving onto the pull request tab stops nothing; only leaving it cancels the pull request
    // loads.
    EXPECT_TRUE(h.lastCancelledIDs().empty());

    h.send(AppAction(OverlayAction::SetBranchTab{BranchPickerState::Tab::branches}));
    shown = std::get_if<BranchPickerState>(&h.state().overlay->value);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->tab, BranchPickerState::Tab::branches);
    // Going back to branches cancels both pull request jobs by their ids.
    EXPECT_EQ(h.lastCancelledIDs(), (Ids{"pullRequests", "pullRequestChecks"}));
}

// Each kind cancels only the jobs that load its own content; kinds with no loader, such as help,
// the palette and messages, cancel nothing.
TEST(OverlayReducerTest, DismissingClosesTheOverlayAndCancelsExactlyTheJobsThatFedIt) {
    struct Case {
        const char* name;
        Overlay open;
        Ids cancelled;
    };
    const Case cases[] = {
        {"sign-in", SignInState(), {"signIn"}},
        {"branch picker", BranchPickerState(BranchPickerState::Mode::rebase), {"pullRequests", "pullRequestChecks"}},
        {"clone form", ClonePromptState("/home"), {"cloneRepositories"}},
        {"palette", PaletteState(), {}},
        {"stash picker", StashPickerState(threeStashes()), {"stashes", "stashesMore"}},
        {"help", Overlay::Help{}, {}},
        {"message", Overlay::message(core::Text::raw("t"), core::Text::raw("b")), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.overlay = c.open;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(OverlayAction::Dismiss{}));
        EXPECT_FALSE(h.state().overlay);
        // An exact comparison, so any extra or missing cancelled id fails the case.
        EXPECT_EQ(h.lastCancelledIDs(), c.cancelled);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

TEST(OverlayReducerTest, DismissingTheSignInLeavesNoQueuedPromptBehind) {
    AppState state = withWorkspace();
    state.overlay = SignInState();
    // A username prompt waits in the queue while the sign-in covers the screen.
    state.pendingCredentials = {promptOf(4, core::CredentialPrompt::Kind::username)};
    AppStoreHarness h(std::move(state));
    h.send(AppAction(OverlayAction::Dismiss{}));
    EXPECT_EQ(h.lastCancelledIDs(), (Ids{"signIn"}));
    // Whoever resumes the queue, the prompt ends on screen or answered, never
    // waiting unseen.
    const auto* shown = h.state().overlay ? std::get_if<CredentialPromptState>(&h.state().overlay->value) : nullptr;
    // Settling runs whatever work the dismissal queued, so an answer sent to the broker becomes
    // visible.
    h.settle();
    // Either the queued prompt took the screen right after the dismissal, or settling sent the
    // broker a response.
    EXPECT_TRUE(shown != nullptr || !h.fakes.credentials->responses().empty());
    // In both outcomes the prompt has left the queue.
    EXPECT_TRUE(h.state().pendingCredentials.empty());
}

TEST(OverlayReducerTest, TheCredentialPromptAnswersItsOwnDismissAndConfirm) {
    struct Case {
        const char* name;
        core::CredentialPrompt::Kind kind;
        OverlayAction action;
        std::optional<std::string> answer;
    };
    const Case cases[] = {
        {"dismissing a password cancels it", core::CredentialPrompt::Kind::password, OverlayAction::Dismiss{},
         std::nullopt},
        {"dismissing a host-key question says no", core::CredentialPrompt::Kind::confirmation,
         OverlayAction::Dismiss{}, "no"},
        {"confirming says yes", core::CredentialPrompt::Kind::confirmation, OverlayAction::Confirm{}, "yes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        // Prompt 1 is on screen and prompt 2 waits, so each case also checks that answering 1
        // brings up 2.
        state.overlay = CredentialPromptState(promptOf(1, c.kind));
        state.pendingCredentials = {promptOf(2, core::CredentialPrompt::Kind::password)};
        AppStoreHarness h(std::move(state));
        h.send(AppAction(c.action));
        // The waiting password prompt takes the screen as soon as the first one is answered.
        EXPECT_TRUE(h.state().overlay == Overlay(CredentialPromptState(promptOf(2, core::CredentialPrompt::Kind::password))));
        EXPECT_TRUE(h.state().pendingCredentials.empty());
        h.settle();
        // Exactly one response, for prompt 1: no answer when a password is dismissed, "no" when a
        // confirmation is dismissed, "yes" when it is confirmed.
        EXPECT_EQ(h.fakes.credentials->responses(), (Responses{{1, c.answer}})) << "answered once";
    }
}

TEST(OverlayReducerTest, ConfirmingClosesOrCarriesOutByKind) {
    core::DeviceCode code;
    code.userCode = "WXYZ-1234";
    code.verificationURL = "https://host/login/device";
    SignInState waiting;
    // A sign-in in waiting status carries the code and page that Confirm copies and opens; the
    // clipboard check below relies on both values.
    waiting.status = SignInState::Status::waiting(code);
    struct Case {
        const char* name;
        Overlay open;
        bool withWorkspace;
        bool staysOpen;
        Ids jobs;
    };
    // The sign-in cases stay open after Confirm; one holding a code starts a job listed as "-",
    // one still requesting its code starts nothing.
    const Case cases[] = {
        {"help closes", Overlay::Help{}, true, false, {}},
        {"a message closes", Overlay::message(core::Text::raw("t"), core::Text::raw("b")), true, false, {}},
        {"a picker closes", PaletteState(), true, false, {}},
        {"discard runs", Overlay::ConfirmDiscard{{changed("a.txt")}}, true, false, {"discard"}},
        {"discard without a repository only closes", Overlay::ConfirmDiscard{{changed("a.txt")}}, false, false, {}},
        {"the sign-in code is copied and its page opened", waiting, true, true, {"-"}},
        {"a sign-in still requesting its code", SignInState(), true, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A default AppState has no workspace, which is what the case without a repository needs.
        AppState state = c.withWorkspace ? withWorkspace() : AppState();
        state.overlay = c.open;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(OverlayAction::Confirm{}));
        // Only the sign-in cases expect the overlay to remain.
        EXPECT_EQ(h.state().overlay.has_value(), c.staysOpen);
        EXPECT_EQ(h.lastJobIds(), c.jobs);
    }

    AppState state = withWorkspace();
    state.overlay = waiting;
    AppStoreHarness h(std::move(state));
    // Copying fails from here on, to show that the page is still opened.
    h.fakes.platform->fail("copyToClipboard", core::GitError::invalidArgument("no clipboard tool"));
    h.send(AppAction(OverlayAction::Confirm{}));
    h.settle();
    // Both platform calls are made, the copy first, carrying the code and the address from the
    // waiting status.
    EXPECT_EQ(h.fakes.platform->calls(),
              (Ids{"copyToClipboard WXYZ-1234", "openURL https://host/login/device"}))
        << "a failed copy still opens the page";
}

// The deletion goes with the backup its confirmation named: once that is
// where the tip was kept, the toast does not name it again.
TEST(OverlayReducerTest, ConfirmingABranchDeletionClosesAndAsksTheWorkspace) {
    // The slash in the branch name "a/b" appears as %2F in the backup ref, so the ref stays one
    // path segment.
    const std::string escaped = "refs/tarv/backups/deleted/a%2Fb";
    AppState state = withWorkspace();
    state.overlay = DeleteBranchState{"a/b", true, escaped};
    AppStoreHarness h(std::move(state));
    // The repository reports the same backup ref the confirmation named, the case in which the
    // toast shows no ref.
    h.fakes.repository->answers.deletedBranchBackup = escaped;
    h.send(AppAction(OverlayAction::Confirm{}));
    EXPECT_FALSE(h.state().overlay);
    // Runs the queued branch job; ASSERT stops the test if no such job was started.
    ASSERT_TRUE(h.runJob("branch"));
    // Delivers the job's result actions back through the reducer so the toast is set.
    h.drain();
    EXPECT_EQ(h.fakes.repository->calls("deleteBranch").size(), 1U);
    ASSERT_TRUE(heldToast(*h.state().workspace));
    EXPECT_EQ(heldToast(*h.state().workspace)->text, core::Text::toastBranchDeleted("a/b"));
}

TEST(OverlayReducerTest, DroppingAStashDropsTheSelectedEntryAndKeepsThePicker) {
    AppState state = withWorkspace();
    StashPickerState picker(threeStashes());
    // Row 1 is the entry whose last field is "c-b".
    picker.list.selected = 1;
    state.overlay = picker;
    AppStoreHarness h(std::move(state));
    h.send(AppAction(OverlayAction::DropSelection{}));
    EXPECT_EQ(h.lastJobIds(), (Ids{"stash"}));
    // The dropped row stays in the open picker until the list read after
    // the drop says it left.
    ASSERT_TRUE(h.state().overlay);
    const auto* shown = std::get_if<StashPickerState>(&h.state().overlay->value);
    ASSERT_NE(shown, nullptr);
    // The picker keeps all three rows until the stash list is read again after the drop.
    EXPECT_EQ(shown->entries.size(), 3U);
    // git lists what is left after the drop.
    std::vector<core::StashEntry> left = shown->entries;
    // Removes row 1, the entry that was dropped.
    left.erase(left.begin() + 1);
    // The fake repository answers the next stash read with the two remaining entries.
    h.fakes.repository->answers.stashes = left;
    ASSERT_TRUE(h.runJob("stash"));
    h.drain();
    shown = std::get_if<StashPickerState>(&h.state().overlay->value);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->entries, left);
    // The drop names the repository path and the selected entry's last field, not its stash@{n}
    // ref.
    EXPECT_EQ(h.fakes.repository->calls("dropStash"), (Ids{"dropStash /r c-b"}));
    EXPECT_TRUE(h.lastOutcome().action ==
                AppAction(WorkspaceAction::StashOperationDone{core::Text::toastStashDropped()}));

    // The second drop fails, and the test checks that the failure comes back as a workspace
    // action.
    h.fakes.repository->fail("dropStash", core::GitError::invalidArgument("gone"));
    h.send(AppAction(OverlayAction::DropSelection{}));
    ASSERT_TRUE(h.runJob("stash"));
    h.drain();
    // The last outcome is the action the failed job sent back to the reducer.
    const AppAction last = h.lastOutcome().action;
    ASSERT_TRUE(std::holds_alternative<WorkspaceAction>(last.value));
    EXPECT_TRUE(std::holds_alternative<WorkspaceAction::StashOperationFailed>(
        std::get<WorkspaceAction>(last.value).value));
}

TEST(OverlayReducerTest, DroppingAStashNeedsARepositoryAndASelectedEntry) {
    struct Case {
        const char* name;
        bool withWorkspace;
        std::optional<std::int64_t> selected;
    };
    // With three entries the valid rows are 0 to 2, so 3 is past the end and -1 is below the
    // start; row 0 is valid, so the last case fails only for lacking a repository.
    const Case cases[] = {
        {"nothing selected", true, std::nullopt},
        {"selection past the end", true, 3},
        {"negative selection", true, -1},
        {"no repository", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = c.withWorkspace ? withWorkspace() : AppState();
        StashPickerState picker(threeStashes());
        picker.list.selected = c.selected;
        state.overlay = picker;
        AppStoreHarness h(std::move(state));
        h.send(AppAction(OverlayAction::DropSelection{}));
        // Each invalid case starts no job at all.
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

}  // namespace
}  // namespace tarv::features

// Edits of the focused text field: where an edit lands (the open overlay,
// the identity form, the workspace's filter, summary or description), what
// each overlay kind does with it, and how the Changes list follows its
// filter.
#include <gtest/gtest.h>

#include "../Workspace/WorkspaceFixtures.hpp"
#include "Support/AppStoreHarness.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using namespace fixtures;
using core::TextEdit;
using tarv::testing::AppStoreHarness;

// A single-line text with the cursor at `cursor` (the end when negative).
core::EditableText line(const std::string& text, std::int64_t cursor = -1) {
    // Built with false like the summary fields in these tests; the description fields here are
    // built with true instead.
    core::EditableText field(text, false);
    // A negative cursor skips setCursor and keeps the constructor's placement, so line("a") leaves
    // the cursor after the a and line("a", 0) puts it before.
    if (cursor >= 0) field.setCursor(cursor);
    return field;
}

// Shorthand used on both sides of every expectation, so the given and expected scroll states read
// alike.
core::ListScroll listAt(std::int64_t offset, std::optional<std::int64_t> selected) {
    return core::ListScroll{.offset = offset, .selected = selected};
}

// Sends the edit as an app-level action, so the reducer itself decides which field, if any,
// receives it.
void sendEdit(AppStoreHarness& h, TextEdit edit) { h.send(AppAction::Edit{std::move(edit)}); }

// Two known repositories and an open workspace with three local branches.
AppState pickerWorld() {
    // Onboarding is marked done so an edit is not taken by the identity form, which takes edits at
    // its own step.
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    // Two names, alpha and beta, give the repository filter something to match and something to
    // hide.
    state.repositories = {core::RepositoryEntry{.path = "/w/alpha", .name = "alpha", .remoteURL = {}, .lastOpened = 0, .isPrivate = {}},
                          core::RepositoryEntry{.path = "/w/beta", .name = "beta", .remoteURL = {}, .lastOpened = 0, .isPrivate = {}}};
    // Three local branch rows; the pull-request tab case shows the branch filter counts these rows
    // even on that tab.
    state.workspace->branches = {core::Branch{.name = "main", .isCurrent = true}, core::Branch{.name = "topic"},
                                 core::Branch{.name = "feature"}};
    return state;
}

// Builds a payload from its defaults and applies one change, so each case states only the fields
// it sets and both sides of a case share the same defaults.
template <class Payload>
Payload with(Payload payload, auto change) {
    change(payload);
    return payload;
}

TEST(OverlayTextEditingTest, EachKindEditsItsFieldAndWhatFollowsFromIt) {
    // A loaded list of two remote repositories gives the clone address rows to filter.
    const auto remote = GitHubRepositoryList::loaded(
        {core::GitHubRepository{.fullName = "o/alpha", .cloneURL = "https://h/o/alpha.git"},
         core::GitHubRepository{.fullName = "o/beta", .cloneURL = "https://h/o/beta.git"}});
    // Every clone case starts from this prompt: destination /home, the second remote row selected
    // and an invalid-address error, so each expectation shows what the edit reset or cleared.
    const auto clone = [&](auto change) {
        ClonePromptState prompt("/home");
        prompt.remote = remote;
        prompt.list = listAt(0, 1);
        prompt.error = core::Text::cloneInvalidURL();
        change(prompt);
        return prompt;
    };
    // Every publish case starts with the name tarv and an error shown, so the name case expects
    // tarv2 and the other cases show whether the error went.
    const auto publish = [](auto change) {
        PublishRepositoryState form("tarv");
        form.error = core::Text::raw("taken");
        change(form);
        return form;
    };
    // One row of the table: the overlay before, the edit sent, and the whole overlay expected
    // after.
    struct Case {
        const char* name;
        Overlay given;
        TextEdit edit;
        Overlay expected;
    };
    const Case cases[] = {
        {"a repository filter that changed starts at the first row",
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("a"); p.list = listAt(2, 3); }),
         TextEdit::insert("l"),
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("al"); p.list = listAt(0, 0); })},
        {"a repository filter matching nothing selects nothing",
         with(RepositoryPickerState(), [](auto& p) { p.list = listAt(1, 1); }), TextEdit::insert("zz"),
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("zz"); p.list = listAt(0, std::nullopt); })},
        {"a cursor move keeps the repository selection",
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("a"); p.list = listAt(0, 1); }),
         TextEdit::moveLeft(),
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("a", 0); p.list = listAt(0, 1); })},
        {"a backspace at the start keeps the repository selection",
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("a", 0); p.list = listAt(0, 1); }),
         TextEdit::backspace(),
         with(RepositoryPickerState(), [](auto& p) { p.filter = line("a", 0); p.list = listAt(0, 1); })},
        {"the branch filter counts branch rows on the pull-request tab",
         with(BranchPickerState(), [](auto& p) { p.tab = BranchPickerState::Tab::pullRequests; p.list = listAt(0, std::nullopt); }),
         TextEdit::insert("top"),
         with(BranchPickerState(), [](auto& p) {
             p.tab = BranchPickerState::Tab::pullRequests;
             p.filter = line("top");
             p.list = listAt(0, 0);
         })},
        {"a branch filter matching nothing selects nothing",
         with(BranchPickerState(BranchPickerState::Mode::merge), [](auto& p) { p.list = listAt(0, 2); }),
         TextEdit::insert("zzz"),
         with(BranchPickerState(BranchPickerState::Mode::merge),
              [](auto& p) { p.filter = line("zzz"); p.list = listAt(0, std::nullopt); })},
        {"a palette query that changed starts at the first result",
         with(PaletteState(), [](auto& p) { p.list = listAt(3, 5); }), TextEdit::insert("s"),
         with(PaletteState(), [](auto& p) { p.query = line("s"); p.list = listAt(0, 0); })},
        {"a palette query matching nothing selects nothing", PaletteState(), TextEdit::insert("qqqqxj"),
         with(PaletteState(), [](auto& p) { p.query = line("qqqqxj"); p.list = listAt(0, std::nullopt); })},
        {"the new branch name", NewBranchState(), TextEdit::insert("fix"),
         with(NewBranchState(), [](auto& p) { p.name = line("fix"); })},
        {"the new tag name", NewTagState(core::EditableText(), "c1"), TextEdit::insert("v1"),
         NewTagState(line("v1"), "c1")},
        {"the new worktree branch", with(NewWorktreeState(), [](auto& p) { p.repositoryPath = "/r"; }),
         TextEdit::insert("wt"),
         with(NewWorktreeState(), [](auto& p) { p.repositoryPath = "/r"; p.branch = line("wt"); })},
        {"a path edit clears the error and withdraws the offer to create",
         with(PathPromptState(true), [](auto& p) {
             // The prompt starts with an error, an offer to create and a check under way; the
             // expected prompt keeps only the check and the longer path.
             p.path = line("/x");
             p.error = core::Text::notARepository("/x");
             p.offersCreate = true;
             p.isChecking = true;
         }),
         TextEdit::insert("y"),
         with(PathPromptState(true), [](auto& p) { p.path = line("/xy"); p.isChecking = true; })},
        {"a co-author edit clears the error",
         with(CoAuthorPromptState(), [](auto& p) { p.error = core::Text::coAuthorInvalid(); }),
         TextEdit::insert("A"), with(CoAuthorPromptState(), [](auto& p) { p.input = line("A"); })},
        {"a cursor move in the clone address starts its list over",
         clone([](auto& p) { p.url = line("o"); }), TextEdit::moveLeft(),
         clone([](auto& p) { p.url = line("o", 0); p.list = listAt(0, 0); p.error.reset(); })},
        {"a clone address matching nothing selects nothing", clone([](auto&) {}), TextEdit::insert("zz"),
         clone([](auto& p) { p.url = line("zz"); p.list = listAt(0, std::nullopt); p.error.reset(); })},
        {"the clone destination keeps the list",
         clone([](auto& p) { p.field = ClonePromptState::Field::destination; }), TextEdit::insert("/x"),
         clone([](auto& p) {
             // The destination starts as /home from the constructor, so inserting /x gives /home/x
             // while the list keeps its second row selected.
             p.field = ClonePromptState::Field::destination;
             p.destination = line("/home/x");
             p.error.reset();
         })},
        {"nothing changes in the publish form while publishing",
         publish([](auto& p) { p.isPublishing = true; }), TextEdit::insert("x"),
         publish([](auto& p) { p.isPublishing = true; })},
        {"a key on the publish visibility clears the error only",
         publish([](auto& p) { p.field = PublishRepositoryState::Field::visibility; }), TextEdit::insert("x"),
         publish([](auto& p) { p.field = PublishRepositoryState::Field::visibility; p.error.reset(); })},
        {"the publish description",
         publish([](auto& p) { p.field = PublishRepositoryState::Field::description; }), TextEdit::insert("d"),
         publish([](auto& p) {
             // Only the focused description takes the letter; the name stays tarv and the error is
             // cleared.
             p.field = PublishRepositoryState::Field::description;
             p.description = line("d");
             p.error.reset();
         })},
        {"the publish name", publish([](auto&) {}), TextEdit::insert("2"),
         publish([](auto& p) { p.name = line("tarv2"); p.error.reset(); })},
        {"the credential answer",
         CredentialPromptState(core::CredentialPrompt{7, core::CredentialPrompt::Kind::password, "Password:", std::nullopt}),
         TextEdit::insert("s3cret"),
         with(CredentialPromptState(core::CredentialPrompt{7, core::CredentialPrompt::Kind::password, "Password:", std::nullopt}),
              [](auto& p) { p.input = line("s3cret"); })},
        {"help has no field", Overlay::Help{}, TextEdit::insert("x"), Overlay::Help{}},
        {"a message has no field", Overlay::message(core::Text::raw("t"), core::Text::raw("b")), TextEdit::backspace(),
         Overlay::message(core::Text::raw("t"), core::Text::raw("b"))},
        {"the tag picker has no field", TagPickerState({core::Tag{"v1", "c1"}}), TextEdit::insert("x"),
         TagPickerState({core::Tag{"v1", "c1"}})},
    };
    // Each case starts with the summary focused, so an edit that escaped the overlay would show up
    // in the summary.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = pickerWorld();
        state.workspace->focus = WorkspaceFocus::summary;
        state.overlay = c.given;
        AppStoreHarness h(std::move(state));
        sendEdit(h, c.edit);
        // Whole-overlay equality catches any field that changed beyond the ones a case names.
        EXPECT_TRUE(h.state().overlay == c.expected);
        // No case starts a job: every text edit in an overlay is handled within the state.
        EXPECT_TRUE(h.lastJobIds().empty());
        EXPECT_TRUE(h.state().workspace->summary.isEmpty()) << "an open overlay takes every edit";
    }
}

// With no workspace there are no branch rows, so even a one-letter filter leaves nothing to
// select.
TEST(OverlayTextEditingTest, TheBranchFilterCountsNoRowsWithoutARepository) {
    AppState state;
    BranchPickerState picker;
    state.overlay = picker;
    AppStoreHarness h(std::move(state));
    sendEdit(h, TextEdit::insert("m"));
    // get_if gives null unless the overlay is still the branch picker, which the assertion
    // requires before the list is read.
    const auto* shown = std::get_if<BranchPickerState>(&h.state().overlay->value);
    ASSERT_NE(shown, nullptr);
    // Offset 0 with no selection is how these tests show an empty filtered list.
    EXPECT_EQ(shown->list, listAt(0, std::nullopt));
}

TEST(OverlayTextEditingTest, WithoutAnOverlayEditsGoToTheFocusedWorkspaceField) {
    struct Case {
        const char* name;
        WorkspaceFocus focus;
        bool filterFocused;
        std::string summary;
        std::string description;
        std::string filter;
    };
    // Only the files focus with the filter flag set sends the edit to the filter; the diff focus
    // ignores the flag, and the file list without it takes nothing.
    const Case cases[] = {
        {"summary", WorkspaceFocus::summary, false, "x", "", ""},
        {"description", WorkspaceFocus::description, false, "", "x", ""},
        {"focused filter", WorkspaceFocus::files, true, "", "", "x"},
        {"file list without the filter", WorkspaceFocus::files, false, "", "", ""},
        {"diff", WorkspaceFocus::diff, true, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        state.workspace->focus = c.focus;
        // The flag is set even for the diff case, to show that the focus, not the flag alone,
        // decides.
        state.workspace->changes.isFilterFocused = c.filterFocused;
        AppStoreHarness h(std::move(state));
        sendEdit(h, TextEdit::insert("x"));
        const WorkspaceState& w = *h.state().workspace;
        EXPECT_EQ(w.summary.text(), c.summary);
        EXPECT_EQ(w.description.text(), c.description);
        EXPECT_EQ(w.changes.filter.text(), c.filter);
        // Typing into a workspace field starts no job in any case.
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

// While a commit (or amend) waits or runs the box shows what it commits:
// an edit of the summary or description is refused and said, so nothing
// typed meanwhile is cleared with it when it lands; a cursor move still
// moves, and once the commit has ended the box takes edits again.
TEST(OverlayTextEditingTest, TheMessageTakesNoEditWhileItsCommitWaitsOrRuns) {
    struct Case {
        const char* name;
        WorkspaceFocus focus;
        bool committing;
        TextEdit edit;
        std::string summary;
        std::string description;
        // The cursor expected in whichever of the two fields has focus after the edit.
        std::int64_t cursor;
        // Whether the kept-while-committing toast is raised.
        bool said;
    };
    // The summary starts as typed, five characters with its cursor at 5: a refused insert or
    // backspace leaves it at 5, a cursor move takes it to 4; body puts the description cursor at
    // 4; with no commit, inserting " more" makes typed more and the cursor 10.
    const Case cases[] = {
        {"typed into the summary", WorkspaceFocus::summary, true, TextEdit::insert(" more"), "typed", "body", 5, true},
        {"typed into the description", WorkspaceFocus::description, true, TextEdit::insert("x"), "typed", "body", 4,
         true},
        {"deleted from the summary", WorkspaceFocus::summary, true, TextEdit::backspace(), "typed", "body", 5, true},
        {"a cursor move", WorkspaceFocus::summary, true, TextEdit::moveLeft(), "typed", "body", 4, false},
        {"no commit under way", WorkspaceFocus::summary, false, TextEdit::insert(" more"), "typed more", "body", 10,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        state.workspace->focus = c.focus;
        // isCommitting is the only thing that differs between the refusing cases and the last one.
        state.workspace->isCommitting = c.committing;
        state.workspace->summary = core::EditableText("typed", false);
        state.workspace->description = core::EditableText("body", true);
        AppStoreHarness h(std::move(state));
        sendEdit(h, c.edit);
        const WorkspaceState& w = *h.state().workspace;
        EXPECT_EQ(w.summary.text(), c.summary);
        EXPECT_EQ(w.description.text(), c.description);
        // Reads the cursor of the focused field, since only that field could have moved.
        EXPECT_EQ((c.focus == WorkspaceFocus::summary ? w.summary : w.description).cursor(), c.cursor);
        // The toast must both exist and carry this text; a cursor move, or an edit with no commit,
        // must not raise it.
        EXPECT_EQ(h.state().toast && h.state().toast->text == core::Text::messageKeptWhileCommitting(), c.said);
    }
}

TEST(OverlayTextEditingTest, APasteIsOneInsertionIntoTheFocusedField) {
    AppState state = withWorkspace();
    state.onboarding.step = OnboardingState::Step::done();
    state.workspace->focus = WorkspaceFocus::description;
    // Built with true and holding ab, with the cursor placed between a and b.
    state.workspace->description = core::EditableText("ab", true);
    state.workspace->description.setCursor(1);
    AppStoreHarness h(std::move(state));
    // The pasted text is 13 characters, its newline included, and arrives as one action rather
    // than one edit per character.
    h.send(AppAction::Pasted{"line 1\nline 2"});
    EXPECT_EQ(h.state().workspace->description.text(), "aline 1\nline 2b");
    // The whole paste lands at cursor 1, and the cursor ends after it at 1 + 13 = 14.
    EXPECT_EQ(h.state().workspace->description.cursor(), 14);
}

TEST(OverlayTextEditingTest, TheIdentityFormTakesEditsOnlyAtItsStep) {
    AppState identity;
    identity.onboarding.step = OnboardingState::Step::identity();
    identity.onboarding.focusedField = OnboardingState::Field::email;
    // The error set beforehand shows that typing clears it.
    identity.onboarding.validationError = OnboardingState::ValidationError::invalidEmail;
    AppStoreHarness h(identity);
    // The email field has focus, so the whole insertion goes there and the name stays empty.
    sendEdit(h, TextEdit::insert("a@b.c"));
    EXPECT_EQ(h.state().onboarding.email.text(), "a@b.c");
    EXPECT_EQ(h.state().onboarding.name.text(), "");
    EXPECT_FALSE(h.state().onboarding.validationError);
    EXPECT_TRUE(h.lastJobIds().empty());

    // A copy of the identity state differing only in its step, so any change seen below comes from
    // the step alone.
    AppState checking = identity;
    checking.onboarding.step = OnboardingState::Step::checking();
    AppStoreHarness other(checking);
    sendEdit(other, TextEdit::insert("a@b.c"));
    AppState after = other.state();
    // now is copied across from the original so the equality covers every other field.
    after.now = checking.now;
    EXPECT_TRUE(after == checking);
}

TEST(OverlayTextEditingTest, AnEditReachingNoFieldChangesNothing) {
    // Onboarding is done and the launch handled, but there is no workspace and no overlay, so the
    // edit has no field to reach.
    AppState welcome;
    welcome.onboarding.step = OnboardingState::Step::done();
    welcome.launchHandled = true;
    AppStoreHarness h(welcome);
    sendEdit(h, TextEdit::insert("x"));
    AppState after = h.state();
    after.now = welcome.now;
    EXPECT_TRUE(after == welcome);
    // An edit that reaches nothing also starts no job.
    EXPECT_TRUE(h.lastJobIds().empty());
}

TEST(OverlayTextEditingTest, TheChangesListFollowsItsFilter) {
    struct Case {
        const char* name;
        std::string filterBefore;
        TextEdit edit;
        std::optional<std::string> selectedPath;
        core::ListScroll list;
        Ids jobs;
    };
    // With a.txt, b.txt and c.md: txt keeps a.txt and b.txt, so b.txt stays at row 1; .md shows
    // only c.md, so the selection moves to row 0 and a diff job loads it; zz shows nothing; a
    // cursor move leaves the filter text, selection and even the offset 2 untouched.
    const Case cases[] = {
        {"the selected file still shown stays selected", "", TextEdit::insert("txt"), "b.txt", listAt(0, 1), {}},
        {"a hidden selection moves to the first shown file", "", TextEdit::insert(".md"), "c.md", listAt(0, 0),
         {"diff"}},
        {"a filter hiding every file clears the selection", "", TextEdit::insert("zz"), std::nullopt,
         listAt(0, std::nullopt), {}},
        {"a cursor move changes nothing", "md", TextEdit::moveLeft(), "b.txt", listAt(2, 1), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = withWorkspace();
        state.onboarding.step = OnboardingState::Step::done();
        WorkspaceState& w = *state.workspace;
        // Three files, two of one extension and one of another, so a filter can keep, move or
        // clear the selection.
        w.status = statusOf(Paths{"a.txt", "b.txt", "c.md"});
        w.isStatusLoaded = true;
        w.changes.selectedPath = "b.txt";
        // Offset 2 and row 1 are starting values that only a real filter change resets to offset
        // 0.
        w.changes.list = listAt(2, 1);
        w.changes.filter = line(c.filterBefore);
        w.changes.isFilterFocused = true;
        // The diff shows the selected b.txt, so clearing the selection must clear this view too.
        w.changes.diff.path = "b.txt";
        AppStoreHarness h(std::move(state));
        sendEdit(h, c.edit);
        const ChangesState& changes = h.state().workspace->changes;
        EXPECT_EQ(changes.selectedPath, c.selectedPath);
        EXPECT_EQ(changes.list, c.list);
        // A diff job starts only when the selection moves to another shown file; keeping b.txt or
        // clearing the selection starts none.
        EXPECT_EQ(h.lastJobIds(), c.jobs);
        if (!c.selectedPath) {
            // The diff is reset to a freshly constructed view so no stale b.txt diff remains after
            // every file is hidden.
            EXPECT_TRUE(changes.diff == DiffViewState(false));
        }
    }
}

}  // namespace
}  // namespace tarv::features

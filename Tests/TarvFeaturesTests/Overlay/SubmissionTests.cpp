// Submitting the open prompt through the Store: validation, path rules,
// what changes at once and which job starts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {
namespace {

using tarv::testing::AppStoreHarness;
using Strings = std::vector<std::string>;

// Sends the Submitted action to each kind of prompt overlay through an AppStoreHarness and checks
// the state that results, the job ids started, and the calls made on the fake repository. The
// helpers build a workspace on "/r" with branches "main" and "topic", put an overlay over a state,
// and wrap typed text. expectSameAsDirect runs a second harness on the same state with the overlay
// closed and sends the matching workspace action, so a prompt is checked only as a translation
// into that action. Tests that follow a job call runJob and then drain, so the action the job
// sends back is also reduced.
const AppAction submitted = OverlayAction::Submitted{};

// The fake file store's home folder.
const std::string home = "/home/test";

AppState workspaceState() {
    AppState state;
    // The workspace is opened at "/r" and named "r", with "main" checked out and listed as the
    // current branch.
    WorkspaceState& w = state.workspace.emplace("/r", "r", std::nullopt);
    w.status.branch.head = "main";
    w.branches = {core::Branch{.name = "main", .isCurrent = true}, core::Branch{.name = "topic"}};
    return state;
}

AppState withOverlay(AppState state, Overlay overlay) {
    state.overlay = std::move(overlay);
    return state;
}

core::EditableText typed(const std::string& text) { return core::EditableText(text, false); }

// The outcome of sending `action` to the same state with the overlay closed.
void expectSameAsDirect(AppStoreHarness& h, AppState state, AppAction action) {
    // The overlay is closed on the copy only; the caller's state and harness keep theirs.
    state.overlay.reset();
    AppStoreHarness direct(state);
    direct.send(std::move(action));
    AppState expected = direct.state();
    // The clock is copied over so that a difference in `now` between the two harnesses does not
    // fail the comparison.
    expected.now = h.state().now;
    EXPECT_TRUE(h.state() == expected);
    EXPECT_EQ(h.lastJobIds(), direct.lastJobIds());
}

template <class Prompt>
const Prompt* openPrompt(const AppStoreHarness& h) {
    // Null when no overlay is open or the open one is of another kind.
    return h.state().overlay ? std::get_if<Prompt>(&h.state().overlay->value) : nullptr;
}

TEST(SubmissionTest, AddRepositoryChecksThePathAfterTheHomeRule) {
    struct Case {
        const char* name;
        const char* typed;
        std::optional<std::string> checked;  // none: nothing starts
    };
    const Case cases[] = {
        {"a lone tilde is home", "~", home},
        {"tilde slash is inside home", "~/code/app", home + "/code/app"},
        {"blanks around are trimmed", "  /srv/my repo  ", "/srv/my repo"},
        {"a tilde glued to a name is a name", "~bob/x", "~bob/x"},
        {"a relative path is kept", "code/app", "code/app"},
        {"only blanks do nothing", "   ", std::nullopt},
        {"nothing typed does nothing", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Built with false here; the create test below builds it with true, and there the
        // submission ends in initRepository.
        PathPromptState prompt(false);
        prompt.path = typed(c.typed);
        // A stale error and offer are set so the test can see that a started check clears both.
        prompt.error = core::Text::notARepository("old");
        prompt.offersCreate = true;
        AppStoreHarness h(withOverlay(AppState(), prompt));
        h.send(submitted);
        const PathPromptState* open = openPrompt<PathPromptState>(h);
        ASSERT_TRUE(open);
        // Blank input leaves the prompt exactly as it was, stale error and offer included.
        if (!c.checked) {
            EXPECT_TRUE(h.lastJobIds().empty());
            EXPECT_TRUE(*open == prompt);
            continue;
        }
        // E.g. "~/code/app" becomes "/home/test/code/app" before the check, while "~bob/x" is left
        // as it is because the tilde is not followed by a slash.
        EXPECT_EQ(h.lastJobIds(), Strings{"pathCheck"});
        EXPECT_TRUE(open->isChecking);
        EXPECT_FALSE(open->error);
        EXPECT_FALSE(open->offersCreate);
        h.runJob("pathCheck");
        EXPECT_EQ(h.fakes.repository->calls(), Strings{"repositoryRoot " + *c.checked});
        // With no root set on the fake, the check reports back PathChecked with no root.
        h.drain();
        EXPECT_EQ(h.lastOutcome().action, AppAction(OverlayAction::PathChecked{std::nullopt}));
    }
}

// A folder git refuses to read (one owned by another user) is not "no
// repository": the prompt shows git's reason and advice, and offers no new
// repository there. Nor is a git folder without a working tree: the prompt
// says it is one, and nothing is made there. Other failures of the check
// still count as none.
TEST(SubmissionTest, AFolderGitRefusesShowsGitsReasonInsteadOfNotARepository) {
    // Git's own message, which the prompt must show word for word.
    const std::string refusal =
        "fatal: detected dubious ownership in repository at '/srv/r'\n"
        "To add an exception for this directory, call:\n\n\tgit config --global --add safe.directory /srv/r";
    struct Case {
        const char* name;
        std::exception_ptr failure;
        std::optional<core::Text> error;
        bool offersCreate;
    };
    const Case cases[] = {
        {"refused by git", std::make_exception_ptr(core::GitError::commandFailed("git rev-parse", 128, refusal)),
         core::Text::raw(refusal), false},
        {"a git folder", std::make_exception_ptr(core::GitError::noWorkingTree("/srv/r")),
         core::Text::gitFolderWithoutWorkingTree("/srv/r"), false},
        {"git not found", std::make_exception_ptr(core::GitError::gitNotFound()), core::Text::notARepository("/srv/r"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathPromptState prompt(false);
        prompt.path = typed("/srv/r");
        AppStoreHarness h(withOverlay(AppState(), prompt));
        // Makes repositoryRoot throw this case's failure when the check runs.
        h.fakes.repository->failWith("repositoryRoot", c.failure);
        h.send(submitted);
        h.runJob("pathCheck");
        h.drain();
        const PathPromptState* open = openPrompt<PathPromptState>(h);
        ASSERT_TRUE(open);
        EXPECT_FALSE(open->isChecking);
        EXPECT_EQ(open->error, c.error);
        EXPECT_EQ(open->offersCreate, c.offersCreate);
        // No workspace is opened whichever way the check fails.
        EXPECT_FALSE(h.state().workspace);
        // ⌃N makes a repository only where one is offered.
        h.send(OverlayAction::CreateRepositoryInstead{});
        // Only the "git not found" case offers a new repository, so only there does ⌃N start
        // another pathCheck.
        EXPECT_EQ(h.lastJobIds(), c.offersCreate ? Strings{"pathCheck"} : Strings{});
    }
}

TEST(SubmissionTest, ASecondAddRepositorySubmitWhileCheckingStartsNothing) {
    PathPromptState prompt(false);
    prompt.path = typed("/a");
    AppStoreHarness h(withOverlay(AppState(), prompt));
    // The second submit arrives while the first check is still marked as running.
    h.send(submitted);
    h.send(submitted);
    EXPECT_EQ(h.jobsWithID("pathCheck").size(), 1u);
    // The second send started nothing, so its job list is empty.
    EXPECT_TRUE(h.lastJobIds().empty());
}

TEST(SubmissionTest, CreatingARepositoryReportsItsRootOrWhyNot) {
    struct Case {
        const char* name;
        std::optional<std::string> root;
        bool initFails;
        bool cancelled;
        std::optional<AppAction> sent;
    };
    const Case cases[] = {
        {"created: its root", "/new", false, false, AppAction(OverlayAction::RepositoryCreated{"/new"})},
        {"created, no root found: the path", std::nullopt, false, false,
         AppAction(OverlayAction::RepositoryCreated{"/new/sub"})},
        {"failed", std::nullopt, true, false,
         AppAction(OverlayAction::CreateRepositoryFailed{core::Text::raw("denied")})},
        {"failed after cancelling: silent", std::nullopt, true, true, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PathPromptState prompt(true);
        prompt.path = typed("/new/sub");
        AppStoreHarness h(withOverlay(AppState(), prompt));
        // The root the check finds: "/new" is reported as it is, and with none the typed path
        // "/new/sub" is reported instead.
        h.fakes.repository->answers.repositoryRoot = c.root;
        // initRepository throws, and its message "denied" is reported as raw text.
        if (c.initFails) h.fakes.repository->fail("initRepository", core::GitError::invalidArgument("denied"));
        h.send(submitted);
        // Cancelling before the job runs makes the failure send nothing.
        if (c.cancelled) h.store().cancelEffects();
        // The count is taken now, so only actions the job sends back are counted.
        const std::size_t before = h.reducedActions().size();
        h.runJob("pathCheck");
        h.drain();
        const auto actions = h.reducedActions();
        if (!c.sent) {
            EXPECT_EQ(actions.size(), before);
            continue;
        }
        ASSERT_EQ(actions.size(), before + 1);
        EXPECT_EQ(actions.back(), *c.sent);
        // initRepository always gets the typed path, even when the root found differs from it.
        EXPECT_EQ(h.fakes.repository->calls("initRepository"), Strings{"initRepository /new/sub"});
    }
}

TEST(SubmissionTest, NewBranchNamesAreSanitisedThenCreatedOrRenamed) {
    struct Case {
        const char* name;
        NewBranchState prompt;
        const char* typed;
        std::optional<AppAction> direct;  // none: the prompt just closes
        bool staysOpen;
    };
    // E.g. " my new branch " is trimmed, then its inner blanks become dashes, giving
    // "my-new-branch"; "topic two" renamed from "topic" gives "topic-two".
    const Case cases[] = {
        {"inner blanks become dashes", NewBranchState(), " my new branch ",
         AppAction(WorkspaceAction::CreateBranch{"my-new-branch", std::nullopt}), false},
        {"from a commit", NewBranchState("abc123"), "fix",
         AppAction(WorkspaceAction::CreateBranch{"fix", "abc123"}), false},
        {"an invalid name keeps the prompt", NewBranchState(), "bad..name", std::nullopt, true},
        {"renamed", NewBranchState(std::nullopt, "topic"), "topic two",
         AppAction(WorkspaceAction::RenameBranch{"topic", "topic-two"}), false},
        {"renamed to the same sanitised name", NewBranchState(std::nullopt, "topic"), "  topic ", std::nullopt,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NewBranchState prompt = c.prompt;
        prompt.name = typed(c.typed);
        const AppState state = withOverlay(workspaceState(), prompt);
        AppStoreHarness h(state);
        h.send(submitted);
        if (c.staysOpen) {
            // A name that is still invalid after sanitising leaves the prompt unchanged.
            EXPECT_TRUE(h.state().overlay == Overlay(prompt));
            EXPECT_TRUE(h.lastJobIds().empty());
        } else if (!c.direct) {
            // Renaming to the name the branch already has only closes the prompt; nothing else in
            // the state changes.
            AppState expected = state;
            expected.overlay.reset();
            expected.now = h.state().now;
            EXPECT_TRUE(h.state() == expected);
            EXPECT_TRUE(h.lastJobIds().empty());
        } else {
            expectSameAsDirect(h, state, *c.direct);
        }
    }
}

TEST(SubmissionTest, CoAuthorsAreParsedAndAddedOnce) {
    struct Case {
        const char* name;
        const char* typed;
        std::vector<core::CoAuthor> before;
        std::vector<core::CoAuthor> after;
        std::optional<core::Text> error;  // set: the prompt stays open with it
        bool committing = false;          // the box is locked: a toast says so
    };
    const core::CoAuthor ann{"Ann", "ann@example.com"};
    const core::CoAuthor bob{"Bob", "bob@example.com"};
    const Case cases[] = {
        {"added at the end", "Ann <ann@example.com>", {bob}, {bob, ann}, std::nullopt},
        {"already there", " Ann <ann@example.com> ", {ann, bob}, {ann, bob}, std::nullopt},
        {"not a co-author", "Ann ann@example.com", {bob}, {bob}, core::Text::coAuthorInvalid()},
        {"while a commit waits with the others", "Ann <ann@example.com>", {bob}, {bob}, std::nullopt, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppState state = workspaceState();
        state.workspace->coAuthors = c.before;
        state.workspace->isCommitting = c.committing;
        CoAuthorPromptState prompt;
        prompt.input = typed(c.typed);
        AppStoreHarness h(withOverlay(state, prompt));
        h.send(submitted);
        EXPECT_EQ(h.state().workspace->coAuthors, c.after);
        EXPECT_EQ(h.lastJobIds(), c.committing ? std::vector<std::string>{"toast"} : std::vector<std::string>{});
        if (c.error) {
            const CoAuthorPromptState* open = openPrompt<CoAuthorPromptState>(h);
            ASSERT_TRUE(open);
            EXPECT_EQ(open->error, c.error);
        } else {
            EXPECT_FALSE(h.state().overlay);
        }
    }
}

TEST(SubmissionTest, ATagIsCreatedUnderItsTrimmedName) {
    // "  v1.0 " is trimmed to "v1.0" and tagged at "abc".
    const AppState state = withOverlay(workspaceState(), NewTagState(typed("  v1.0 "), "abc"));
    AppStoreHarness h(state);
    h.send(submitted);
    expectSameAsDirect(h, state, WorkspaceAction::CreateTag{"v1.0", "abc"});

    // An inner blank is not turned into a dash for tags as it is for branches; the prompt is kept
    // unchanged.
    const AppState invalid = withOverlay(workspaceState(), NewTagState(typed("v 1"), "abc"));
    AppStoreHarness kept(invalid);
    kept.send(submitted);
    EXPECT_TRUE(kept.state().overlay == invalid.overlay);
}

TEST(SubmissionTest, ANewWorktreeLeavesAnEmptyPickerWhileItIsAdded) {
    const NewWorktreeState prompt(typed(" feature/x "), "/r");
    AppStoreHarness h(withOverlay(workspaceState(), prompt));
    h.send(submitted);
    // The prompt is replaced at once by an empty worktree picker with nothing selected.
    EXPECT_TRUE(h.state().overlay ==
                Overlay(WorktreePickerState({}, core::ListScroll{.offset = 0, .selected = std::nullopt})));

    // The expected job ids are taken from addWorktree called straight on a fresh reducer, with "-"
    // standing for a job that has no id.
    tarv::testing::FakePorts fakes;
    AppState expected = withOverlay(workspaceState(), WorktreePickerState({}, core::ListScroll{}));
    const AppEffect effect = AppReducer(fakes.dependencies()).addWorktree(expected, prompt);
    Strings ids;
    for (const auto& job : effect.jobs) ids.push_back(job.id.value_or("-"));
    EXPECT_EQ(h.lastJobIds(), ids);

    // An inner blank and an empty name are both refused, and the prompt stays unchanged.
    for (const char* name : {"bad name", ""}) {
        SCOPED_TRACE(name);
        const NewWorktreeState refused(typed(name), "/r");
        AppStoreHarness k(withOverlay(workspaceState(), refused));
        k.send(submitted);
        EXPECT_TRUE(k.state().overlay == Overlay(refused));
        EXPECT_TRUE(k.lastJobIds().empty());
    }
    // With no workspace open, nothing is added and the prompt stays.
    AppStoreHarness noRepository(withOverlay(AppState(), prompt));
    noRepository.send(submitted);
    EXPECT_TRUE(noRepository.state().overlay == Overlay(prompt));
}

// The clone prompt: the address as the rules rebuild it, the folder it goes
// into, and the inputs that keep the prompt open with an error. A
// destination that is empty or blank, or an address whose folder name is
// empty, "." or "..", must never clone into "/" + name or outside the folder;
// nor may one named ".git" (in any case, trailing dots) become the git
// folder of a repository in the destination.
TEST(SubmissionTest, CloneAddressesDestinationsAndRefusals) {
    struct Case {
        const char* name;
        const char* url;
        const char* destination;
        std::optional<std::string> hostedFullName;  // a row of the user's repositories, selected
        std::optional<std::string> cloneURL;        // none: refused
        std::string target;
        std::optional<core::Text> error;
    };
    // The folder is the address's last part without ".git": "team/app.git" gives "app" and "a/b/c"
    // gives "c".
    const Case cases[] = {
        {"owner/name is rebuilt as https", "o/r", "/dev", std::nullopt, "https://github.com/o/r.git", "/dev/r",
         std::nullopt},
        {"an scp address is cloned as typed", "git@example.com:team/app.git", "/dev", std::nullopt,
         "git@example.com:team/app.git", "/dev/app", std::nullopt},
        {"an https address is cloned as typed", "https://example.com/a/b/c", "/dev", std::nullopt,
         "https://example.com/a/b/c", "/dev/c", std::nullopt},
        {"a lone tilde destination is home", "o/r", " ~ ", std::nullopt, "https://github.com/o/r.git", home + "/r",
         std::nullopt},
        {"tilde slash destination", "o/r", "~/src", std::nullopt, "https://github.com/o/r.git", home + "/src/r",
         std::nullopt},
        {"a selected hosted repository", "r", "/dev", "o/rep", "https://github.com/o/rep.git", "/dev/rep",
         std::nullopt},
        {"not an address", "no address here", "/dev", std::nullopt, std::nullopt, "", core::Text::cloneInvalidURL()},
        {"an empty destination", "o/r", "", std::nullopt, std::nullopt, "", core::Text::cloneInvalidDestination()},
        {"a blank destination", "o/r", "   ", std::nullopt, std::nullopt, "",
         core::Text::cloneInvalidDestination()},
        {"a hosted repository named ..", "", "/dev", "o/..", std::nullopt, "", core::Text::cloneFolderNameRefused()},
        {"a hosted repository named .", "", "/dev", "o/.", std::nullopt, "", core::Text::cloneFolderNameRefused()},
        {"a hosted repository named .git", "", "/dev", "victim/.git", std::nullopt, "",
         core::Text::cloneFolderNameRefused()},
        {"a hosted repository named .GIT.", "", "/dev", "victim/.GIT.", std::nullopt, "",
         core::Text::cloneFolderNameRefused()},
        {"an address ending in /.git.git", "https://example.com/victim/.git.git", "/dev", std::nullopt, std::nullopt,
         "", core::Text::cloneFolderNameRefused()},
        {"owner/.Git.git typed", "victim/.Git.git", "/dev", std::nullopt, std::nullopt, "",
         core::Text::cloneFolderNameRefused()},
        {"an scp address ending in /.git.git", "git@example.com:victim/.git.git", "/dev", std::nullopt,
         std::nullopt, "", core::Text::cloneFolderNameRefused()},
        {"a folder that only starts with .git", "o/.github", "/dev", std::nullopt, "https://github.com/o/.github.git",
         "/dev/.github", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClonePromptState prompt(c.destination);
        prompt.url = typed(c.url);
        // Loads a one-row list of the user's repositories and selects that row; its clone address
        // is built from the full name.
        if (c.hostedFullName) {
            core::GitHubRepository hosted;
            hosted.fullName = *c.hostedFullName;
            hosted.cloneURL = "https://github.com/" + *c.hostedFullName + ".git";
            prompt.remote = GitHubRepositoryList::loaded({hosted});
            prompt.list.selected = 0;
        }
        // A stale error, which a started clone must clear and a refusal must replace.
        prompt.error = core::Text::raw("earlier");
        AppStoreHarness h(withOverlay(workspaceState(), prompt));
        h.send(submitted);
        const ClonePromptState* open = openPrompt<ClonePromptState>(h);
        ASSERT_TRUE(open);
        if (!c.cloneURL) {
            EXPECT_FALSE(open->isCloning);
            EXPECT_EQ(open->error, c.error);
            EXPECT_TRUE(h.lastJobIds().empty());
            continue;
        }
        EXPECT_TRUE(open->isCloning);
        EXPECT_FALSE(open->error);
        EXPECT_EQ(h.lastJobIds(), Strings{"clone"});
        h.runJob("clone");
        // The clone gets the address and the target folder, joined by a space in the fake's call
        // record.
        EXPECT_EQ(h.fakes.repository->calls("clone"), Strings{"clone " + *c.cloneURL + " " + c.target});
    }
}

TEST(SubmissionTest, ACloneRunningRefusesAnotherSubmit) {
    ClonePromptState prompt("/dev");
    prompt.url = typed("o/r");
    AppStoreHarness h(withOverlay(workspaceState(), prompt));
    // The second submit comes while the first clone is still marked as cloning.
    h.send(submitted);
    h.send(submitted);
    EXPECT_EQ(h.jobsWithID("clone").size(), 1u);
    EXPECT_TRUE(h.lastJobIds().empty());
}

TEST(SubmissionTest, NothingToSubmitInPickersAndSheets) {
    // Help, the palette, pickers and the discard sheet take no submission; the state must stay the
    // same apart from the clock.
    for (const Overlay& overlay : {Overlay(Overlay::Help{}), Overlay(RepositoryPickerState()), Overlay(PaletteState()),
                                   Overlay(StashPickerState({})), Overlay(Overlay::ConfirmDiscard{})}) {
        // The overlay kind is shown as a number in the failure trace.
        SCOPED_TRACE(static_cast<int>(overlay.kind()));
        const AppState state = withOverlay(workspaceState(), overlay);
        AppStoreHarness h(state);
        h.send(submitted);
        AppState expected = state;
        expected.now = h.state().now;
        EXPECT_TRUE(h.state() == expected);
        EXPECT_TRUE(h.lastJobIds().empty());
    }
}

}  // namespace
}  // namespace tarv::features

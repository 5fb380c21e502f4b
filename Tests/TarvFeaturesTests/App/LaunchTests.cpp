// The launch: five jobs at once, and the start repository opened exactly
// once when its three gates have opened, in any order.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "Support/ModelFixtures.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/Overlay/Overlay.hpp"

namespace tarv::features {
namespace {

using testing::AppStoreHarness;
using testing::commitWithID;
using Ids = std::vector<std::string>;

// The job ids that a reduction must start, in exactly this order, for opens() to count it as an
// open. The comparison is whole-vector equality, so a reduction that starts these jobs in another
// order or with an extra job is not counted.
const Ids openJobs{"status", "openingRest", "watcher", "writeTurn", "autofetch", "registry", "settleLeftovers"};

// An environment report with every field filled: git path, version, identity, one credential
// helper and default branch. Sent as the onboarding gate, it is one of the three gates the start
// repository waits for.
core::EnvironmentReport completeReport() {
    core::EnvironmentReport report;
    report.gitPath = "/usr/bin/git";
    report.gitVersion = core::GitVersion{2, 39, 2};
    report.identity = core::Identity{"Ada", "ada@example.com"};
    report.credentialHelpers = {"cache"};
    report.defaultBranch = "main";
    return report;
}

// Builds a registry entry whose path is "/work/" plus the name, so entry("a") has path "/work/a"
// and name "a". The pruning tests rely on this when they mark "/work/a" missing and expect the
// notice to name "a".
core::RepositoryEntry entry(const std::string& name) {
    return core::RepositoryEntry{"/work/" + name, name, std::nullopt, 100, std::nullopt};
}

// How many reductions started the jobs of an open.
int opens(const AppStoreHarness& h) {
    // Scans the whole reduction log, so a second open anywhere after launch raises the count above
    // 1.
    int count = 0;
    for (const auto& reduction : h.log().reductions) {
        if (reduction.jobIds == openJobs) ++count;
    }
    return count;
}

// Of the five jobs the launch starts, only the fourth carries an id, "credentials". That is the
// job the prompt test later runs by that id.
TEST(LaunchTest, StartsTheFiveJobsAndChecksTheEnvironment) {
    AppStoreHarness h;
    h.send(AppAction::Launch{"/work/repo/src"});
    EXPECT_EQ(h.lastJobIds(), (Ids{"-", "-", "-", "credentials", "-"}));
    EXPECT_TRUE(h.state().onboarding.step.is<OnboardingState::Step::Checking>());
    EXPECT_EQ(h.state().phase(), AppState::Phase::onboarding);
}

TEST(LaunchTest, TheThreeGatesInEveryOrderOpenTheStartRepositoryExactlyOnce) {
    // The three gates are the onboarding report, the loaded registry and the resolved start
    // repository. The resolved path, "/work/repo", differs from the launch directory
    // "/work/repo/src".
    const std::array<AppAction, 3> gates{
        AppAction(OnboardingAction::reportLoaded(completeReport())),
        AppAction(AppAction::RegistryLoaded{{}}),
        AppAction(AppAction::StartRepositoryResolved{"/work/repo"}),
    };
    // The order starts sorted, so next_permutation visits all six orders before it returns false
    // and ends the loop.
    std::array<int, 3> order{0, 1, 2};
    do {
        // Prints the order as three digits, for example "201", so a failure names the order that
        // caused it.
        SCOPED_TRACE(::testing::Message() << order[0] << order[1] << order[2]);
        AppStoreHarness h;
        h.send(AppAction::Launch{"/work/repo/src"});
        h.send(gates[order[0]]);
        h.send(gates[order[1]]);
        // After two gates no open has been counted and the launch is not yet marked handled. Only
        // the third gate, whichever one it is, may open the repository.
        EXPECT_EQ(opens(h), 0);
        EXPECT_FALSE(h.state().launchHandled);
        h.send(gates[order[2]]);
        EXPECT_EQ(h.lastJobIds(), openJobs);
        ASSERT_TRUE(h.state().workspace);
        EXPECT_EQ(h.state().workspace->path, "/work/repo");
        EXPECT_EQ(h.state().phase(), AppState::Phase::workspace);

        // Later gate events (onboarding goes on, a repeated report) open nothing.
        h.send(OnboardingAction::skipTapped());
        h.send(gates[order[2]]);
        EXPECT_EQ(opens(h), 1);
    } while (std::next_permutation(order.begin(), order.end()));
}

// Nothing is sent by hand here. The fakes' answers flow through the launch's own jobs during
// settle(), and those answers pass the three gates.
TEST(LaunchTest, ThroughTheJobsTheStartRepositoryOpensAndLoads) {
    AppStoreHarness h;
    h.fakes.git->answers.report = completeReport();
    h.fakes.repository->answers.repositoryRoot = "/work/repo";
    h.fakes.repository->answers.commits = {commitWithID("c1"), commitWithID("c0")};
    h.send(AppAction::Launch{"/work/repo/src"});
    h.settle();
    ASSERT_TRUE(h.state().workspace);
    EXPECT_TRUE(h.state().onboarding.step.is<OnboardingState::Step::Done>());
    // The root lookup runs once, on the launch directory, and yields "/work/repo". History is then
    // read for that root, not for the subdirectory.
    EXPECT_EQ(h.fakes.repository->calls("repositoryRoot"), Ids{"repositoryRoot /work/repo/src"});
    EXPECT_EQ(h.fakes.repository->calls("history"), Ids{"history /work/repo 0 100"});
    EXPECT_EQ(opens(h), 1);
}

// A root lookup answering nullopt still opens the third gate. The launch counts as handled and
// ends on the welcome screen. The root lookup is the only repository call made.
TEST(LaunchTest, AStartDirectoryOutsideARepositoryGivesTheWelcomeScreenAndNoRepositoryJob) {
    AppStoreHarness h;
    h.fakes.git->answers.report = completeReport();
    h.fakes.repository->answers.repositoryRoot = std::nullopt;
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    EXPECT_EQ(h.state().phase(), AppState::Phase::welcome);
    EXPECT_TRUE(h.state().launchHandled);
    EXPECT_FALSE(h.state().workspace);
    EXPECT_EQ(opens(h), 0);
    EXPECT_EQ(h.fakes.repository->calls(), Ids{"repositoryRoot /tmp"});
}

// A failure counts as no repository: the welcome screen. Where git ran and
// refused the folder (a repository owned by another user), the welcome
// screen says why in git's words instead of leaving the user to guess; a
// git folder without a working tree is said to be one.
TEST(LaunchTest, AResolutionFailureCountsAsNoRepository) {
    // Git's own refusal text. The second case checks that two phrases of it, the reason and the
    // safe.directory hint, reach the welcome message.
    const std::string refused =
        "fatal: detected dubious ownership in repository at '/work/repo'\n"
        "To add an exception for this directory, call:\n\n\tgit config --global --add safe.directory /work/repo";
    struct Case {
        const char* name;
        core::GitError error;
        std::vector<std::string> says;  // empty: no message
    };
    // The three cases differ only in the error the root lookup throws. Only the missing-git case
    // expects no message overlay.
    const Case cases[] = {
        {"git missing", core::GitError::gitNotFound(), {}},
        {"git refused the folder", core::GitError::commandFailed("git rev-parse --show-toplevel", 128, refused),
         {"dubious ownership", "safe.directory /work/repo"}},
        {"a git folder", core::GitError::noWorkingTree("/work/repo"),
         {"/work/repo is a git folder without a working tree"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppStoreHarness h;
        h.fakes.git->answers.report = completeReport();
        h.fakes.repository->fail("repositoryRoot", c.error);
        h.send(AppAction::Launch{"/work/repo"});
        h.settle();
        EXPECT_TRUE(h.state().startResolved);
        EXPECT_EQ(h.state().startRepositoryPath, std::nullopt);
        EXPECT_EQ(h.state().phase(), AppState::Phase::welcome);
        EXPECT_EQ(opens(h), 0);
        // Null when there is no overlay, or when the overlay holds something other than a Message.
        const auto* message = h.state().overlay ? std::get_if<Overlay::Message>(&h.state().overlay->value) : nullptr;
        // Asserts that a message appears exactly when the case lists words to find. Without a
        // message, the loop moves to the next case.
        ASSERT_EQ(message != nullptr, !c.says.empty());
        if (!message) continue;
        const std::string body = message->body.english();
        // Each expected phrase must appear somewhere in the English body. The full body is printed
        // on failure.
        for (const auto& words : c.says) EXPECT_NE(body.find(words), std::string::npos) << body;
    }
}

// A git that fails as soon as it starts (a broken global configuration)
// fails the launch's other reads through it too. Retry once it is mended
// reads them again: the start repository opens and the registry is there.
TEST(LaunchTest, RetryAfterGitFailedAtStartReadsTheStartFolderAndTheRegistryAgain) {
    // One failure shared by all three fakes, standing in for a git that fails on every command.
    const auto broken =
        core::GitError::gitFailing("/usr/bin/git", "fatal: bad config line 1 in file /home/ada/.gitconfig");
    AppStoreHarness h;
    // All three launch reads fail. The answers set just below only take effect after succeed()
    // lifts these failures for the retry.
    h.fakes.git->fail("probeEnvironment", broken);
    h.fakes.repository->fail("repositoryRoot", broken);
    h.fakes.registry->fail("load", broken);
    h.fakes.repository->answers.repositoryRoot = "/work/repo";
    h.fakes.registry->answers.entries = {entry("a")};
    h.send(AppAction::Launch{"/work/repo/src"});
    h.settle();
    ASSERT_TRUE(h.state().onboarding.step.is<OnboardingState::Step::Failed>());

    h.fakes.git->succeed("probeEnvironment");
    h.fakes.git->answers.report = completeReport();
    h.fakes.repository->succeed("repositoryRoot");
    h.fakes.registry->succeed("load");
    h.send(OnboardingAction::retryTapped());
    h.settle();
    ASSERT_TRUE(h.state().workspace);
    EXPECT_EQ(h.state().workspace->path, "/work/repo");
    // The start folder is resolved twice from the same launch directory: once at launch and once
    // on Retry.
    EXPECT_EQ(h.fakes.repository->calls("repositoryRoot"),
              (Ids{"repositoryRoot /work/repo/src", "repositoryRoot /work/repo/src"}));
    // The registry, with the start repository the open added.
    ASSERT_EQ(h.state().repositories.size(), 2u);
    EXPECT_EQ(h.state().repositories.front(), entry("a"));
    EXPECT_EQ(opens(h), 1);
}

// Answers of the reads made while git failed that land after Retry are set
// aside: the launch goes on with the new ones only.
TEST(LaunchTest, AnswersOfTheFailedStartLandingAfterRetryAreSetAside) {
    AppStoreHarness h;
    h.send(AppAction::Launch{"/work/repo/src"});
    // No settle() in this test. Every answer is sent by hand, so the answers of the two rounds can
    // be interleaved.
    h.send(OnboardingAction::probeFailed("git fails as soon as it starts"));
    h.send(OnboardingAction::retryTapped());
    // Retry's reduction starts three jobs, none of them with an id.
    EXPECT_EQ(h.lastJobIds(), (Ids{"-", "-", "-"}));
    // These answers carry 0, which marks the round before Retry. They are set aside, so even with
    // a report loaded nothing is handled and the error text shows no overlay.
    h.send(AppAction::RegistryLoaded{{}, 0});
    h.send(AppAction::StartRepositoryResolved{std::nullopt, core::Text::raw("fatal: bad config line 1"), 0});
    h.send(OnboardingAction::reportLoaded(completeReport()));
    EXPECT_FALSE(h.state().launchHandled);
    EXPECT_FALSE(h.state().overlay);

    // These answers carry 1, which marks the Retry round. They complete the gates and the
    // repository opens.
    h.send(AppAction::RegistryLoaded{{entry("a")}, 1});
    h.send(AppAction::StartRepositoryResolved{"/work/repo", std::nullopt, 1});
    ASSERT_TRUE(h.state().workspace);
    EXPECT_EQ(h.state().workspace->path, "/work/repo");
    // The registry, with the start repository the open added.
    ASSERT_EQ(h.state().repositories.size(), 2u);
    EXPECT_EQ(h.state().repositories.front(), entry("a"));
}

// A workspace chosen and checked before the gates open. Once the gates open, the launch is marked
// handled but starts no jobs, and the chosen path stays.
TEST(LaunchTest, AWorkspaceAlreadyOpenIsNotReplacedByTheStartRepository) {
    AppStoreHarness h;
    h.send(AppAction::Launch{"/work/start"});
    h.send(AppAction::RepositoryChecked{"/work/chosen", true});
    h.send(OnboardingAction::reportLoaded(completeReport()));
    h.send(AppAction::RegistryLoaded{{}});
    h.send(AppAction::StartRepositoryResolved{"/work/start"});
    EXPECT_TRUE(h.state().launchHandled);
    EXPECT_TRUE(h.lastJobIds().empty());
    EXPECT_EQ(h.state().workspace->path, "/work/chosen");
}

// Prompts, and the end of one left unanswered, reach the state in the
// order the broker told them.
TEST(LaunchTest, CredentialPromptsAreRelayedUntilTheStreamEnds) {
    // The prompts are queued on the fake stream before the credentials job runs. finish() ends the
    // stream so that runJob() returns.
    AppStoreHarness h;
    h.send(AppAction::Launch{"/work/repo"});
    core::CredentialPrompt first{1, core::CredentialPrompt::Kind::username, "Username for 'https://host': ",
                                 "https://host"};
    core::CredentialPrompt second{2, core::CredentialPrompt::Kind::password, "Password: ", std::nullopt};
    h.fakes.credentials->stream()->yield(first);
    h.fakes.credentials->stream()->yield(core::CredentialPromptEvent::Ended{1});
    h.fakes.credentials->stream()->yield(second);
    h.fakes.credentials->stream()->finish();
    ASSERT_TRUE(h.runJob("credentials"));
    // Reduces the actions that the job posted, so the last three reduced actions are the relayed
    // events.
    h.drain();
    const auto reduced = h.reducedActions();
    ASSERT_GE(reduced.size(), 3u);
    EXPECT_EQ(reduced[reduced.size() - 3], AppAction(AppAction::CredentialRequested{first}));
    // Ends the prompt with id 1, between the two requests, as the stream yielded it.
    EXPECT_EQ(reduced[reduced.size() - 2], AppAction(AppAction::CredentialEnded{1}));
    EXPECT_EQ(reduced.back(), AppAction(AppAction::CredentialRequested{second}));
}

TEST(LaunchTest, TheStoredSessionIsLoaded) {
    AppStoreHarness h;
    const core::GitHubSession session{"ada", "Ada", "token"};
    // The session stored in the fake accounts must reach the state as a SessionLoaded action
    // somewhere among the launch's reductions.
    h.fakes.accounts->setSession(session);
    h.send(AppAction::Launch{"/work/repo"});
    h.settle();
    const auto reduced = h.reducedActions();
    EXPECT_NE(std::find(reduced.begin(), reduced.end(), AppAction(AuthAction::SessionLoaded{session})),
              reduced.end());
}

// The registry load at launch drops entries whose folder is gone.

TEST(RegistryPruningTest, AllPresentLoadsOnceWithoutSavingOrNotice) {
    // With every folder present, nothing is written back to the registry and no toast appears.
    // RegistryLoaded is reduced exactly once.
    AppStoreHarness h;
    h.fakes.registry->answers.entries = {entry("a"), entry("b")};
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    EXPECT_TRUE(h.fakes.registry->changes().empty());
    EXPECT_EQ(h.state().repositories, (std::vector<core::RepositoryEntry>{entry("a"), entry("b")}));
    EXPECT_FALSE(h.state().toast);
    int loads = 0;
    for (const auto& action : h.reducedActions()) loads += std::holds_alternative<AppAction::RegistryLoaded>(action.value);
    EXPECT_EQ(loads, 1);
}

TEST(RegistryPruningTest, TwoMissingGiveOneNoticeNamingBothInStoredOrderAndOneRemoval) {
    AppStoreHarness h;
    h.fakes.registry->answers.entries = {entry("a"), entry("b"), entry("c"), entry("d")};
    // The missing paths are given in reverse order, c then a. Yet both the removal and the notice
    // follow stored order, a then c.
    h.fakes.repository->answers.missingRepositories = {"/work/c", "/work/a"};
    h.send(AppAction::Launch{"/tmp"});
    h.settle({"credentials", "toast"});
    const std::vector<core::RepositoryEntry> kept{entry("b"), entry("d")};
    // Only the missing ones leave the stored list.
    EXPECT_EQ(h.fakes.registry->changes(),
              (std::vector<core::RegistryChange>{core::RegistryChange::Remove{{"/work/a", "/work/c"}}}));
    EXPECT_EQ(h.state().repositories, kept);
    const auto reduced = h.reducedActions();
    // The notice must be the reduction right after the RegistryLoaded that carries only the kept
    // entries.
    const auto loaded = std::find(reduced.begin(), reduced.end(), AppAction(AppAction::RegistryLoaded{kept}));
    ASSERT_NE(loaded, reduced.end());
    ASSERT_NE(loaded + 1, reduced.end());
    EXPECT_EQ(*(loaded + 1), AppAction(AppAction::Notice{core::Text::toastRepositoriesMissing({"a", "c"}), false}));
    EXPECT_EQ(h.state().toast->text, core::Text::toastRepositoriesMissing({"a", "c"}));
}

// A load that fails with invalid output still marks the registry as loaded, leaving the list
// empty. The empty list is not saved back.
TEST(RegistryPruningTest, AnUnreadableRegistryIsEmptyAndNotRewritten) {
    AppStoreHarness h;
    h.fakes.registry->fail("load", core::GitError::invalidOutput("bad file"));
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    EXPECT_TRUE(h.state().registryLoaded);
    EXPECT_TRUE(h.state().repositories.empty());
    EXPECT_TRUE(h.fakes.registry->changes().empty());
}

}  // namespace
}  // namespace tarv::features

// The onboarding flow through the application store: the environment check,
// the identity form and the save into git's global configuration.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Support/AppStoreHarness.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvFeatures/Onboarding/OnboardingReducer.hpp"

namespace tarv::features {
namespace {

using testing::AppStoreHarness;
using Ids = std::vector<std::string>;
using Step = OnboardingState::Step;
using Field = OnboardingState::Field;

// A report with git at /usr/bin/git, the given version (2.39.2 by default), an identity from the
// two optionals, one credential helper "cache" and default branch "main". Callers clear fields to
// reach other onboarding steps.
core::EnvironmentReport report(std::optional<std::string> name, std::optional<std::string> email,
                               core::GitVersion version = {2, 39, 2}) {
    core::EnvironmentReport report;
    report.gitPath = "/usr/bin/git";
    report.gitVersion = version;
    report.identity = core::Identity{std::move(name), std::move(email)};
    report.credentialHelpers = {"cache"};
    report.defaultBranch = "main";
    return report;
}

// Launches, lets the environment check answer, and returns the harness.
std::unique_ptr<AppStoreHarness> checked(const core::EnvironmentReport& answer) {
    auto h = std::make_unique<AppStoreHarness>();
    h->fakes.git->answers.report = answer;
    h->send(AppAction::Launch{"/tmp"});
    // settle lets the environment check job run and its answer reach the state before the harness
    // is returned.
    h->settle();
    return h;
}

TEST(OnboardingFlowTest, TheCheckGoesGitMissingThenTooOldThenIdentityThenDone) {
    // A default report has none of the fields that report() fills in, and the check reads it as
    // git missing.
    core::EnvironmentReport noGit;
    auto tooOldWithoutIdentity = report(std::nullopt, std::nullopt, {2, 20, 1});
    auto noHelper = report(std::nullopt, std::nullopt);
    // storeCredentials starts on only when no credential helper is configured; only this case
    // expects true.
    noHelper.credentialHelpers.clear();
    auto nameOnly = report("Ada", std::nullopt);
    auto complete = report("Ada", "ada@example.com");
    // The complete case has no helper and no default branch yet is done: once the identity has
    // both parts, nothing else holds onboarding back.
    complete.credentialHelpers.clear();
    complete.defaultBranch.reset();

    struct Case {
        const char* name;
        core::EnvironmentReport report;
        Step step;
        std::string nameField;
        Field focus;
        bool storeCredentials;
    };
    // Order of precedence: git missing, then a version below 2.30.0 (2.20.1 here), then a missing
    // identity. A known name is prefilled and focus goes to the e-mail, since that is the first
    // field still missing.
    const Case cases[] = {
        {"git missing (nothing else counts)", noGit, Step::gitMissing(), "", Field::name, false},
        {"too old comes before the identity", tooOldWithoutIdentity, Step::gitTooOld("2.20.1", "2.30.0"), "",
         Field::name, false},
        {"no identity and no helper", noHelper, Step::identity(), "", Field::name, true},
        {"a name but no e-mail", nameOnly, Step::identity(), "Ada", Field::email, false},
        {"identity complete: done, whatever else is missing", complete, Step::done(), "", Field::name, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = checked(c.report);
        const auto& onboarding = h->state().onboarding;
        EXPECT_EQ(onboarding.step, c.step);
        EXPECT_EQ(onboarding.report, c.report);
        EXPECT_EQ(onboarding.name.text(), c.nameField);
        EXPECT_EQ(onboarding.email.text(), "");
        EXPECT_EQ(onboarding.focusedField, c.focus);
        EXPECT_EQ(onboarding.storeCredentials, c.storeCredentials);
        // The default-branch field shows "main" in every case, including those whose report has no
        // default branch.
        EXPECT_EQ(onboarding.defaultBranch.text(), "main");
        // The app stays in the onboarding phase exactly as long as the step is not done.
        EXPECT_EQ(h->state().phase() == AppState::Phase::onboarding, !c.step.is<Step::Done>());
    }
}

// The failure is said as every error the user sees is: never by the name of
// its type or case.
TEST(OnboardingFlowTest, AFailedProbeSaysWhatFailedAndRetryChecksAgain) {
    AppStoreHarness h;
    h.fakes.git->fail("probeEnvironment", core::GitError::gitNotFound());
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    EXPECT_EQ(h.state().onboarding.step, Step::failed("No se encontró git"));

    // Clears the configured failure, so the second probe answers with the report set next.
    h.fakes.git->succeed("probeEnvironment");
    h.fakes.git->answers.report = report("Ada", "ada@example.com");
    h.send(OnboardingAction::retryTapped());
    EXPECT_EQ(h.state().onboarding.step, Step::checking());
    // The check, and the launch's reads made through the failing git.
    EXPECT_EQ(h.lastJobIds(), (Ids{"-", "-", "-"}));
    h.settle();
    EXPECT_EQ(h.state().onboarding.step, Step::done());
    // The probe runs twice in total: once at launch and once for the retry.
    EXPECT_EQ(h.fakes.git->calls(), (Ids{"probeEnvironment", "probeEnvironment"}));
}

// A git that is there but fails at once (its configuration cannot be read)
// is no missing git: the check says what it wrote, in the user's language.
TEST(OnboardingFlowTest, AGitThatFailsIsSaidInItsOwnWords) {
    // gitFailing carries git's path and what it printed. The failed step quotes both within the
    // localized sentence.
    AppStoreHarness h;
    h.fakes.git->fail("probeEnvironment",
                      core::GitError::gitFailing("/usr/bin/git", "fatal: bad config line 1 in file /h/.gitconfig"));
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    EXPECT_EQ(h.state().onboarding.step,
              Step::failed("git (/usr/bin/git) falla nada más arrancar: fatal: bad config line 1 in file /h/.gitconfig"));
}

TEST(OnboardingFlowTest, ContinuingPastAnOldGitGoesOnToTheIdentityCheck) {
    // Version 2.1.0 is below the minimum. Continuing moves to the identity step with the report's
    // e-mail prefilled and focus on the missing name.
    auto h = checked(report(std::nullopt, "ada@example.com", {2, 1, 0}));
    ASSERT_TRUE(h->state().onboarding.step.is<Step::GitTooOld>());
    h->send(OnboardingAction::continueAnywayTapped());
    EXPECT_EQ(h->state().onboarding.step, Step::identity());
    EXPECT_EQ(h->state().onboarding.email.text(), "ada@example.com");
    EXPECT_EQ(h->state().onboarding.focusedField, Field::name);

    // Without a report there is nothing to continue with.
    AppStoreHarness failed;
    // This probe fails, so there is no report. continueAnywayTapped then leaves the onboarding
    // state exactly as it was.
    failed.fakes.git->fail("probeEnvironment", core::GitError::gitNotFound());
    failed.send(AppAction::Launch{"/tmp"});
    failed.settle();
    const auto before = failed.state().onboarding;
    failed.send(OnboardingAction::continueAnywayTapped());
    EXPECT_EQ(failed.state().onboarding, before);
}

// From name, cycleField(true) lands on defaultBranch and cycleField(false) comes back to name, so
// moving past either end wraps around. Edits go to the focused field.
TEST(OnboardingFlowTest, FieldsCycleInOrderAndWrap) {
    auto h = checked(report(std::nullopt, std::nullopt));
    h->send(OnboardingAction::cycleField(true));
    EXPECT_EQ(h->state().onboarding.focusedField, Field::defaultBranch);
    h->send(OnboardingAction::cycleField(false));
    EXPECT_EQ(h->state().onboarding.focusedField, Field::name);
    h->send(OnboardingAction::focusField(Field::email));
    h->send(OnboardingAction::edit(core::TextEdit::insert("x@y.z")));
    EXPECT_EQ(h->state().onboarding.email.text(), "x@y.z");
}

// Fills the identity form of an onboarding that found no identity.
std::unique_ptr<AppStoreHarness> form(core::EnvironmentReport answer, const std::string& name,
                                      const std::string& email) {
    // Focus is set before each insert, so each text lands in its own field whatever field the
    // check focused first.
    auto h = checked(answer);
    h->send(OnboardingAction::focusField(Field::name));
    h->send(OnboardingAction::edit(core::TextEdit::insert(name)));
    h->send(OnboardingAction::focusField(Field::email));
    h->send(OnboardingAction::edit(core::TextEdit::insert(email)));
    return h;
}

// Saving writes user.name, then user.email, then init.defaultBranch, then credential.helper, with
// blanks trimmed ("  Ada Lovelace " becomes "Ada Lovelace"). The branch is written only when the
// report had none and the field is not blank. The helper is written only when asked for and none
// is configured.
TEST(OnboardingFlowTest, SavingWritesTheGlobalPairsInOrderThenFinishes) {
    auto withoutBranchOrHelper = report(std::nullopt, std::nullopt);
    withoutBranchOrHelper.defaultBranch.reset();
    withoutBranchOrHelper.credentialHelpers.clear();
    auto configured = report(std::nullopt, std::nullopt);

    struct Case {
        const char* name;
        core::EnvironmentReport report;
        std::optional<bool> storeCredentials;  // toggled to this when set
        bool clearBranch;
        Ids calls;
    };
    // The helper value written is the reducer's own constant, not the helper named in the report.
    const std::string helper = std::string("setGlobalConfig credential.helper ") + OnboardingReducer::credentialHelper;
    // configured already reports branch "main" and helper "cache", so neither is written, even
    // with storeCredentials toggled on.
    const Case cases[] = {
        {"nothing configured, helper asked for", withoutBranchOrHelper, std::nullopt, false,
         {"setGlobalConfig user.name Ada Lovelace", "setGlobalConfig user.email ada@example.com",
          "setGlobalConfig init.defaultBranch main", helper}},
        {"helper not asked for", withoutBranchOrHelper, false, false,
         {"setGlobalConfig user.name Ada Lovelace", "setGlobalConfig user.email ada@example.com",
          "setGlobalConfig init.defaultBranch main"}},
        {"default branch cleared", withoutBranchOrHelper, false, true,
         {"setGlobalConfig user.name Ada Lovelace", "setGlobalConfig user.email ada@example.com"}},
        {"branch and helper already configured", configured, true, false,
         {"setGlobalConfig user.name Ada Lovelace", "setGlobalConfig user.email ada@example.com"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = form(c.report, "  Ada Lovelace ", " ada@example.com\t");
        if (c.storeCredentials) h->send(OnboardingAction::storeCredentialsToggled(*c.storeCredentials));
        if (c.clearBranch) {
            h->send(OnboardingAction::focusField(Field::defaultBranch));
            // Four backspaces erase "main", and two spaces leave a field that is blank after
            // trimming, which counts as cleared.
            for (int i = 0; i < 4; ++i) h->send(OnboardingAction::edit(core::TextEdit::backspace()));
            h->send(OnboardingAction::edit(core::TextEdit::insert("  ")));
        }
        h->send(OnboardingAction::saveTapped());
        // isSaving is set as soon as save is tapped, before the single unnamed job that does the
        // writes has run.
        EXPECT_TRUE(h->state().onboarding.isSaving);
        EXPECT_EQ(h->lastJobIds(), Ids{"-"});
        h->settle();
        EXPECT_EQ(h->fakes.git->calls("setGlobalConfig"), c.calls);
        EXPECT_FALSE(h->state().onboarding.isSaving);
        EXPECT_EQ(h->state().onboarding.step, Step::done());
    }
}

// Fails setting one key; the others are written.
class FailingOnKey final : public core::GitClient {
public:
    // Forwards every call to the wrapped client, so its call record and answers stay in use.
    FailingOnKey(std::shared_ptr<core::GitClient> inner, std::string key) : inner_(std::move(inner)), key_(std::move(key)) {}
    core::EnvironmentReport probeEnvironment(std::stop_token stop) override { return inner_->probeEnvironment(stop); }
    // The inner call happens first, so the failing key shows up as attempted in the inner client's
    // record before the throw.
    void setGlobalConfig(const std::string& key, const std::string& value, std::stop_token stop) override {
        inner_->setGlobalConfig(key, value, stop);
        if (key == key_) throw core::GitError::commandFailed("git config", 255, "error: could not lock config file");
    }

private:
    std::shared_ptr<core::GitClient> inner_;
    std::string key_;
};

// The user.email write fails. user.name is written, user.email is attempted, and the default
// branch and helper that would follow are never written. The failed step shows git's own message,
// isSaving is cleared, and the app does not move on to the welcome phase.
TEST(OnboardingFlowTest, ASaveStopsAtTheFirstFailingKeyAndShowsTheFailure) {
    testing::FakePorts fakes;
    auto answer = report(std::nullopt, std::nullopt);
    answer.defaultBranch.reset();
    fakes.git->answers.report = answer;
    auto dependencies = fakes.dependencies();
    dependencies.git = std::make_shared<FailingOnKey>(fakes.git, "user.email");
    AppStoreHarness h(fakes, dependencies);
    h.send(AppAction::Launch{"/tmp"});
    h.settle();
    h.send(OnboardingAction::focusField(Field::name));
    h.send(OnboardingAction::edit(core::TextEdit::insert("Ada")));
    h.send(OnboardingAction::focusField(Field::email));
    h.send(OnboardingAction::edit(core::TextEdit::insert("ada@example.com")));
    h.send(OnboardingAction::saveTapped());
    h.settle();
    EXPECT_EQ(fakes.git->calls("setGlobalConfig"),
              (Ids{"setGlobalConfig user.name Ada", "setGlobalConfig user.email ada@example.com"}));
    EXPECT_EQ(h.state().onboarding.step, Step::failed("error: could not lock config file"));
    EXPECT_FALSE(h.state().onboarding.isSaving);
    EXPECT_NE(h.state().phase(), AppState::Phase::welcome);
}

// A name of only blanks, or an e-mail without a dot after the domain, stops the save: a validation
// error is set, no job is queued and isSaving stays off. Any edit, even a cursor move, clears the
// error.
TEST(OnboardingFlowTest, AnInvalidFormIsNotSavedUntilTheNextEditClearsTheError) {
    struct Case {
        const char* name;
        std::string nameField;
        std::string email;
        OnboardingState::ValidationError error;
    };
    const Case cases[] = {
        {"blank name", "   ", "ada@example.com", OnboardingState::ValidationError::invalidName},
        {"e-mail without domain dot", "Ada", "ada@example", OnboardingState::ValidationError::invalidEmail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto h = form(report(std::nullopt, std::nullopt), c.nameField, c.email);
        h->send(OnboardingAction::saveTapped());
        EXPECT_EQ(h->state().onboarding.validationError, c.error);
        EXPECT_FALSE(h->state().onboarding.isSaving);
        EXPECT_TRUE(h->lastJobIds().empty());
        h->send(OnboardingAction::edit(core::TextEdit::moveLeft()));
        EXPECT_EQ(h->state().onboarding.validationError, std::nullopt);
    }
}

// Skipping marks onboarding done without any config write, and the launch continues to the welcome
// phase.
TEST(OnboardingFlowTest, SkippingTheFormFinishesWithoutWritingAndLetsTheLaunchGoOn) {
    auto h = checked(report(std::nullopt, std::nullopt));
    EXPECT_EQ(h->state().phase(), AppState::Phase::onboarding);
    h->send(OnboardingAction::skipTapped());
    EXPECT_EQ(h->state().onboarding.step, Step::done());
    EXPECT_TRUE(h->fakes.git->calls("setGlobalConfig").empty());
    EXPECT_EQ(h->state().phase(), AppState::Phase::welcome);
}

}  // namespace
}  // namespace tarv::features

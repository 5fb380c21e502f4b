/*
 * Runs onboarding as a small state machine over `state.step`. `reduce` visits each action: Started
 * and RetryTapped set the checking step and start `environmentCheck`. That probe runs git as an
 * effect and answers with ReportLoaded or ProbeFailed. `applyReport` then chooses git missing, git
 * too old, the identity form or done. On the identity form, edits go to the focused field, and
 * SaveTapped validates the name and email before writing global config pairs, which ends in Saved
 * or SaveFailed.
 */
#include "TarvFeatures/Onboarding/OnboardingReducer.hpp"

#include <algorithm>
#include <exception>
#include <memory>
#include <variant>

#include "TarvCore/Ports/GitClient.hpp"
#include "TarvCore/Rules/EnvironmentRules.hpp"
#include "TarvCore/Rules/IdentityRules.hpp"
#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {

namespace {

using Step = OnboardingState::Step;
using OnboardingEffect = Effect<OnboardingAction>;

// True when any issue holds the alternative `Issue`; an empty list gives false.
template <class Issue>
bool contains(const std::vector<core::EnvironmentIssue>& issues) {
    return std::any_of(issues.begin(), issues.end(),
                       [](const core::EnvironmentIssue& issue) { return std::holds_alternative<Issue>(issue.value); });
}

// Past the git checks: done, or the identity form prefilled from the
// report.
void proceed(OnboardingState& state, const std::vector<core::EnvironmentIssue>& issues) {
    if (!contains<core::EnvironmentIssue::IdentityMissing>(issues)) {
        state.step = Step::done();
        return;
    }
    // Fields are prefilled from what git already knows; an unknown name or email starts blank.
    const core::Identity identity = state.report ? state.report->identity : core::Identity{};
    state.name = core::EditableText(identity.name.value_or(""));
    state.email = core::EditableText(identity.email.value_or(""));
    // Focus lands on email only when a name was prefilled, e.g. name "Ada" known but email
    // missing.
    state.focusedField = state.name.isEmpty() ? OnboardingState::Field::name : OnboardingState::Field::email;
    // The credentials toggle starts on only when the report found no credential helper.
    state.storeCredentials = contains<core::EnvironmentIssue::CredentialHelperMissing>(issues);
    state.step = Step::identity();
}

// Without a report there are no issues, so `applyReport` would go straight to done.
std::vector<core::EnvironmentIssue> issuesOf(const OnboardingState& state) {
    return state.report ? core::EnvironmentRules::issues(*state.report) : std::vector<core::EnvironmentIssue>{};
}

}  // namespace

void OnboardingReducer::applyReport(OnboardingState& state) const {
    const auto issues = issuesOf(state);
    // Precedence matters: a missing git wins over a too-old one, and only the first GitTooOld
    // issue found sets the step.
    if (contains<core::EnvironmentIssue::GitMissing>(issues)) {
        state.step = Step::gitMissing();
        return;
    }
    for (const auto& issue : issues) {
        if (const auto* old = std::get_if<core::EnvironmentIssue::GitTooOld>(&issue.value)) {
            state.step = Step::gitTooOld(old->found.description(), old->minimum.description());
            return;
        }
    }
    proceed(state, issues);
}

// Values are trimmed before writing. The name and email pairs are always written.
// `init.defaultBranch` is added only when git has none and the field is not blank after trimming.
// For example, a field of "  " adds nothing. `credential.helper` is added only when the toggle is
// on and no helper is configured.
std::vector<std::pair<std::string, std::string>> OnboardingReducer::configurationPairs(const OnboardingState& state) {
    std::vector<std::pair<std::string, std::string>> pairs{
        {"user.name", core::trimmed(state.name.text())},
        {"user.email", core::trimmed(state.email.text())},
    };
    const std::string branch = core::trimmed(state.defaultBranch.text());
    const bool hasDefaultBranch = state.report && state.report->defaultBranch.has_value();
    if (!hasDefaultBranch && !branch.empty()) pairs.emplace_back("init.defaultBranch", branch);
    const bool hasHelper = state.report && !state.report->credentialHelpers.empty();
    if (state.storeCredentials && !hasHelper) pairs.emplace_back("credential.helper", credentialHelper);
    return pairs;
}

OnboardingEffect OnboardingReducer::save(OnboardingState& state) const {
    // Validation stops at the first bad field, so an invalid name hides an invalid email until the
    // name is fixed.
    if (!core::IdentityRules::isValidName(state.name.text())) {
        state.validationError = OnboardingState::ValidationError::invalidName;
        return OnboardingEffect::none();
    }
    if (!core::IdentityRules::isValidEmail(state.email.text())) {
        state.validationError = OnboardingState::ValidationError::invalidEmail;
        return OnboardingEffect::none();
    }
    // `isSaving` stays set until Saved or SaveFailed comes back.
    state.isSaving = true;
    // The pairs are computed here, before the effect runs, so edits made while saving do not
    // change what is written.
    return OnboardingEffect::run(std::nullopt, [git = dependencies_.git, pairs = configurationPairs(state)](
                                                   OnboardingEffect::Send send, std::stop_token stop) {
        // Pairs are written in order and the first failure stops the loop; pairs already written
        // stay set, and Saved is sent only after every pair succeeds.
        for (const auto& [key, value] : pairs) {
            try {
                git->setGlobalConfig(key, value, stop);
            } catch (...) {
                send(OnboardingAction::saveFailed(ErrorText::describe(std::current_exception())));
                return;
            }
        }
        send(OnboardingAction::saved());
    });
}

OnboardingEffect OnboardingReducer::environmentCheck() const {
    return OnboardingEffect::run(std::nullopt, [git = dependencies_.git](OnboardingEffect::Send send,
                                                                         std::stop_token stop) {
        core::EnvironmentReport report;
        try {
            report = git->probeEnvironment(stop);
        } catch (...) {
            // A failed probe leads to the failed step with git's message; RetryTapped runs the
            // check again.
            send(OnboardingAction::probeFailed(ErrorText::describe(std::current_exception())));
            return;
        }
        send(OnboardingAction::reportLoaded(std::move(report)));
    });
}

OnboardingEffect OnboardingReducer::reduce(OnboardingState& state, OnboardingAction action) const {
    struct Visitor {
        const OnboardingReducer& reducer;
        OnboardingState& state;

        OnboardingEffect check() {
            state.step = Step::checking();
            return reducer.environmentCheck();
        }
        OnboardingEffect operator()(OnboardingAction::Started&) { return check(); }
        OnboardingEffect operator()(OnboardingAction::RetryTapped&) { return check(); }
        OnboardingEffect operator()(OnboardingAction::ReportLoaded& loaded) {
            // The report is stored before `applyReport` reads it, and ContinueAnywayTapped reads
            // it again later.
            state.report = std::move(loaded.report);
            reducer.applyReport(state);
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::ProbeFailed& failed) {
            state.step = Step::failed(std::move(failed.message));
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::Edit& edit) {
            // An edit goes to whichever field has focus and clears any earlier validation error.
            state.text(state.focusedField).apply(edit.edit);
            state.validationError.reset();
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::FocusField& focus) {
            state.focusedField = focus.field;
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::CycleField& cycle) {
            state.focusedField = OnboardingState::cycled(state.focusedField, cycle.reverse);
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::StoreCredentialsToggled& toggled) {
            state.storeCredentials = toggled.on;
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::ContinueAnywayTapped&) {
            // Skips the git-missing and too-old steps using the stored report; without a report
            // the action does nothing.
            if (state.report) proceed(state, issuesOf(state));
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::SaveTapped&) { return reducer.save(state); }
        OnboardingEffect operator()(OnboardingAction::Saved&) {
            state.isSaving = false;
            state.step = Step::done();
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::SaveFailed& failed) {
            state.isSaving = false;
            state.step = Step::failed(std::move(failed.message));
            return OnboardingEffect::none();
        }
        OnboardingEffect operator()(OnboardingAction::SkipTapped&) {
            // Skipping ends onboarding without writing any configuration.
            state.step = Step::done();
            return OnboardingEffect::none();
        }
    };
    return std::visit(Visitor{*this, state}, action.value);
}

}  // namespace tarv::features

// The onboarding arm of the root reducer: the onboarding reducer's own
// state machine, lifted into the application's actions, after which the
// launch may go on (the onboarding is one of its three gates). Retry, offered
// when git failed the environment check, also reads again what the launch
// read through that git.
#include <utility>
#include <variant>

#include "TarvFeatures/App/AppReducer.hpp"

namespace tarv::features {

AppEffect AppReducer::reduceOnboarding(AppState& state, OnboardingAction action) const {
    const bool retried = std::holds_alternative<OnboardingAction::RetryTapped>(action.value);
    auto effect = onboardingReducer_.reduce(state.onboarding, std::move(action))
                      .map<AppAction>([](OnboardingAction sent) { return AppAction(std::move(sent)); });
    auto again = retried ? relaunchGitReads(state) : AppEffect::none();
    return AppEffect::merge(std::move(effect), std::move(again), advanceLaunch(state));
}

}  // namespace tarv::features

/*
 * Decides from the app state alone whether something is running that the spinner shows. What
 * counts depends on the phase: an onboarding check, launching, a shown sync or named write, or a
 * clone under way.
 */
#include "TarvApp/Runtime/BusyRule.hpp"

#include <variant>

namespace tarv::app::BusyRule {
namespace {

// Only an overlay holding a clone prompt with isCloning set counts; no overlay, or any other
// overlay, gives false.
bool isCloning(const features::AppState& state) {
    if (!state.overlay) return false;
    const auto* clone = std::get_if<features::ClonePromptState>(&state.overlay->value);
    return clone != nullptr && clone->isCloning;
}

}  // namespace

bool isBusy(const features::AppState& state) {
    using Phase = features::AppState::Phase;
    switch (state.phase()) {
    case Phase::onboarding: return state.onboarding.step.is<features::OnboardingState::Step::Checking>();
    case Phase::launching: return true;
    case Phase::workspace:
        // A sync (until its outcome lands) or a write named in the status bar.
        if (state.workspace && (state.workspace->sync.shownActivity() || state.workspace->namedWrite())) return true;
        return isCloning(state);
    case Phase::welcome: return isCloning(state);
    }
    // Reached only if phase() yields a value that no case names.
    return false;
}

}  // namespace tarv::app::BusyRule

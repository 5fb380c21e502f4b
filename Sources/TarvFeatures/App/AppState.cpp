/*
 * Decides which stage the program is in and where a keystroke lands. phase ranks the stages:
 * unfinished onboarding first, then an open workspace, then launch progress. isEditingText asks in
 * order: does an overlay hold the keys (then its kind decides), do keys go nowhere, is onboarding
 * at its identity step, and what does the workspace focus on. overlayHasKeys, changeUnseen and
 * keysGoNowhere read the open overlay's sight, and fall back to overlayTakenAway only when no
 * overlay is open.
 */
#include "TarvFeatures/App/AppState.hpp"

namespace tarv::features {

bool AppState::editsText(const Overlay& overlay) {
    using Kind = Overlay::Kind;
    switch (overlay.kind()) {
    case Kind::repositories:
    case Kind::branches:
    case Kind::palette:
    case Kind::newBranch:
    case Kind::addRepository:
    case Kind::coAuthor:
    case Kind::newTag:
    case Kind::newWorktree:
    case Kind::clone:
        return true;
    case Kind::publishRepository:
        // When publishing, only the visibility field is not typed into; any other focused field
        // takes text.
        return std::get<PublishRepositoryState>(overlay.value).field != PublishRepositoryState::Field::visibility;
    case Kind::credentials:
        // A credential prompt takes text unless it only asks for a confirmation.
        return std::get<CredentialPromptState>(overlay.value).prompt.kind !=
               core::CredentialPrompt::Kind::confirmation;
    case Kind::confirmDiscard:
    case Kind::confirmDeleteBranch:
    case Kind::message:
    case Kind::signIn:
    case Kind::tags:
    case Kind::worktrees:
    case Kind::contextMenu:
    case Kind::stashes:
    case Kind::help:
        return false;
    }
    // Reached only if the kind holds a value outside the listed cases, which is treated as no text
    // field.
    return false;
}

namespace {

bool workspaceEditsText(const WorkspaceState& workspace) {
    switch (workspace.focus) {
    case WorkspaceFocus::summary:
    case WorkspaceFocus::description:
        return true;
    case WorkspaceFocus::files:
        // The file list takes typing only while the Changes tab's filter is focused; a filter flag
        // left set on another tab does not count.
        return workspace.tab == WorkspaceTab::changes && workspace.changes.isFilterFocused;
    case WorkspaceFocus::diff:
    case WorkspaceFocus::historyList:
    case WorkspaceFocus::historyFiles:
    case WorkspaceFocus::historyDiff:
        return false;
    }
    return false;
}

}  // namespace

AppState::AppState(core::Language language) : language(language) {}

AppState::Phase AppState::phase() const {
    if (!onboarding.step.is<OnboardingState::Step::Done>()) return Phase::onboarding;
    if (workspace) return Phase::workspace;
    // Once the start repository has been dealt with, welcome shows without waiting on the registry
    // and start-directory flags.
    if (launchHandled) return Phase::welcome;
    if (registryLoaded && startResolved) return Phase::welcome;
    return Phase::launching;
}

bool AppState::overlayHasKeys() const { return overlay && overlay->sight == Overlay::Sight::seen; }

bool AppState::changeUnseen() const {
    if (overlay) return overlay->sight != Overlay::Sight::seen;
    return overlayTakenAway.has_value();
}

bool AppState::keysGoNowhere() const {
    // An unseen dialog swallows keys only when it covers another overlay; over the bare screen it
    // does not, so a key still reaches the screen beneath.
    if (overlay) return overlay->sight != Overlay::Sight::seen && overlay->coversOverlay;
    return overlayTakenAway.has_value();
}

bool AppState::isEditingText() const {
    if (overlayHasKeys()) return editsText(*overlay);
    // Checked after overlayHasKeys, so an unseen overlay that covers nothing falls through to
    // onboarding or the workspace below.
    if (keysGoNowhere()) return false;
    if (phase() == Phase::onboarding) return onboarding.step.is<OnboardingState::Step::Identity>();
    if (workspace) return workspaceEditsText(*workspace);
    return false;
}

AppState::AppState(const AppState&) = default;
AppState::AppState(AppState&&) noexcept = default;
AppState& AppState::operator=(const AppState&) = default;
AppState& AppState::operator=(AppState&&) noexcept = default;
AppState::~AppState() = default;
bool AppState::operator==(const AppState&) const = default;

}  // namespace tarv::features

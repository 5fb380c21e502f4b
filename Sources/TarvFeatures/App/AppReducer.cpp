#include "TarvFeatures/App/AppReducer.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <iterator>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "TarvCore/Ports/AppClock.hpp"
#include "TarvFeatures/Overlay/CredentialQueue.hpp"
#include "TarvFeatures/Overlay/DialogTurn.hpp"

namespace tarv::features {

namespace {

// The one dispatch of every application action to the member that handles
// it. Each case has its own overload and there is no catch-all, so a case
// added to AppAction does not compile until it is handled here.
struct Dispatch {
    const AppReducer& reducer;
    AppState& state;

    AppEffect operator()(OnboardingAction& action) { return reducer.reduceOnboarding(state, std::move(action)); }
    AppEffect operator()(AppAction::Launch& action) { return reducer.launch(state, action.startDirectory); }
    AppEffect operator()(AppAction::RegistryLoaded& action) {
        if (action.attempt != state.launchAttempt) return AppEffect::none();
        state.repositories = std::move(action.entries);
        for (const auto& change : state.registryUnsaved) {
            state.repositories = change.appliedTo(std::move(state.repositories));
        }
        state.registryLoaded = true;
        return reducer.advanceLaunch(state);
    }
    AppEffect operator()(AppAction::RegistryRefreshed& action) {
        return reducer.registryRefreshed(state, std::move(action.entries), action.changesStored);
    }
    AppEffect operator()(AppAction::RegistrySaved& action) {
        return reducer.registrySaved(state, std::move(action.entries), action.through, std::move(action.keptAside));
    }
    AppEffect operator()(AppAction::RegistryNotSaved& action) {
        return reducer.registryNotSaved(state, std::move(action.failure), action.through);
    }
    AppEffect operator()(AppAction::RegistryUnread&) { return reducer.registryUnread(state); }
    AppEffect operator()(AppAction::RegistryFollow&) { return reducer.followRegistry(state); }
    AppEffect operator()(AppAction::StoreUnsavedRegistry&) { return reducer.storeUnsavedRegistry(state); }
    AppEffect operator()(AppAction::StartRepositoryResolved& action) {
        if (action.attempt != state.launchAttempt) return AppEffect::none();
        state.startRepositoryPath = std::move(action.path);
        state.startRefusal = std::move(action.refusal);
        state.startResolved = true;
        return reducer.advanceLaunch(state);
    }
    AppEffect operator()(AppAction::OpenRepository& action) { return reducer.openFromList(action.path); }
    AppEffect operator()(AppAction::RepositoryChecked& action) {
        return reducer.repositoryChecked(state, action.path, action.exists);
    }
    AppEffect operator()(WorkspaceAction& action) { return reducer.reduceWorkspace(state, std::move(action)); }
    AppEffect operator()(OverlayAction& action) { return reducer.reduceOverlay(state, std::move(action)); }
    AppEffect operator()(AppAction::Command& action) { return reducer.perform(state, action.command); }
    AppEffect operator()(AppAction::CredentialRequested& action) {
        return reducer.credentialRequested(state, std::move(action.prompt));
    }
    AppEffect operator()(AuthAction& action) { return reducer.reduceAuth(state, std::move(action)); }
    AppEffect operator()(AppAction::OpenContextMenu& action) {
        if (action.items.empty()) {
            state.overlay.reset();
        } else {
            state.overlay = Overlay(ContextMenuState(std::move(action.items), action.x, action.y, std::move(action.target)));
        }
        return AppEffect::none();
    }
    AppEffect operator()(AppAction::Edit& action) { return reducer.apply(state, action.edit); }
    AppEffect operator()(AppAction::Pasted& action) {
        return reducer.apply(state, core::TextEdit::insert(std::move(action.text)));
    }
    AppEffect operator()(AppAction::DismissToast& action) {
        if (!state.toast || state.toast->id != action.id) return AppEffect::none();
        state.toast.reset();
        if (!state.toastsWaiting.empty()) {
            Toast next = std::move(state.toastsWaiting.front());
            state.toastsWaiting.erase(state.toastsWaiting.begin());
            return reducer.showToast(state, std::move(next.text), next.isError);
        }
        // Dismissed by a click before its time: its timer has nothing left to do.
        return AppEffect::cancel("toast");
    }
    AppEffect operator()(AppAction::Notice& action) {
        return reducer.showToast(state, std::move(action.text), action.isError);
    }
    AppEffect operator()(AppAction::Viewports& action) {
        state.viewports = action.viewports;
        reducer.clampLists(state);
        return AppEffect::none();
    }
    AppEffect operator()(AppAction::WindowFocus& action) {
        state.isWindowFocused = action.focused;
        if (!action.focused || !state.workspace) return AppEffect::none();
        return reducer.reduceWorkspace(state, WorkspaceAction::FilesChanged{});
    }
    AppEffect operator()(AppAction::ExternalFinished& action) {
        // vim and vi were tried for `v`; the chosen editor for `o`.
        const bool wasCommand = state.externalRequest &&
                                std::holds_alternative<core::ExternalRequest::Command>(state.externalRequest->value);
        state.externalRequest.reset();
        AppEffect refresh =
            state.workspace ? reducer.reduceWorkspace(state, WorkspaceAction::FilesChanged{}) : AppEffect::none();
        if (!action.failed) return refresh;
        const core::Text failure = wasCommand ? core::Text::openInEditorUnavailable() : core::Text::externalEditorFailed();
        return AppEffect::merge(std::move(refresh), reducer.showToast(state, failure, false));
    }
    AppEffect operator()(AppAction::Tick&) { return AppEffect::none(); }
    AppEffect operator()(AppAction::OverlayDrawn&) { return DialogTurn::drawn(state); }
    AppEffect operator()(AppAction::DialogSeen&) {
        DialogTurn::seen(state);
        return AppEffect::none();
    }
    AppEffect operator()(AppAction::KeyWhileUnseen&) { return DialogTurn::keyWhileUnseen(state); }
    AppEffect operator()(AppAction::CredentialEnded& action) { return reducer.credentialEnded(state, action.id); }
    // Only the timer set at the newest keystroke fires (each one replaces
    // it): the quiet time is over, and what waited for it shows (reduce).
    AppEffect operator()(AppAction::TypingPaused&) {
        state.lastTyped.reset();
        return AppEffect::none();
    }
    AppEffect operator()(AppAction::Quit&) {
        state.shouldQuit = true;
        return AppEffect::none();
    }
};

// The diff offset that keeps the last row at the bottom of a pane of
// `height` rows (a height below 1 counts as 1).
std::int64_t clampedDiffOffset(std::int64_t offset, std::int64_t rows, std::int64_t height) {
    return std::min(std::max<std::int64_t>(0, rows - std::max<std::int64_t>(1, height)),
                    std::max<std::int64_t>(0, offset));
}

// The reads that fill the open picker's list of repository state, by job
// id; none for any other overlay.
std::span<const std::string_view> listReadsOfPicker(const AppState& state) {
    static constexpr std::array<std::string_view, 2> worktrees{"worktrees", "worktreesFollow"};
    static constexpr std::array<std::string_view, 2> stashes{"stashes", "stashesMore"};
    static constexpr std::array<std::string_view, 2> repositories{"registryRead", "registryFollow"};
    if (!state.overlay) return {};
    if (std::holds_alternative<RepositoryPickerState>(state.overlay->value)) return repositories;
    if (std::holds_alternative<WorktreePickerState>(state.overlay->value)) return worktrees;
    if (std::holds_alternative<StashPickerState>(state.overlay->value)) return stashes;
    return {};
}

// The message on screen, unless `action` is the user's own answer to it
// (closed, confirmed, a fix chosen): only that takes it off unread.
std::optional<Overlay::Message> unreadMessage(const AppState& state, const AppAction& action) {
    const auto* shown = state.overlay ? std::get_if<Overlay::Message>(&state.overlay->value) : nullptr;
    if (shown == nullptr || CredentialQueue::answersShownDialog(action)) return std::nullopt;
    return *shown;
}

// Whether `overlay` still shows `message` (scrolled or not).
bool stillShows(const std::optional<Overlay>& overlay, const Overlay::Message& message) {
    const auto* shown = overlay ? std::get_if<Overlay::Message>(&overlay->value) : nullptr;
    return shown != nullptr && shown->title == message.title && shown->body == message.body &&
           shown->detail == message.detail && shown->fixes == message.fixes;
}

}  // namespace

AppReducer::AppReducer(Dependencies dependencies)
    : dependencies_(std::move(dependencies)), onboardingReducer_(dependencies_) {}

AppEffect AppReducer::reduce(AppState& state, AppAction action) const {
    state.now = dependencies_.clock->unixTime();
    // A credential prompt that leaves the screen without its own answer
    // (another overlay opened over it, another repository opened) is
    // answered with nothing here, so git never waits on a prompt nobody sees.
    std::optional<std::int64_t> unanswered = CredentialQueue::shownPrompt(state);
    const bool queueHeld = CredentialQueue::holdsQueue(state.overlay);
    if (unanswered && CredentialQueue::answersShownDialog(action)) unanswered.reset();
    // One whose git ended was answered by the broker already.
    if (const auto* ended = std::get_if<AppAction::CredentialEnded>(&action.value); ended && ended->id == unanswered) {
        unanswered.reset();
    }
    const std::span<const std::string_view> listReads = listReadsOfPicker(state);
    std::optional<Overlay::Message> unread = unreadMessage(state, action);
    AppEffect effect = std::visit(Dispatch{*this, state}, action.value);
    // A picker's list is read for it alone: however the picker went
    // (closed, chosen from, replaced), its reads are stopped with their
    // gits, so a git that never ends is not left behind.
    if (!listReads.empty() && listReadsOfPicker(state).data() != listReads.data()) {
        for (const std::string_view id : listReads) {
            effect = AppEffect::merge(std::move(effect), AppEffect::cancel(std::string(id)));
        }
    }
    // A message taken off the screen by anything but the user's answer
    // (git's question, a repository opened or closed) comes back first.
    if (unread && !stillShows(state.overlay, *unread)) {
        state.messagesWaiting.insert(state.messagesWaiting.begin(), std::move(*unread));
    }
    AppEffect answers = CredentialQueue::settle(state, dependencies_.credentials, unanswered, queueHeld);
    // A dialog that waited shows once its turn has come; git's questions,
    // which git waits on, go first.
    // Read after the action: a keystroke it noted is never later than now.
    AppEffect turn = DialogTurn::showWaiting(state, dependencies_.clock->now());
    if (answers.isEmpty() && turn.isEmpty()) return effect;
    return AppEffect::merge(std::move(effect), std::move(answers), std::move(turn));
}

AppEffect AppReducer::showToast(AppState& state, core::Text text, bool isError) const {
    const std::int64_t id = ++state.toastCounter;
    state.toast = Toast{id, std::move(text), isError};
    const auto duration = std::chrono::seconds(isError ? 7 : 4);
    // A timer: a newer toast replaces it under the same id, and a replaced
    // timer never fires.
    return AppEffect::after("toast", duration, [id](AppEffect::Send send, std::stop_token) {
        send(AppAction::DismissToast{id});
    });
}

AppEffect AppReducer::showToastsInTurn(AppState& state, std::vector<Toast> toasts) const {
    if (toasts.empty()) return AppEffect::none();
    const bool newerShown = state.toast && state.toast->id > toasts.front().id;
    auto rest = toasts.begin();
    AppEffect shown = AppEffect::none();
    if (!newerShown) {
        shown = showToast(state, std::move(rest->text), rest->isError);
        ++rest;
    }
    state.toastsWaiting.insert(state.toastsWaiting.end(), std::make_move_iterator(rest),
                               std::make_move_iterator(toasts.end()));
    return shown;
}

void AppReducer::showNotice(AppState& state, Overlay::Message message) {
    // Over a text field of the screen it waits for its turn too: `reduce`
    // shows it at once unless the user is typing there.
    const bool waits = state.overlay ? DialogTurn::holdsDialogs(*state.overlay) : state.isEditingText();
    if (waits || !state.messagesWaiting.empty()) {
        state.messagesWaiting.push_back(std::move(message));
    } else {
        DialogTurn::putUp(state, Overlay(std::move(message)));
    }
}

void AppReducer::showNotice(AppState& state, core::Text title, core::Text body,
                            std::vector<core::FailureFix> fixes) {
    showNotice(state, Overlay::Message{std::move(title), std::move(body), std::move(fixes)});
}

void AppReducer::showNotice(AppState& state, core::Text title, core::Text body, std::string detail,
                            std::vector<core::FailureFix> fixes) {
    showNotice(state, Overlay::Message{std::move(title), std::move(body), std::move(fixes), std::move(detail)});
}

void AppReducer::clampLists(AppState& state) const {
    if (!state.workspace) return;
    WorkspaceState& workspace = *state.workspace;
    workspace.viewports = state.viewports;
    const Viewports& sizes = workspace.viewports;

    const std::int64_t visible = workspace.changes.visibleFiles(workspace.status).size();
    workspace.changes.list.clamp(visible, sizes.fileList);
    auto& changesDiff = workspace.changes.diff;
    changesDiff.offset = clampedDiffOffset(changesDiff.offset, changesDiff.rowCount(), sizes.diff);

    HistoryState& history = workspace.history;
    history.list.clamp(static_cast<std::int64_t>(history.commits.size()), sizes.historyList);
    history.filesList.clamp(static_cast<std::int64_t>(history.files.size()), sizes.historyFiles);
    history.diff.offset = clampedDiffOffset(history.diff.offset, history.diff.rowCount(), sizes.diff);
}

}  // namespace tarv::features

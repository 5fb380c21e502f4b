#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarvCore/Localization/Language.hpp"
#include "TarvCore/Models/CredentialPrompt.hpp"
#include "TarvCore/Models/ExternalRequest.hpp"
#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Models/RegistryFailure.hpp"
#include "TarvCore/Models/GitHubSession.hpp"
#include "TarvCore/Models/RepositoryEntry.hpp"
#include "TarvCore/Models/WriteKind.hpp"
#include "TarvFeatures/App/Toast.hpp"
#include "TarvFeatures/Onboarding/OnboardingState.hpp"
#include "TarvFeatures/Overlay/Overlay.hpp"
#include "TarvFeatures/Workspace/Viewports.hpp"
#include "TarvFeatures/Workspace/WorkspaceState.hpp"

namespace tarv::features {

// The whole state of the interactive program. The store holds the one value
// and the reducer changes it in place; the screens draw from it, and the
// program's loop reads `shouldQuit` and `externalRequest`. It holds whole
// repositories' worth of lists and diffs: never copy or compare it on a path
// that runs per key or per frame.
struct AppState {
    enum class Phase { onboarding, launching, welcome, workspace };

    // The first-run environment and identity checks.
    OnboardingState onboarding;
    // The registry of known repositories, as loaded at launch and updated on
    // every open. Each change is made here at once and to the stored
    // registry by a job, whose result (with what other running copies of
    // the program stored), with the changes not yet stored made over it,
    // then replaces the list.
    std::vector<core::RepositoryEntry> repositories;
    // How many registry changes were asked for.
    std::int64_t registryChangesAsked = 0;
    // The last of them, in order, that are not known stored: a change that
    // could not be stored (the lock held, no space, a failed read) is kept
    // by the registry and stored with the next one that can be, or tried
    // again at quit; a stored list read is shown with them made over it.
    std::vector<core::RegistryChange> registryUnsaved;
    // Why a change was not stored, as last known; said once since the last
    // change that was stored.
    std::optional<core::RegistryFailure> registryFailure;
    // The open repository; at most one.
    std::optional<WorkspaceState> workspace;
    // The one overlay above the screen.
    std::optional<Overlay> overlay;
    // The overlay that had the keys was taken off the screen by work the
    // user did not start (git's question whose git ended): how far that has
    // come to the user's eyes, as Overlay::sight says for a dialog put up.
    // Until a person could have seen it gone, keys meant for it go nowhere
    // (DialogTurn::takeAway). Absent otherwise.
    std::optional<Overlay::Sight> overlayTakenAway;
    // The one transient notice.
    std::optional<Toast> toast;
    // Toasts that show next, in order, each once the one on screen is gone
    // (timed out or dismissed): what a newer toast must not cover, and
    // what follows a write's outcome (a failed read after it).
    std::vector<Toast> toastsWaiting;
    // Notices too long for a toast that show next as message dialogs, in
    // order, each once no overlay is open and the user is not typing
    // (DialogTurn).
    std::vector<Overlay::Message> messagesWaiting;
    // When the user last typed into a text field of the screen (the
    // summary, the description, the file filter, the identity form), on
    // the injected clock: a dialog the user did not open waits while they
    // type (DialogTurn).
    std::optional<std::chrono::system_clock::time_point> lastTyped;
    core::Language language = core::Language::en;
    // Sizes of the scrolled regions as last drawn.
    Viewports viewports;
    // Whole seconds since 1970, stamped at the start of every action.
    std::int64_t now = 0;
    // Set by quit; the loop ends after the action.
    bool shouldQuit = false;
    // The writes given up before they started (the user stopped waiting for
    // a repository's turn, quit or left it), in the order they reported:
    // after quit the program says which.
    std::vector<core::WriteKind> givenUpWrites;
    // A program for the loop to run in the terminal; cleared when it ends.
    std::optional<core::ExternalRequest> externalRequest;
    bool isWindowFocused = true;
    // The signed-in GitHub session.
    std::optional<core::GitHubSession> session;
    // Flags of the credential flow.
    bool gitTokenRejected = false;
    bool answeredGitWithSession = false;
    // The last toast id handed out.
    std::int64_t toastCounter = 0;
    // Launch progress (read by the state logic only): the registry load has
    // reported, the start directory has been resolved (to
    // `startRepositoryPath`, if it is in a repository, or to why the
    // repository there does not open), and the start repository has been
    // dealt with.
    bool registryLoaded = false;
    bool startResolved = false;
    std::optional<std::string> startRepositoryPath;
    std::optional<core::Text> startRefusal;
    bool launchHandled = false;
    // The folder the program was started in, and which round of the
    // launch's reads through git counts: Retry after git failed at start
    // reads them again, and answers of an earlier round are set aside.
    std::optional<std::string> startDirectory;
    std::int64_t launchAttempt = 0;
    // Credential prompts waiting while they cannot be shown.
    std::vector<core::CredentialPrompt> pendingCredentials;
    // The repositories (their paths) whose background fetch asks the user
    // nothing more: the user cancelled, or left unanswered, a question of
    // one. Its questions are answered with nothing until the user syncs
    // there by hand.
    std::set<std::string> backgroundQuestionsDeclined;
    // The prompt of a running clone while git's questions hold the screen
    // (a question replaces the prompt): it comes back when they end and the
    // clone's result lands in it, whichever comes first. Absent while the
    // prompt is on screen and once the clone has ended; a clone whose prompt
    // the user closed has none, and its result is dropped.
    std::optional<ClonePromptState> cloneAside;

    explicit AppState(core::Language language = core::Language::en);

    // onboarding until the onboarding checks are done; then workspace while
    // one is open; welcome once the launch handled the start repository or
    // both the registry and the start directory have reported; launching
    // before that.
    Phase phase() const;
    // Whether `overlay` has the keyboard for a text field (its focused one).
    static bool editsText(const Overlay& overlay);
    // Whether the open overlay takes the keys: the user opened it, or a
    // person could have seen it (Overlay::sight).
    bool overlayHasKeys() const;
    // Whether the screen changed without the user's doing and a person
    // could not have seen the change yet: a dialog put up, or the overlay
    // that had the keys taken away. A key read meanwhile was meant for what
    // the screen showed before: it goes to the field or list it was aimed
    // at while that is still there (the screen beneath), otherwise nowhere
    // (`keysGoNowhere`).
    bool changeUnseen() const;
    // Whether a key read now goes nowhere: the overlay it was meant for has
    // been replaced or taken away by a change not seen yet.
    bool keysGoNowhere() const;
    // Whether keystrokes go to a text field: by the kind of the overlay
    // that has the keys (its text field, or none); none while keys go
    // nowhere; else the identity form of onboarding, else the workspace's
    // summary, description or (on the Changes tab) focused file filter.
    bool isEditingText() const;

    // Special members and equality are compiled once, in the .cpp.
    AppState(const AppState&);
    AppState(AppState&&) noexcept;
    AppState& operator=(const AppState&);
    AppState& operator=(AppState&&) noexcept;
    ~AppState();
    bool operator==(const AppState&) const;
};

}  // namespace tarv::features

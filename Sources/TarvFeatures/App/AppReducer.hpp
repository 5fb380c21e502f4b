#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Models/AppCommand.hpp"
#include "TarvCore/Models/BranchSwitch.hpp"
#include "TarvCore/Models/CredentialPrompt.hpp"
#include "TarvCore/Models/FailureFix.hpp"
#include "TarvCore/Models/PullRequest.hpp"
#include "TarvCore/Models/RegistryChange.hpp"
#include "TarvCore/Models/TextEdit.hpp"
#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Models/WatchedChange.hpp"
#include "TarvFeatures/App/AppAction.hpp"
#include "TarvFeatures/App/AppState.hpp"
#include "TarvFeatures/Architecture/Dependencies.hpp"
#include "TarvFeatures/Architecture/Effect.hpp"
#include "TarvFeatures/Onboarding/OnboardingReducer.hpp"
#include "TarvFeatures/Sync/ChecksTarget.hpp"

namespace tarv::features {

using AppEffect = Effect<AppAction>;

// The root reducer of the program: `reduce` stamps the time, then hands each
// action to the member that handles it. The members are grouped by feature;
// each group lives in a file of its own named after it
// (`AppReducer+Launch.cpp`, `Workspace/AppReducer+Workspace.cpp`, ...), and
// this header declares them all, one commented section per group.
//
// Rules every member keeps:
// - It changes the state in place and returns the work that follows as an
//   effect; it does no input or output itself. The only port called while
//   reducing is the clock (`reduce` stamps `now`).
// - A job captures copies of exactly the ports it needs and plain values
//   (a path, a list), never the state or `this`, and reports everything,
//   failures included, as actions.
// - An action that does not apply (no repository, no overlay, a stale
//   result) returns `AppEffect::none()`; it is never an error.
class AppReducer {
public:
    using State = AppState;
    using Action = AppAction;

    explicit AppReducer(Dependencies dependencies);

    const Dependencies& dependencies() const { return dependencies_; }

    AppEffect reduce(AppState& state, AppAction action) const;

    // ---- Shared by every group (AppReducer.cpp) -------------------------

    // Shows `text` as the one toast (replacing any other) and sets the timer
    // "toast" that dismisses it after 4 seconds, 7 for an error.
    AppEffect showToast(AppState& state, core::Text text, bool isError) const;
    // Shows `toasts` one after another, oldest first: the first at once,
    // unless the toast on screen is newer than it (that one stands and they
    // follow it); each of the others once the one before is gone
    // (`toastsWaiting`). Their ids tell their age; each gets a new id as it
    // shows.
    AppEffect showToastsInTurn(AppState& state, std::vector<Toast> toasts) const;
    // The one way a message dialog reaches the screen (a failure, git's
    // warnings, a notice a toast cannot carry). It shows at once when no
    // overlay is open or the open one is a list or menu browsed without
    // typing (tags, worktrees, stashes, a context menu, help), whose place it
    // takes: the failure of what was done there must be seen. Over anything
    // the user is still reading, deciding, typing into or answering (another
    // message, a confirmation, a prompt, a filtered list, git's question,
    // the sign-in), and while the user types into a text field of the
    // screen, it waits in `messagesWaiting`, in turn, and shows when its
    // turn comes (DialogTurn). It goes up not seen: keys typed before a
    // person could have seen it never reach it (the picker's go nowhere).
    // A message that leaves the screen by anything
    // but the user's own answer to it goes back to the head of that queue
    // (`reduce`), so none is lost unread.
    static void showNotice(AppState& state, Overlay::Message message);
    static void showNotice(AppState& state, core::Text title, core::Text body,
                           std::vector<core::FailureFix> fixes = {});
    // A message followed by `detail` (git's own words).
    static void showNotice(AppState& state, core::Text title, core::Text body, std::string detail,
                           std::vector<core::FailureFix> fixes = {});
    // Copies the drawn sizes into the open workspace and pulls its lists and
    // diff offsets back inside them.
    void clampLists(AppState& state) const;

    // ---- Launch (App/AppReducer+Launch.cpp) -----------------------------

    // Starts the five start-up jobs: environment check, registry load,
    // start-directory resolution, credential prompts ("credentials"),
    // session load.
    AppEffect launch(AppState& state, const std::string& directory) const;
    // Opens the start repository, once, when the onboarding is done, the
    // registry loaded and the start directory resolved.
    AppEffect advanceLaunch(AppState& state) const;
    // Retry after the environment check failed, before the start repository
    // was dealt with: git may have failed the start directory's resolution
    // and the registry's check as well, so both run again (a new
    // `launchAttempt`) and the launch waits for their new answers.
    AppEffect relaunchGitReads(AppState& state) const;
    // Anonymous job: the registry without the entries whose folder is gone
    // (removed from the stored registry too when any was, which leaves what
    // other running copies stored meanwhile); sends `registryLoaded` for
    // `attempt`, then a notice naming the dropped ones.
    AppEffect loadRegistryPruningMissing(std::int64_t attempt) const;
    // Anonymous job: the stored hosting session; sends `auth(sessionLoaded)`.
    AppEffect loadSession() const;

    // ---- Opening a repository and its loads (App/AppReducer+Open.cpp) ---

    // Makes `path` the open workspace, records it in the registry and starts
    // its status read, watcher and background fetch. Its other reads
    // (`readOpeningRest`) wait for the first status, which the first screen
    // waits for: on a large working tree they would only slow it down.
    AppEffect open(AppState& state, const std::string& path) const;
    // Once per opening, when the first status is in (read or failed) or
    // `openingRestDelay` after opening (timer "openingRest"), whichever
    // comes first: the branches, remote, first history page and stashes.
    AppEffect readOpeningRest(WorkspaceState& workspace) const;
    static constexpr std::chrono::milliseconds openingRestDelay{150};
    // Adds or updates the registry entry of `path` (stamped `now`) and
    // records it in the stored registry (`changeRegistry`).
    AppEffect upsertRepository(AppState& state, const std::string& path, const std::string& name,
                               const std::optional<std::string>& remote) const;
    // Job builders, each one job under a fixed id; the feature flows reuse
    // them to reload after a change.
    // "status": waits until this program's writes of the repository have
    // ended (its requests meanwhile make one read after them), then reads;
    // past `statusHold` it reads beside a write that still runs (reads take
    // no optional locks), and the read that follows the write is asked for
    // again by its outcome. A quick write is so followed by one status, and
    // the screen shows an outside change within about a second of any.
    // `read` is the read's number, which its result carries.
    AppEffect refreshStatus(const std::string& path, std::int64_t read) const;
    static constexpr std::chrono::milliseconds statusHold{1000};
    // Write "settleLeftovers" in the repository's lane: settles what earlier
    // runs left (reporting InterruptedCommitFinished, UnfinishedRestoreFound),
    // then reports LeftoversSettled.
    AppEffect settleLeftovers(const std::string& path) const;
    // "leftoversRelease": waits until processes left running no longer hold
    // back the settling; LeftoversReleased when some did.
    AppEffect awaitLeftoversRelease(const std::string& path) const;
    // "operationRelease": waits until another program's processes no longer
    // work on the operation in progress; then OperationReleased.
    AppEffect awaitOperationRelease(const std::string& path) const;
    // "status" read at once, beside any write: the opening's, even while
    // an earlier run's leftovers are settled, and every one while a write
    // of this program waits for the repository's turn.
    AppEffect openingStatus(const std::string& path, std::int64_t read) const;
    AppEffect loadBranches(const std::string& path) const;   // "branches" (branches, then tags)
    AppEffect loadRemote(const std::string& path) const;     // "remote"
    // "history" for skip 0, else "historyMore": one page of
    // HistoryState::pageSize commits.
    AppEffect loadHistory(const std::string& path, std::int64_t skip) const;
    // "stashes": the list from its top, as far down as `shown` rows (at
    // least a page); a failed read sends StashesFailed.
    AppEffect loadStashes(const std::string& path, std::int64_t shown = 0) const;
    AppEffect watch(const std::string& path) const;        // "watcher"
    AppEffect watchWriteTurn(const std::string& path) const;  // "writeTurn"
    // Gives up the writes of the repository at `path` that have not
    // started, through the one way there is (the executor's give-up of its
    // lane, `laneGivenUp`): Stop waiting, Esc and leaving the repository.
    AppEffect giveUpUnstartedWrites(const std::string& path) const;
    // A write of the repository at `path`, left since, was given up: said,
    // naming that repository, and kept for what is said after quit; the
    // repository open now is not touched.
    AppEffect leftWriteGivenUp(AppState& state, const std::string& path, const WorkspaceAction& failure) const;
    // "autofetch": a timer that sends the background fetch's tick after
    // `delay`: `firstFetchDelay` after opening, then each tick sets the next
    // `fetchInterval` on.
    AppEffect autoFetch(std::chrono::milliseconds delay) const;
    static constexpr std::chrono::seconds firstFetchDelay{2};
    static constexpr std::chrono::seconds fetchInterval{300};

    // ---- Onboarding (Onboarding/AppReducer+Onboarding.cpp) --------------

    // Forwards to the onboarding reducer, lifts its effect into the
    // application's actions, then lets the launch advance.
    AppEffect reduceOnboarding(AppState& state, OnboardingAction action) const;

    // ---- Repository registry (Repositories/AppReducer+Repositories.cpp) -

    // Anonymous job: whether `path` still holds a repository; sends
    // `repositoryChecked`.
    AppEffect openFromList(const std::string& path) const;
    // Makes `change` to `state.repositories`, adds it to the changes not
    // yet stored and starts the write that stores it: write "registry" of
    // lane "registry", so that writes run one at a time in the order asked.
    // The write sends this change alone; the registry stores the ones it
    // could not store before it, so none is sent twice. It sends
    // `registrySaved` (the stored list that results) or `registryNotSaved`
    // (why nothing was stored). A write given up at quit waits for the lock
    // at most the registry's short bound.
    AppEffect changeRegistry(AppState& state, core::RegistryChange change) const;
    // At quit: when changes are not stored yet, one write like
    // `changeRegistry`'s with no change of its own, which tries them once
    // more (within the quit's bound, as every write given up at quit).
    AppEffect storeUnsavedRegistry(const AppState& state) const;
    // Job "registryRead", once the registry's writes have ended or it has
    // waited `registryReadWait` for them: the stored list, sent as
    // `registryRefreshed`, or `registryUnread` when it could not be read.
    AppEffect readRegistry(const AppState& state) const;
    // A stored list read while no change was stored meanwhile becomes
    // `state.repositories`, with the changes not yet stored made over it
    // (an open picker's selection kept within it); one read before a later
    // change was stored is dropped.
    AppEffect registryRefreshed(AppState& state, std::vector<core::RepositoryEntry> entries,
                                std::int64_t changesStored) const;
    // The list in memory stays; an open picker says once, until a read
    // succeeds, that the stored list could not be read.
    AppEffect registryUnread(AppState& state) const;
    // While the repository picker is open, the stored registry is read
    // again every `registryFollowInterval` (timer "registryFollow"), so
    // that the picker follows other copies' changes.
    AppEffect followRegistry(const AppState& state) const;
    // The changes up to the `through`th are stored: they leave the unsaved
    // ones, and the stored list with the rest made over it becomes
    // `state.repositories`; a failure said before is over. A stored file
    // that could not be read and was kept aside is said in a message.
    AppEffect registrySaved(AppState& state, std::vector<core::RepositoryEntry> entries, std::int64_t through,
                            std::optional<std::string> keptAside) const;
    // The changes stay unsaved (the list in memory keeps them) and
    // `failure` is the reason known now; the first failure since the last
    // change stored is said in a message.
    AppEffect registryNotSaved(AppState& state, core::RegistryFailure failure, std::int64_t through) const;
    // Opens the repository picker on the list in memory, reads the stored
    // registry again (`readRegistry`), as other running copies may have
    // changed it, and follows it while open (`followRegistry`).
    AppEffect openRepositoryPicker(AppState& state) const;
    static constexpr std::chrono::milliseconds registryFollowInterval{1000};
    static constexpr std::chrono::milliseconds registryReadWait{500};
    // Opens the repository, or drops its vanished entry (`changeRegistry`)
    // and says so in a toast; a vanished repository that is open is closed
    // first, which leaves the list of repositories on the screen.
    AppEffect repositoryChecked(AppState& state, const std::string& path, bool exists) const;
    // Closes the open repository and ends the jobs that keep it current.
    AppEffect closeGoneWorkspace(AppState& state) const;

    // ---- Workspace (Workspace/AppReducer+Workspace.cpp) -----------------
    // Every workspace action: one exhaustive dispatch over its cases, each
    // handed to the member of its feature below (or, for the groups of
    // branches and operations and of sync, to theirs). Nothing happens while
    // no repository is open.
    AppEffect reduceWorkspace(AppState& state, WorkspaceAction action) const;

    // Status, diff and file list (Workspace/AppReducer+Status.cpp).
    // Merges a fresh status into the Changes tab (inclusion, selection,
    // conflict documents) and starts what follows from it.
    // `startedAt` is when its read began (none: not known).
    AppEffect statusLoaded(WorkspaceState& workspace, core::WorkingTreeStatus status,
                           std::optional<core::WatchedChange::Instant> startedAt) const;
    // Job "diff" for `file`; `keepContent` leaves the shown diff on screen
    // while the same file reloads.
    AppEffect loadDiff(WorkspaceState& workspace, const core::FileChange& file, bool keepContent) const;
    // "history" (first page) and "branches", for the HEAD the status on
    // screen shows; clears `headReadsDue`.
    AppEffect headReads(WorkspaceState& workspace) const;
    // Moves the file list's selection to the selected path.
    void syncFileListSelection(WorkspaceState& workspace) const;
    // The reload every change of the repository ends with: `isRefreshing`
    // and a job "status" in place of any read already under way (which may
    // have begun before the change). It waits a while for this program's
    // running write (`refreshStatus`), never for one that waits for the
    // repository's turn (`openingStatus`). Each one is numbered
    // (`statusReadsAsked`): the one place a status read is asked for.
    AppEffect reloadStatus(WorkspaceState& workspace) const;
    // Job "mergeMessage": git's pending merge message, when there is one,
    // as `mergeMessageLoaded`.
    AppEffect loadMergeMessage(const std::string& path) const;
    // Loading results and gestures (Workspace/AppReducer+Status.cpp,
    // Workspace/AppReducer+Loading.cpp, Workspace/AppReducer+Navigation.cpp).
    // A change seen at `seenAt` (none: not known): a status read, unless the
    // one on screen began after it; while one runs, queued behind it.
    AppEffect filesChanged(WorkspaceState& workspace, std::optional<core::WatchedChange::Instant> seenAt) const;
    // Branches, tags, remote-tracking refs or the configuration changed
    // (Branches/AppReducer+Branches.cpp): the branches with their tags and
    // the remote are read again, once for the change.
    AppEffect refsChanged(WorkspaceState& workspace) const;
    // "remote" read again: sends RemoteLoaded only when it is not the one
    // the workspace shows.
    AppEffect rereadRemote(const WorkspaceState& workspace) const;
    // A fresh branch list; an open branch picker keeps the branch it had
    // selected (by name), so that a list changed under it never turns a
    // choice into another branch.
    void branchesLoaded(AppState& state, std::vector<core::Branch> branches) const;
    AppEffect remoteLoaded(AppState& state, std::optional<std::string> url) const;
    AppEffect diffLoaded(AppState& state, const std::string& path, core::Diff diff) const;
    void mergeMessageLoaded(WorkspaceState& workspace, const std::string& text, bool tooLong) const;
    // `commit`: the commit whose message it is (empty: not known).
    void amendMessageLoaded(WorkspaceState& workspace, const core::CommitMessage& message,
                            const std::string& commit) const;
    AppEffect setTab(WorkspaceState& workspace, WorkspaceTab tab) const;
    void cycleFocus(WorkspaceState& workspace, bool reverse) const;
    AppEffect scroll(WorkspaceState& workspace, Pane pane, std::int64_t by) const;
    AppEffect endDiffTextSelection(AppState& state, const std::optional<std::string>& copying) const;
    void toggleInclude(WorkspaceState& workspace, const std::string& path) const;
    void toggleAll(WorkspaceState& workspace) const;

    // Changes: selection, commit, discard, undo, amend, ignore
    // (Changes/AppReducer+Changes.cpp, Changes/AppReducer+Commit.cpp).
    AppEffect selectFile(WorkspaceState& workspace, const std::string& path) const;
    AppEffect moveFileSelection(WorkspaceState& workspace, std::int64_t by) const;
    // Job "commit" (or amend) when `canCommit`; nothing otherwise.
    AppEffect commit(WorkspaceState& workspace) const;
    // Git made the commit: its outcome (`committed`) waits for the status
    // read asked for here, and lands with it (`outcomeAfterStatus`).
    AppEffect commitMade(AppState& state, const std::string& summary, bool amended, std::string notice) const;
    AppEffect committed(AppState& state, const std::string& summary, bool amended, std::string notice) const;
    AppEffect commitFailed(AppState& state, core::Text text) const;
    // An earlier run's commit, finished at opening: the screen reloads and
    // says so.
    // A commit of a repository left while it ran ended: said (made, or the
    // failure), touching nothing of the repository open now.
    AppEffect leftCommitEnded(AppState& state, const std::optional<std::string>& summary, bool amended,
                              std::optional<core::Text> failure) const;
    AppEffect interruptedCommitFinished(AppState& state) const;
    // Leaves amend mode and clears the box; refused while it is locked.
    AppEffect cancelAmend(AppState& state) const;
    // While the commit box is locked (WorkspaceState::commitBoxLocked), the
    // toast that turns down a change to it; none while it is free. Every
    // path that edits the box asks this first.
    std::optional<AppEffect> refuseWhileBoxLocked(AppState& state) const;
    // Job "discard": a safety snapshot, then the files' changes are gone.
    // Discards the files behind a snapshot; a submodule is left out (its
    // changes are inside it), and a list of submodules only says so.
    AppEffect discard(AppState& state, std::vector<core::FileChange> files) const;
    // What another program did to the files while the discard ran (see
    // core::DiscardMetOtherWrites), said in a message in place of the
    // toast: files kept (in the recovery point `keptIn`), files left
    // standing, copies set aside that stayed, and files it wrote over the
    // user's version once the discard took it (`replaced`, which the
    // discard's own point holds).
    struct MetMeanwhile {
        std::vector<std::string> kept = {};
        std::vector<std::string> standing = {};
        std::string keptIn = {};
        std::vector<core::AsideCopy> leftAside = {};
        std::vector<std::string> replaced = {};
        bool empty() const { return kept.empty() && standing.empty() && leftAside.empty() && replaced.empty(); }
    };
    // `submodulesKept`: repositories inside this one were left out (all of
    // them submodules unless `nestedKept`).
    AppEffect discarded(AppState& state, DiscardRecord record, bool submodulesKept, const MetMeanwhile& meanwhile,
                        bool nestedKept) const;
    AppEffect discardFailed(AppState& state, const WorkspaceAction::DiscardFailed& failed) const;
    // Restores the last discard, else undoes the last unpushed commit; a
    // second undo while one runs is refused. While a discard or a commit
    // runs it waits for it and says so.
    AppEffect undo(AppState& state) const;
    // The undo that waited, once no discard or commit runs any more (and,
    // after a commit, a status shows it); nothing otherwise.
    AppEffect resumeUndo(AppState& state) const;
    AppEffect restored(AppState& state, const core::SnapshotRestore& outcome) const;
    // An undo of the discard `record` that left some of its files as
    // another program wrote them: says what came back and what did not,
    // and keeps the rest for the next undo.
    AppEffect restoredInPart(AppState& state, const core::SnapshotRestore& outcome,
                             const std::optional<DiscardRecord>& record) const;
    AppEffect undoneCommit(AppState& state, const core::CommitMessage& message, const std::string& commit) const;
    // `keptEdits`: the recovery point an undo of a discard kept later edits
    // in before it failed, which the message names. `nothingWritten`: the
    // undo of a discard failed before it wrote anything, which the title
    // says.
    AppEffect undoFailed(AppState& state, const WorkspaceAction::UndoFailed& failed) const;
    // A discard or undo that a program stopped in the middle of: `u` first
    // finishes the undo of it, and a notice says so.
    AppEffect unfinishedRestoreFound(AppState& state, const core::UnfinishedRestore& unfinished) const;
    // An undo of a commit that a program stopped before it gave the
    // message back: the message goes into an empty commit box, and a notice
    // says so (or where the commit is kept).
    AppEffect commitUndoFound(AppState& state, const core::UnfinishedRestore& unfinished) const;
    AppEffect beginAmend(AppState& state) const;
    // Job "ignore" for one file.
    AppEffect ignore(WorkspaceState& workspace, core::FileChange file) const;
    AppEffect ignored(AppState& state, const std::string& path, bool wasTracked) const;

    // Line-level staging of the selected file (Changes/AppReducer+LineStaging.cpp).
    void toggleLine(WorkspaceState& workspace, core::LineRef line) const;
    void toggleHunk(WorkspaceState& workspace, std::int64_t hunk) const;
    void setLineRange(WorkspaceState& workspace, core::LineRef from, core::LineRef to, bool selected) const;
    void toggleAtCursor(WorkspaceState& workspace, bool hunk) const;

    // Conflicts (Changes/AppReducer+Conflicts.cpp).
    // Job "conflict-read-" + path: the file parsed into a conflict document.
    AppEffect loadConflict(const WorkspaceState& workspace, const std::string& path) const;
    void conflictLoaded(WorkspaceState& workspace, const std::string& path,
                        std::optional<core::ConflictDocument> document, std::uint64_t fingerprint) const;
    // Applies a choice to a block and writes the file (job "conflict-write");
    // marks it resolved when no block is left. A file changed on disk since
    // it was read is not written: it is read again (conflictLoaded).
    AppEffect chooseConflict(WorkspaceState& workspace, std::int64_t block, core::ConflictChoice choice) const;
    void moveConflictCursor(WorkspaceState& workspace, std::int64_t by) const;
    void scrollConflict(WorkspaceState& workspace, std::int64_t by) const;
    void scrollConflictTo(WorkspaceState& workspace, std::int64_t row) const;
    // Job "conflict": one side for the whole file, or marking it resolved.
    AppEffect resolveConflict(WorkspaceState& workspace, const std::string& path,
                              core::ConflictResolution resolution) const;
    AppEffect markResolved(WorkspaceState& workspace, const std::string& path) const;
    AppEffect conflictHandled(AppState& state) const;
    AppEffect operationFailed(AppState& state, const std::string& message) const;

    // History tab (History/AppReducer+History.cpp).
    AppEffect historyLoaded(WorkspaceState& workspace, std::vector<core::Commit> commits, std::int64_t skip) const;
    // The next page when `visibleEnd` comes within 5 rows of the loaded end.
    AppEffect loadMoreHistoryIfNeeded(WorkspaceState& workspace, std::int64_t visibleEnd) const;
    AppEffect selectCommit(WorkspaceState& workspace, std::int64_t row) const;
    AppEffect moveCommitSelection(WorkspaceState& workspace, std::int64_t by) const;
    AppEffect moveCommitFileSelection(WorkspaceState& workspace, std::int64_t by) const;
    AppEffect loadCommitFiles(WorkspaceState& workspace) const;
    AppEffect commitFilesLoaded(WorkspaceState& workspace, const std::string& sha,
                                std::vector<core::CommitFile> files) const;
    AppEffect selectCommitFile(WorkspaceState& workspace, std::int64_t row) const;
    void commitDiffLoaded(WorkspaceState& workspace, const std::string& sha, const std::string& path,
                          core::Diff diff) const;

    // ---- Branches, merges, history operations, tags, worktrees, stashes --
    // The workspace dispatch hands these cases over
    // (Repositories/AppReducer+Worktrees.cpp, History/AppReducer+Tags.cpp,
    // Stash/AppReducer+Stash.cpp, Branches/AppReducer+Branches.cpp,
    // History/AppReducer+Operations.cpp).
    // Fresh lists of worktrees, stashes and tags: an open picker of that list
    // shows them and keeps the row it had selected (by path, commit, name).
    // More worktrees than the file watcher follows one by one are read
    // again on a timer while the picker shows them.
    AppEffect worktreesLoaded(AppState& state, std::vector<core::Worktree> worktrees) const;
    // A list read that failed: an open picker says why in place of its rows,
    // which go (what they showed may no longer be so); its follow timer and
    // the next change read the list again, until a read shows it.
    AppEffect worktreesFailed(AppState& state, std::string message) const;
    // A further page is appended only while the open picker waits for it.
    // A read from the top replaces the picker's rows, unless it stops short
    // of them (a page landed after it was asked for): then the list is read
    // again as far down as shown.
    AppEffect stashesLoaded(AppState& state, WorkspaceAction::StashesLoaded loaded) const;
    // The open picker shows a read from the top: the chosen stash stays
    // chosen, and a move under way goes on from it.
    AppEffect showStashesRead(AppState& state, StashPickerState& picker,
                              const WorkspaceAction::StashesLoaded& loaded) const;
    // The open picker says the list could not be read, and offers nothing.
    AppEffect stashesFailed(AppState& state, std::string message) const;
    // "stashesMore": the next page of the open stash picker once its
    // selection or scroll comes near the end of the rows loaded.
    AppEffect loadMoreStashesIfNeeded(AppState& state) const;
    // A move in the open stash picker by `by` rows. One that goes past the
    // rows loaded while git lists more, or before the list was read (End,
    // a page down at the end), goes on as the rows land, whatever read
    // brings them, so End reaches the oldest stash whenever it is pressed;
    // until it has, no row is shown chosen and Enter and drop do nothing.
    AppEffect moveInStashes(AppState& state, std::int64_t by) const;
    void tagsLoaded(AppState& state, std::vector<core::Tag> tags) const;
    // Any change of the repository (Workspace/AppReducer+Workspace.cpp): an
    // open dialog that lists stashes or worktrees reads its list again
    // (branches and tags follow the refs; see refsChanged).
    AppEffect reloadOpenDialog(const AppState& state) const;
    AppEffect worktreeChanged(AppState& state, core::Text text) const;
    AppEffect createTag(AppState& state, const std::string& name, const std::string& at) const;
    AppEffect stashOperationDone(AppState& state, core::Text text, std::string warnings, bool ownNotice) const;
    AppEffect stashOperationFailed(AppState& state, const std::string& message) const;
    AppEffect merge(AppState& state, const std::string& branch) const;
    AppEffect mergeFinished(AppState& state, const std::string& branch, const core::MergeResult& result,
                            std::string warnings = {}) const;
    AppEffect mergeFailed(AppState& state, const std::string& message) const;
    AppEffect revert(AppState& state, const std::string& commit) const;
    AppEffect cherryPick(AppState& state, const std::string& commit) const;
    AppEffect reset(AppState& state, const std::string& commit, core::ResetMode mode) const;
    AppEffect editHistory(AppState& state, const core::HistoryEdit& edit) const;
    AppEffect rebase(AppState& state, const std::string& onto) const;
    AppEffect continueOperation(AppState& state) const;
    AppEffect abortOperation(AppState& state) const;
    AppEffect operationAborted(AppState& state, bool kept) const;
    AppEffect finish(AppState& state, const ReplayKind& kind, const core::OperationResult& result,
                     std::string warnings = {}) const;
    AppEffect renameBranch(AppState& state, const std::string& from, const std::string& to) const;
    // `keptIn`: the backup its confirmation named, when not the usual one.
    AppEffect deleteBranch(AppState& state, const std::string& name, bool force,
                           const std::optional<std::string>& keptIn) const;
    AppEffect deleteNeedsForce(AppState& state, const WorkspaceAction::DeleteNeedsForce& refused) const;
    // Job "deletionBackup": reads where deleting `branch` would keep its tip
    // (for its confirmation, which names that place) and sends
    // `deletionBackupRead`; a failed read sends nothing (the confirmation
    // names the usual place, and the deletion decides when it runs).
    AppEffect readDeletionBackup(const std::string& path, const std::string& branch) const;
    AppEffect deletionBackupRead(AppState& state, const std::string& branch, const std::string& backup) const;
    AppEffect switchBranch(AppState& state, const std::string& branch) const;
    AppEffect createBranch(AppState& state, const std::string& name, const std::optional<std::string>& from) const;
    // The toast of a branch write that happened; git's problems on the way,
    // when it reported any, follow in a message.
    AppEffect branchOperationDone(AppState& state, core::Text text, std::string warnings = {}) const;
    AppEffect branchOperationFailed(AppState& state, const std::string& message) const;
    // A write of branch heads (switch, create, rename, delete, reset, tag),
    // handed the repository, its path and the token to give git; returns
    // what to say in place of the job's `done` (none: `done`).
    using BranchWrite =
        std::function<std::optional<core::Text>(core::GitRepositoryClient&, const std::string&, std::stop_token)>;
    // Job "branch" (Branches/AppReducer+Branches.cpp), a write of the
    // repository's lane: runs `write` after the writes asked for before it
    // and to its end, even when a later "branch" job replaces it (git is
    // never stopped half-way), then sends
    // `branchOperationDone` (with `done` or what `write` says instead) or
    // `branchOperationFailed`; with
    // `unforcedDelete`, the refusal of a branch that is not fully merged
    // (core::BranchNotDeleted) sends `deleteNeedsForce` for that branch
    // instead.
    AppEffect branchJob(WorkspaceState& workspace, core::Text done, BranchWrite write,
                        std::optional<std::string> unforcedDelete = std::nullopt) const;
    // A write that leaves HEAD on a branch (a switch, a new branch), handed
    // the repository, its path and the token to give git; returns what git
    // says it did.
    using SwitchWrite =
        std::function<core::BranchSwitch(core::GitRepositoryClient&, const std::string&, std::stop_token)>;
    // The toast for what the switch did.
    using SwitchSaid = std::function<core::Text(const core::BranchSwitch&)>;
    // Job "branch" of the repository's lane for a switch: as `branchJob`,
    // and its outcome carries the branch git says HEAD is on, which the
    // toolbar shows at once.
    AppEffect switchingJob(const std::string& path, SwitchWrite write, SwitchSaid said) const;
    // What follows every change of HEAD or branch heads: `isRefreshing`, a
    // job "status", and once it is in, "history" (first page) and
    // "branches" (`headReadsDue`).
    AppEffect reloadAfterHeadChange(WorkspaceState& workspace) const;

    // ---- Sync and check runs (Sync/AppReducer+Sync.cpp) ------------------
    // The workspace dispatch hands these cases over (refreshChecks:
    // Sync/AppReducer+Checks.cpp).
    AppEffect sync(AppState& state, core::SyncAction action) const;
    // The user's cancel of the visible sync: asks its job to stop (a pull
    // stops only while it fetches) and keeps the progress until the job says
    // how it ended: `syncCancelled` when it stopped, else its own outcome.
    AppEffect cancelSync(AppState& state) const;
    // The cancelled sync stopped: clears the progress, reloads what git may
    // have done before it stopped and says the sync was cancelled.
    AppEffect syncCancelled(AppState& state) const;
    AppEffect syncFinished(AppState& state, core::SyncAction action, bool silent, std::string warnings = {}) const;
    AppEffect syncFailed(AppState& state, core::SyncAction action, const std::optional<core::RemoteFailure>& failure,
                         const std::string& message, bool silent) const;
    // The background fetch when idle with a remote, and the next tick's timer.
    AppEffect autoFetchTick(AppState& state) const;
    // Reloads the current branch's check runs when due (always when `force`).
    AppEffect refreshChecks(AppState& state, bool force) const;

    // ---- Overlays and text editing (Overlay/AppReducer+Overlay.cpp) -----
    // Overlay actions, and an edit (typed or pasted) of the focused text
    // field (Overlay/AppReducer+TextEditing.cpp).
    AppEffect reduceOverlay(AppState& state, OverlayAction action) const;
    AppEffect apply(AppState& state, const core::TextEdit& edit) const;
    // Hands `answer` (none: a cancellation) for `prompt` to the credential
    // broker and shows the next queued prompt, or closes the overlay
    // (Overlay/AppReducer+Answers.cpp).
    AppEffect answerCredential(AppState& state, const core::CredentialPrompt& prompt,
                               std::optional<std::string> answer) const;
    // The selected row of the open overlay carried out, or the overlay's
    // natural action (Overlay/AppReducer+Activate.cpp).
    AppEffect activateSelection(AppState& state, const Overlay& overlay) const;
    // The open prompt validated and its work started (Overlay/AppReducer+Submit.cpp).
    AppEffect submit(AppState& state, const Overlay& overlay) const;

    // ---- Commands (Palette/AppReducer+Commands.cpp) ---------------------
    // A command from the keymap, the palette, a menu or a button. The
    // palette closes first; a command that does not apply does nothing.
    AppEffect perform(AppState& state, core::AppCommand command) const;
    std::optional<AppEffect> performWithoutRepository(AppState& state, core::AppCommand command) const;
    std::optional<AppEffect> performOnSelection(AppState& state, core::AppCommand command) const;
    AppEffect performOnPath(AppState& state, core::AppCommand command) const;
    AppEffect performInWorkspace(AppState& state, core::AppCommand command) const;
    AppEffect performPickers(AppState& state, core::AppCommand command) const;
    // Commits, continues a paused operation, or focuses an empty summary.
    AppEffect commitOrFocus(AppState& state) const;
    AppEffect focusSummary(WorkspaceState& workspace) const;
    AppEffect signOut(AppState& state) const;
    AppEffect openOnWeb(const WorkspaceState& workspace) const;
    AppEffect createPullRequest(AppState& state) const;
    // Asks to delete `branch`: refused for the current branch (a toast),
    // else the confirmation for a local branch (Overlay/AppReducer+Answers.cpp).
    AppEffect requestDelete(AppState& state, const std::string& branch) const;

    // ---- Called by commands and overlays, defined by their groups ----------
    // Stashes, tags, worktrees (Stash/AppReducer+Stash.cpp,
    // History/AppReducer+Tags.cpp, Repositories/AppReducer+Worktrees.cpp):
    AppEffect stashChanges(AppState& state) const;
    AppEffect loadTags(const std::string& path) const;         // job "tags"
    // Job "worktrees", stopped with its git when the picker closes.
    AppEffect reloadWorktrees(const std::string& path) const;
    // The timer "worktreesFollow" that reads the list again for a picker
    // whose worktrees the file watcher does not all follow, or whose list
    // could not be read; stopped, read and all, when the picker closes.
    AppEffect followWorktrees(const AppState& state) const;
    AppEffect deleteSelectedTag(AppState& state, const TagPickerState& picker) const;
    AppEffect jumpToTag(AppState& state, const TagPickerState& picker) const;
    AppEffect removeSelectedWorktree(AppState& state, const WorktreePickerState& picker) const;
    // Enter in the worktree picker on another worktree than the one open
    // (the picker already closed): its folder is checked first (a job
    // without id); one that is there opens, one that is gone is said, and
    // the repository open stays open and registered.
    AppEffect openWorktree(const AppState& state, const core::Worktree& worktree) const;
    AppEffect worktreeChecked(AppState& state, const WorkspaceAction::WorktreeChecked& checked) const;
    AppEffect addWorktree(AppState& state, const NewWorktreeState& prompt) const;  // job "worktreeChange"
    // Enter and drop in the stash picker (job "stash"). Both act on the row
    // the user sees and do nothing while a stash job runs; the restore
    // closes the picker, the drop takes the row out of it at once.
    AppEffect restoreSelectedStash(AppState& state, const StashPickerState& picker) const;
    AppEffect dropSelectedStash(AppState& state, const StashPickerState& picker) const;
    // Failure fixes and the credential queue (Sync/AppReducer+Fixes.cpp,
    // Auth/AppReducer+Credentials.cpp).
    // A fix button of a message overlay carried out.
    AppEffect apply(AppState& state, const core::FailureFix& fix, const Overlay& from) const;
    // The prompts kept in `pendingCredentials`, once the sign-in overlay is gone.
    AppEffect resumePendingCredentials(AppState& state) const;
    // Sign-in, pull requests, clone, publish (Auth/AppReducer+SignIn.cpp,
    // Branches/AppReducer+PullRequests.cpp, Repositories/AppReducer+Clone.cpp,
    // Sync/AppReducer+Publish.cpp):
    AppEffect beginSignIn(AppState& state) const;
    AppEffect openClone(AppState& state) const;
    AppEffect openPublish(AppState& state, const std::string& name) const;
    AppEffect loadPullRequests(AppState& state) const;
    AppEffect checkoutPullRequest(AppState& state, const core::PullRequest& pullRequest) const;
    AppEffect publishFinished(AppState& state, const std::string& fullName) const;
    AppEffect submitPublish(AppState& state, const PublishRepositoryState& form) const;
    // Job "clone": `url` cloned into `destination` (the new folder's path,
    // trimmed; a leading "~" is the home folder), then cloneFinished with
    // that path or cloneFailed.
    AppEffect startClone(AppState& state, const std::string& url, const std::string& destination) const;

    // ---- Hosting session and sign-in (Auth/AppReducer+Auth.cpp) ---------
    // Every result of the hosting jobs: the session, the sign-in overlay,
    // the pull-request tab and its checks, the clone prompt's repositories.
    AppEffect reduceAuth(AppState& state, AuthAction action) const;
    // The session refused by the hosting service: forgotten here and in the
    // account store, with an error toast.
    AppEffect sessionExpired(AppState& state) const;
    // The one wording of a failed hosting call: a core::HostingError case by
    // case, anything else as its raw description.
    static core::Text hostingText(const std::exception_ptr& error);
    // Check runs (Sync/AppReducer+Checks.cpp): where the current branch's
    // checks are read (none off the hosting service or without an "origin/"
    // upstream), and job "pullRequestChecks" for the first 30 pull requests
    // with a head commit, one after another.
    static std::optional<ChecksTarget> checksTarget(const WorkspaceState& workspace);
    AppEffect loadPullRequestChecks(const AppState& state, const std::vector<core::PullRequest>& pullRequests) const;

    // ---- Credential prompts (Auth/AppReducer+Credentials.cpp) -----------
    // A prompt of git's credential stream: answered from the session, shown,
    // or queued behind the one on screen, the sign-in or a dialog the user
    // is busy with, or until the user stops typing (DialogTurn). One of
    // the background fetch of a repository whose background questions the
    // user declined is answered with nothing.
    AppEffect credentialRequested(AppState& state, core::CredentialPrompt prompt) const;
    // The prompt `id` went unanswered to its end (its git ended, or its time
    // to answer ran out): it leaves the screen and the queue, and the keys
    // typed for it land nowhere else (CredentialQueue::ended). A question of
    // the background fetch so ended still counts as unanswered.
    AppEffect credentialEnded(AppState& state, std::int64_t id) const;
    // The background fetch's outcome: when a question of it got no answer
    // of the user's (cancelled, displaced, still open), the repository's
    // background fetches ask nothing more until a sync by hand, and its
    // questions still open are withdrawn.
    AppEffect backgroundFetchEnded(AppState& state) const;
    // A sync the user started: the background fetch's questions may be
    // asked again, and those of the fetch it replaces are withdrawn.
    AppEffect syncByHandAsks(AppState& state) const;

    // ---- Writes on screen (Workspace/AppReducer+RunningWrites.cpp) -------
    // `write`'s write of the open repository, named `name` in the status
    // bar once it has run for `writeNamedAfter` until its outcome is on
    // screen: its job sends WriteStarted as it starts and WriteEnded after
    // its outcome; `writeStarted` sets the timer ("writeNamed <number>")
    // that sends WriteRunsLong.
    static AppEffect namedWrite(WorkspaceState& workspace, core::Text name, AppEffect write);
    // The same, named from the request on: a write the user waits on from
    // the key (an undo, which may take back thousands of files).
    static AppEffect namedAtOnce(WorkspaceState& workspace, core::Text name, AppEffect write);
    static constexpr std::chrono::milliseconds writeNamedAfter{500};
    AppEffect writeStarted(const WorkspaceState& workspace, std::int64_t number) const;
    void writeRunsLong(WorkspaceState& workspace, std::int64_t number) const;
    void writeEnded(WorkspaceState& workspace, std::int64_t number) const;
    // A status read is in: the parts of the writes' outcomes that waited
    // for it (a made commit, a sync's button and counts, the names of
    // writes that ended) land with it.
    // `read`: the number of the read that is in (none: not told, taken as
    // the newest); what waits for a later read waits on.
    AppEffect outcomeAfterStatus(AppState& state, std::optional<std::int64_t> read) const;

    // The lane of the writes of the repository at `path`: they run one at a
    // time, in the order they were asked for, each to its end.
    static std::string writeLane(const std::string& path) { return "writes " + path; }
    // What the executor is told once it gave up the writes queued in a lane
    // (EffectExecutor::giveUpWaiting, the one way writes are given up, at
    // quit, a hangup, a switch, Stop waiting or Esc): the writes of that
    // repository that the client holds (queued in its own queue, waiting
    // for the turn, or just past it) are given up too.
    static std::function<void(const std::string& lane)> laneGivenUp(
        std::shared_ptr<core::GitRepositoryClient> repository);

private:
    Dependencies dependencies_;
    OnboardingReducer onboardingReducer_;
};

}  // namespace tarv::features

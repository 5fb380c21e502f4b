// Command execution: a command from the keymap, the palette, a menu or a
// button. The palette closes first, whatever the command; the commands of the
// welcome screen work without a repository; every other one needs the open
// workspace and does nothing without it (or without what it acts on).
#include <algorithm>
#include <utility>

#include "TarvCore/Models/RemoteURL.hpp"
#include "TarvCore/Ports/AccountStore.hpp"
#include "TarvCore/Ports/PlatformServices.hpp"
#include "TarvCore/Rules/RemoteURLParser.hpp"
#include "TarvCore/Rules/SyncButtonRules.hpp"
#include "TarvCore/Rules/Trimmed.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/PlatformJobs.hpp"
#include "TarvFeatures/Changes/DiscardReach.hpp"

namespace tarv::features {

namespace {

using core::AppCommand;
using PlatformOperation = void (core::PlatformServices::*)(const std::string&, std::stop_token);

// An anonymous job that hands `value` to one platform operation; its outcome
// is not shown.
AppEffect platformJob(std::shared_ptr<core::PlatformServices> platform, PlatformOperation operation,
                      std::string value) {
    // The shared platform pointer, the member pointer and the string move into the job, so it owns
    // what it uses after the command has returned.
    return AppEffect::run(std::nullopt, [platform = std::move(platform), operation,
                                         value = std::move(value)](AppEffect::Send, std::stop_token stop) {
        try {
            ((*platform).*operation)(value, stop);
        } catch (...) {
            // Not reported: the command has no place to show it.
        }
    });
}

// The path the file commands act on: the selected file of the tab shown.
std::optional<std::string> selectedPath(const WorkspaceState& workspace) {
    // Any tab other than changes takes the history's selected file path.
    return workspace.tab == WorkspaceTab::changes ? workspace.changes.selectedPath
                                                  : workspace.history.selectedFilePath;
}

// Null unless the history tab is shown, so commit commands do nothing from the Changes tab even
// when history has a selected commit.
const core::Commit* historyCommit(const WorkspaceState& workspace) {
    return workspace.tab == WorkspaceTab::history ? workspace.history.selectedCommit() : nullptr;
}

// The selected file of the Changes tab, when it is shown.
const core::FileChange* changesFile(const WorkspaceState& workspace) {
    // On any other tab this is null, so the conflict and ignore commands do nothing there.
    if (workspace.tab != WorkspaceTab::changes) return nullptr;
    return workspace.changes.selectedFile(workspace.status);
}

bool isConflicted(const core::FileChange& file) { return file.kind == core::ChangeKind::conflicted; }

// Asks to confirm a discard of `files`; one of submodules alone is refused
// at once, as the discard itself would refuse it (their changes are inside
// them), rather than after a confirmation that promises a copy and an undo.
// The confirmation names every row the discard removes (DiscardReach).
void confirmDiscard(AppState& state, std::vector<core::FileChange> files) {
    // An empty list, such as discardAll on a clean tree, opens nothing and shows no notice.
    if (files.empty()) return;
    // The refusal needs every file to be a submodule: a submodule plus one ordinary file still
    // goes on to the confirmation.
    if (std::all_of(files.begin(), files.end(), [](const core::FileChange& file) { return file.isSubmodule; })) {
        AppReducer::showNotice(state, core::Text::errorTitle(), core::Text::discardSubmodule());
        return;
    }
    // Dereferences state.workspace: both callers are reached only after perform has checked it.
    state.overlay = Overlay::ConfirmDiscard{DiscardReach::of(files, state.workspace->status.files)};
}

// Where a command is carried out: without a repository (`anywhere`), on the
// selected file, path or commit, in the workspace, or on its lists and web
// pages. Every command has its case and there is no catch-all, so a command
// added to AppCommand does not compile until it is given its place (and its
// case in that place's function below).
enum class CommandPlace { anywhere, selection, workspace, lists };

// Sorts each command into the group whose function below carries it out.
CommandPlace placeOf(AppCommand command) {
    switch (command) {
        case AppCommand::openRepositoryPicker:
        case AppCommand::signInGitHub:
        case AppCommand::signOutGitHub:
        case AppCommand::addRepository:
        case AppCommand::createRepository:
        case AppCommand::cloneRepository:
        case AppCommand::commandPalette:
        case AppCommand::help:
        case AppCommand::quit: return CommandPlace::anywhere;
        case AppCommand::squashCommit:
        case AppCommand::moveCommitUp:
        case AppCommand::moveCommitDown:
        case AppCommand::revertCommit:
        case AppCommand::cherryPickCommit:
        case AppCommand::resetSoftToCommit:
        case AppCommand::resetMixedToCommit:
        case AppCommand::createTagOnCommit:
        case AppCommand::branchFromCommit:
        case AppCommand::resolveMine:
        case AppCommand::resolveTheirs:
        case AppCommand::markResolved:
        case AppCommand::ignoreFile:
        case AppCommand::discardSelected:
        case AppCommand::openInEditor:
        case AppCommand::openInVim:
        case AppCommand::revealInFinder:
        case AppCommand::copyPath:
        case AppCommand::copySHA: return CommandPlace::selection;
        case AppCommand::showChanges:
        case AppCommand::showHistory:
        case AppCommand::openBranchPicker:
        case AppCommand::newBranch:
        case AppCommand::sync:
        case AppCommand::fetch:
        case AppCommand::pull:
        case AppCommand::push:
        case AppCommand::commit:
        case AppCommand::focusSummary:
        case AppCommand::amendCommit:
        case AppCommand::cancelAmend:
        case AppCommand::addCoAuthor:
        case AppCommand::clearCoAuthors:
        case AppCommand::toggleAllFiles:
        case AppCommand::discardAll:
        case AppCommand::undo:
        case AppCommand::stashChanges:
        case AppCommand::abortOperation:
        case AppCommand::continueOperation:
        case AppCommand::toggleSplitDiff:
        case AppCommand::refresh:
        case AppCommand::publishRepository: return CommandPlace::workspace;
        case AppCommand::showStashes:
        case AppCommand::renameBranch:
        case AppCommand::deleteBranch:
        case AppCommand::mergeBranch:
        case AppCommand::rebaseBranch:
        case AppCommand::showWorktrees:
        case AppCommand::newWorktree:
        case AppCommand::showTags:
        case AppCommand::openOnWeb:
        case AppCommand::createPullRequest: return CommandPlace::lists;
    }
    // Reached only for a value outside the enumerators; as anywhere it reaches
    // performWithoutRepository, whose default yields nullopt, which orNone turns into no effect.
    return CommandPlace::anywhere;
}

// nullopt means the command was not in that function's switch; it becomes a no-op effect.
AppEffect orNone(std::optional<AppEffect> effect) { return effect ? std::move(*effect) : AppEffect::none(); }

}  // namespace

AppEffect AppReducer::perform(AppState& state, AppCommand command) const {
    // Only the palette is closed here; any other open overlay stays unless the command itself
    // replaces it.
    if (state.overlay && state.overlay->kind() == Overlay::Kind::palette) state.overlay.reset();
    const CommandPlace place = placeOf(command);
    // These run before the workspace check, so they work on the welcome screen.
    if (place == CommandPlace::anywhere) return orNone(performWithoutRepository(state, command));
    // Every branch below dereferences state.workspace, which this check makes safe.
    if (!state.workspace) return AppEffect::none();
    switch (place) {
        // Already returned above; listed only so the switch names every place.
        case CommandPlace::anywhere: break;
        case CommandPlace::selection: return orNone(performOnSelection(state, command));
        case CommandPlace::workspace: return performInWorkspace(state, command);
        case CommandPlace::lists: return performPickers(state, command);
    }
    return AppEffect::none();
}

std::optional<AppEffect> AppReducer::performWithoutRepository(AppState& state, AppCommand command) const {
    switch (command) {
        case AppCommand::openRepositoryPicker: return openRepositoryPicker(state);
        case AppCommand::signInGitHub: return beginSignIn(state);
        case AppCommand::signOutGitHub: return signOut(state);
        // Adding and creating a repository open the same prompt; only the flag passed differs.
        case AppCommand::addRepository: state.overlay = PathPromptState(false); return AppEffect::none();
        case AppCommand::createRepository: state.overlay = PathPromptState(true); return AppEffect::none();
        case AppCommand::cloneRepository: return openClone(state);
        case AppCommand::commandPalette: state.overlay = PaletteState(); return AppEffect::none();
        case AppCommand::help: state.overlay = Overlay::Help{}; return AppEffect::none();
        // Only a flag is set; no effect is returned.
        case AppCommand::quit: state.shouldQuit = true; return AppEffect::none();
        default: return std::nullopt;  // the other places' commands
    }
}

// Drops the session from the state at once, then removes the stored account in a background job.
AppEffect AppReducer::signOut(AppState& state) const {
    // Signed out already: no toast and no job.
    if (!state.session) return AppEffect::none();
    state.session.reset();
    // The rejected-token flag goes with the session, so a later sign-in does not start out marked
    // rejected.
    state.gitTokenRejected = false;
    auto forget = AppEffect::run(std::nullopt, [accounts = dependencies_.accounts](AppEffect::Send,
                                                                                     std::stop_token stop) {
        try {
            accounts->remove(stop);
        } catch (...) {
            // The session is gone from the program either way.
        }
    });
    // The toast does not wait for the removal, which may still fail unseen.
    return AppEffect::merge(showToast(state, core::Text::toastSignedOut(), false), std::move(forget));
}

// The commands that act on the selected file, path or commit.
std::optional<AppEffect> AppReducer::performOnSelection(AppState& state, AppCommand command) const {
    // Safe: perform has checked the workspace before routing here.
    WorkspaceState& workspace = *state.workspace;
    // Both are looked up once: commit is set only on the history tab, file only on the changes
    // tab.
    const core::Commit* commit = historyCommit(workspace);
    const core::FileChange* file = changesFile(workspace);
    // A commit action with no history commit does nothing; for example squash pressed on the
    // Changes tab returns none.
    auto onCommit = [&](auto makeAction) -> AppEffect {
        if (commit == nullptr) return AppEffect::none();
        return reduceWorkspace(state, makeAction(commit->sha));
    };
    // Conflict actions need the selected changes file to be conflicted; any other file gets
    // nothing.
    auto onConflict = [&](auto makeAction) -> AppEffect {
        if (file == nullptr || !isConflicted(*file)) return AppEffect::none();
        return reduceWorkspace(state, makeAction(file->path));
    };
    using WA = WorkspaceAction;
    switch (command) {
        case AppCommand::squashCommit:
            return onCommit([](std::string sha) { return WA::EditHistory{core::HistoryEdit::squashIntoParent(sha)}; });
        case AppCommand::moveCommitUp:
            return onCommit([](std::string sha) { return WA::EditHistory{core::HistoryEdit::moveUp(sha)}; });
        case AppCommand::moveCommitDown:
            return onCommit([](std::string sha) { return WA::EditHistory{core::HistoryEdit::moveDown(sha)}; });
        case AppCommand::revertCommit: return onCommit([](std::string sha) { return WA::Revert{sha}; });
        case AppCommand::cherryPickCommit: return onCommit([](std::string sha) { return WA::CherryPick{sha}; });
        case AppCommand::resetSoftToCommit:
            return onCommit([](std::string sha) { return WA::Reset{sha, core::ResetMode::soft}; });
        case AppCommand::resetMixedToCommit:
            return onCommit([](std::string sha) { return WA::Reset{sha, core::ResetMode::mixed}; });
        case AppCommand::createTagOnCommit:
            // Opens the tag prompt with an empty name on the selected commit; without one nothing
            // opens.
            if (commit != nullptr) state.overlay = NewTagState(core::EditableText("", false), commit->sha);
            return AppEffect::none();
        case AppCommand::branchFromCommit:
            if (commit != nullptr) state.overlay = NewBranchState(commit->sha, std::nullopt);
            return AppEffect::none();
        case AppCommand::resolveMine:
            return onConflict([](std::string p) { return WA::ResolveConflict{p, core::ConflictResolution::mine}; });
        case AppCommand::resolveTheirs:
            return onConflict([](std::string p) { return WA::ResolveConflict{p, core::ConflictResolution::theirs}; });
        case AppCommand::markResolved: return onConflict([](std::string p) { return WA::MarkResolved{p}; });
        case AppCommand::ignoreFile:
            // Ignoring is refused for conflicted files and aside copies, and does nothing on other
            // tabs.
            if (file == nullptr || isConflicted(*file) || file->isAsideCopy) return AppEffect::none();
            return reduceWorkspace(state, WA::Ignore{*file});
        case AppCommand::discardSelected:
            // Reads the changes selection directly rather than through changesFile, so this acts
            // even while the history tab is shown.
            if (const core::FileChange* selected = workspace.changes.selectedFile(workspace.status))
                confirmDiscard(state, {*selected});
            return AppEffect::none();
        case AppCommand::openInEditor:
        case AppCommand::openInVim:
        case AppCommand::revealInFinder:
        case AppCommand::copyPath: return performOnPath(state, command);
        case AppCommand::copySHA: {
            // Unlike the commit commands, this takes the history selection whatever tab is shown.
            const core::Commit* any = workspace.history.selectedCommit();
            if (any == nullptr) return AppEffect::none();
            // The toast is merged with the copy job and does not wait for its result.
            return AppEffect::merge(PlatformJobs::copy(dependencies_.platform, any->sha),
                                    showToast(state, core::Text::copied(), false));
        }
        default: return std::nullopt;  // the other places' commands
    }
}

// Carries out the path commands on the selected file's full path.
AppEffect AppReducer::performOnPath(AppState& state, AppCommand command) const {
    const WorkspaceState& workspace = *state.workspace;
    std::optional<std::string> path = selectedPath(workspace);
    if (!path) return AppEffect::none();
    // The full path joins the workspace root and the relative path, e.g. "repo" and "src/main.cpp"
    // give "repo/src/main.cpp".
    std::string full = workspace.path + "/" + *path;
    switch (command) {
        case AppCommand::openInEditor:
            // A terminal editor without a desktop runs on this terminal, as
            // `v` does.
            if (auto command = dependencies_.platform->terminalEditorCommand(full)) {
                // Only one external request is held: if one is pending, this one is dropped, and
                // no effect is returned either way.
                if (!state.externalRequest) state.externalRequest = core::ExternalRequest::command(std::move(*command));
                return AppEffect::none();
            }
            // Without a terminal editor command, the file is opened through the platform job
            // instead.
            return PlatformJobs::openInEditor(dependencies_.platform, std::move(full));
        case AppCommand::openInVim:
            // Same rule: a pending external request is kept and this one is dropped.
            if (!state.externalRequest) state.externalRequest = core::ExternalRequest::terminalEditor(std::move(full));
            return AppEffect::none();
        case AppCommand::revealInFinder:
            return PlatformJobs::reveal(dependencies_.platform, std::move(full));
        // Only copyPath reaches here, since performOnSelection routes just these four commands.
        default:
            return AppEffect::merge(PlatformJobs::copy(dependencies_.platform, std::move(full)),
                                    showToast(state, core::Text::copied(), false));
    }
}

// Picks what the commit command does: the first of these checks to match decides.
AppEffect AppReducer::commitOrFocus(AppState& state) const {
    WorkspaceState& workspace = *state.workspace;
    // What the commit button says, before any git runs (git's own refusal
    // would name the files in its words only).
    if (workspace.hasUnresolvedConflicts()) return showToast(state, core::Text::resolveConflictsFirst(), false);
    const auto& operation = workspace.status.operation;
    // During a rebase or other non-merge operation the command continues it instead of committing;
    // a merge falls through to an ordinary commit.
    if (operation && *operation != core::RepositoryOperation::merge)
        return reduceWorkspace(state, WorkspaceAction::ContinueOperation{});
    const std::string summary = workspace.summary.text();
    // A whitespace-only summary such as "   " counts as empty and moves focus instead of
    // committing.
    if (core::trimmedView(summary).empty()) return focusSummary(workspace);
    return commit(workspace);
}

// The tab switch runs first and its effect is returned; the filter is unfocused so only the
// summary holds focus.
AppEffect AppReducer::focusSummary(WorkspaceState& workspace) const {
    AppEffect effect = setTab(workspace, WorkspaceTab::changes);
    workspace.focus = WorkspaceFocus::summary;
    workspace.changes.isFilterFocused = false;
    return effect;
}

AppEffect AppReducer::performInWorkspace(AppState& state, AppCommand command) const {
    WorkspaceState& workspace = *state.workspace;
    const core::BranchStatus& branch = workspace.status.branch;
    switch (command) {
        case AppCommand::showChanges: return setTab(workspace, WorkspaceTab::changes);
        case AppCommand::showHistory: return setTab(workspace, WorkspaceTab::history);
        case AppCommand::openBranchPicker:
            // The list on screen may be older than branches made or deleted
            // outside: it is read again, and the picker follows.
            state.overlay = BranchPickerState(BranchPickerState::Mode::switchBranch);
            // The picker is shown at once and filled when this load lands.
            return loadBranches(workspace.path);
        case AppCommand::newBranch: state.overlay = NewBranchState(); return AppEffect::none();
        case AppCommand::sync:
            // The button is blank while the branch switched to has no status.
            if (workspace.branchAwaitsStatus) return AppEffect::none();
            // The action comes from the same rules as the sync button, so the command does what
            // the button says.
            return sync(state, core::SyncButtonRules::model(workspace.syncContext()).action);
        case AppCommand::fetch: return sync(state, core::SyncAction::fetch);
        case AppCommand::pull: return sync(state, core::SyncAction::pull);
        case AppCommand::push:
            // With no upstream, push becomes publishing the branch.
            return sync(state, branch.upstream ? core::SyncAction::push : core::SyncAction::publishBranch);
        case AppCommand::commit: return commitOrFocus(state);
        case AppCommand::focusSummary: return focusSummary(workspace);
        case AppCommand::amendCommit: return beginAmend(state);
        case AppCommand::cancelAmend: return cancelAmend(state);
        case AppCommand::addCoAuthor:
        case AppCommand::clearCoAuthors:
            // When the commit box is locked both co-author commands are refused with the returned
            // effect.
            if (auto refused = refuseWhileBoxLocked(state)) return std::move(*refused);
            if (command == AppCommand::addCoAuthor) {
                state.overlay = CoAuthorPromptState();
            } else {
                workspace.coAuthors.clear();
            }
            return AppEffect::none();
        case AppCommand::toggleAllFiles: return reduceWorkspace(state, WorkspaceAction::ToggleAll{});
        case AppCommand::discardAll:
            // Every status file is passed; an empty tree shows nothing and all-submodule changes
            // get the refusal notice.
            confirmDiscard(state, workspace.status.files);
            return AppEffect::none();
        case AppCommand::undo: return undo(state);
        case AppCommand::stashChanges: return stashChanges(state);
        case AppCommand::abortOperation: return reduceWorkspace(state, WorkspaceAction::AbortOperation{});
        case AppCommand::continueOperation: return reduceWorkspace(state, WorkspaceAction::ContinueOperation{});
        case AppCommand::toggleSplitDiff:
            // The flag is flipped once and both diffs follow it, so the two tabs stay in step.
            workspace.splitDiff = !workspace.splitDiff;
            workspace.changes.diff.setSplit(workspace.splitDiff);
            workspace.history.diff.setSplit(workspace.splitDiff);
            return AppEffect::none();
        case AppCommand::refresh:
            // Refresh rereads status, history from its start and branches together.
            return AppEffect::merge(reduceWorkspace(state, WorkspaceAction::FilesChanged{}),
                                    loadHistory(state.workspace->path, 0), loadBranches(state.workspace->path));
        case AppCommand::publishRepository: return openPublish(state, workspace.name);
        default: return AppEffect::none();  // the other places' commands
    }
}

// Branch, stash, tag and worktree lists and the remote's web pages.
AppEffect AppReducer::performPickers(AppState& state, AppCommand command) const {
    // Safe: perform has checked the workspace before routing here.
    WorkspaceState& workspace = *state.workspace;
    using Mode = BranchPickerState::Mode;
    switch (command) {
        case AppCommand::showStashes: {
            StashPickerState picker(workspace.stashes);
            // The picker starts from the stashes already held and shows loading only if they were
            // never read; a fresh read follows either way.
            picker.isLoading = !workspace.stashesRead;
            picker.more = workspace.moreStashes;
            state.overlay = std::move(picker);
            return loadStashes(workspace.path);
        }
        case AppCommand::renameBranch: {
            // The target is the pending branch target, else the current head, else the literal
            // "HEAD"; the pending target is consumed.
            std::string target = workspace.branchTarget.value_or(workspace.status.branch.head.value_or("HEAD"));
            workspace.branchTarget.reset();
            state.overlay = NewBranchState(std::nullopt, target);
            return AppEffect::none();
        }
        case AppCommand::deleteBranch: {
            // With no pending target the user picks the branch in delete mode; with one, deletion
            // is asked for directly.
            if (!workspace.branchTarget) {
                state.overlay = BranchPickerState(Mode::deleteBranch);
                return loadBranches(workspace.path);
            }
            // Moved out and reset, so a pending target serves one command only.
            std::string target = std::move(*workspace.branchTarget);
            workspace.branchTarget.reset();
            return requestDelete(state, target);
        }
        case AppCommand::mergeBranch:
            state.overlay = BranchPickerState(Mode::merge);
            return loadBranches(workspace.path);
        case AppCommand::rebaseBranch:
            state.overlay = BranchPickerState(Mode::rebase);
            return loadBranches(workspace.path);
        case AppCommand::showWorktrees:
            // An open worktree picker is kept with its selection and only reloaded; any other
            // overlay is replaced.
            if (!state.overlay || state.overlay->kind() != Overlay::Kind::worktrees)
                state.overlay = WorktreePickerState();
            return reloadWorktrees(workspace.path);
        case AppCommand::newWorktree:
            state.overlay = NewWorktreeState(core::EditableText("", false), workspace.path);
            return AppEffect::none();
        case AppCommand::showTags:
            // Tags already held fill the picker while a fresh read runs.
            state.overlay = TagPickerState(workspace.tags);
            return loadTags(workspace.path);
        case AppCommand::openOnWeb: return openOnWeb(workspace);
        case AppCommand::createPullRequest: return createPullRequest(state);
        default: return AppEffect::none();  // the other places' commands
    }
}

// Nothing happens without a remote URL or when it does not parse to a web URL.
AppEffect AppReducer::openOnWeb(const WorkspaceState& workspace) const {
    if (!workspace.remoteURL) return AppEffect::none();
    auto remote = core::RemoteURLParser::parse(*workspace.remoteURL);
    std::optional<std::string> web = remote ? remote->webURL() : std::nullopt;
    if (!web) return AppEffect::none();
    // On the history tab with a selected commit, "/commit/" and its sha are appended to the web
    // URL.
    if (const core::Commit* commit = historyCommit(workspace)) *web += "/commit/" + commit->sha;
    return platformJob(dependencies_.platform, &core::PlatformServices::openURL, std::move(*web));
}

AppEffect AppReducer::createPullRequest(AppState& state) const {
    const WorkspaceState& workspace = *state.workspace;
    const core::BranchStatus& branch = workspace.status.branch;
    // Needs a remote and a named branch; a detached head gets nothing.
    if (!workspace.remoteURL || !branch.head) return AppEffect::none();
    auto remote = core::RemoteURLParser::parse(*workspace.remoteURL);
    std::optional<std::string> url = remote ? remote->pullRequestURL(*branch.head) : std::nullopt;
    if (!url) return AppEffect::none();
    // The remote is checked for a pull-request URL before the upstream, so the publish-first toast
    // appears only when one could be built.
    if (!branch.upstream) return showToast(state, core::Text::toastPublishBranchFirst(), false);
    return platformJob(dependencies_.platform, &core::PlatformServices::openURL, std::move(*url));
}

}  // namespace tarv::features

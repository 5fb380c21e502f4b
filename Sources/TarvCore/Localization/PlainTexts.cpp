/*
 * Holds the English and Spanish strings for every payload-free Text::Plain value, with one switch
 * per language returning views of string literals. The two functions must list the same cases; a
 * value missing from a switch falls through to an empty view. Lines that begin with a padded
 * label, such as the doctor and probe lines, start their message at a shared column. Strings that
 * end in a colon read as headers for a list of files that must follow them, and phrases such as "·
 * u to undo" name the key that brings discarded work back.
 */
#include "TarvCore/Localization/PlainTexts.hpp"

namespace tarv::core::detail {

// One arm per payload-free case.
std::string_view englishPlainText(Text::Plain plain) {
    // There is no default arm, so each Plain enumerator needs an arm here and in spanishPlainText.
    // The closing return covers only values outside the enum.
    switch (plain) {
    // The doctor lines start with a label padded to 13 characters, for example "git" plus ten
    // spaces or "identity" plus five, so the message begins at the same column on each line. A new
    // doctor line needs the same padding.
    case Text::Plain::doctorGitMissing:
        return "git          not found (install it: sudo apt install git)";
    case Text::Plain::doctorIdentityMissing:
        return "identity     user.name or user.email missing (Tarv will ask on launch)";
    case Text::Plain::doctorHelperMissing:
        return "credentials  no credential.helper (Tarv can set up git's credential cache)";
    // These two lines share the ssh label but report different states: an agent that holds no
    // keys, and no agent at all. Only the first one quotes a command.
    case Text::Plain::doctorSSHNoKeys:
        return "ssh          agent has no keys (ssh-add -l)";
    case Text::Plain::doctorSSHNoAgent:
        return "ssh          no ssh-agent running";
    // The probe strings mix two layouts. probeNoDeviceAttributes and probeClickSkipped reuse the
    // padded-label column of the doctor lines, while the title, prompt and swatch lines are free
    // sentences.
    case Text::Plain::probeTitle:
        return "Live terminal probe";
    case Text::Plain::probeNotATTY:
        return "tarv: the probe needs an interactive terminal (stdin/stdout are not a TTY)";
    case Text::Plain::probeNoDeviceAttributes:
        return "identity     the terminal did not answer DA1";
    // The 10-second limit and the any-key skip are stated only in this text. The Spanish twin
    // states the same number, and both must change together.
    case Text::Plain::probeClickPrompt:
        return "Click anywhere in this window (any key to skip; 10 s)…";
    case Text::Plain::probeColorSwatch:
        return "24-bit sample (a smooth gradient with no steps means the terminal supports it):";
    case Text::Plain::probeClickSkipped:
        return "mouse        no click arrived";
    case Text::Plain::scrollProbeEmpty:
        return "No wheel events arrived.";
    // These two refusals, for amend here and for undo under toastUndoNotAllowed, are worded alike.
    // They differ only in the verb, so they read as one rule in both languages.
    case Text::Plain::toastAmendNotAllowed:
        return "That commit was already pushed; it can't be amended from here";
    case Text::Plain::onboardingWelcome:
        return "Welcome to Tarv";
    case Text::Plain::toastMergeUpToDate:
        return "Already up to date: nothing to merge";
    case Text::Plain::toastOperationAborted:
        return "Operation aborted";
    case Text::Plain::mergeConflictsTitle:
        return "The merge has conflicts";
    case Text::Plain::buttonContinueOperation:
        return "Continue";
    case Text::Plain::toastReverted:
        return "Commit reverted";
    case Text::Plain::toastCherryPicked:
        return "Commit applied to this branch";
    case Text::Plain::toastOperationCompleted:
        return "Operation completed";
    case Text::Plain::toastConflictResolved:
        return "Conflict resolved";
    case Text::Plain::buttonAbortOperation:
        return "Abort";
    case Text::Plain::resolveConflictsFirst:
        return "Resolve conflicts first";
    // The A and B letters match the keep hints and the conflict key-help rows in the item tables.
    // keepBoth joins them as A + B, and the word after the middle dot is the translated part.
    case Text::Plain::conflictKeepCurrent:
        return "A · current";
    case Text::Plain::conflictKeepIncoming:
        return "B · incoming";
    case Text::Plain::conflictKeepBoth:
        return "A + B · both";
    case Text::Plain::conflictNoMarkers:
        return "No conflict markers are left in this file.";
    case Text::Plain::conflictMarkResolvedButton:
        return "Mark as resolved";
    case Text::Plain::conflictFileNeedsMarkers:
        return "Could not read the file to resolve the conflict.";
    // stashTitle and worktreesTitle keep the git terms unchanged in Spanish, as do several command
    // labels.
    case Text::Plain::stashTitle:
        return "Stashes";
    case Text::Plain::worktreesTitle:
        return "Worktrees";
    // Key hints are key-and-action pairs joined by middle dots. The keys ⏎, n, d and Esc stay the
    // same in the Spanish arm; only the actions are translated.
    case Text::Plain::worktreesHint:
        return "⏎ open · n new · d remove · Esc close";
    case Text::Plain::worktreeMain:
        return "main";
    case Text::Plain::worktreeCurrent:
        return "open";
    case Text::Plain::worktreeDetached:
        return "detached HEAD";
    case Text::Plain::newWorktreeTitle:
        return "New worktree";
    case Text::Plain::newWorktreePlaceholder:
        return "Branch (existing or new)";
    case Text::Plain::worktreeCannotRemove:
        return "The main worktree and the open one cannot be removed";
    // The backup ref path refs/tarv/backups/pre-rebase is shown verbatim in both the squash and
    // reorder toasts, in both languages. Any change to the path has to touch four strings.
    case Text::Plain::toastSquashed:
        return "Commits squashed (backup in refs/tarv/backups/pre-rebase)";
    case Text::Plain::toastReordered:
        return "Commit moved (backup in refs/tarv/backups/pre-rebase)";
    case Text::Plain::tagsTitle:
        return "Tags";
    case Text::Plain::tagsEmpty:
        return "This repository has no tags";
    case Text::Plain::tagsHint:
        return "⏎ go to commit · d delete · Esc close";
    // The placeholder is the same tag in both languages, since a version tag has nothing to
    // translate.
    case Text::Plain::tagNamePlaceholder:
        return "v1.0.0";
    case Text::Plain::invalidTagName:
        return "Invalid tag name";
    case Text::Plain::tagCommitNotLoaded:
        return "The tag's commit is not in the loaded history";
    case Text::Plain::stashEmpty:
        return "There are no stashed changes";
    case Text::Plain::stashHint:
        return "⏎ restore · d drop · Esc close";
    case Text::Plain::toastStashed:
        return "Changes stashed";
    case Text::Plain::toastStashRestored:
        return "Stash restored";
    case Text::Plain::toastStashDropped:
        return "Stash dropped";
    // Quotes the stashChanges palette label, “Stash changes”, and the Spanish twin quotes «Guardar
    // cambios en el stash». Renaming that command in either language means editing this tip as
    // well.
    case Text::Plain::stashSuggestion:
        return "Tip: stash your changes with “Stash changes” (Ctrl+P) and try again.";
    case Text::Plain::nothingToStash:
        return "No changes to stash";
    case Text::Plain::credentialsTitle:
        return "Authentication required";
    case Text::Plain::credentialsTokenHint:
        return "GitHub no longer accepts passwords: use a personal access token.";
    case Text::Plain::buttonContinue:
        return "Continue";
    case Text::Plain::buttonYes:
        return "Yes";
    case Text::Plain::buttonNo:
        return "No";
    case Text::Plain::helpSectionGeneral:
        return "General";
    case Text::Plain::helpSectionFiles:
        return "Files and lists";
    case Text::Plain::helpSectionDiff:
        return "Diff";
    case Text::Plain::helpSectionMouse:
        return "Mouse";
    case Text::Plain::contextMenuTitle:
        return "Actions";
    case Text::Plain::commitHintNoSummary:
        return "Write a summary to be able to commit";
    case Text::Plain::spinnerWorking:
        return "Working…";
    case Text::Plain::welcomeIntro:
        return "Pick a repository to get started";
    case Text::Plain::pickerAddFooter:
        return "Add existing";
    case Text::Plain::pickerCloneFooter:
        return "Clone";
    case Text::Plain::emptyList:
        return "No results";
    // confirmKeys and cancelKeys are key names, Enter and Esc, and stay the same in Spanish.
    // confirmKeysLabel is the translated word shown beside them.
    case Text::Plain::confirmKeys:
        return "Enter";
    case Text::Plain::buttonCreate:
        return "Create";
    case Text::Plain::buttonRename:
        return "Rename";
    case Text::Plain::coAuthorTitle:
        return "Add co-author";
    case Text::Plain::coAuthorPrompt:
        return "Name <email> (use the email of their GitHub account)";
    // Shows the expected Name <email> shape with a sample address. The Spanish arm keeps the same
    // address inside guillemets.
    case Text::Plain::coAuthorInvalid:
        return "Type “Name <ada@example.com>”";
    case Text::Plain::buttonAdd:
        return "Add";
    case Text::Plain::buttonClone:
        return "Clone";
    case Text::Plain::confirmKeysLabel:
        return "Confirm";
    case Text::Plain::emptyDiff:
        return "No content changes";
    case Text::Plain::helpKeyColumn:
        return "Key";
    case Text::Plain::cancelKeys:
        return "Esc";
    case Text::Plain::tabHistory:
        return "History";
    case Text::Plain::currentRepository:
        return "Current repository";
    case Text::Plain::currentBranch:
        return "Current branch";
    case Text::Plain::filterPlaceholder:
        return "Filter…";
    case Text::Plain::noLocalChanges:
        return "No local changes";
    case Text::Plain::noLocalChangesHint:
        return "Edit a file and it will show up here instantly.";
    case Text::Plain::summaryPlaceholder:
        return "Summary (required)";
    case Text::Plain::descriptionPlaceholder:
        return "Description";
    // Progress labels such as this one, Loading and Cloning end in the ellipsis character, a
    // single code point rather than three dots, so their length counts it as one character.
    case Text::Plain::committing:
        return "Committing…";
    case Text::Plain::noCommitsYet:
        return "No commits yet";
    case Text::Plain::compareBranchPlaceholder:
        return "Compare to a branch…";
    case Text::Plain::binaryFile:
        return "Binary file: diff not shown";
    case Text::Plain::loading:
        return "Loading…";
    case Text::Plain::noRepositoryOpen:
        return "No repository open";
    case Text::Plain::welcomeAdd:
        return "Add an existing repository…";
    case Text::Plain::welcomeClone:
        return "Clone a repository…";
    case Text::Plain::recents:
        return "Recent";
    case Text::Plain::otherRepositories:
        return "Other";
    case Text::Plain::repositoriesTitle:
        return "Repositories";
    // States that a fallback list is shown when the stored repository list cannot be read. The
    // Spanish twin carries the same two parts, the failure and what is shown instead.
    case Text::Plain::repositoryListUnread:
        return "The stored list of repositories could not be read: this copy's list is shown";
    case Text::Plain::branchesTitle:
        return "Branches";
    case Text::Plain::pullRequestsTitle:
        return "Pull Requests";
    case Text::Plain::toastPublishBranchFirst:
        return "Publish the branch before creating the Pull Request";
    case Text::Plain::signInTitle:
        return "Sign in with GitHub";
    case Text::Plain::signInRequesting:
        return "Requesting a code from GitHub…";
    case Text::Plain::signInCopyAndOpen:
        return "Copy code and open the browser";
    case Text::Plain::signInWaiting:
        return "Waiting for you to authorize Tarv on GitHub…";
    case Text::Plain::toastSignedOut:
        return "Signed out of GitHub";
    case Text::Plain::toastSessionExpired:
        return "Your GitHub session expired; sign in again";
    case Text::Plain::pullRequestsSignIn:
        return "Sign in with GitHub to see this repository's Pull Requests.";
    case Text::Plain::pullRequestsNotGitHub:
        return "This repository has no GitHub remote.";
    case Text::Plain::pullRequestsEmpty:
        return "No open Pull Requests.";
    case Text::Plain::pullRequestDraft:
        return "draft";
    // Each hosting text is a full sentence ending with a period and describes one outcome of a
    // GitHub request. The outcomes are a rejected session, device flow turned off, not found, a
    // rate limit, an unexpected response, an expired code and a denied authorization.
    case Text::Plain::hostingUnauthorized:
        return "GitHub rejected the session (expired or revoked). Sign in again.";
    case Text::Plain::hostingDeviceFlowDisabled:
        // The setting name “Enable Device Flow” stays in English inside the Spanish twin, in
        // guillemets, because it names a switch as GitHub shows it.
        return "The GitHub app does not have “Enable Device Flow” turned on.";
    case Text::Plain::hostingNotFound:
        return "GitHub could not find the repository (or the app has no access to it).";
    case Text::Plain::hostingRateLimited:
        return "GitHub's rate limit was reached; try again in a few minutes.";
    case Text::Plain::hostingInvalidResponse:
        return "GitHub returned an unexpected response.";
    case Text::Plain::hostingExpiredCode:
        return "The code expired before it was authorized. Try again.";
    case Text::Plain::hostingDenied:
        return "You cancelled the authorization on GitHub.";
    case Text::Plain::gitTokenRejected:
        return "GitHub rejected your Tarv session token for this repository (the GitHub app may not be installed here or lack write access). Try again: this time Tarv will ask you for credentials.";
    case Text::Plain::pullRequestsUnavailable:
        return "Sign in with GitHub to see Pull Requests (coming soon).";
    // defaultBranch and fieldDefaultBranch read the same in English. The Spanish arm gives them
    // different words, "Rama por defecto" and "Rama inicial".
    case Text::Plain::defaultBranch:
        return "Default branch";
    case Text::Plain::recentBranches:
        return "Recent branches";
    case Text::Plain::otherBranches:
        return "Other branches";
    case Text::Plain::newBranchTitle:
        return "New branch";
    case Text::Plain::deleteBranchPickerTitle:
        return "Delete branch";
    case Text::Plain::deleteBranchConfirm:
        return "Delete";
    case Text::Plain::deleteBranchForceConfirm:
        return "Delete anyway";
    case Text::Plain::toastCannotDeleteCurrentBranch:
        return "You can't delete the branch you're on";
    case Text::Plain::newBranchPlaceholder:
        return "Branch name";
    case Text::Plain::invalidBranchName:
        return "Invalid branch name";
    case Text::Plain::commandsTitle:
        return "Commands";
    case Text::Plain::helpTitle:
        return "Keyboard shortcuts";
    case Text::Plain::discardTitle:
        return "Discard changes?";
    case Text::Plain::discardConfirm:
        return "Discard";
    case Text::Plain::cancel:
        return "Cancel";
    case Text::Plain::close:
        return "Close";
    case Text::Plain::ok:
        return "OK";
    // The "· u to undo" tail names the key that reverses the discard. The interrupted and partial
    // discard and undo texts further down rely on the same u key in both languages.
    case Text::Plain::toastDiscarded:
        return "Changes discarded · u to undo";
    case Text::Plain::toastRestored:
        return "Changes restored";
    case Text::Plain::undoUnfinished:
        return "Undo stopped before the end · u finishes it";
    // The compiler joins the two adjacent literals into one string. The space belongs at the end
    // of the first piece, so the result reads "...open the submodule to discard them)".
    case Text::Plain::discardSubmodule:
        return "Nothing to discard from here: a submodule's changes are inside it (open the submodule to "
               "discard them)";
    case Text::Plain::toastUndoneCommit:
        return "Commit undone: changes are back in the list";
    case Text::Plain::toastFetched:
        return "Fetch complete";
    case Text::Plain::toastPulled:
        return "Pull complete";
    case Text::Plain::toastPushed:
        return "Push complete";
    case Text::Plain::toastNothingToUndo:
        return "Nothing to undo";
    case Text::Plain::toastUndoNotAllowed:
        return "That commit was already pushed; it can't be undone from here";
    case Text::Plain::errorTitle:
        return "Error";
    case Text::Plain::commitFailedTitle:
        return "Could not commit";
    case Text::Plain::syncFailedTitle:
        return "Could not sync";
    case Text::Plain::syncFetching:
        return "Fetching…";
    case Text::Plain::syncPulling:
        return "Pulling…";
    case Text::Plain::syncPushing:
        return "Pushing…";
    case Text::Plain::onboardingChecking:
        return "Checking your git setup…";
    case Text::Plain::onboardingGitMissingTitle:
        return "Git is not installed";
    case Text::Plain::onboardingGitMissingBody:
        // Names the Retry button; the word must match the onboardingRetry text. In Spanish,
        // "Reintentar" matches it as well.
        return "Tarv needs git. Install it with your system's package manager, then press Retry.";
    case Text::Plain::onboardingContinue:
        return "Continue";
    case Text::Plain::onboardingRetry:
        return "Retry";
    case Text::Plain::onboardingInstallTools:
        return "Install git";
    case Text::Plain::onboardingIdentityIntro:
        return "Git needs to know who you are to sign your commits.";
    case Text::Plain::onboardingSavesTo:
        // Tells the user which file and git scope the identity is written to. The Spanish twin
        // quotes the same path and command.
        return "It will be saved in ~/.gitconfig (git config --global).";
    case Text::Plain::fieldName:
        return "Name";
    case Text::Plain::fieldEmail:
        return "Email";
    case Text::Plain::fieldDefaultBranch:
        return "Default branch";
    // "an hour" matches the cache timeout of 3600 seconds quoted in the authenticationFailed
    // failure text. The Spanish twin says "una hora" to match.
    case Text::Plain::fieldStoreCredentials:
        return "Keep credentials in git's credential cache for an hour";
    case Text::Plain::onboardingSave:
        return "Save and continue";
    case Text::Plain::onboardingSkip:
        return "Skip";
    case Text::Plain::invalidName:
        return "Enter your name";
    case Text::Plain::invalidEmail:
        return "Enter a valid email";
    case Text::Plain::addRepositoryTitle:
        return "Add existing repository";
    case Text::Plain::addRepositoryPrompt:
        return "Path to the repository folder";
    case Text::Plain::keymapUsage:
        // The backslash-escaped quotes make the displayed text a JSON sample: version 1, a
        // bindings object from command names to key lists, and an empty list for quit. The names
        // commandPalette, push and quit are spelled as the AppCommand enumerators. The Spanish arm
        // repeats the JSON unchanged and translates only the two labels.
        return "Format: {\"version\": 1, \"bindings\": {\"commandPalette\": [\"ctrl+k\"], \"push\": [\"P\"], \"quit\": []}}  ·  keys: ctrl+x, alt+x, shift+x, f1…f12, enter, home, end, pageup, pagedown";
    case Text::Plain::createRepositoryTitle:
        return "Create new repository";
    case Text::Plain::createRepositoryPrompt:
        return "Repository folder (created if it does not exist)";
    case Text::Plain::createRepositoryHere:
        return "Create a repository here";
    case Text::Plain::welcomeCreate:
        return "Create a new repository…";
    case Text::Plain::cloneTitle:
        return "Clone repository";
    case Text::Plain::cloneURLPrompt:
        return "URL or user/repo";
    case Text::Plain::cloneDestinationPrompt:
        return "Clone into";
    case Text::Plain::cloning:
        return "Cloning…";
    case Text::Plain::cloneInvalidURL:
        return "Enter a git URL or user/repo";
    case Text::Plain::cloneYourRepositories:
        // The arrows ↑↓ are shown as key names here and in the Spanish twin. Only the surrounding
        // words are translated.
        return "Your GitHub repos · type to filter, ↑↓ to choose";
    case Text::Plain::cloneLoadingRepositories:
        return "Loading your GitHub repos…";
    case Text::Plain::cloneNoMatches:
        return "None of your repos match: the typed URL will be cloned";
    case Text::Plain::cloneSignInHint:
        return "Sign in to GitHub (palette) to pick from your repos";
    case Text::Plain::repositoryPrivate:
        return "private";
    case Text::Plain::repositoryPublic:
        return "public";
    case Text::Plain::openInEditorUnavailable:
        return "Could not open the editor";
    case Text::Plain::publishTitle:
        return "Publish to GitHub";
    case Text::Plain::publishNameLabel:
        return "Name";
    case Text::Plain::publishDescriptionLabel:
        return "Description (optional)";
    case Text::Plain::publishPrivate:
        return "Keep this code private";
    case Text::Plain::publishHint:
        return "Tab switches field · Space toggles the box";
    case Text::Plain::publishing:
        return "Publishing…";
    case Text::Plain::publishInvalidName:
        // The limit of 100 is written into the text in both languages and must stay the same in
        // each.
        return "Use letters, digits, hyphens, dots or underscores (max. 100)";
    case Text::Plain::buttonPublish:
        return "Publish";
    // lineEllipsis is the same single ellipsis character in both languages.
    case Text::Plain::lineEllipsis:
        return "…";
    case Text::Plain::selectAllFiles:
        return "Select all";
    case Text::Plain::copied:
        return "Copied to clipboard";
    case Text::Plain::externalEditorFailed:
        return "Could not open vim or vi";
    case Text::Plain::unavailable:
        return "Unavailable";
    case Text::Plain::syncPublishBranch:
        return "Publish branch";
    case Text::Plain::syncPublishRepository:
        return "Publish repository";
    case Text::Plain::syncNoRemote:
        return "No remote configured";
    case Text::Plain::syncNeverFetched:
        return "Never fetched";
    case Text::Plain::cloneInvalidDestination:
        return "Enter the folder to clone into";
    // Lists three clipboard programs by their command names. The Spanish twin lists the same three
    // in the same order.
    case Text::Plain::clipboardToolMissing:
        return "No clipboard tool: install wl-copy, xclip or xsel";
    case Text::Plain::openInEditorNoDesktop:
        // TARV_EDITOR is an environment variable name and the v key is a literal key, so both stay
        // unchanged in the Spanish twin. Only the rest of the sentence is translated.
        return "No graphical session (set TARV_EDITOR) · v opens the file in the terminal";
    case Text::Plain::openInEditorNoOpener:
        return "xdg-open was not found to open the editor · v opens the file in the terminal";
    // This title and body pair explains that later edits were saved to a recovery point before the
    // discarded versions were written back. The body ends in a colon because file names are
    // expected after it.
    case Text::Plain::undoKeptEditsTitle:
        return "Changes restored; later edits kept first";
    case Text::Plain::undoKeptEditsBody:
        return "These files had been edited again since the discard. Those edits were "
               "kept in the recovery point below before the discarded versions were written back:";
    case Text::Plain::undoMetOtherWritesTitle:
        return "Changes restored; another program's writes left as they were";
    case Text::Plain::undoLeftOtherWrites:
        return "Another program wrote these files again while the undo ran. They were left as it wrote them, "
               "not brought back:";
    case Text::Plain::toastEmptyCommitSkipped:
        // The snapshots ref path appears in this toast and in toastOperationAbortedKept, in both
        // languages.
        return "Done, empty commit skipped (uncommitted changes kept in refs/tarv/snapshots)";
    case Text::Plain::toastOperationAbortedKept:
        return "Operation aborted (uncommitted changes kept first in refs/tarv/snapshots)";
    case Text::Plain::lineSelectionDropped:
        return "The file changed: its chosen lines were not kept; it is no longer included";
    case Text::Plain::toastDiscardedSubmodulesKept:
        return "Changes discarded; submodules left as they were · u to undo";
    case Text::Plain::toastNothingLeftToDiscard:
        return "Nothing left to discard: those changes are already gone";
    case Text::Plain::discardMetOtherWritesTitle:
        return "Changes discarded; another program's writes kept";
    case Text::Plain::discardKeptOtherWrites:
        // Refers to two recovery points in order: the first holds the other program's writes, the
        // second holds what was discarded. The wording only holds if they are presented in that
        // order after it.
        return "Another program wrote to these files just before the discard took them. What it wrote is kept in the first recovery point below; what you discarded is in the second, and u brings it back:";
    case Text::Plain::discardLeftOtherWrites:
        return "Another program wrote these files again while the discard ran. They were left as it wrote "
               "them, not discarded:";
    // The unfinished texts describe a run that stopped part-way, and each states how far it got:
    // found, finished, or nothing done. Some end with the u key that completes or retries the
    // step.
    case Text::Plain::unfinishedRestoreTitle:
        return "The last run stopped in the middle";
    case Text::Plain::unfinishedDiscardFound:
        return "A discard was interrupted part-way. These files are discarded; u brings them back:";
    case Text::Plain::unfinishedUndoFound:
        return "An undo was interrupted before the end · u finishes it";
    case Text::Plain::writeWarningsTitle:
        return "Done, but git reported problems";
    case Text::Plain::toastSwitchedKeepingDetached:
        return "Branch switched; the detached commits are kept in refs/tarv/backups/detached";
    case Text::Plain::toastSyncCancelled:
        return "Sync cancelled";
    case Text::Plain::syncCancelHint:
        return "cancel sync";
    case Text::Plain::buttonStopWaiting:
        return "Stop waiting";
    case Text::Plain::stopWaitingHint:
        return "stop waiting";
    case Text::Plain::toastInterruptedCommitFinished:
        return "A commit the last run left unfinished was completed; the changes were reloaded";
    case Text::Plain::remoteChangeTitle:
        return "Change the remote?";
    case Text::Plain::cloneFolderNameRefused:
        // Lists the three folder names refused as clone targets: .git, . and .. in that order, in
        // both languages.
        return "A repository can't be cloned into a folder named .git, . or ..";
    case Text::Plain::toastUndoWaits:
        return "Undo waits for the running discard or commit and takes it back once it ends";
    case Text::Plain::undoFailedKeptEdits:
        return "Edits made since the discard were kept first in this recovery point:";
    case Text::Plain::unfinishedCommitUndoFound:
        return "An undo of a commit was interrupted after it took the commit back: its message is back in the commit box";
    case Text::Plain::unfinishedCommitUndoKept:
        return "An undo of a commit was interrupted after it took the commit back: the commit and its message are kept in refs/tarv/backups/undone";
    case Text::Plain::remoteAddressUnshowable:
        // Quotes the same set-url command that the moved-repository failure text and
        // failureCommands use. Keeping the spelling identical keeps the advice consistent.
        return "The server's new address holds characters that cannot be shown, so origin was not changed. Check the address on the server's site and set it yourself: git remote set-url origin <URL>";
    case Text::Plain::writeNoticeTitle:
        return "Done, with a notice";
    case Text::Plain::discardStoppedPartway:
        return "The discard stopped part-way. These files were already discarded; u brings them back:";
    case Text::Plain::toastUndoneCommitDraftKept:
        return "Commit undone; draft kept, message in refs/tarv/backups/undone";
    case Text::Plain::mergeMessageTooLong:
        return "The merge message git prepared is too long to edit here";
    // Explains why the session token is withheld for a repository whose own settings change the
    // route to GitHub.
    case Text::Plain::credentialsRouteChangedByRepository:
        return "This repository's own settings change how git reaches GitHub, so the session's token is not given here.";
    case Text::Plain::syncNoBranchDuringOperation:
        return "No branch is checked out: finish or abort the operation first";
    case Text::Plain::syncNoBranch:
        return "No branch is checked out: switch to a branch first";
    case Text::Plain::commitSubmodule:
        return "Nothing to commit from here: a submodule's changes are inside it (open the submodule to commit "
               "them)";
    case Text::Plain::messageKeptWhileCommitting:
        return "The message can be edited again once the commit ends";
    case Text::Plain::unfinishedDiscardFinished:
        return "A discard was interrupted, but git had finished it: every file is discarded. Everything is kept in a recovery point · u brings it all back";
    case Text::Plain::unfinishedDiscardFinishedCopiesStay:
        return "A discard was interrupted, but git had finished it: every file is discarded · u brings back what its recovery point keeps, not what only the copies below hold";
    // The write-running labels name each repository write while it runs. writeRunningOther is the
    // generic label, with no specific operation named.
    case Text::Plain::writeRunningDiscard:
        return "Discarding changes…";
    case Text::Plain::writeRunningRestore:
        return "Bringing back the discarded changes…";
    case Text::Plain::writeRunningUndoCommit:
        return "Undoing the last commit…";
    case Text::Plain::writeRunningStash:
        return "Stashing changes…";
    case Text::Plain::writeRunningStashRestore:
        return "Restoring the stash…";
    case Text::Plain::writeRunningStashDrop:
        return "Dropping the stash…";
    case Text::Plain::writeRunningSwitch:
        return "Switching branches…";
    case Text::Plain::writeRunningOther:
        return "Git is writing to the repository…";
    // These reuse the padded identity and credentials labels, so they take the column of the lines
    // they stand in for. "see git's reason above" expects git's own message to be printed before
    // them.
    case Text::Plain::doctorIdentityUnreadable:
        return "identity     can't be read while git fails to start (see git's reason above)";
    case Text::Plain::doctorHelperUnreadable:
        return "credentials  can't be read while git fails to start (see git's reason above)";
    case Text::Plain::revealNoDesktop:
        return "No graphical session to open a file manager in";
    case Text::Plain::revealNoOpener:
        return "xdg-open was not found to open the file manager";
    // The two worktree states quote the git worktree commands that clear them. The locked form
    // adds unlock before prune, and the Spanish twin keeps both commands.
    case Text::Plain::worktreeMissingLocked:
        return "missing, locked (git worktree unlock, prune)";
    case Text::Plain::worktreeMissing:
        return "missing (git worktree prune)";
    case Text::Plain::worktreeFolderGone:
        return "That worktree's folder is gone; git worktree prune removes it";
    case Text::Plain::undoNotStarted:
        return "Undo did not start; nothing changed · u tries again";
    case Text::Plain::worktreeFolderGoneLocked:
        return "Locked worktree's folder is gone; git worktree unlock, then prune, remove it";
    case Text::Plain::worktreeListFailed:
        return "The worktrees could not be read:";
    case Text::Plain::worktreesUnreadableHint:
        return "n new · Esc close";
    case Text::Plain::stashListUnreadable:
        return "The stash list could not be read:";
    case Text::Plain::stashUnreadableHint:
        return "Esc close";
    case Text::Plain::undoPartlyRestoredTitle:
        return "Not everything was restored";
    case Text::Plain::undoNothingRestoredTitle:
        return "Nothing was restored";
    case Text::Plain::undoStillInRecoveryPoint:
        return "What you discarded there is still in this recovery point; u brings it back, "
               "keeping first what stands there now:";
    case Text::Plain::undoBroughtBack:
        return "Brought back:";
    case Text::Plain::discardLeftSetAsideTitle:
        return "Changes discarded; copies of some files stay";
    case Text::Plain::discardLeftSetAside:
        return "Copies of these files stay beside them in the working tree; what they hold may be kept nowhere "
               "else, so look at them before deleting them. Commits leave them out unless you tick them:";
    case Text::Plain::restoreLeftSetAside:
        // Three adjacent literals are joined into one string by the compiler. Each break falls
        // after a space, so no words run together.
        return "The interrupted discard or undo left copies of these files beside them; what they hold may be "
               "kept nowhere else, so look at them before deleting them. Commits leave them out unless you tick "
               "them:";
    case Text::Plain::discardNotDoneTitle:
        return "Not everything was discarded";
    case Text::Plain::discardNotDone:
        return "These files were not discarded; they stand as you left them:";
    case Text::Plain::unfinishedDiscardNothingDone:
        return "A discard was interrupted before it changed anything: every file stands as you left it";
    case Text::Plain::unfinishedUndoFinished:
        return "An undo was interrupted, but it had finished: every discarded file is back";
    case Text::Plain::unfinishedUndoNothingDone:
        return "An undo was interrupted before it changed anything · u tries it again";
    case Text::Plain::undoNotYetRestored:
        return "Not brought back yet; u brings them back:";
    case Text::Plain::stashDropInterruptedTitle:
        return "Stash drop interrupted";
    // Five parallel texts that differ only in the noun. Their Spanish twins change the
    // demonstrative and article to match each noun's gender.
    case Text::Plain::pickedBranchGone:
        return "That branch is no longer in the list: nothing was touched";
    case Text::Plain::pickedTagGone:
        return "That tag is no longer in the list: nothing was touched";
    case Text::Plain::pickedStashGone:
        return "That stash is no longer in the list: nothing was touched";
    case Text::Plain::pickedWorktreeGone:
        return "That worktree is no longer in the list: nothing was touched";
    case Text::Plain::pickedRepositoryGone:
        return "That repository is no longer in the list: nothing was touched";
    case Text::Plain::undoNothingLeftToRestore:
        return "None of the discarded files was left to bring back; what you discarded is in this recovery point:";
    case Text::Plain::toastUndoDuringOperation:
        return "An operation is in progress: finish or abort it before undoing a commit";
    // Both keeper texts start in lower case with no subject, so they read as the continuation of a
    // name placed before them on the same line.
    case Text::Plain::doctorKeeperMissing:
        return "is not beside tarv: no write to a repository can run without it";
    case Text::Plain::doctorKeeperNotRunnable:
        return "cannot be run: no write to a repository can run without it";
    case Text::Plain::discardReplacedByOtherWrites:
        return "Another program wrote these files after the discard had taken them. What you had there is kept in the recovery point below; u brings it back, keeping first what that program wrote:";
    case Text::Plain::discardReplacedPartway:
        // Covers two causes that leave a file holding neither version, and points to the recovery
        // point below for the user's version.
        return "These files hold neither your version nor HEAD's: the discard stopped while they were being written, or another program wrote them once the discard had taken yours. Your version is kept in the recovery point below; u brings it back, keeping first what stands there:";
    case Text::Plain::discardNestedRepository:
        return "Nothing to discard from here: a repository inside this one keeps its changes inside it (open it to discard them)";
    case Text::Plain::toastDiscardedRepositoriesKept:
        return "Changes discarded; repositories inside this one left as they were · u to undo";
    }
    // Reached only for a Plain value outside the enumerators, giving an empty view.
    return {};
}

// Mirrors englishPlainText in the same case order, so a missing or extra arm shows when the two
// switches are compared side by side. Ellipses, key names, ref paths and quoted commands stay
// identical; only the words around them change.
std::string_view spanishPlainText(Text::Plain plain) {
    switch (plain) {
    // The Spanish doctor labels are padded to the same 13 characters, for example "identidad" plus
    // four spaces and "credenciales" plus one.
    case Text::Plain::doctorGitMissing:
        return "git          no encontrado (instálalo: sudo apt install git)";
    case Text::Plain::doctorIdentityMissing:
        return "identidad    falta user.name o user.email (Tarv te lo pedirá al abrir)";
    case Text::Plain::doctorHelperMissing:
        return "credenciales sin credential.helper (Tarv puede configurar la caché de credenciales de git)";
    case Text::Plain::doctorSSHNoKeys:
        return "ssh          el agente no tiene llaves (ssh-add -l)";
    case Text::Plain::doctorSSHNoAgent:
        return "ssh          no hay ssh-agent activo";
    case Text::Plain::probeTitle:
        return "Sondeo en vivo del terminal";
    case Text::Plain::probeNotATTY:
        return "tarv: el sondeo necesita un terminal interactivo (stdin/stdout no son un TTY)";
    case Text::Plain::probeNoDeviceAttributes:
        return "identidad    el terminal no contestó a DA1";
    case Text::Plain::probeClickPrompt:
        // Repeats the 10-second limit from the English prompt; the two numbers must match.
        return "Haz clic en cualquier parte de esta ventana (cualquier tecla para omitir; 10 s)…";
    case Text::Plain::probeColorSwatch:
        return "muestra 24-bit (si ves un degradado continuo, sin escalones, el terminal lo soporta):";
    case Text::Plain::probeClickSkipped:
        return "ratón       no llegó ningún clic";
    case Text::Plain::scrollProbeEmpty:
        return "No llegó ningún evento de rueda.";
    case Text::Plain::toastAmendNotAllowed:
        return "Ese commit ya se subió; no se puede modificar desde aquí";
    case Text::Plain::onboardingWelcome:
        return "Bienvenido a Tarv";
    case Text::Plain::toastMergeUpToDate:
        return "Ya estaba al día: no hay nada que fusionar";
    case Text::Plain::toastOperationAborted:
        return "Operación abortada";
    case Text::Plain::mergeConflictsTitle:
        return "El merge tiene conflictos";
    case Text::Plain::buttonContinueOperation:
        return "Continuar";
    case Text::Plain::toastReverted:
        return "Commit revertido";
    case Text::Plain::toastCherryPicked:
        return "Commit aplicado a esta rama";
    case Text::Plain::toastOperationCompleted:
        return "Operación completada";
    case Text::Plain::toastConflictResolved:
        return "Conflicto resuelto";
    case Text::Plain::buttonAbortOperation:
        return "Abortar";
    case Text::Plain::resolveConflictsFirst:
        return "Resuelve los conflictos";
    case Text::Plain::conflictKeepCurrent:
        return "A · actual";
    case Text::Plain::conflictKeepIncoming:
        return "B · entrante";
    case Text::Plain::conflictKeepBoth:
        return "A + B · ambos";
    case Text::Plain::conflictNoMarkers:
        return "Ya no quedan marcadores de conflicto en este archivo.";
    case Text::Plain::conflictMarkResolvedButton:
        return "Marcar como resuelto";
    case Text::Plain::conflictFileNeedsMarkers:
        return "No se pudo leer el archivo para resolver el conflicto.";
    case Text::Plain::stashTitle:
        return "Stashes";
    case Text::Plain::worktreesTitle:
        return "Worktrees";
    case Text::Plain::worktreesHint:
        // Keys ⏎, n, d and Esc are kept from the English hint; only the actions between them are
        // translated.
        return "⏎ abrir · n nuevo · d eliminar · Esc cerrar";
    case Text::Plain::worktreeMain:
        return "principal";
    case Text::Plain::worktreeCurrent:
        return "abierto";
    case Text::Plain::worktreeDetached:
        return "HEAD desacoplado";
    case Text::Plain::newWorktreeTitle:
        return "Nuevo worktree";
    case Text::Plain::newWorktreePlaceholder:
        return "Rama (existente o nueva)";
    case Text::Plain::worktreeCannotRemove:
        return "No se puede eliminar el worktree principal ni el que está abierto";
    case Text::Plain::toastSquashed:
        // Keeps the same backup ref path as the English squash and reorder toasts.
        return "Commits combinados (respaldo en refs/tarv/backups/pre-rebase)";
    case Text::Plain::toastReordered:
        return "Commit movido (respaldo en refs/tarv/backups/pre-rebase)";
    case Text::Plain::tagsTitle:
        return "Etiquetas";
    case Text::Plain::tagsEmpty:
        return "Este repositorio no tiene etiquetas";
    case Text::Plain::tagsHint:
        return "⏎ ir al commit · d eliminar · Esc cerrar";
    case Text::Plain::tagNamePlaceholder:
        return "v1.0.0";
    case Text::Plain::invalidTagName:
        return "Nombre de etiqueta no válido";
    case Text::Plain::tagCommitNotLoaded:
        return "El commit de la etiqueta no está en el historial cargado";
    case Text::Plain::stashEmpty:
        return "No hay cambios guardados en el stash";
    case Text::Plain::stashHint:
        return "⏎ restaurar · d descartar · Esc cerrar";
    case Text::Plain::toastStashed:
        return "Cambios guardados en el stash";
    case Text::Plain::toastStashRestored:
        return "Stash restaurado";
    case Text::Plain::toastStashDropped:
        return "Stash descartado";
    case Text::Plain::stashSuggestion:
        // Quotes the Spanish stashChanges palette label in guillemets. It must match
        // spanishCommandText's entry for that command.
        return "Sugerencia: guarda tus cambios con «Guardar cambios en el stash» (Ctrl+P) y vuelve a intentarlo.";
    case Text::Plain::nothingToStash:
        return "No hay cambios que guardar";
    case Text::Plain::credentialsTitle:
        return "Se requiere autenticación";
    case Text::Plain::credentialsTokenHint:
        return "GitHub ya no acepta contraseñas: usa un token de acceso personal.";
    case Text::Plain::buttonContinue:
        return "Continuar";
    case Text::Plain::buttonYes:
        // The accented Sí is stored as UTF-8 in the literal, so its byte length is one more than
        // its character count.
        return "Sí";
    case Text::Plain::buttonNo:
        return "No";
    case Text::Plain::helpSectionGeneral:
        return "General";
    case Text::Plain::helpSectionFiles:
        return "Archivos y listas";
    case Text::Plain::helpSectionDiff:
        return "Diff";
    case Text::Plain::helpSectionMouse:
        return "Ratón";
    case Text::Plain::contextMenuTitle:
        return "Acciones";
    case Text::Plain::commitHintNoSummary:
        return "Escribe un resumen para poder hacer commit";
    case Text::Plain::spinnerWorking:
        return "Trabajando…";
    case Text::Plain::welcomeIntro:
        return "Elige un repositorio para empezar";
    case Text::Plain::pickerAddFooter:
        return "Añadir existente";
    case Text::Plain::pickerCloneFooter:
        return "Clonar";
    case Text::Plain::emptyList:
        return "Sin resultados";
    case Text::Plain::confirmKeys:
        return "Enter";
    case Text::Plain::buttonCreate:
        return "Crear";
    case Text::Plain::buttonRename:
        return "Renombrar";
    case Text::Plain::coAuthorTitle:
        return "Añadir coautor";
    case Text::Plain::coAuthorPrompt:
        return "Nombre <correo> (usa el correo de su cuenta de GitHub)";
    case Text::Plain::coAuthorInvalid:
        return "Escribe «Nombre <ada@example.com>»";
    case Text::Plain::buttonAdd:
        return "Añadir";
    case Text::Plain::buttonClone:
        return "Clonar";
    case Text::Plain::confirmKeysLabel:
        return "Confirmar";
    case Text::Plain::emptyDiff:
        return "Sin cambios de contenido";
    case Text::Plain::helpKeyColumn:
        return "Tecla";
    case Text::Plain::cancelKeys:
        return "Esc";
    case Text::Plain::tabHistory:
        return "Historial";
    case Text::Plain::currentRepository:
        return "Repositorio actual";
    case Text::Plain::currentBranch:
        return "Rama actual";
    case Text::Plain::filterPlaceholder:
        return "Filtrar…";
    case Text::Plain::noLocalChanges:
        return "No hay cambios locales";
    case Text::Plain::noLocalChangesHint:
        return "Edita un archivo y aparecerá aquí al instante.";
    case Text::Plain::summaryPlaceholder:
        return "Resumen (obligatorio)";
    case Text::Plain::descriptionPlaceholder:
        return "Descripción";
    case Text::Plain::committing:
        return "Haciendo commit…";
    case Text::Plain::noCommitsYet:
        return "Todavía no hay commits";
    case Text::Plain::compareBranchPlaceholder:
        return "Comparar con una rama…";
    case Text::Plain::binaryFile:
        return "Archivo binario: no se muestra el diff";
    case Text::Plain::loading:
        return "Cargando…";
    case Text::Plain::noRepositoryOpen:
        return "Ningún repositorio abierto";
    case Text::Plain::welcomeAdd:
        return "Añadir un repositorio existente…";
    case Text::Plain::welcomeClone:
        return "Clonar un repositorio…";
    case Text::Plain::recents:
        return "Recientes";
    case Text::Plain::otherRepositories:
        return "Otros";
    case Text::Plain::repositoriesTitle:
        return "Repositorios";
    case Text::Plain::repositoryListUnread:
        return "No se pudo leer la lista de repositorios guardada: se muestra la de esta copia";
    case Text::Plain::branchesTitle:
        return "Ramas";
    case Text::Plain::pullRequestsTitle:
        return "Pull Requests";
    case Text::Plain::toastPublishBranchFirst:
        return "Publica la rama antes de crear el Pull Request";
    case Text::Plain::signInTitle:
        return "Iniciar sesión con GitHub";
    case Text::Plain::signInRequesting:
        return "Pidiendo un código a GitHub…";
    case Text::Plain::signInCopyAndOpen:
        return "Copiar código y abrir el navegador";
    case Text::Plain::signInWaiting:
        return "Esperando a que autorices Tarv en GitHub…";
    case Text::Plain::toastSignedOut:
        return "Sesión de GitHub cerrada";
    case Text::Plain::toastSessionExpired:
        return "La sesión de GitHub caducó; vuelve a iniciarla";
    case Text::Plain::pullRequestsSignIn:
        return "Inicia sesión con GitHub para ver los Pull Requests de este repositorio.";
    case Text::Plain::pullRequestsNotGitHub:
        return "Este repositorio no tiene un remoto de GitHub.";
    case Text::Plain::pullRequestsEmpty:
        return "No hay Pull Requests abiertos.";
    case Text::Plain::pullRequestDraft:
        return "borrador";
    case Text::Plain::hostingUnauthorized:
        return "GitHub rechazó la sesión (caducó o se revocó). Vuelve a iniciar sesión.";
    case Text::Plain::hostingDeviceFlowDisabled:
        // The setting name stays in English inside guillemets, as in the English text.
        return "La app de GitHub no tiene activado «Enable Device Flow» en su configuración.";
    case Text::Plain::hostingNotFound:
        return "GitHub no encontró el repositorio (o la app no tiene acceso a él).";
    case Text::Plain::hostingRateLimited:
        return "Se alcanzó el límite de peticiones de GitHub; inténtalo en unos minutos.";
    case Text::Plain::hostingInvalidResponse:
        return "GitHub devolvió una respuesta inesperada.";
    case Text::Plain::hostingExpiredCode:
        return "El código caducó antes de autorizarlo. Vuelve a intentarlo.";
    case Text::Plain::hostingDenied:
        return "Cancelaste la autorización en GitHub.";
    case Text::Plain::gitTokenRejected:
        return "GitHub rechazó el token de tu sesión de Tarv para este repositorio (quizá la app de GitHub no está instalada aquí o no tiene permiso de escritura). Vuelve a intentarlo: esta vez Tarv te pedirá las credenciales.";
    case Text::Plain::pullRequestsUnavailable:
        return "Inicia sesión con GitHub para ver los Pull Requests (próximamente).";
    case Text::Plain::defaultBranch:
        return "Rama por defecto";
    case Text::Plain::recentBranches:
        return "Ramas recientes";
    case Text::Plain::otherBranches:
        return "Otras ramas";
    case Text::Plain::newBranchTitle:
        return "Nueva rama";
    case Text::Plain::deleteBranchPickerTitle:
        return "Eliminar rama";
    case Text::Plain::deleteBranchConfirm:
        return "Eliminar";
    case Text::Plain::deleteBranchForceConfirm:
        return "Eliminar de todos modos";
    case Text::Plain::toastCannotDeleteCurrentBranch:
        return "No puedes eliminar la rama en la que estás";
    case Text::Plain::newBranchPlaceholder:
        return "Nombre de la rama";
    case Text::Plain::invalidBranchName:
        return "Nombre de rama no válido";
    case Text::Plain::commandsTitle:
        return "Comandos";
    case Text::Plain::helpTitle:
        return "Atajos de teclado";
    case Text::Plain::discardTitle:
        return "¿Descartar cambios?";
    case Text::Plain::discardConfirm:
        return "Descartar";
    case Text::Plain::cancel:
        return "Cancelar";
    case Text::Plain::close:
        return "Cerrar";
    case Text::Plain::ok:
        // OK becomes Aceptar, the usual Spanish label for a confirm button.
        return "Aceptar";
    case Text::Plain::toastDiscarded:
        return "Cambios descartados · u para deshacer";
    case Text::Plain::toastRestored:
        return "Cambios recuperados";
    case Text::Plain::undoUnfinished:
        return "El deshacer se detuvo antes de terminar · u lo completa";
    case Text::Plain::discardSubmodule:
        return "Nada que descartar desde aquí: los cambios de un submódulo están dentro de él (ábrelo para "
               "descartarlos)";
    case Text::Plain::toastUndoneCommit:
        return "Commit deshecho: los cambios volvieron a la lista";
    case Text::Plain::toastFetched:
        return "Fetch completado";
    case Text::Plain::toastPulled:
        return "Pull completado";
    case Text::Plain::toastPushed:
        return "Push completado";
    case Text::Plain::toastNothingToUndo:
        return "No hay nada que deshacer";
    case Text::Plain::toastUndoNotAllowed:
        return "Ese commit ya se subió; no se puede deshacer desde aquí";
    case Text::Plain::errorTitle:
        return "Error";
    case Text::Plain::commitFailedTitle:
        return "No se pudo hacer el commit";
    case Text::Plain::syncFailedTitle:
        return "No se pudo sincronizar";
    case Text::Plain::syncFetching:
        return "Haciendo fetch…";
    case Text::Plain::syncPulling:
        return "Haciendo pull…";
    case Text::Plain::syncPushing:
        return "Haciendo push…";
    case Text::Plain::onboardingChecking:
        return "Comprobando tu entorno de git…";
    case Text::Plain::onboardingGitMissingTitle:
        return "Git no está instalado";
    case Text::Plain::onboardingGitMissingBody:
        // Names the button as "Reintentar", matching the Spanish onboardingRetry text.
        return "Tarv necesita git. Instálalo con el gestor de paquetes de tu sistema y pulsa Reintentar.";
    case Text::Plain::onboardingContinue:
        return "Continuar";
    case Text::Plain::onboardingRetry:
        return "Reintentar";
    case Text::Plain::onboardingInstallTools:
        return "Instalar git";
    case Text::Plain::onboardingIdentityIntro:
        return "Git necesita saber quién eres para firmar tus commits.";
    case Text::Plain::onboardingSavesTo:
        return "Se guardará en ~/.gitconfig (git config --global).";
    case Text::Plain::fieldName:
        return "Nombre";
    case Text::Plain::fieldEmail:
        return "Correo";
    case Text::Plain::fieldDefaultBranch:
        // Uses a different phrase from the Spanish defaultBranch, "Rama por defecto", although
        // both English texts read "Default branch".
        return "Rama inicial";
    case Text::Plain::fieldStoreCredentials:
        // "una hora" matches the 3600-second cache timeout quoted in the Spanish
        // authenticationFailed text.
        return "Guardar credenciales en la caché de git durante una hora";
    case Text::Plain::onboardingSave:
        return "Guardar y continuar";
    case Text::Plain::onboardingSkip:
        return "Omitir";
    case Text::Plain::invalidName:
        return "Escribe tu nombre";
    case Text::Plain::invalidEmail:
        return "Escribe un correo válido";
    case Text::Plain::addRepositoryTitle:
        return "Añadir repositorio existente";
    case Text::Plain::addRepositoryPrompt:
        return "Ruta de la carpeta del repositorio";
    case Text::Plain::keymapUsage:
        // The JSON sample is byte for byte the same as in the English text; only "Formato" and
        // "teclas" are translated.
        return "Formato: {\"version\": 1, \"bindings\": {\"commandPalette\": [\"ctrl+k\"], \"push\": [\"P\"], \"quit\": []}}  ·  teclas: ctrl+x, alt+x, shift+x, f1…f12, enter, home, end, pageup, pagedown";
    case Text::Plain::createRepositoryTitle:
        return "Crear repositorio nuevo";
    case Text::Plain::createRepositoryPrompt:
        return "Carpeta del repositorio (se crea si no existe)";
    case Text::Plain::createRepositoryHere:
        return "Crear un repositorio aquí";
    case Text::Plain::welcomeCreate:
        return "Crear un repositorio nuevo…";
    case Text::Plain::cloneTitle:
        return "Clonar repositorio";
    case Text::Plain::cloneURLPrompt:
        return "URL o usuario/repo";
    case Text::Plain::cloneDestinationPrompt:
        return "Clonar dentro de";
    case Text::Plain::cloning:
        return "Clonando…";
    case Text::Plain::cloneInvalidURL:
        return "Escribe una URL de git o usuario/repo";
    case Text::Plain::cloneYourRepositories:
        return "Tus repos en GitHub · escribe para filtrar, ↑↓ para elegir";
    case Text::Plain::cloneLoadingRepositories:
        return "Cargando tus repos de GitHub…";
    case Text::Plain::cloneNoMatches:
        return "Ningún repo tuyo coincide: se clonará la URL escrita";
    case Text::Plain::cloneSignInHint:
        return "Inicia sesión en GitHub (paleta) para elegir entre tus repos";
    case Text::Plain::repositoryPrivate:
        return "privado";
    case Text::Plain::repositoryPublic:
        return "público";
    case Text::Plain::openInEditorUnavailable:
        return "No se pudo abrir el editor";
    case Text::Plain::publishTitle:
        return "Publicar en GitHub";
    case Text::Plain::publishNameLabel:
        return "Nombre";
    case Text::Plain::publishDescriptionLabel:
        return "Descripción (opcional)";
    case Text::Plain::publishPrivate:
        return "Mantener este código privado";
    case Text::Plain::publishHint:
        return "Tab cambia de campo · Espacio marca la casilla";
    case Text::Plain::publishing:
        return "Publicando…";
    case Text::Plain::publishInvalidName:
        // Keeps the same 100-character limit stated in the English text.
        return "Usa letras, números, guiones, puntos o guiones bajos (máx. 100)";
    case Text::Plain::buttonPublish:
        return "Publicar";
    case Text::Plain::lineEllipsis:
        return "…";
    case Text::Plain::selectAllFiles:
        return "Seleccionar todos";
    case Text::Plain::copied:
        return "Copiado al portapapeles";
    case Text::Plain::externalEditorFailed:
        return "No se pudo abrir vim ni vi";
    case Text::Plain::unavailable:
        return "No disponible";
    case Text::Plain::syncPublishBranch:
        return "Publicar rama";
    case Text::Plain::syncPublishRepository:
        return "Publicar repositorio";
    case Text::Plain::syncNoRemote:
        return "Sin remoto configurado";
    case Text::Plain::syncNeverFetched:
        return "Nunca sincronizado";
    case Text::Plain::cloneInvalidDestination:
        return "Escribe la carpeta donde clonar";
    case Text::Plain::clipboardToolMissing:
        return "No hay herramienta de portapapeles: instala wl-copy, xclip o xsel";
    case Text::Plain::openInEditorNoDesktop:
        // TARV_EDITOR and the v key stay unchanged from the English text.
        return "No hay sesión gráfica (define TARV_EDITOR) · v abre el archivo en la terminal";
    case Text::Plain::openInEditorNoOpener:
        return "No se encontró xdg-open para el editor · v abre el archivo en la terminal";
    case Text::Plain::undoKeptEditsTitle:
        return "Cambios recuperados; antes se guardaron las ediciones posteriores";
    case Text::Plain::undoKeptEditsBody:
        return "Estos archivos se habían vuelto a editar después del descarte. Esas "
               "ediciones se guardaron en el punto de recuperación de abajo antes "
               "de reescribir las versiones descartadas:";
    case Text::Plain::undoMetOtherWritesTitle:
        return "Cambios recuperados; lo que escribió otro programa quedó como estaba";
    case Text::Plain::undoLeftOtherWrites:
        return "Otro programa volvió a escribir estos archivos mientras se deshacía el descarte. Se dejaron como "
               "los escribió, sin recuperarlos:";
    case Text::Plain::toastEmptyCommitSkipped:
        // Keeps the snapshots ref path used by the English text and by toastOperationAbortedKept.
        return "Hecho, commit vacío omitido (cambios sin confirmar en refs/tarv/snapshots)";
    case Text::Plain::toastOperationAbortedKept:
        return "Operación abortada (cambios sin confirmar guardados en refs/tarv/snapshots)";
    case Text::Plain::lineSelectionDropped:
        return "El archivo cambió: no se conservaron sus líneas elegidas; ya no está incluido";
    case Text::Plain::toastDiscardedSubmodulesKept:
        return "Cambios descartados; los submódulos quedaron como estaban · u para deshacer";
    case Text::Plain::toastNothingLeftToDiscard:
        return "Nada que descartar: esos cambios ya no están";
    case Text::Plain::discardMetOtherWritesTitle:
        return "Cambios descartados; se conservó lo que escribió otro programa";
    case Text::Plain::discardKeptOtherWrites:
        // Keeps the English order of the two recovery points: what the other program wrote comes
        // first, and what was discarded comes second.
        return "Otro programa escribió en estos archivos justo antes de que el descarte los tomara. Lo que escribió se conserva en el primer punto de recuperación de abajo; lo que descartaste está en el segundo, y u lo recupera:";
    case Text::Plain::discardLeftOtherWrites:
        return "Otro programa volvió a escribir estos archivos mientras corría el descarte. Se dejaron como "
               "los escribió, sin descartar:";
    case Text::Plain::unfinishedRestoreTitle:
        return "La última ejecución se detuvo a medias";
    case Text::Plain::unfinishedDiscardFound:
        return "Un descarte se interrumpió a medias. Estos archivos están descartados; u los recupera:";
    case Text::Plain::unfinishedUndoFound:
        return "Un deshacer se interrumpió antes de terminar · u lo completa";
    case Text::Plain::writeWarningsTitle:
        return "Hecho, pero git informó de problemas";
    case Text::Plain::toastSwitchedKeepingDetached:
        return "Rama cambiada; los commits sin rama se guardaron en refs/tarv/backups/detached";
    case Text::Plain::toastSyncCancelled:
        return "Sincronización cancelada";
    case Text::Plain::syncCancelHint:
        return "cancelar sincronización";
    case Text::Plain::buttonStopWaiting:
        return "Dejar de esperar";
    case Text::Plain::stopWaitingHint:
        return "dejar de esperar";
    case Text::Plain::toastInterruptedCommitFinished:
        return "Se completó un commit que la última sesión dejó a medias; cambios recargados";
    case Text::Plain::remoteChangeTitle:
        return "¿Cambiar el remoto?";
    case Text::Plain::cloneFolderNameRefused:
        return "No se puede clonar un repositorio en una carpeta llamada .git, . o ..";
    case Text::Plain::toastUndoWaits:
        return "Deshacer espera al descarte o commit en curso y lo deshace cuando termine";
    case Text::Plain::undoFailedKeptEdits:
        return "Las ediciones hechas después del descarte se guardaron antes en este punto de recuperación:";
    case Text::Plain::unfinishedCommitUndoFound:
        return "Se interrumpió un deshacer de commit después de deshacerlo: su mensaje volvió al cuadro del commit";
    case Text::Plain::unfinishedCommitUndoKept:
        return "Se interrumpió un deshacer de commit después de deshacerlo: el commit y su mensaje se guardaron en refs/tarv/backups/undone";
    case Text::Plain::remoteAddressUnshowable:
        // Quotes the same set-url command as the English text, so the advice is identical in both
        // languages.
        return "La nueva dirección que dio el servidor contiene caracteres que no se pueden mostrar, así que origin no cambió. Revisa la dirección en el sitio del servidor y cámbiala tú: git remote set-url origin <URL>";
    case Text::Plain::writeNoticeTitle:
        return "Hecho, con un aviso";
    case Text::Plain::discardStoppedPartway:
        return "El descarte se detuvo a medias. Estos archivos ya se descartaron; u los recupera:";
    case Text::Plain::toastUndoneCommitDraftKept:
        return "Commit deshecho; borrador sigue; mensaje: refs/tarv/backups/undone";
    case Text::Plain::mergeMessageTooLong:
        return "El mensaje de fusión que preparó git es demasiado largo para editarlo aquí";
    case Text::Plain::credentialsRouteChangedByRepository:
        return "La configuración propia de este repositorio cambia cómo git llega a GitHub, así que aquí no se da el token de la sesión.";
    case Text::Plain::syncNoBranchDuringOperation:
        return "No hay ninguna rama activa: termina o aborta la operación primero";
    case Text::Plain::syncNoBranch:
        return "No hay ninguna rama activa: cambia a una rama primero";
    case Text::Plain::commitSubmodule:
        return "Nada que incluir en el commit desde aquí: los cambios de un submódulo están dentro de él (ábrelo "
               "para hacer commit de ellos)";
    case Text::Plain::messageKeptWhileCommitting:
        return "El mensaje se podrá editar de nuevo cuando termine el commit";
    case Text::Plain::unfinishedDiscardFinished:
        return "Un descarte se interrumpió, pero git lo había terminado: todos los archivos están descartados. Todo está guardado en un punto de recuperación · u lo recupera todo";
    case Text::Plain::unfinishedDiscardFinishedCopiesStay:
        return "Un descarte se interrumpió, pero git lo había terminado: todos los archivos están descartados · u recupera lo que guarda su punto de recuperación, no lo que solo guardan las copias de abajo";
    case Text::Plain::writeRunningDiscard:
        return "Descartando cambios…";
    case Text::Plain::writeRunningRestore:
        return "Recuperando los cambios descartados…";
    case Text::Plain::writeRunningUndoCommit:
        return "Deshaciendo el último commit…";
    case Text::Plain::writeRunningStash:
        return "Guardando los cambios en un stash…";
    case Text::Plain::writeRunningStashRestore:
        return "Restaurando el stash…";
    case Text::Plain::writeRunningStashDrop:
        return "Eliminando el stash…";
    case Text::Plain::writeRunningSwitch:
        return "Cambiando de rama…";
    case Text::Plain::writeRunningOther:
        return "Git está escribiendo en el repositorio…";
    case Text::Plain::doctorIdentityUnreadable:
        // Reuses the padded identidad and credenciales labels of the Spanish doctor lines.
        return "identidad    no se puede leer mientras git no arranque (su motivo, arriba)";
    case Text::Plain::doctorHelperUnreadable:
        return "credenciales no se pueden leer mientras git no arranque (su motivo, arriba)";
    case Text::Plain::revealNoDesktop:
        return "No hay sesión gráfica donde abrir un gestor de archivos";
    case Text::Plain::revealNoOpener:
        return "No se encontró xdg-open para abrir el gestor de archivos";
    case Text::Plain::worktreeMissingLocked:
        return "no existe, bloqueado (git worktree unlock, prune)";
    case Text::Plain::worktreeMissing:
        return "no existe (git worktree prune)";
    case Text::Plain::worktreeFolderGone:
        return "La carpeta de ese worktree ya no existe; git worktree prune lo quita";
    case Text::Plain::undoNotStarted:
        return "El deshacer no empezó; nada cambió · u lo vuelve a intentar";
    case Text::Plain::worktreeFolderGoneLocked:
        return "Worktree bloqueado y sin carpeta: git worktree unlock y luego prune lo quitan";
    case Text::Plain::worktreeListFailed:
        return "No se pudieron leer los worktrees:";
    case Text::Plain::worktreesUnreadableHint:
        return "n nuevo · Esc cerrar";
    case Text::Plain::stashListUnreadable:
        return "No se pudo leer la lista de stashes:";
    case Text::Plain::stashUnreadableHint:
        return "Esc cerrar";
    case Text::Plain::undoPartlyRestoredTitle:
        return "No se recuperó todo";
    case Text::Plain::undoNothingRestoredTitle:
        return "No se recuperó nada";
    case Text::Plain::undoStillInRecoveryPoint:
        return "Lo que descartaste ahí sigue en este punto de recuperación; u lo recupera, "
               "guardando antes lo que hay ahora:";
    case Text::Plain::undoBroughtBack:
        return "Recuperados:";
    case Text::Plain::discardLeftSetAsideTitle:
        return "Cambios descartados; quedan copias de algunos archivos";
    case Text::Plain::discardLeftSetAside:
        // Three adjacent literals joined by the compiler; each break falls after a space.
        return "Quedan copias de estos archivos a su lado en el árbol de trabajo; lo que contienen quizá no esté "
               "guardado en ningún otro sitio, así que revísalas antes de borrarlas. Los commits no las incluyen "
               "salvo que las marques:";
    case Text::Plain::restoreLeftSetAside:
        return "El descarte o el deshacer interrumpido dejó copias de estos archivos a su lado; lo que contienen "
               "quizá no esté guardado en ningún otro sitio, así que revísalas antes de borrarlas. Los commits no "
               "las incluyen salvo que las marques:";
    case Text::Plain::discardNotDoneTitle:
        return "No se descartó todo";
    case Text::Plain::discardNotDone:
        return "Estos archivos no se descartaron; siguen como los dejaste:";
    case Text::Plain::unfinishedDiscardNothingDone:
        return "Un descarte se interrumpió antes de cambiar nada: todos los archivos siguen como los dejaste";
    case Text::Plain::unfinishedUndoFinished:
        return "Un deshacer se interrumpió, pero había terminado: todos los archivos descartados han vuelto";
    case Text::Plain::unfinishedUndoNothingDone:
        return "Un deshacer se interrumpió antes de cambiar nada · u lo vuelve a intentar";
    case Text::Plain::undoNotYetRestored:
        return "Aún no recuperados; u los recupera:";
    case Text::Plain::stashDropInterruptedTitle:
        return "Eliminación de stash interrumpida";
    // The five picked-item texts change between Esa and Ese to match the gender of rama, etiqueta,
    // stash, worktree and repositorio.
    case Text::Plain::pickedBranchGone:
        return "Esa rama ya no está en la lista: no se ha tocado nada";
    case Text::Plain::pickedTagGone:
        return "Esa etiqueta ya no está en la lista: no se ha tocado nada";
    case Text::Plain::pickedStashGone:
        return "Ese stash ya no está en la lista: no se ha tocado nada";
    case Text::Plain::pickedWorktreeGone:
        return "Ese worktree ya no está en la lista: no se ha tocado nada";
    case Text::Plain::pickedRepositoryGone:
        return "Ese repositorio ya no está en la lista: no se ha tocado nada";
    case Text::Plain::undoNothingLeftToRestore:
        return "No quedaba ningún archivo descartado que recuperar; lo que descartaste está en este punto de "
               "recuperación:";
    case Text::Plain::toastUndoDuringOperation:
        return "Hay una operación en curso: termínala o abórtala antes de deshacer un commit";
    case Text::Plain::doctorKeeperMissing:
        // Starts in lower case with no subject, like the English twin, so it follows a name placed
        // before it.
        return "no está junto a tarv: sin él no se puede escribir en ningún repositorio";
    case Text::Plain::doctorKeeperNotRunnable:
        return "no se puede ejecutar: sin él no se puede escribir en ningún repositorio";
    case Text::Plain::discardReplacedByOtherWrites:
        return "Otro programa escribió estos archivos después de que el descarte los tomara. Lo que tenías ahí se conserva en el punto de recuperación de abajo; u lo recupera, guardando antes lo que escribió ese programa:";
    case Text::Plain::discardReplacedPartway:
        return "Estos archivos no tienen ni tu versión ni la de HEAD: el descarte se detuvo mientras se escribían, u otro programa los escribió después de que el descarte tomara los tuyos. Tu versión se conserva en el punto de recuperación de abajo; u la recupera, guardando antes lo que haya ahí:";
    case Text::Plain::discardNestedRepository:
        return "Nada que descartar desde aquí: un repositorio dentro de este guarda sus cambios dentro de él (ábrelo para descartarlos)";
    case Text::Plain::toastDiscardedRepositoriesKept:
        return "Cambios descartados; los repositorios internos siguen igual · u para deshacer";
    }
    // Reached only for a Plain value outside the enumerators, giving an empty view as the English
    // function does.
    return {};
}

}  // namespace tarv::core::detail

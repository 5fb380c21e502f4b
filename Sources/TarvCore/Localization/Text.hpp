/*
 * Declares Text, the closed set of texts the user can be shown, each held as one value of a
 * std::variant. There are 117 payload structs carrying the names, paths, counts and other values a
 * text needs, and one Plain enumerator for each text that needs none. Callers build a Text through
 * the static factories and keep it in state and actions. It becomes a string only when render,
 * english or spanish is called, so a language switch needs no rebuilding. Before that,
 * withNamesShown can pass every string a payload carries through a caller's function, and commands
 * reports the shell commands a wrapping screen should keep whole. The static helpers at the end
 * take plain counts or the core value types (RelativeTime, HintItem, KeyHelpItem, AppCommand,
 * RemoteFailure) and return a string for one language.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Localization/Language.hpp"
#include "TarvCore/Localization/RelativeTime.hpp"
#include "TarvCore/Models/AppCommand.hpp"
#include "TarvCore/Models/FailureFix.hpp"
#include "TarvCore/Models/HintItem.hpp"
#include "TarvCore/Models/KeyHelpItem.hpp"
#include "TarvCore/Models/KeymapProblem.hpp"
#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvCore/Models/RegistryFailure.hpp"
#include "TarvCore/Models/RepositoryOperation.hpp"
#include "TarvCore/Models/ResetMode.hpp"
#include "TarvCore/Models/WriteKind.hpp"

namespace tarv::core {

// Every text the user sees, as a value: state and actions carry `Text`, and
// the interface renders it in the user's language when it draws. Cases are
// in declaration order: the cases with a payload, then the payload-free
// ones (`Plain`).
struct Text {
    // Must equal payloadCaseCount plus the number of Plain enumerators: the 117 payload
    // alternatives of Value and the 301 enumerators of Plain give 418. Adding a case raises this
    // by one, and adding a payload case raises payloadCaseCount as well, so that the range 0 to
    // caseCount - 1 promised for caseIndex keeps covering every case.
    static constexpr std::size_t caseCount = 418;
    // Counts the alternatives of Value that come before Plain, which also makes it Plain's own
    // index in the variant. value.index() is 0 to 116 for a payload case and exactly 117 whenever
    // the text holds any Plain case, whichever enumerator that is.
    static constexpr std::size_t payloadCaseCount = 117;

    // The payload-free cases, in declaration order.
    enum class Plain : std::uint16_t {
        // Enumerators count up from 0 in the order written, so this one is 0 and the last,
        // toastDiscardedRepositoriesKept, is 300. Inserting one anywhere but the end shifts the
        // value of every enumerator after it, which matters to any code that keeps or compares
        // these numbers.
        doctorGitMissing,
        doctorIdentityMissing,
        doctorHelperMissing,
        doctorSSHNoKeys,
        doctorSSHNoAgent,
        // The probe's fixed lines run from here to scrollProbeEmpty. Its lines that carry what was
        // measured are the Probe and ScrollProbe structs, so one probe screen mixes payload-free
        // and payload texts.
        probeTitle,
        probeNotATTY,
        probeNoDeviceAttributes,
        probeClickPrompt,
        probeColorSwatch,
        probeClickSkipped,
        scrollProbeEmpty,
        toastAmendNotAllowed,
        onboardingWelcome,
        toastMergeUpToDate,
        toastOperationAborted,
        // Conflict texts with nothing to fill in run to conflictFileNeedsMarkers. The conflict
        // texts that carry a position or a side's name are ConflictTitle, ConflictCurrentLabel and
        // ConflictIncomingLabel further down.
        mergeConflictsTitle,
        buttonContinueOperation,
        toastReverted,
        toastCherryPicked,
        toastOperationCompleted,
        toastConflictResolved,
        buttonAbortOperation,
        resolveConflictsFirst,
        conflictKeepCurrent,
        conflictKeepIncoming,
        conflictKeepBoth,
        conflictNoMarkers,
        conflictMarkResolvedButton,
        conflictFileNeedsMarkers,
        stashTitle,
        worktreesTitle,
        worktreesHint,
        worktreeMain,
        worktreeCurrent,
        worktreeDetached,
        newWorktreeTitle,
        newWorktreePlaceholder,
        worktreeCannotRemove,
        toastSquashed,
        toastReordered,
        tagsTitle,
        tagsEmpty,
        tagsHint,
        tagNamePlaceholder,
        invalidTagName,
        tagCommitNotLoaded,
        stashEmpty,
        stashHint,
        toastStashed,
        toastStashRestored,
        toastStashDropped,
        stashSuggestion,
        nothingToStash,
        // The credentials dialog's fixed wording. Its prompts that may name what is asked for are
        // the Credentials structs, whose subject, host or key may each be absent.
        credentialsTitle,
        credentialsTokenHint,
        buttonContinue,
        buttonYes,
        buttonNo,
        helpSectionGeneral,
        helpSectionFiles,
        helpSectionDiff,
        helpSectionMouse,
        contextMenuTitle,
        commitHintNoSummary,
        spinnerWorking,
        welcomeIntro,
        pickerAddFooter,
        pickerCloneFooter,
        emptyList,
        confirmKeys,
        buttonCreate,
        buttonRename,
        coAuthorTitle,
        coAuthorPrompt,
        coAuthorInvalid,
        buttonAdd,
        buttonClone,
        confirmKeysLabel,
        emptyDiff,
        helpKeyColumn,
        cancelKeys,
        tabHistory,
        currentRepository,
        currentBranch,
        filterPlaceholder,
        noLocalChanges,
        noLocalChangesHint,
        summaryPlaceholder,
        descriptionPlaceholder,
        committing,
        noCommitsYet,
        compareBranchPlaceholder,
        binaryFile,
        loading,
        noRepositoryOpen,
        welcomeAdd,
        welcomeClone,
        recents,
        otherRepositories,
        repositoriesTitle,
        repositoryListUnread,
        branchesTitle,
        pullRequestsTitle,
        toastPublishBranchFirst,
        signInTitle,
        signInRequesting,
        signInCopyAndOpen,
        signInWaiting,
        toastSignedOut,
        toastSessionExpired,
        pullRequestsSignIn,
        pullRequestsNotGitHub,
        pullRequestsEmpty,
        pullRequestDraft,
        // Hosting outcomes with nothing to name. The hosting texts that carry what the service or
        // the network returned are HostingNetwork, HostingForbidden and HostingHTTP.
        hostingUnauthorized,
        hostingDeviceFlowDisabled,
        hostingNotFound,
        hostingRateLimited,
        hostingInvalidResponse,
        hostingExpiredCode,
        hostingDenied,
        gitTokenRejected,
        pullRequestsUnavailable,
        defaultBranch,
        recentBranches,
        otherBranches,
        newBranchTitle,
        deleteBranchPickerTitle,
        deleteBranchConfirm,
        deleteBranchForceConfirm,
        toastCannotDeleteCurrentBranch,
        newBranchPlaceholder,
        invalidBranchName,
        commandsTitle,
        helpTitle,
        discardTitle,
        discardConfirm,
        cancel,
        close,
        ok,
        toastDiscarded,
        toastRestored,
        toastUndoneCommit,
        toastFetched,
        toastPulled,
        toastPushed,
        toastNothingToUndo,
        toastUndoNotAllowed,
        errorTitle,
        commitFailedTitle,
        syncFailedTitle,
        syncFetching,
        syncPulling,
        syncPushing,
        onboardingChecking,
        onboardingGitMissingTitle,
        onboardingGitMissingBody,
        onboardingContinue,
        onboardingRetry,
        onboardingInstallTools,
        onboardingIdentityIntro,
        onboardingSavesTo,
        fieldName,
        fieldEmail,
        fieldDefaultBranch,
        fieldStoreCredentials,
        onboardingSave,
        onboardingSkip,
        invalidName,
        invalidEmail,
        addRepositoryTitle,
        addRepositoryPrompt,
        keymapUsage,
        createRepositoryTitle,
        createRepositoryPrompt,
        createRepositoryHere,
        welcomeCreate,
        cloneTitle,
        cloneURLPrompt,
        cloneDestinationPrompt,
        cloning,
        cloneInvalidURL,
        cloneYourRepositories,
        cloneLoadingRepositories,
        cloneNoMatches,
        cloneSignInHint,
        repositoryPrivate,
        repositoryPublic,
        openInEditorUnavailable,
        publishTitle,
        publishNameLabel,
        publishDescriptionLabel,
        publishPrivate,
        publishHint,
        publishing,
        publishInvalidName,
        buttonPublish,
        lineEllipsis,
        selectAllFiles,
        copied,
        externalEditorFailed,
        unavailable,
        syncPublishBranch,
        syncPublishRepository,
        syncNoRemote,
        syncNeverFetched,
        cloneInvalidDestination,
        undoUnfinished,
        discardSubmodule,
        clipboardToolMissing,
        openInEditorNoDesktop,
        openInEditorNoOpener,
        undoKeptEditsTitle,
        undoKeptEditsBody,
        undoMetOtherWritesTitle,
        undoLeftOtherWrites,
        toastEmptyCommitSkipped,
        toastOperationAbortedKept,
        lineSelectionDropped,
        toastDiscardedSubmodulesKept,
        toastNothingLeftToDiscard,
        discardMetOtherWritesTitle,
        discardKeptOtherWrites,
        discardLeftOtherWrites,
        unfinishedRestoreTitle,
        unfinishedDiscardFound,
        unfinishedUndoFound,
        writeWarningsTitle,
        toastSwitchedKeepingDetached,
        toastSyncCancelled,
        syncCancelHint,
        buttonStopWaiting,
        stopWaitingHint,
        toastInterruptedCommitFinished,
        remoteChangeTitle,
        cloneFolderNameRefused,
        toastUndoWaits,
        undoFailedKeptEdits,
        unfinishedCommitUndoFound,
        unfinishedCommitUndoKept,
        remoteAddressUnshowable,
        writeNoticeTitle,
        discardStoppedPartway,
        toastUndoneCommitDraftKept,
        mergeMessageTooLong,
        credentialsRouteChangedByRepository,
        syncNoBranchDuringOperation,
        syncNoBranch,
        commitSubmodule,
        messageKeptWhileCommitting,
        unfinishedDiscardFinished,
        // These eight labels carry no value, so nothing about the running write travels with the
        // text beyond which label was chosen. The WriteKind values that WriteTurnWaiting and
        // WritesGivenUp carry are a separate type, not these enumerators.
        writeRunningDiscard,
        writeRunningRestore,
        writeRunningUndoCommit,
        writeRunningStash,
        writeRunningStashRestore,
        writeRunningStashDrop,
        writeRunningSwitch,
        writeRunningOther,
        doctorIdentityUnreadable,
        doctorHelperUnreadable,
        revealNoDesktop,
        revealNoOpener,
        worktreeMissingLocked,
        worktreeMissing,
        worktreeFolderGone,
        undoNotStarted,
        worktreeFolderGoneLocked,
        worktreeListFailed,
        worktreesUnreadableHint,
        stashListUnreadable,
        stashUnreadableHint,
        // An undo of a discard that brought back only part of it.
        undoPartlyRestoredTitle,
        undoNothingRestoredTitle,
        undoStillInRecoveryPoint,
        undoBroughtBack,
        discardLeftSetAsideTitle,
        discardLeftSetAside,
        restoreLeftSetAside,
        // What a discard or an undo found at its end, said from the files.
        discardNotDoneTitle,
        discardNotDone,
        unfinishedDiscardNothingDone,
        unfinishedUndoFinished,
        unfinishedUndoNothingDone,
        undoNotYetRestored,
        // Shown at opening: what became of a stash drop that was interrupted.
        stashDropInterruptedTitle,
        // The entry chosen in a picker left its list (another program
        // removed it): Enter and drop touch nothing.
        pickedBranchGone,
        pickedTagGone,
        pickedStashGone,
        pickedWorktreeGone,
        pickedRepositoryGone,
        // Shown at opening: a discard git had finished, beside copies it
        // left whose contents may be kept nowhere else.
        unfinishedDiscardFinishedCopiesStay,
        // An undo of a discard whose paths had nothing left to bring back:
        // it wrote nothing, and says where the discarded files are.
        undoNothingLeftToRestore,
        // `u` while a merge, rebase, cherry-pick or revert is in progress,
        // with no discard to take back: no commit is undone then.
        toastUndoDuringOperation,
        // The doctor's line on the keeper of writing gits, after its path:
        // not there beside tarv, or there but not runnable.
        doctorKeeperMissing,
        doctorKeeperNotRunnable,
        // A discard: the user's version of these files left the working
        // tree and only its recovery point holds it.
        discardReplacedByOtherWrites,
        discardReplacedPartway,
        // A discard of a repository inside this one (untracked, not a
        // submodule): it is left out, as a submodule is.
        discardNestedRepository,
        toastDiscardedRepositoriesKept,
    };

    // One struct per case with a payload, in declaration order.
    struct DoctorTitle {
        std::string version;
        bool operator==(const DoctorTitle&) const = default;
    };

    // Both members are strings, so withNamesShown, which maps every string of a payload, sends the
    // path and the version alike through the caller's function.
    struct DoctorGit {
        std::string path;
        std::string version;
        bool operator==(const DoctorGit&) const = default;
    };

    struct DoctorIdentity {
        std::string name;
        std::string email;
        bool operator==(const DoctorIdentity&) const = default;
    };

    struct DoctorHelper {
        std::string helper;
        bool operator==(const DoctorHelper&) const = default;
    };

    // A lone count and no string, so withNamesShown gives none for this case, as it does for every
    // case whose payload holds only numbers.
    struct DoctorSSHKeys {
        std::int64_t count;
        bool operator==(const DoctorSSHKeys&) const = default;
    };

    struct DoctorTerminal {
        std::string terminal;
        bool operator==(const DoctorTerminal&) const = default;
    };

    struct ProbeDeviceAttributes {
        std::string attributes;
        bool operator==(const ProbeDeviceAttributes&) const = default;
    };

    struct ProbeModeSupported {
        std::string mode;
        bool operator==(const ProbeModeSupported&) const = default;
    };

    struct ProbeModeUnsupported {
        std::string mode;
        bool operator==(const ProbeModeUnsupported&) const = default;
    };

    struct ProbeModeNoAnswer {
        std::string mode;
        bool operator==(const ProbeModeNoAnswer&) const = default;
    };

    // kept has three states, not two. Under the defaulted == an empty optional is unequal to both
    // false and true, so a probe that got no answer is a distinct text from either answer.
    struct ProbeTrueColor {
        std::optional<bool> kept;
        bool operator==(const ProbeTrueColor&) const = default;
    };

    // Coordinates are signed 64-bit, so the type itself puts no bound on them. Only encoding is a
    // string, so only it goes through withNamesShown.
    struct ProbeClick {
        std::string encoding;
        std::int64_t x;
        std::int64_t y;
        bool operator==(const ProbeClick&) const = default;
    };

    struct ScrollProbePrompt {
        std::int64_t seconds;
        bool operator==(const ScrollProbePrompt&) const = default;
    };

    struct ScrollProbeTotals {
        std::int64_t events;
        std::int64_t gestures;
        bool operator==(const ScrollProbeTotals&) const = default;
    };

    // Member order is both the equality order and scrollProbeGesture's parameter order: index,
    // events, milliseconds, longestGap, then direction. Direction is the only string here and so
    // the only part withNamesShown would map.
    struct ScrollProbeGesture {
        std::int64_t index;
        std::int64_t events;
        std::int64_t milliseconds;
        std::int64_t longestGap;
        std::string direction;
        bool operator==(const ScrollProbeGesture&) const = default;
    };

    struct CommitButton {
        std::int64_t count;
        std::string branch;
        bool operator==(const CommitButton&) const = default;
    };

    struct AmendButton {
        std::string branch;
        bool operator==(const AmendButton&) const = default;
    };

    struct ToastAmended {
        std::string summary;
        bool operator==(const ToastAmended&) const = default;
    };

    // Holds an already written string instead of a case of its own wording, so two Raw texts are
    // equal only when their strings are equal byte for byte. Being the one string of its payload,
    // text is also what withNamesShown passes through the caller's function.
    struct Raw {
        std::string text;
        bool operator==(const Raw&) const = default;
    };

    // The same KeyHelpItem that englishKeyHelp and spanishKeyHelp take, so a key's help can be
    // worded with those helpers without wrapping it in a Text first.
    struct KeyHelp {
        ::tarv::core::KeyHelpItem item;
        bool operator==(const KeyHelp&) const = default;
    };

    struct MergeIntoTitle {
        std::string branch;
        bool operator==(const MergeIntoTitle&) const = default;
    };

    struct MergePickerButton {
        std::string branch;
        bool operator==(const MergePickerButton&) const = default;
    };

    struct ToastMerged {
        std::string branch;
        bool operator==(const ToastMerged&) const = default;
    };

    struct MergeConflictsBody {
        std::int64_t count;
        bool operator==(const MergeConflictsBody&) const = default;
    };

    // The operation is the enum that operationName and operationTitle word. For a cherry-pick in
    // progress with 2 conflicts, the payload holds that enum value and the number 2.
    struct OperationBanner {
        ::tarv::core::RepositoryOperation operation;
        std::int64_t conflicts;
        bool operator==(const OperationBanner&) const = default;
    };

    struct OperationConflictsTitle {
        ::tarv::core::RepositoryOperation operation;
        bool operator==(const OperationConflictsTitle&) const = default;
    };

    struct OperationConflictsBody {
        ::tarv::core::RepositoryOperation operation;
        std::int64_t count;
        bool operator==(const OperationConflictsBody&) const = default;
    };

    struct ContinueOperationLabel {
        ::tarv::core::RepositoryOperation operation;
        bool operator==(const ContinueOperationLabel&) const = default;
    };

    struct ToastReset {
        ::tarv::core::ResetMode mode;
        std::string target;
        bool operator==(const ToastReset&) const = default;
    };

    struct ToastRebased {
        std::string onto;
        bool operator==(const ToastRebased&) const = default;
    };

    struct RebaseOntoTitle {
        std::string branch;
        bool operator==(const RebaseOntoTitle&) const = default;
    };

    struct RebasePickerButton {
        std::string branch;
        bool operator==(const RebasePickerButton&) const = default;
    };

    struct NewBranchFromCommit {
        std::string commit;
        bool operator==(const NewBranchFromCommit&) const = default;
    };

    struct CompleteMerge {
        std::string branch;
        bool operator==(const CompleteMerge&) const = default;
    };

    // Two integers and no string, so withNamesShown gives none for this case. Both are signed
    // 64-bit, and nothing in the type ties index to the range set by total.
    struct ConflictTitle {
        std::int64_t index;
        std::int64_t total;
        bool operator==(const ConflictTitle&) const = default;
    };

    struct ConflictCurrentLabel {
        std::string name;
        bool operator==(const ConflictCurrentLabel&) const = default;
    };

    struct ConflictIncomingLabel {
        std::string name;
        bool operator==(const ConflictIncomingLabel&) const = default;
    };

    struct NewWorktreeWillBe {
        std::string path;
        bool operator==(const NewWorktreeWillBe&) const = default;
    };

    struct ToastWorktreeCreated {
        std::string path;
        bool operator==(const ToastWorktreeCreated&) const = default;
    };

    struct ToastWorktreeRemoved {
        std::string path;
        bool operator==(const ToastWorktreeRemoved&) const = default;
    };

    // Each element of paths is a string, so withNamesShown maps each one in turn. An empty vector
    // leaves the payload with no string, and then withNamesShown gives none.
    struct ToastRepositoriesMissing {
        std::vector<std::string> paths;
        bool operator==(const ToastRepositoriesMissing&) const = default;
    };

    struct NewTagTitle {
        std::string commit;
        bool operator==(const NewTagTitle&) const = default;
    };

    struct ToastTagCreated {
        std::string tag;
        bool operator==(const ToastTagCreated&) const = default;
    };

    struct ToastTagDeleted {
        std::string tag;
        bool operator==(const ToastTagDeleted&) const = default;
    };

    // These four prompts share one shape, a subject that may be nullopt, yet stay separate
    // alternatives of Value. A username prompt and a password prompt for the same subject
    // therefore hold different variant indexes.
    struct CredentialsUsername {
        std::optional<std::string> subject;
        bool operator==(const CredentialsUsername&) const = default;
    };

    struct CredentialsPassword {
        std::optional<std::string> subject;
        bool operator==(const CredentialsPassword&) const = default;
    };

    struct CredentialsPassphrase {
        std::optional<std::string> subject;
        bool operator==(const CredentialsPassphrase&) const = default;
    };

    struct CredentialsConfirm {
        std::optional<std::string> subject;
        bool operator==(const CredentialsConfirm&) const = default;
    };

    // Declared here, among the credentials structs, but placed in Value after Relative.
    // value.index() follows the variant's list, not the order of the struct declarations, so it
    // reports this case at that later position.
    struct CredentialsSshTitle {
        std::optional<std::string> host;
        bool operator==(const CredentialsSshTitle&) const = default;
    };

    struct CredentialsSshAsks {
        std::optional<std::string> host;
        bool operator==(const CredentialsSshAsks&) const = default;
    };

    // Only to is always present. With from and otherHost both nullopt, the payload carries just
    // the new address. Like the credentials pair above, this struct sits later in Value than among
    // these declarations.
    struct RemoteChangeBody {
        std::optional<std::string> from;
        std::string to;
        std::optional<std::string> otherHost;
        bool operator==(const RemoteChangeBody&) const = default;
    };

    // Wraps the same HintItem that englishHint and spanishHint word, so a hint can be rendered
    // through those helpers directly or carried as this Text case.
    struct Hint {
        ::tarv::core::HintItem item;
        bool operator==(const Hint&) const = default;
    };

    struct TerminalTooSmall {
        std::int64_t width;
        std::int64_t height;
        bool operator==(const TerminalTooSmall&) const = default;
    };

    struct BranchStatus {
        std::string branch;
        std::int64_t changes;
        bool operator==(const BranchStatus&) const = default;
    };

    // An empty vector is a valid payload that carries no string, so withNamesShown gives none for
    // it. With names present, each co-author string is mapped separately.
    struct CoAuthorsLine {
        std::vector<std::string> coAuthors;
        bool operator==(const CoAuthorsLine&) const = default;
    };

    // Holds the AppCommand that englishCommand and spanishCommand word. The nested member keeps
    // the name command, which does not clash with Text's static factory of that name because it
    // lives in this struct's scope.
    struct Command {
        ::tarv::core::AppCommand command;
        bool operator==(const Command&) const = default;
    };

    // Once this struct is declared, the bare name RemoteFailure inside Text means it rather than
    // the core type. That is why its member, the remoteFailure factory and the englishFailure and
    // spanishFailure helpers spell ::tarv::core::RemoteFailure in full. FailureFix and
    // KeymapProblem below shadow their core types the same way and are qualified for the same
    // reason.
    struct RemoteFailure {
        ::tarv::core::RemoteFailure failure;
        bool operator==(const RemoteFailure&) const = default;
    };

    struct FailureFix {
        ::tarv::core::FailureFix fix;
        bool operator==(const FailureFix&) const = default;
    };

    struct ToastRemoteChanged {
        std::string url;
        bool operator==(const ToastRemoteChanged&) const = default;
    };

    struct TabChanges {
        std::int64_t count;
        bool operator==(const TabChanges&) const = default;
    };

    struct ChangedFiles {
        std::int64_t count;
        bool operator==(const ChangedFiles&) const = default;
    };

    struct FilesChangedCount {
        std::int64_t count;
        bool operator==(const FilesChangedCount&) const = default;
    };

    struct SignInInstructions {
        std::string url;
        bool operator==(const SignInInstructions&) const = default;
    };

    struct SignedInAs {
        std::string login;
        bool operator==(const SignedInAs&) const = default;
    };

    struct ToastSignedIn {
        std::string login;
        bool operator==(const ToastSignedIn&) const = default;
    };

    struct ToastPullRequestCheckedOut {
        std::string branch;
        bool operator==(const ToastPullRequestCheckedOut&) const = default;
    };

    // HostingNetwork, HostingForbidden and PublishForbidden each carry one message string. As
    // separate alternatives, a forbidden answer met while publishing and one met elsewhere stay
    // different texts even when the messages match.
    struct HostingNetwork {
        std::string message;
        bool operator==(const HostingNetwork&) const = default;
    };

    struct HostingForbidden {
        std::string message;
        bool operator==(const HostingForbidden&) const = default;
    };

    struct PublishForbidden {
        std::string message;
        bool operator==(const PublishForbidden&) const = default;
    };

    // Status comes first in the struct and in hostingHTTP, then message. Only the message is a
    // string, so withNamesShown leaves the status number as it is.
    struct HostingHTTP {
        std::int64_t status;
        std::string message;
        bool operator==(const HostingHTTP&) const = default;
    };

    struct RenameBranchTitle {
        std::string branch;
        bool operator==(const RenameBranchTitle&) const = default;
    };

    struct DeleteBranchTitle {
        std::string branch;
        bool operator==(const DeleteBranchTitle&) const = default;
    };

    // `keptIn`: the backup the deletion will use where it is not
    // BackupNames::deletedBranch(branch) (that one clashes with a backup
    // already there).
    struct DeleteBranchBody {
        // deleteBranchBody gives keptIn nullopt by default, which is the case where the usual
        // backup name is free; a caller passes a name only when that one clashes.
        std::string branch;
        std::optional<std::string> keptIn;
        bool operator==(const DeleteBranchBody&) const = default;
    };

    // `heldBy`: another branch holds the tip, so the commits are not in
    // this branch alone; the branch is then said to be not merged into
    // `unmergedInto` ("HEAD": the current branch).
    struct DeleteBranchForceBody {
        std::string branch;
        std::optional<std::string> keptIn;
        // unmergedInto and heldBy are independent optionals. With keptIn, unmergedInto and heldBy
        // all nullopt, as deleteBranchForceBody's defaults give, the payload carries only the
        // branch name.
        std::optional<std::string> unmergedInto;
        std::optional<std::string> heldBy;
        bool operator==(const DeleteBranchForceBody&) const = default;
    };

    struct ToastBranchRenamed {
        std::string branch;
        bool operator==(const ToastBranchRenamed&) const = default;
    };

    struct ToastBranchDeleted {
        std::string branch;
        // The backup that keeps the tip, named where it is not the one the
        // confirmation named (BackupNames::deletedBranch(branch)).
        std::optional<std::string> keptIn;
        bool operator==(const ToastBranchDeleted&) const = default;
    };

    struct NewBranchWillBe {
        std::string name;
        bool operator==(const NewBranchWillBe&) const = default;
    };

    struct DiscardBody {
        std::int64_t count;
        bool operator==(const DiscardBody&) const = default;
    };

    struct ToastCommitted {
        std::string summary;
        bool operator==(const ToastCommitted&) const = default;
    };

    struct ToastPublished {
        std::string branch;
        bool operator==(const ToastPublished&) const = default;
    };

    struct ToastBranchSwitched {
        std::string branch;
        bool operator==(const ToastBranchSwitched&) const = default;
    };

    struct ToastBranchCreated {
        std::string branch;
        bool operator==(const ToastBranchCreated&) const = default;
    };

    // Both versions are carried as strings, so no numeric comparison happens in this struct. The
    // two are the same type side by side, so the order found then minimum is the only thing
    // telling them apart.
    struct OnboardingGitTooOld {
        std::string found;
        std::string minimum;
        bool operator==(const OnboardingGitTooOld&) const = default;
    };

    struct NotARepository {
        std::string path;
        bool operator==(const NotARepository&) const = default;
    };

    struct KeymapNotice {
        std::int64_t problems;
        bool operator==(const KeymapNotice&) const = default;
    };

    struct KeymapMalformed {
        std::string path;
        bool operator==(const KeymapMalformed&) const = default;
    };

    struct KeymapProblem {
        ::tarv::core::KeymapProblem problem;
        bool operator==(const KeymapProblem&) const = default;
    };

    // exists has no default member initializer. Braces such as KeymapFile{path} set it to false,
    // but a default-initialized KeymapFile leaves it indeterminate, so keymapFile takes it as a
    // required argument.
    struct KeymapFile {
        std::string path;
        bool exists;
        bool operator==(const KeymapFile&) const = default;
    };

    // Two numbers and a title; title is the only string, so withNamesShown maps it alone.
    struct GalleryHint {
        std::int64_t page;
        std::int64_t count;
        std::string title;
        bool operator==(const GalleryHint&) const = default;
    };

    struct ToastPublishedRepository {
        std::string fullName;
        bool operator==(const ToastPublishedRepository&) const = default;
    };

    struct ToastIgnored {
        std::string path;
        bool operator==(const ToastIgnored&) const = default;
    };

    struct ToastIgnoredUntracked {
        std::string path;
        bool operator==(const ToastIgnoredUntracked&) const = default;
    };

    struct SyncFetch {
        std::string remote;
        bool operator==(const SyncFetch&) const = default;
    };

    struct SyncPull {
        std::string remote;
        bool operator==(const SyncPull&) const = default;
    };

    struct SyncPush {
        std::string remote;
        bool operator==(const SyncPush&) const = default;
    };

    struct SyncPublishBranchHint {
        std::string remote;
        bool operator==(const SyncPublishBranchHint&) const = default;
    };

    // The same RelativeTime payload as Relative below, but a separate case, so the sync line and a
    // bare relative time can be worded apart. englishRelative and spanishRelative take the same
    // RelativeTime either way.
    struct SyncLastFetched {
        ::tarv::core::RelativeTime time;
        bool operator==(const SyncLastFetched&) const = default;
    };

    struct SyncCommitsToPull {
        std::int64_t count;
        bool operator==(const SyncCommitsToPull&) const = default;
    };

    struct SyncCommitsToPush {
        std::int64_t count;
        bool operator==(const SyncCommitsToPush&) const = default;
    };

    struct Relative {
        ::tarv::core::RelativeTime time;
        bool operator==(const Relative&) const = default;
    };

    // A commit an earlier run left unfinished that could not be completed:
    // still held by `holders`, or failed with `failure` (Spanish) and
    // `englishFailure` (English; empty: `failure` serves both);
    // `indexLocked` when the user's index.lock stays meanwhile. `otherUser`:
    // the uid of the other user whose files it holds, who alone finishes it;
    // `otherUserName` that user's name (empty: the system does not know it).
    struct UnsettledCommit {
        std::vector<::tarv::core::MarkHolder> holders;
        std::string failure;
        // Member order matches unsettledCommit's parameters, so the members after indexLocked are
        // exactly those that factory lets a caller leave out.
        bool indexLocked;
        std::string englishFailure;
        // A uid held in an optional, so uid 0 is a present value distinct from nullopt; absence of
        // another user is nullopt, never a zero.
        std::optional<unsigned> otherUser;
        std::string otherUserName;
        bool operator==(const UnsettledCommit&) const = default;
    };

    // A commit an earlier run left unfinished kept at `path` (relative to
    // the repository) a record that cannot be one: it was cleared, the
    // user's index left as it was. The toast says what to check; the file,
    // gone by now, is not named.
    struct ClearedCommitRecord {
        // The path stays in the payload even though the toast does not name the file, so two
        // cleared records at different paths remain unequal under the defaulted ==.
        std::string path;
        bool operator==(const ClearedCommitRecord&) const = default;
    };

    // The operation banner while processes of another program (`holders`)
    // still work on `operation`, or this program's own git (none): it can be
    // neither continued nor aborted.
    struct OperationStillWorking {
        ::tarv::core::RepositoryOperation operation;
        // An empty holders vector is the own-git case the comment above describes. A non-empty one
        // lists the other program's processes, and equality compares that list element by element,
        // in order.
        std::vector<::tarv::core::MarkHolder> holders;
        bool operator==(const OperationStillWorking&) const = default;
    };

    // The band that says which writes of this program (`writes`; none
    // known: a write) wait for the repository's turn, held by `holders`
    // (none seen: processes of another user).
    struct WriteTurnWaiting {
        // Either vector may be empty independently of the other, which gives four readings. For
        // example, no holders with one write kind is that write waiting on processes of another
        // user, and both empty is a write waiting on another user.
        std::vector<::tarv::core::MarkHolder> holders;
        std::vector<::tarv::core::WriteKind> writes;
        bool operator==(const WriteTurnWaiting&) const = default;
    };

    // The notice that writes of this program that had not started
    // (`writes`; none known: a write) were given up and did nothing: the
    // user stopped waiting, or left the repository `left`.
    struct WritesGivenUp {
        std::vector<::tarv::core::WriteKind> writes;
        // nullopt means the user stopped waiting; a set value means the repository named there was
        // left. An empty writes vector stays valid in both cases and reads as a write.
        std::optional<std::string> left;
        bool operator==(const WritesGivenUp&) const = default;
    };

    // A branch deletion refused with the branch as it was: the branch moved
    // after its tip was read (`unmergedInto` none), or it is not fully
    // merged into `unmergedInto`.
    struct DeleteBranchRefused {
        std::string branch;
        // unmergedInto set to nullopt is the moved-branch face and a set value is the not-merged
        // face. The two factories further down each build one face, so callers never choose this
        // optional themselves.
        std::optional<std::string> unmergedInto;
        bool operator==(const DeleteBranchRefused&) const = default;
    };

    struct GitFolderWithoutWorkingTree {
        std::string path;
        bool operator==(const GitFolderWithoutWorkingTree&) const = default;
    };

    // The doctor's git line for a git that was found but failed when asked
    // its version: its path and what it wrote.
    struct DoctorGitFailing {
        std::string path;
        // said holds what the failing git wrote. Under withNamesShown it is mapped line by line
        // when it spans several lines, as is path.
        std::string said;
        bool operator==(const DoctorGitFailing&) const = default;
    };

    // How many changed files the Changes filter hides, and the filter.
    struct FilterHidesChanges {
        // The count and the filter text travel together, so a redraw compares both. A count of 0
        // is representable, as the type does not refuse it.
        std::int64_t count;
        std::string filter;
        bool operator==(const FilterHidesChanges&) const = default;
    };

    // How to show the files the filter hides: with the key that focuses
    // the filter, or without one when the filter is already being typed in
    // (or no key focuses it).
    struct FilterClearHint {
        std::optional<std::string> key;
        bool operator==(const FilterClearHint&) const = default;
    };

    // ssh's own question before it connects (an unknown or changed host
    // key), asked on this machine; `host` is the remote's host.
    struct CredentialsSshHostKeyAsks {
        std::optional<std::string> host;
        bool operator==(const CredentialsSshHostKeyAsks&) const = default;
    };

    // ssh asks for the passphrase of a key on this machine (`key`, the file
    // its prompt names); the passphrase is not sent to the server.
    struct CredentialsSshKeyPassphrase {
        std::optional<std::string> key;
        bool operator==(const CredentialsSshKeyPassphrase&) const = default;
    };

    // The keychain did not store a secret; `message` is what its tool said.
    struct SecretNotStored {
        // The tool's output is kept as one string. When it has several lines, withNamesShown maps
        // each line separately rather than the whole.
        std::string message;
        bool operator==(const SecretNotStored&) const = default;
    };

    // The list of repositories was not saved, for `failure` (none known):
    // while the program runs, this copy keeps the change and saves it with
    // the next one; at quit (`atQuit`) the changes of the run are not kept.
    struct RepositoryListNotSaved {
        // failure is optional: nullopt is the case where the cause is not known, and it compares
        // unequal to any present RegistryFailure.
        std::optional<::tarv::core::RegistryFailure> failure;
        // The only member in these structs with a default initializer, so
        // RepositoryListNotSaved{failure} alone is the while-running case. The factory still takes
        // atQuit explicitly.
        bool atQuit = false;
        bool operator==(const RepositoryListNotSaved&) const = default;
    };

    // The stored list of repositories could not be read: it was moved aside
    // to `path` and written again from this copy's list.
    struct RepositoryListKeptAside {
        std::string path;
        bool operator==(const RepositoryListKeptAside&) const = default;
    };

    // Beside a copy a discard or an undo set aside in the file list: the
    // path it came from, when a record tells (none: an older run's).
    struct AsideCopyOf {
        // AsideCopyOf and AsideCopyKept share one shape, an optional origin, but are separate
        // alternatives. The same origin shown in the file list and in the diff pane makes two
        // different texts.
        std::optional<std::string> origin;
        bool operator==(const AsideCopyOf&) const = default;
    };

    // In the diff pane of such a copy, whose content git is not asked for:
    // what it is, and where it came from when a record tells.
    struct AsideCopyKept {
        std::optional<std::string> origin;
        bool operator==(const AsideCopyKept&) const = default;
    };

    using Value = std::variant<
        DoctorTitle,
        DoctorGit,
        DoctorIdentity,
        DoctorHelper,
        DoctorSSHKeys,
        DoctorTerminal,
        ProbeDeviceAttributes,
        ProbeModeSupported,
        ProbeModeUnsupported,
        ProbeModeNoAnswer,
        ProbeTrueColor,
        ProbeClick,
        ScrollProbePrompt,
        ScrollProbeTotals,
        ScrollProbeGesture,
        CommitButton,
        AmendButton,
        ToastAmended,
        Raw,
        KeyHelp,
        MergeIntoTitle,
        MergePickerButton,
        ToastMerged,
        MergeConflictsBody,
        OperationBanner,
        OperationConflictsTitle,
        OperationConflictsBody,
        ContinueOperationLabel,
        ToastReset,
        ToastRebased,
        RebaseOntoTitle,
        RebasePickerButton,
        NewBranchFromCommit,
        CompleteMerge,
        ConflictTitle,
        ConflictCurrentLabel,
        ConflictIncomingLabel,
        NewWorktreeWillBe,
        ToastWorktreeCreated,
        ToastWorktreeRemoved,
        ToastRepositoriesMissing,
        NewTagTitle,
        ToastTagCreated,
        ToastTagDeleted,
        CredentialsUsername,
        CredentialsPassword,
        CredentialsPassphrase,
        CredentialsConfirm,
        Hint,
        TerminalTooSmall,
        BranchStatus,
        CoAuthorsLine,
        Command,
        RemoteFailure,
        FailureFix,
        ToastRemoteChanged,
        TabChanges,
        ChangedFiles,
        FilesChangedCount,
        SignInInstructions,
        SignedInAs,
        ToastSignedIn,
        ToastPullRequestCheckedOut,
        HostingNetwork,
        HostingForbidden,
        PublishForbidden,
        HostingHTTP,
        RenameBranchTitle,
        DeleteBranchTitle,
        DeleteBranchBody,
        DeleteBranchForceBody,
        ToastBranchRenamed,
        ToastBranchDeleted,
        NewBranchWillBe,
        DiscardBody,
        ToastCommitted,
        ToastPublished,
        ToastBranchSwitched,
        ToastBranchCreated,
        OnboardingGitTooOld,
        NotARepository,
        KeymapNotice,
        KeymapMalformed,
        KeymapProblem,
        KeymapFile,
        GalleryHint,
        ToastPublishedRepository,
        ToastIgnored,
        ToastIgnoredUntracked,
        SyncFetch,
        SyncPull,
        SyncPush,
        SyncPublishBranchHint,
        SyncLastFetched,
        SyncCommitsToPull,
        SyncCommitsToPush,
        Relative,
        CredentialsSshTitle,
        CredentialsSshAsks,
        RemoteChangeBody,
        UnsettledCommit,
        ClearedCommitRecord,
        OperationStillWorking,
        WriteTurnWaiting,
        WritesGivenUp,
        DeleteBranchRefused,
        GitFolderWithoutWorkingTree,
        DoctorGitFailing,
        FilterHidesChanges,
        FilterClearHint,
        CredentialsSshHostKeyAsks,
        CredentialsSshKeyPassphrase,
        SecretNotStored,
        RepositoryListNotSaved,
        RepositoryListKeptAside,
        AsideCopyOf,
        AsideCopyKept,
        Plain
    >;

    // Copying or comparing a `Text` costs little at run time, but spelling out
    // operations on `Value` itself makes the compiler instantiate them for
    // every alternative: copy and compare whole texts, and read cases with
    // `std::get_if`.
    Value value;

    // No default constructor is declared, so every Text holds some case from the start. Being
    // explicit, this constructor and the Plain one never turn a payload struct or an enumerator
    // into a Text implicitly; code such as Text t = Text::Plain::ok does not compile and needs
    // Text(...) written out.
    explicit Text(Value value);
    // Text(Plain::ok) matches this overload exactly, without a conversion to Value, which the
    // inline factories below rely on. A Plain passed this way lands in the variant's Plain
    // alternative at index payloadCaseCount.
    explicit Text(Plain plain);
    Text(const Text&);
    // The move constructor and move assignment are noexcept, so a std::vector<Text> that grows
    // moves its elements instead of copying them, as the standard containers do only for noexcept
    // moves.
    Text(Text&&) noexcept;
    Text& operator=(const Text&);
    Text& operator=(Text&&) noexcept;
    ~Text();

    // Takes a Text on both sides, and the constructors are explicit. Comparing against a payload
    // struct or an enumerator therefore needs Text(...) around it, for example text ==
    // Text(Text::Plain::ok).
    bool operator==(const Text&) const;

    // The case's declaration position, 0 to caseCount - 1.
    std::size_t caseIndex() const;

    // How the interface shows a text from outside.
    using NameShown = std::string (*)(std::string_view name);
    // The same text with every text it carries (names, paths, authors,
    // subjects, messages: every string of its payload, found by type, and
    // each line of a message of several lines) as `shown` makes it; none
    // when it carries none.
    std::optional<Text> withNamesShown(NameShown shown) const;

    // The shell commands the text tells the reader to run, each written in
    // it exactly so in both languages; a screen that wraps the text keeps
    // each of them on one line where it can, so that it is copied whole.
    std::vector<std::string_view> commands() const;

    // One factory per case, named as the case.
    static Text doctorTitle(std::string version);
    // Factories take strings and vectors by value, so passing a temporary or std::move(x) hands
    // the buffer over without a copy. Parameters come in the same order as the members of the
    // struct of the same name.
    static Text doctorGit(std::string path, std::string version);
    static Text doctorIdentity(std::string name, std::string email);
    static Text doctorHelper(std::string helper);
    static Text doctorSSHKeys(std::int64_t count);
    static Text doctorTerminal(std::string terminal);
    static Text probeDeviceAttributes(std::string attributes);
    static Text probeModeSupported(std::string mode);
    static Text probeModeUnsupported(std::string mode);
    static Text probeModeNoAnswer(std::string mode);
    // Takes the optional as it stands, so std::nullopt, false and true give three different texts.
    static Text probeTrueColor(std::optional<bool> kept);
    static Text probeClick(std::string encoding, std::int64_t x, std::int64_t y);
    static Text scrollProbePrompt(std::int64_t seconds);
    static Text scrollProbeTotals(std::int64_t events, std::int64_t gestures);
    // Four signed 64-bit parameters in a row: swapping events and milliseconds at a call site
    // still compiles, so only the parameter names guard their order.
    static Text scrollProbeGesture(std::int64_t index, std::int64_t events, std::int64_t milliseconds, std::int64_t longestGap, std::string direction);
    static Text commitButton(std::int64_t count, std::string branch);
    static Text amendButton(std::string branch);
    static Text toastAmended(std::string summary);
    // The string is stored as given. Raw texts are therefore equal only when their strings match
    // exactly, whatever language is rendered.
    static Text raw(std::string text);
    static Text keyHelp(::tarv::core::KeyHelpItem item);
    static Text mergeIntoTitle(std::string branch);
    static Text mergePickerButton(std::string branch);
    static Text toastMerged(std::string branch);
    static Text mergeConflictsBody(std::int64_t count);
    static Text operationBanner(::tarv::core::RepositoryOperation operation, std::int64_t conflicts);
    static Text operationConflictsTitle(::tarv::core::RepositoryOperation operation);
    static Text operationConflictsBody(::tarv::core::RepositoryOperation operation, std::int64_t count);
    static Text continueOperationLabel(::tarv::core::RepositoryOperation operation);
    static Text toastReset(::tarv::core::ResetMode mode, std::string target);
    static Text toastRebased(std::string onto);
    static Text rebaseOntoTitle(std::string branch);
    static Text rebasePickerButton(std::string branch);
    static Text newBranchFromCommit(std::string commit);
    static Text completeMerge(std::string branch);
    static Text conflictTitle(std::int64_t index, std::int64_t total);
    static Text conflictCurrentLabel(std::string name);
    static Text conflictIncomingLabel(std::string name);
    static Text newWorktreeWillBe(std::string path);
    static Text toastWorktreeCreated(std::string path);
    static Text toastWorktreeRemoved(std::string path);
    // An empty vector is accepted and gives a payload with no string, for which withNamesShown
    // returns none.
    static Text toastRepositoriesMissing(std::vector<std::string> paths);
    static Text newTagTitle(std::string commit);
    static Text toastTagCreated(std::string tag);
    static Text toastTagDeleted(std::string tag);
    static Text credentialsUsername(std::optional<std::string> subject);
    static Text credentialsPassword(std::optional<std::string> subject);
    static Text credentialsPassphrase(std::optional<std::string> subject);
    static Text credentialsConfirm(std::optional<std::string> subject);
    // A question of ssh, named by the host of the remote it connects to.
    static Text credentialsSshTitle(std::optional<std::string> host);
    // The host may be nullopt, giving the same case with nothing to name. It is a separate case
    // from credentialsSshTitle even with the same host.
    static Text credentialsSshAsks(std::optional<std::string> host);
    // What changing origin's address does: from the current address (none
    // when there is none) to the new one; `otherHost` is the new address's
    // host when it is not the current one's.
    static Text remoteChangeBody(std::optional<std::string> from, std::string to,
                                 std::optional<std::string> otherHost);
    // The last three parameters have defaults, so a three-argument call such as
    // unsettledCommit(holders, failure, false) leaves englishFailure empty, which makes failure
    // serve both languages, and names no other user.
    static Text unsettledCommit(std::vector<::tarv::core::MarkHolder> holders, std::string failure, bool indexLocked,
                                std::string englishFailure = {}, std::optional<unsigned> otherUser = std::nullopt,
                                std::string otherUserName = {});
    static Text clearedCommitRecord(std::string path);
    // Passing an empty holders vector builds the own-git face of the banner; a non-empty one lists
    // the other program's processes in the order given.
    static Text operationStillWorking(::tarv::core::RepositoryOperation operation,
                                      std::vector<::tarv::core::MarkHolder> holders);
    // holders comes first and writes second, the reverse of how the struct's comment introduces
    // them. Both are vectors, but of different element types, so swapping them does not compile.
    static Text writeTurnWaiting(std::vector<::tarv::core::MarkHolder> holders,
                                 std::vector<::tarv::core::WriteKind> writes);
    // writesGivenUp({}, std::nullopt) is the text for a write given up because the user stopped
    // waiting; passing a repository path as left turns it into the leaving case.
    static Text writesGivenUp(std::vector<::tarv::core::WriteKind> writes, std::optional<std::string> left);
    // The two faces of DeleteBranchRefused.
    static Text branchMovedNotDeleted(std::string branch);
    // into fills unmergedInto, so this is the not-merged face. branchMovedNotDeleted, taking no
    // target, builds the face where unmergedInto is nullopt.
    static Text branchNotFullyMerged(std::string branch, std::string into);
    // `path` is a bare repository or lies in a repository's git folder.
    static Text gitFolderWithoutWorkingTree(std::string path);
    static Text doctorGitFailing(std::string path, std::string said);
    // Takes the count first and the filter text second, mirroring FilterHidesChanges. The count is
    // signed and not checked against zero by the type.
    static Text filterHidesChanges(std::int64_t count, std::string filter);
    static Text filterClearHint(std::optional<std::string> key);
    static Text credentialsSshHostKeyAsks(std::optional<std::string> host);
    static Text credentialsSshKeyPassphrase(std::optional<std::string> key);
    static Text secretNotStored(std::string message);
    // Unlike the struct's member, atQuit has no default here, so every call states which of the
    // two moments it reports.
    static Text repositoryListNotSaved(std::optional<::tarv::core::RegistryFailure> failure, bool atQuit);
    static Text repositoryListKeptAside(std::string path);
    static Text asideCopyOf(std::optional<std::string> origin);
    static Text asideCopyKept(std::optional<std::string> origin);
    static Text hint(::tarv::core::HintItem item);
    // Width then height, both signed 64-bit. A swapped pair compiles, as both have the same type.
    static Text terminalTooSmall(std::int64_t width, std::int64_t height);
    static Text branchStatus(std::string branch, std::int64_t changes);
    static Text coAuthorsLine(std::vector<std::string> coAuthors);
    static Text command(::tarv::core::AppCommand command);
    // The factories take the core RemoteFailure by value, to be stored in the payload.
    // englishFailure and spanishFailure only read one and take it by const reference.
    static Text remoteFailure(::tarv::core::RemoteFailure failure);
    static Text failureFix(::tarv::core::FailureFix fix);
    static Text toastRemoteChanged(std::string url);
    static Text tabChanges(std::int64_t count);
    static Text changedFiles(std::int64_t count);
    static Text filesChangedCount(std::int64_t count);
    static Text signInInstructions(std::string url);
    static Text signedInAs(std::string login);
    static Text toastSignedIn(std::string login);
    static Text toastPullRequestCheckedOut(std::string branch);
    static Text hostingNetwork(std::string message);
    static Text hostingForbidden(std::string message);
    static Text publishForbidden(std::string message);
    // status then message. With an empty message, the text still carries one string, the empty
    // one.
    static Text hostingHTTP(std::int64_t status, std::string message);
    static Text renameBranchTitle(std::string branch);
    static Text deleteBranchTitle(std::string branch);
    // Called with one argument it gives keptIn nullopt, the case where the deletion uses its usual
    // backup.
    static Text deleteBranchBody(std::string branch, std::optional<std::string> keptIn = std::nullopt);
    // The three optionals are positional defaults, so naming only heldBy still means passing
    // keptIn and unmergedInto as std::nullopt before it.
    static Text deleteBranchForceBody(std::string branch, std::optional<std::string> keptIn = std::nullopt,
                                      std::optional<std::string> unmergedInto = std::nullopt,
                                      std::optional<std::string> heldBy = std::nullopt);
    static Text toastBranchRenamed(std::string branch);
    // Omitting keptIn gives nullopt, meaning the tip went to the backup the confirmation already
    // named.
    static Text toastBranchDeleted(std::string branch, std::optional<std::string> keptIn = std::nullopt);
    static Text newBranchWillBe(std::string name);
    static Text discardBody(std::int64_t count);
    static Text toastCommitted(std::string summary);
    static Text toastPublished(std::string branch);
    static Text toastBranchSwitched(std::string branch);
    static Text toastBranchCreated(std::string branch);
    // found then minimum, both strings; a swapped pair compiles and yields a text with the
    // versions reversed.
    static Text onboardingGitTooOld(std::string found, std::string minimum);
    static Text notARepository(std::string path);
    static Text keymapNotice(std::int64_t problems);
    static Text keymapMalformed(std::string path);
    static Text keymapProblem(::tarv::core::KeymapProblem problem);
    // exists is required here, so the indeterminate value a default-initialized KeymapFile would
    // have never reaches a Text through this factory.
    static Text keymapFile(std::string path, bool exists);
    static Text galleryHint(std::int64_t page, std::int64_t count, std::string title);
    static Text toastPublishedRepository(std::string fullName);
    static Text toastIgnored(std::string path);
    static Text toastIgnoredUntracked(std::string path);
    static Text syncFetch(std::string remote);
    static Text syncPull(std::string remote);
    static Text syncPush(std::string remote);
    static Text syncPublishBranchHint(std::string remote);
    static Text syncLastFetched(::tarv::core::RelativeTime time);
    static Text syncCommitsToPull(std::int64_t count);
    static Text syncCommitsToPush(std::int64_t count);
    // Shares its RelativeTime type with syncLastFetched, but builds the Relative case; the two
    // give different variant indexes for the same time.
    static Text relative(::tarv::core::RelativeTime time);

    // Each of these is defined inline and only wraps its enumerator through the Plain constructor.
    // Since each names its enumerator directly, their order here does not have to follow the
    // enum's.
    static Text doctorGitMissing() { return Text(Plain::doctorGitMissing); }
    static Text doctorIdentityMissing() { return Text(Plain::doctorIdentityMissing); }
    static Text doctorHelperMissing() { return Text(Plain::doctorHelperMissing); }
    static Text doctorSSHNoKeys() { return Text(Plain::doctorSSHNoKeys); }
    static Text doctorSSHNoAgent() { return Text(Plain::doctorSSHNoAgent); }
    static Text probeTitle() { return Text(Plain::probeTitle); }
    static Text probeNotATTY() { return Text(Plain::probeNotATTY); }
    static Text probeNoDeviceAttributes() { return Text(Plain::probeNoDeviceAttributes); }
    static Text probeClickPrompt() { return Text(Plain::probeClickPrompt); }
    static Text probeColorSwatch() { return Text(Plain::probeColorSwatch); }
    static Text probeClickSkipped() { return Text(Plain::probeClickSkipped); }
    static Text scrollProbeEmpty() { return Text(Plain::scrollProbeEmpty); }
    static Text toastAmendNotAllowed() { return Text(Plain::toastAmendNotAllowed); }
    static Text onboardingWelcome() { return Text(Plain::onboardingWelcome); }
    static Text toastMergeUpToDate() { return Text(Plain::toastMergeUpToDate); }
    static Text toastOperationAborted() { return Text(Plain::toastOperationAborted); }
    static Text mergeConflictsTitle() { return Text(Plain::mergeConflictsTitle); }
    static Text buttonContinueOperation() { return Text(Plain::buttonContinueOperation); }
    static Text toastReverted() { return Text(Plain::toastReverted); }
    static Text toastCherryPicked() { return Text(Plain::toastCherryPicked); }
    static Text toastOperationCompleted() { return Text(Plain::toastOperationCompleted); }
    static Text toastConflictResolved() { return Text(Plain::toastConflictResolved); }
    static Text buttonAbortOperation() { return Text(Plain::buttonAbortOperation); }
    static Text resolveConflictsFirst() { return Text(Plain::resolveConflictsFirst); }
    static Text conflictKeepCurrent() { return Text(Plain::conflictKeepCurrent); }
    static Text conflictKeepIncoming() { return Text(Plain::conflictKeepIncoming); }
    static Text conflictKeepBoth() { return Text(Plain::conflictKeepBoth); }
    static Text conflictNoMarkers() { return Text(Plain::conflictNoMarkers); }
    static Text conflictMarkResolvedButton() { return Text(Plain::conflictMarkResolvedButton); }
    static Text conflictFileNeedsMarkers() { return Text(Plain::conflictFileNeedsMarkers); }
    static Text stashTitle() { return Text(Plain::stashTitle); }
    static Text worktreesTitle() { return Text(Plain::worktreesTitle); }
    static Text worktreesHint() { return Text(Plain::worktreesHint); }
    static Text worktreeMain() { return Text(Plain::worktreeMain); }
    static Text worktreeCurrent() { return Text(Plain::worktreeCurrent); }
    static Text worktreeDetached() { return Text(Plain::worktreeDetached); }
    static Text newWorktreeTitle() { return Text(Plain::newWorktreeTitle); }
    static Text newWorktreePlaceholder() { return Text(Plain::newWorktreePlaceholder); }
    static Text worktreeCannotRemove() { return Text(Plain::worktreeCannotRemove); }
    static Text toastSquashed() { return Text(Plain::toastSquashed); }
    static Text toastReordered() { return Text(Plain::toastReordered); }
    static Text tagsTitle() { return Text(Plain::tagsTitle); }
    static Text tagsEmpty() { return Text(Plain::tagsEmpty); }
    static Text tagsHint() { return Text(Plain::tagsHint); }
    static Text tagNamePlaceholder() { return Text(Plain::tagNamePlaceholder); }
    static Text invalidTagName() { return Text(Plain::invalidTagName); }
    static Text tagCommitNotLoaded() { return Text(Plain::tagCommitNotLoaded); }
    static Text stashEmpty() { return Text(Plain::stashEmpty); }
    static Text stashHint() { return Text(Plain::stashHint); }
    static Text toastStashed() { return Text(Plain::toastStashed); }
    static Text toastStashRestored() { return Text(Plain::toastStashRestored); }
    static Text toastStashDropped() { return Text(Plain::toastStashDropped); }
    static Text stashSuggestion() { return Text(Plain::stashSuggestion); }
    static Text nothingToStash() { return Text(Plain::nothingToStash); }
    static Text credentialsTitle() { return Text(Plain::credentialsTitle); }
    static Text credentialsTokenHint() { return Text(Plain::credentialsTokenHint); }
    static Text buttonContinue() { return Text(Plain::buttonContinue); }
    static Text buttonYes() { return Text(Plain::buttonYes); }
    static Text buttonNo() { return Text(Plain::buttonNo); }
    static Text helpSectionGeneral() { return Text(Plain::helpSectionGeneral); }
    static Text helpSectionFiles() { return Text(Plain::helpSectionFiles); }
    static Text helpSectionDiff() { return Text(Plain::helpSectionDiff); }
    static Text helpSectionMouse() { return Text(Plain::helpSectionMouse); }
    static Text contextMenuTitle() { return Text(Plain::contextMenuTitle); }
    static Text commitHintNoSummary() { return Text(Plain::commitHintNoSummary); }
    static Text spinnerWorking() { return Text(Plain::spinnerWorking); }
    static Text welcomeIntro() { return Text(Plain::welcomeIntro); }
    static Text pickerAddFooter() { return Text(Plain::pickerAddFooter); }
    static Text pickerCloneFooter() { return Text(Plain::pickerCloneFooter); }
    static Text emptyList() { return Text(Plain::emptyList); }
    static Text confirmKeys() { return Text(Plain::confirmKeys); }
    static Text buttonCreate() { return Text(Plain::buttonCreate); }
    static Text buttonRename() { return Text(Plain::buttonRename); }
    static Text coAuthorTitle() { return Text(Plain::coAuthorTitle); }
    static Text coAuthorPrompt() { return Text(Plain::coAuthorPrompt); }
    static Text coAuthorInvalid() { return Text(Plain::coAuthorInvalid); }
    static Text buttonAdd() { return Text(Plain::buttonAdd); }
    static Text buttonClone() { return Text(Plain::buttonClone); }
    static Text confirmKeysLabel() { return Text(Plain::confirmKeysLabel); }
    static Text emptyDiff() { return Text(Plain::emptyDiff); }
    static Text helpKeyColumn() { return Text(Plain::helpKeyColumn); }
    static Text cancelKeys() { return Text(Plain::cancelKeys); }
    static Text tabHistory() { return Text(Plain::tabHistory); }
    static Text currentRepository() { return Text(Plain::currentRepository); }
    static Text currentBranch() { return Text(Plain::currentBranch); }
    static Text filterPlaceholder() { return Text(Plain::filterPlaceholder); }
    static Text noLocalChanges() { return Text(Plain::noLocalChanges); }
    static Text noLocalChangesHint() { return Text(Plain::noLocalChangesHint); }
    static Text summaryPlaceholder() { return Text(Plain::summaryPlaceholder); }
    static Text descriptionPlaceholder() { return Text(Plain::descriptionPlaceholder); }
    static Text committing() { return Text(Plain::committing); }
    static Text noCommitsYet() { return Text(Plain::noCommitsYet); }
    static Text compareBranchPlaceholder() { return Text(Plain::compareBranchPlaceholder); }
    static Text binaryFile() { return Text(Plain::binaryFile); }
    static Text loading() { return Text(Plain::loading); }
    static Text noRepositoryOpen() { return Text(Plain::noRepositoryOpen); }
    static Text welcomeAdd() { return Text(Plain::welcomeAdd); }
    static Text welcomeClone() { return Text(Plain::welcomeClone); }
    static Text recents() { return Text(Plain::recents); }
    static Text otherRepositories() { return Text(Plain::otherRepositories); }
    static Text repositoriesTitle() { return Text(Plain::repositoriesTitle); }
    // The stored list of repositories could not be read (damaged, or the
    // read failed): the list shown is this copy's.
    static Text repositoryListUnread() { return Text(Plain::repositoryListUnread); }
    static Text branchesTitle() { return Text(Plain::branchesTitle); }
    static Text pullRequestsTitle() { return Text(Plain::pullRequestsTitle); }
    static Text toastPublishBranchFirst() { return Text(Plain::toastPublishBranchFirst); }
    static Text signInTitle() { return Text(Plain::signInTitle); }
    static Text signInRequesting() { return Text(Plain::signInRequesting); }
    static Text signInCopyAndOpen() { return Text(Plain::signInCopyAndOpen); }
    static Text signInWaiting() { return Text(Plain::signInWaiting); }
    static Text toastSignedOut() { return Text(Plain::toastSignedOut); }
    static Text toastSessionExpired() { return Text(Plain::toastSessionExpired); }
    static Text pullRequestsSignIn() { return Text(Plain::pullRequestsSignIn); }
    static Text pullRequestsNotGitHub() { return Text(Plain::pullRequestsNotGitHub); }
    static Text pullRequestsEmpty() { return Text(Plain::pullRequestsEmpty); }
    static Text pullRequestDraft() { return Text(Plain::pullRequestDraft); }
    static Text hostingUnauthorized() { return Text(Plain::hostingUnauthorized); }
    static Text hostingDeviceFlowDisabled() { return Text(Plain::hostingDeviceFlowDisabled); }
    static Text hostingNotFound() { return Text(Plain::hostingNotFound); }
    static Text hostingRateLimited() { return Text(Plain::hostingRateLimited); }
    static Text hostingInvalidResponse() { return Text(Plain::hostingInvalidResponse); }
    static Text hostingExpiredCode() { return Text(Plain::hostingExpiredCode); }
    static Text hostingDenied() { return Text(Plain::hostingDenied); }
    static Text gitTokenRejected() { return Text(Plain::gitTokenRejected); }
    static Text pullRequestsUnavailable() { return Text(Plain::pullRequestsUnavailable); }
    static Text defaultBranch() { return Text(Plain::defaultBranch); }
    static Text recentBranches() { return Text(Plain::recentBranches); }
    static Text otherBranches() { return Text(Plain::otherBranches); }
    static Text newBranchTitle() { return Text(Plain::newBranchTitle); }
    static Text deleteBranchPickerTitle() { return Text(Plain::deleteBranchPickerTitle); }
    static Text deleteBranchConfirm() { return Text(Plain::deleteBranchConfirm); }
    static Text deleteBranchForceConfirm() { return Text(Plain::deleteBranchForceConfirm); }
    static Text toastCannotDeleteCurrentBranch() { return Text(Plain::toastCannotDeleteCurrentBranch); }
    static Text newBranchPlaceholder() { return Text(Plain::newBranchPlaceholder); }
    static Text invalidBranchName() { return Text(Plain::invalidBranchName); }
    static Text commandsTitle() { return Text(Plain::commandsTitle); }
    static Text helpTitle() { return Text(Plain::helpTitle); }
    static Text discardTitle() { return Text(Plain::discardTitle); }
    static Text discardConfirm() { return Text(Plain::discardConfirm); }
    static Text cancel() { return Text(Plain::cancel); }
    static Text close() { return Text(Plain::close); }
    static Text ok() { return Text(Plain::ok); }
    static Text toastDiscarded() { return Text(Plain::toastDiscarded); }
    static Text toastRestored() { return Text(Plain::toastRestored); }
    static Text undoUnfinished() { return Text(Plain::undoUnfinished); }
    static Text discardSubmodule() { return Text(Plain::discardSubmodule); }
    static Text toastUndoneCommit() { return Text(Plain::toastUndoneCommit); }
    static Text toastFetched() { return Text(Plain::toastFetched); }
    static Text toastPulled() { return Text(Plain::toastPulled); }
    static Text toastPushed() { return Text(Plain::toastPushed); }
    static Text toastNothingToUndo() { return Text(Plain::toastNothingToUndo); }
    static Text toastUndoNotAllowed() { return Text(Plain::toastUndoNotAllowed); }
    static Text errorTitle() { return Text(Plain::errorTitle); }
    static Text commitFailedTitle() { return Text(Plain::commitFailedTitle); }
    static Text syncFailedTitle() { return Text(Plain::syncFailedTitle); }
    static Text syncFetching() { return Text(Plain::syncFetching); }
    static Text syncPulling() { return Text(Plain::syncPulling); }
    static Text syncPushing() { return Text(Plain::syncPushing); }
    static Text onboardingChecking() { return Text(Plain::onboardingChecking); }
    static Text onboardingGitMissingTitle() { return Text(Plain::onboardingGitMissingTitle); }
    static Text onboardingGitMissingBody() { return Text(Plain::onboardingGitMissingBody); }
    static Text onboardingContinue() { return Text(Plain::onboardingContinue); }
    static Text onboardingRetry() { return Text(Plain::onboardingRetry); }
    static Text onboardingInstallTools() { return Text(Plain::onboardingInstallTools); }
    static Text onboardingIdentityIntro() { return Text(Plain::onboardingIdentityIntro); }
    static Text onboardingSavesTo() { return Text(Plain::onboardingSavesTo); }
    static Text fieldName() { return Text(Plain::fieldName); }
    static Text fieldEmail() { return Text(Plain::fieldEmail); }
    static Text fieldDefaultBranch() { return Text(Plain::fieldDefaultBranch); }
    static Text fieldStoreCredentials() { return Text(Plain::fieldStoreCredentials); }
    static Text onboardingSave() { return Text(Plain::onboardingSave); }
    static Text onboardingSkip() { return Text(Plain::onboardingSkip); }
    static Text invalidName() { return Text(Plain::invalidName); }
    static Text invalidEmail() { return Text(Plain::invalidEmail); }
    static Text addRepositoryTitle() { return Text(Plain::addRepositoryTitle); }
    static Text addRepositoryPrompt() { return Text(Plain::addRepositoryPrompt); }
    static Text keymapUsage() { return Text(Plain::keymapUsage); }
    static Text createRepositoryTitle() { return Text(Plain::createRepositoryTitle); }
    static Text createRepositoryPrompt() { return Text(Plain::createRepositoryPrompt); }
    static Text createRepositoryHere() { return Text(Plain::createRepositoryHere); }
    static Text welcomeCreate() { return Text(Plain::welcomeCreate); }
    static Text cloneTitle() { return Text(Plain::cloneTitle); }
    static Text cloneURLPrompt() { return Text(Plain::cloneURLPrompt); }
    static Text cloneDestinationPrompt() { return Text(Plain::cloneDestinationPrompt); }
    static Text cloning() { return Text(Plain::cloning); }
    static Text cloneInvalidURL() { return Text(Plain::cloneInvalidURL); }
    static Text cloneYourRepositories() { return Text(Plain::cloneYourRepositories); }
    static Text cloneLoadingRepositories() { return Text(Plain::cloneLoadingRepositories); }
    static Text cloneNoMatches() { return Text(Plain::cloneNoMatches); }
    static Text cloneSignInHint() { return Text(Plain::cloneSignInHint); }
    static Text repositoryPrivate() { return Text(Plain::repositoryPrivate); }
    static Text repositoryPublic() { return Text(Plain::repositoryPublic); }
    static Text openInEditorUnavailable() { return Text(Plain::openInEditorUnavailable); }
    static Text publishTitle() { return Text(Plain::publishTitle); }
    static Text publishNameLabel() { return Text(Plain::publishNameLabel); }
    static Text publishDescriptionLabel() { return Text(Plain::publishDescriptionLabel); }
    static Text publishPrivate() { return Text(Plain::publishPrivate); }
    static Text publishHint() { return Text(Plain::publishHint); }
    static Text publishing() { return Text(Plain::publishing); }
    static Text publishInvalidName() { return Text(Plain::publishInvalidName); }
    static Text buttonPublish() { return Text(Plain::buttonPublish); }
    static Text lineEllipsis() { return Text(Plain::lineEllipsis); }
    static Text selectAllFiles() { return Text(Plain::selectAllFiles); }
    static Text copied() { return Text(Plain::copied); }
    static Text externalEditorFailed() { return Text(Plain::externalEditorFailed); }
    static Text unavailable() { return Text(Plain::unavailable); }
    static Text syncPublishBranch() { return Text(Plain::syncPublishBranch); }
    static Text syncPublishRepository() { return Text(Plain::syncPublishRepository); }
    static Text syncNoRemote() { return Text(Plain::syncNoRemote); }
    static Text syncNeverFetched() { return Text(Plain::syncNeverFetched); }
    static Text cloneInvalidDestination() { return Text(Plain::cloneInvalidDestination); }
    static Text clipboardToolMissing() { return Text(Plain::clipboardToolMissing); }
    static Text openInEditorNoDesktop() { return Text(Plain::openInEditorNoDesktop); }
    static Text openInEditorNoOpener() { return Text(Plain::openInEditorNoOpener); }
    static Text undoKeptEditsTitle() { return Text(Plain::undoKeptEditsTitle); }
    static Text undoKeptEditsBody() { return Text(Plain::undoKeptEditsBody); }
    static Text undoMetOtherWritesTitle() { return Text(Plain::undoMetOtherWritesTitle); }
    static Text undoLeftOtherWrites() { return Text(Plain::undoLeftOtherWrites); }
    static Text toastEmptyCommitSkipped() { return Text(Plain::toastEmptyCommitSkipped); }
    static Text toastOperationAbortedKept() { return Text(Plain::toastOperationAbortedKept); }
    static Text lineSelectionDropped() { return Text(Plain::lineSelectionDropped); }
    static Text toastDiscardedSubmodulesKept() { return Text(Plain::toastDiscardedSubmodulesKept); }
    static Text toastNothingLeftToDiscard() { return Text(Plain::toastNothingLeftToDiscard); }
    static Text discardMetOtherWritesTitle() { return Text(Plain::discardMetOtherWritesTitle); }
    static Text discardKeptOtherWrites() { return Text(Plain::discardKeptOtherWrites); }
    static Text discardLeftOtherWrites() { return Text(Plain::discardLeftOtherWrites); }
    static Text unfinishedRestoreTitle() { return Text(Plain::unfinishedRestoreTitle); }
    static Text unfinishedDiscardFound() { return Text(Plain::unfinishedDiscardFound); }
    static Text toastUndoWaits() { return Text(Plain::toastUndoWaits); }
    static Text undoFailedKeptEdits() { return Text(Plain::undoFailedKeptEdits); }
    static Text unfinishedCommitUndoFound() { return Text(Plain::unfinishedCommitUndoFound); }
    static Text unfinishedCommitUndoKept() { return Text(Plain::unfinishedCommitUndoKept); }
    static Text remoteAddressUnshowable() { return Text(Plain::remoteAddressUnshowable); }
    static Text writeNoticeTitle() { return Text(Plain::writeNoticeTitle); }
    static Text discardStoppedPartway() { return Text(Plain::discardStoppedPartway); }
    static Text toastUndoneCommitDraftKept() { return Text(Plain::toastUndoneCommitDraftKept); }
    static Text mergeMessageTooLong() { return Text(Plain::mergeMessageTooLong); }
    static Text credentialsRouteChangedByRepository() { return Text(Plain::credentialsRouteChangedByRepository); }
    static Text syncNoBranchDuringOperation() { return Text(Plain::syncNoBranchDuringOperation); }
    static Text syncNoBranch() { return Text(Plain::syncNoBranch); }
    static Text commitSubmodule() { return Text(Plain::commitSubmodule); }
    static Text messageKeptWhileCommitting() { return Text(Plain::messageKeptWhileCommitting); }
    static Text unfinishedDiscardFinished() { return Text(Plain::unfinishedDiscardFinished); }
    static Text writeRunningDiscard() { return Text(Plain::writeRunningDiscard); }
    static Text writeRunningRestore() { return Text(Plain::writeRunningRestore); }
    static Text writeRunningUndoCommit() { return Text(Plain::writeRunningUndoCommit); }
    static Text writeRunningStash() { return Text(Plain::writeRunningStash); }
    static Text writeRunningStashRestore() { return Text(Plain::writeRunningStashRestore); }
    static Text writeRunningStashDrop() { return Text(Plain::writeRunningStashDrop); }
    static Text writeRunningSwitch() { return Text(Plain::writeRunningSwitch); }
    static Text writeRunningOther() { return Text(Plain::writeRunningOther); }
    static Text unfinishedUndoFound() { return Text(Plain::unfinishedUndoFound); }
    static Text writeWarningsTitle() { return Text(Plain::writeWarningsTitle); }
    static Text toastSwitchedKeepingDetached() { return Text(Plain::toastSwitchedKeepingDetached); }
    static Text toastSyncCancelled() { return Text(Plain::toastSyncCancelled); }
    static Text syncCancelHint() { return Text(Plain::syncCancelHint); }
    static Text buttonStopWaiting() { return Text(Plain::buttonStopWaiting); }
    static Text stopWaitingHint() { return Text(Plain::stopWaitingHint); }
    static Text toastInterruptedCommitFinished() { return Text(Plain::toastInterruptedCommitFinished); }
    static Text remoteChangeTitle() { return Text(Plain::remoteChangeTitle); }
    static Text cloneFolderNameRefused() { return Text(Plain::cloneFolderNameRefused); }
    static Text doctorIdentityUnreadable() { return Text(Plain::doctorIdentityUnreadable); }
    static Text doctorHelperUnreadable() { return Text(Plain::doctorHelperUnreadable); }
    static Text revealNoDesktop() { return Text(Plain::revealNoDesktop); }
    static Text revealNoOpener() { return Text(Plain::revealNoOpener); }
    static Text worktreeMissingLocked() { return Text(Plain::worktreeMissingLocked); }
    static Text worktreeMissing() { return Text(Plain::worktreeMissing); }
    static Text worktreeFolderGone() { return Text(Plain::worktreeFolderGone); }
    static Text undoNotStarted() { return Text(Plain::undoNotStarted); }
    static Text worktreeFolderGoneLocked() { return Text(Plain::worktreeFolderGoneLocked); }
    static Text worktreeListFailed() { return Text(Plain::worktreeListFailed); }
    static Text worktreesUnreadableHint() { return Text(Plain::worktreesUnreadableHint); }
    static Text stashListUnreadable() { return Text(Plain::stashListUnreadable); }
    static Text stashUnreadableHint() { return Text(Plain::stashUnreadableHint); }
    static Text undoPartlyRestoredTitle() { return Text(Plain::undoPartlyRestoredTitle); }
    static Text undoNothingRestoredTitle() { return Text(Plain::undoNothingRestoredTitle); }
    static Text undoStillInRecoveryPoint() { return Text(Plain::undoStillInRecoveryPoint); }
    static Text undoBroughtBack() { return Text(Plain::undoBroughtBack); }
    static Text discardLeftSetAsideTitle() { return Text(Plain::discardLeftSetAsideTitle); }
    static Text discardLeftSetAside() { return Text(Plain::discardLeftSetAside); }
    static Text discardNotDoneTitle() { return Text(Plain::discardNotDoneTitle); }
    static Text discardNotDone() { return Text(Plain::discardNotDone); }
    static Text unfinishedDiscardNothingDone() { return Text(Plain::unfinishedDiscardNothingDone); }
    static Text unfinishedUndoFinished() { return Text(Plain::unfinishedUndoFinished); }
    static Text unfinishedUndoNothingDone() { return Text(Plain::unfinishedUndoNothingDone); }
    static Text undoNotYetRestored() { return Text(Plain::undoNotYetRestored); }
    static Text restoreLeftSetAside() { return Text(Plain::restoreLeftSetAside); }
    static Text stashDropInterruptedTitle() { return Text(Plain::stashDropInterruptedTitle); }
    static Text pickedBranchGone() { return Text(Plain::pickedBranchGone); }
    static Text pickedTagGone() { return Text(Plain::pickedTagGone); }
    static Text pickedStashGone() { return Text(Plain::pickedStashGone); }
    static Text pickedWorktreeGone() { return Text(Plain::pickedWorktreeGone); }
    static Text pickedRepositoryGone() { return Text(Plain::pickedRepositoryGone); }
    static Text unfinishedDiscardFinishedCopiesStay() { return Text(Plain::unfinishedDiscardFinishedCopiesStay); }
    static Text undoNothingLeftToRestore() { return Text(Plain::undoNothingLeftToRestore); }
    static Text toastUndoDuringOperation() { return Text(Plain::toastUndoDuringOperation); }
    static Text doctorKeeperMissing() { return Text(Plain::doctorKeeperMissing); }
    static Text doctorKeeperNotRunnable() { return Text(Plain::doctorKeeperNotRunnable); }
    static Text discardReplacedByOtherWrites() { return Text(Plain::discardReplacedByOtherWrites); }
    static Text discardReplacedPartway() { return Text(Plain::discardReplacedPartway); }
    static Text discardNestedRepository() { return Text(Plain::discardNestedRepository); }
    // The last enumerator's factory. A new payload-free text needs its enumerator, a factory like
    // these and caseCount raised by one; payloadCaseCount stays as it is.
    static Text toastDiscardedRepositoriesKept() { return Text(Plain::toastDiscardedRepositoriesKept); }

    // Takes the language as an argument, while english and spanish below fix it. All three leave
    // the Text unchanged, as they are const.
    std::string render(Language language) const;
    // Named for a fixed language, so callers that know the language at compile time need no
    // Language value.
    std::string english() const;
    std::string spanish() const;

    // "1 " + singular when count is 1; otherwise the count, a blank and the plural.
    static std::string plural(std::int64_t count, std::string_view singular, std::string_view pluralForm);
    // "merge", "rebase", "cherry-pick", "revert".
    static std::string operationName(RepositoryOperation operation);
    // The operation name with its first letter upper-cased: "Cherry-pick".
    static std::string operationTitle(RepositoryOperation operation);

    // Word one RelativeTime per language. Both the Relative and the SyncLastFetched cases carry
    // this type, so these helpers serve either.
    static std::string englishRelative(const RelativeTime& time);
    static std::string spanishRelative(const RelativeTime& time);
    // Take the HintItem by value, the same type the Hint case wraps, so a hint can be worded
    // without building a Text.
    static std::string englishHint(HintItem item);
    static std::string spanishHint(HintItem item);
    static std::string englishKeyHelp(KeyHelpItem item);
    static std::string spanishKeyHelp(KeyHelpItem item);
    // Take the AppCommand by value, the type wrapped by the Command case, and return its wording
    // in one language.
    static std::string englishCommand(AppCommand command);
    static std::string spanishCommand(AppCommand command);
    // Spelled with the full ::tarv::core path because the nested RemoteFailure struct shadows the
    // bare name inside Text. They take the failure by const reference and return its wording in
    // one language.
    static std::string englishFailure(const ::tarv::core::RemoteFailure& failure);
    static std::string spanishFailure(const ::tarv::core::RemoteFailure& failure);
};

}  // namespace tarv::core

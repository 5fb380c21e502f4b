/*
 * Renders each alternative of Text's variant as an English sentence or label, for the doctor
 * report, terminal probes, toasts, dialogs, banners and the write-turn messages. Text::english
 * hands the held value to the English visitor, whose operator() overloads each build one string
 * from that alternative's fields. Helpers in the anonymous namespace name the processes that hold
 * work or the write turn, turn git subcommands and write kinds into words, and join lists in
 * English. Nested variants such as FailureFix, KeymapProblem and RelativeTime get their own
 * std::visit with an if-constexpr chain. Nothing is kept between calls; each function builds and
 * returns a new string.
 */
#include <algorithm>
#include <string>
#include <variant>

#include "TarvCore/Localization/PlainTexts.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Localization/TextPieces.hpp"
#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::core {

namespace {

using detail::contains;
using detail::decimal;
using detail::joined;

// How a process holding a piece of work is named.
std::string holderName(const MarkHolder& holder) {
    // A holder flagged as this same program is named as another copy of Tarv by its pid alone. Any
    // other process shows its pid and its command line in parentheses, e.g. pid 812 running "git
    // commit -m x" gives "process 812 (git commit -m x)".
    if (holder.isThisProgram) return "another copy of Tarv (process " + decimal(holder.pid) + ")";
    return "process " + decimal(holder.pid) + " (" + holder.command + ")";
}

// The waits for the repository's write turn and the writes given up.

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& items) {
    // Puts ", " between items and " and " only before the last one. For {a, b, c}, i=1 adds ", "
    // and i=2 (where i+1 equals the size) adds " and ", giving "a, b and c". An empty list gives
    // "" and a single item is returned alone.
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
        out += items[i];
    }
    return out;
}

// What a git subcommand is doing, in words.
std::string doing(const std::string& gitCommand) {
    // Only the subcommands tested here get a participle. checkout and switch share "checking out",
    // and any other name falls back to "running git <name>".
    if (gitCommand == "commit") return "committing";
    if (gitCommand == "stash") return "stashing";
    if (gitCommand == "merge") return "merging";
    if (gitCommand == "rebase") return "rebasing";
    if (gitCommand == "cherry-pick") return "cherry-picking";
    if (gitCommand == "revert") return "reverting";
    if (gitCommand == "pull") return "pulling";
    if (gitCommand == "reset") return "resetting";
    if (gitCommand == "checkout" || gitCommand == "switch") return "checking out";
    if (gitCommand == "restore") return "restoring files";
    return "running git " + gitCommand;
}

// The program a holder runs, by its short name ("git commit", "sleep").
std::string programOf(const MarkHolder& holder) {
    // Prefers the holder's short name. When that is empty, the first word of the command line is
    // used: find returns npos when there is no space, so substr then takes the whole command. When
    // both are empty the name is "a program".
    std::string name = holder.name;
    if (name.empty()) name = holder.command.substr(0, holder.command.find(' '));
    if (name.empty()) name = "a program";
    // Only git gets its subcommand appended, so a holder named git running commit reads "git
    // commit". With no subcommand it stays "git".
    if (name == "git" && !holder.gitCommand.empty()) name += " " + holder.gitCommand;
    return name;
}

// How a process that holds the write turn is named.
std::string turnHolderName(const MarkHolder& holder) {
    // isThisProcess is tested first and returns before any pid or detail is built.
    if (holder.isThisProcess) return "another write of this same Tarv (in another worktree of this repository)";
    // Details are added in a fixed order: pid, other user, what git is doing (only for a holder
    // that is this program), hook, stopped state. A holder that is this program with pid 77 and
    // git command "rebase" gives "another copy of Tarv (process 77, rebasing)". A plain holder
    // named "sleep" with pid 90 gives "sleep (process 90)".
    std::string details = "process " + decimal(holder.pid);
    if (holder.otherUser) details += ", run by another user";
    if (holder.isThisProgram && !holder.gitCommand.empty()) details += ", " + doing(holder.gitCommand);
    if (holder.runsHook) details += ", its hook running";
    if (holder.stopped) details += ", stopped: it lets go only once it is continued or ends";
    if (holder.isThisProgram) return "another copy of Tarv (" + details + ")";
    return programOf(holder) + " (" + details + ")";
}

// Short noun for each write kind, used bare in lists or after "your" and "The waiting".
std::string writeName(WriteKind write) {
    switch (write) {
        case WriteKind::commit: return "commit";
        case WriteKind::amend: return "amended commit";
        case WriteKind::discard: return "discard";
        case WriteKind::undo: return "undo";
        case WriteKind::stash: return "stash";
        case WriteKind::historyChange: return "history change";
        case WriteKind::pull: return "pull";
        case WriteKind::settleLeftovers: return "settling";
        case WriteKind::openingCheck: return "opening check";
    }
    // Reached only when write holds a value outside the named enumerators, since every enumerator
    // returns inside the switch.
    return "write";
}

// The subject of a sentence: "Your commit", "Your commit and discard",
// "Opening", "Opening, your commit and your discard", "Settling what an
// earlier run of Tarv left unfinished and your commit".
std::string waitingWrites(const std::vector<WriteKind>& writes) {
    // An empty list still yields a subject, so the callers' sentences stay whole.
    if (writes.empty()) return "A write of yours";
    // unasked is true when an opening check or a settling is among the writes. In that case every
    // user write carries its own "your", so it stands apart from those two.
    const bool unasked = std::any_of(writes.begin(), writes.end(), [](WriteKind write) {
        return write == WriteKind::openingCheck || write == WriteKind::settleLeftovers;
    });
    std::vector<std::string> names;
    // The order of writes is kept. Tracing {commit, discard}: unasked is false, so the result is
    // "your commit" then a bare "discard", giving "Your commit and discard". Tracing
    // {openingCheck, commit, discard} gives "Opening, your commit and your discard".
    for (const WriteKind write : writes) {
        if (write == WriteKind::openingCheck) {
            names.push_back("opening");
        } else if (write == WriteKind::settleLeftovers) {
            names.push_back("settling what an earlier run of Tarv left unfinished");
        } else {
            // "your" once for the user's writes alone, for each among others.
            names.push_back(unasked || names.empty() ? "your " + writeName(write) : writeName(write));
        }
    }
    std::string subject = listed(names);
    // Capitalizes only an ASCII lowercase first letter. subject is never empty here, because
    // writes is non-empty and every name pushed is non-empty.
    if (subject[0] >= 'a' && subject[0] <= 'z') subject[0] = static_cast<char>(subject[0] - 'a' + 'A');
    return subject;
}

std::string fixLabel(const FailureFix& fix) {
    return std::visit(
        [](const auto& f) -> std::string {
            using F = std::decay_t<decltype(f)>;
            if constexpr (std::is_same_v<F, FailureFix::OpenURL>) {
                // The URL tests run in order. A URL containing "/settings/keys" gets the SSH keys
                // label even if it also contains "git-lfs", and any other URL falls through to the
                // GitHub authorization label.
                if (contains(f.url, "/settings/keys")) {
                    return "Open GitHub SSH keys";
                }
                if (contains(f.url, "git-lfs")) {
                    return "Install Git LFS";
                }
                return "Authorize on GitHub";
            } else if constexpr (std::is_same_v<F, FailureFix::UseRemoteURL>) {
                // UseRemoteURL is the only fix whose label carries data, namely the proposed URL.
                return "Change the remote to " + f.url;
            } else if constexpr (std::is_same_v<F, FailureFix::SignIn>) {
                return "Sign in with GitHub";
            } else if constexpr (std::is_same_v<F, FailureFix::Pull>) {
                return "Pull";
            } else if constexpr (std::is_same_v<F, FailureFix::PublishBranch>) {
                return "Publish branch";
            } else {
                // The last branch asserts that the remaining type is Retry. A new alternative
                // added to the variant therefore stops compilation here until it gets its own
                // branch.
                static_assert(std::is_same_v<F, FailureFix::Retry>);
                return "Try again";
            }
        },
        fix.value);
}

// Builds one line per keymap problem. The same closing static_assert guards the list of
// alternatives.
std::string problemText(const KeymapProblem& problem) {
    return std::visit(
        [](const auto& p) -> std::string {
            using P = std::decay_t<decltype(p)>;
            if constexpr (std::is_same_v<P, KeymapProblem::UnsupportedVersion>) {
                return "version " + decimal(p.version) + " is not supported (this Tarv reads up to 1)";
            } else if constexpr (std::is_same_v<P, KeymapProblem::UnknownCommand>) {
                return "“" + p.key + "” is not a command (see the list below)";
            } else if constexpr (std::is_same_v<P, KeymapProblem::InvalidKey>) {
                return p.command + ": “" + p.key + "” is not a valid key";
            } else if constexpr (std::is_same_v<P, KeymapProblem::ReservedKey>) {
                return p.command + ": “" + p.key + "” is reserved (navigation or ⌃Q)";
            } else {
                static_assert(std::is_same_v<P, KeymapProblem::DuplicateKey>);
                // For a key claimed by several commands, the commands are joined with ", " and the
                // line says the key was ignored.
                return p.key + " is used by several commands (" + joined(p.commands, ", ") + "): ignored";
            }
        },
        problem.value);
}

// One arm per case.
struct English {
    // std::visit calls the overload that matches the held alternative, and each overload only
    // reads its argument. The doctor labels are padded to thirteen columns ("git" plus ten spaces,
    // "identity" plus five, "credentials" plus two) so the values line up. Keep that width when
    // adding a line.
    std::string operator()(const Text::DoctorTitle& t) const {
        return "Tarv " + t.version + " · doctor";
    }
    std::string operator()(const Text::DoctorGit& t) const {
        return "git          " + t.path + " · " + t.version;
    }
    std::string operator()(const Text::DoctorIdentity& t) const {
        return "identity     " + t.name + " <" + t.email + ">";
    }
    std::string operator()(const Text::DoctorHelper& t) const {
        return "credentials  helper: " + t.helper;
    }
    std::string operator()(const Text::DoctorSSHKeys& t) const {
        return "ssh          agent has " + decimal(t.count) + " key(s)";
    }
    std::string operator()(const Text::DoctorTerminal& t) const {
        return "terminal     " + t.terminal;
    }
    std::string operator()(const Text::ProbeDeviceAttributes& t) const {
        // Uses the same thirteen-column label as the doctor lines, so the probe output aligns with
        // them.
        return "identity     DA1 = " + t.attributes;
    }
    std::string operator()(const Text::ProbeModeSupported& t) const {
        // The mode is followed by two spaces and then the verdict. The three mode arms share this
        // layout.
        return t.mode + "  supported";
    }
    std::string operator()(const Text::ProbeModeUnsupported& t) const {
        return t.mode + "  not supported";
    }
    std::string operator()(const Text::ProbeModeNoAnswer& t) const {
        return t.mode + "  no answer (the terminal does not implement DECRQM)";
    }
    std::string operator()(const Text::ProbeTrueColor& t) const {
        // kept has three states. Empty means no DECRQSS answer came, true means the color was
        // kept, and false means it was downgraded or rejected.
        if (!t.kept) {
            return "24-bit color no DECRQSS answer (cannot confirm)";
        }
        return *t.kept ? "24-bit color kept (DECRQSS)" : "24-bit color downgraded or rejected by the terminal";
    }
    std::string operator()(const Text::ProbeClick& t) const {
        // The click coordinates and the name of the mouse encoding are printed as received.
        return "mouse        click received at " + decimal(t.x) + "," + decimal(t.y) + " using " + t.encoding +
               " encoding";
    }
    std::string operator()(const Text::ScrollProbePrompt& t) const {
        return "Scroll with the wheel or trackpad over this window (" + decimal(t.seconds) +
               " s or any key to stop)…";
    }
    std::string operator()(const Text::ScrollProbeTotals& t) const {
        return decimal(t.events) + " events in " + decimal(t.gestures) + " gestures (pause > 250 ms = new gesture)";
    }
    std::string operator()(const Text::ScrollProbeGesture& t) const {
        return "gesture " + decimal(t.index) + ": " + decimal(t.events) + " " + t.direction + " events in " +
               decimal(t.milliseconds) + " ms · longest pause " + decimal(t.longestGap) + " ms";
    }
    std::string operator()(const Text::CommitButton& t) const {
        return "Commit " + Text::plural(t.count, "file", "files") + " to " + t.branch;
    }
    std::string operator()(const Text::AmendButton& t) const {
        return "Amend commit on " + t.branch;
    }
    std::string operator()(const Text::ToastAmended& t) const {
        return "Commit amended: " + t.summary;
    }
    std::string operator()(const Text::Raw& t) const {
        return t.text;
    }
    std::string operator()(const Text::KeyHelp& t) const {
        // KeyHelp, Hint, Command and RemoteFailure hand their item to Text's own English functions
        // instead of building text here.
        return Text::englishKeyHelp(t.item);
    }
    std::string operator()(const Text::MergeIntoTitle& t) const {
        return "Merge into " + t.branch;
    }
    std::string operator()(const Text::MergePickerButton& t) const {
        return "Choose a branch to merge into " + t.branch;
    }
    std::string operator()(const Text::ToastMerged& t) const {
        return "Merged " + t.branch;
    }
    std::string operator()(const Text::MergeConflictsBody& t) const {
        return Text::plural(t.count, "file has", "files have") +
               " conflicts (marked with !). Open them in your editor, resolve the <<<<<<< markers, and press "
               "“Complete merge”. You can also abort the merge from the palette (Ctrl+P).";
    }
    std::string operator()(const Text::OperationBanner& t) const {
        // git am gets a title of its own; every other operation goes through operationTitle.
        // Conflicts take priority over the merge-only "ready to complete": a merge with 2
        // conflicts shows the conflict count, and one with none shows that it is ready.
        const std::string title = t.operation == RepositoryOperation::am ? std::string("Applying patches (git am)")
                                                                       : Text::operationTitle(t.operation);
        if (t.conflicts != 0) {
            return title + " · " + Text::plural(t.conflicts, "conflict", "conflicts");
        }
        if (t.operation == RepositoryOperation::merge) {
            return title + " · " + "ready to complete";
        }
        return title + " · " + "no conflicts";
    }
    std::string operator()(const Text::OperationConflictsTitle& t) const {
        return Text::operationTitle(t.operation) + " has conflicts";
    }
    std::string operator()(const Text::OperationConflictsBody& t) const {
        return Text::plural(t.count, "file has", "files have") +
               " conflicts (marked with !). Open the file menu (right click) to keep your version or theirs, or "
               "fix it in your editor and mark it resolved. Then press «Continue " +
               Text::operationName(t.operation) + "». You can also abort from the banner.";
    }
    std::string operator()(const Text::ContinueOperationLabel& t) const {
        return "Continue " + Text::operationName(t.operation);
    }
    std::string operator()(const Text::ToastReset& t) const {
        // Only a soft reset says the changes stay staged; every other mode is described as
        // unstaged. Both texts name the same backup ref.
        if (t.mode == ResetMode::soft) {
            return "Moved to " + t.target + ", changes kept staged; backup: refs/tarv/backups/pre-reset";
        }
        return "Moved to " + t.target + ", changes kept unstaged; backup: refs/tarv/backups/pre-reset";
    }
    std::string operator()(const Text::ToastRebased& t) const {
        return "Rebase onto " + t.onto + " completed";
    }
    std::string operator()(const Text::RebaseOntoTitle& t) const {
        return "Rebase " + t.branch + " onto…";
    }
    std::string operator()(const Text::RebasePickerButton& t) const {
        return "Rebase " + t.branch + " onto another branch";
    }
    std::string operator()(const Text::NewBranchFromCommit& t) const {
        return "New branch from commit " + t.commit;
    }
    std::string operator()(const Text::CompleteMerge& t) const {
        return "Complete merge into " + t.branch;
    }
    std::string operator()(const Text::ConflictTitle& t) const {
        return "Conflict " + decimal(t.index) + " of " + decimal(t.total);
    }
    std::string operator()(const Text::ConflictCurrentLabel& t) const {
        // An empty name leaves the label bare. Otherwise the name is added in parentheses, and the
        // incoming label follows the same rule.
        std::string label = "Change A · current";
        return t.name.empty() ? label : label + " (" + t.name + ")";
    }
    std::string operator()(const Text::ConflictIncomingLabel& t) const {
        std::string label = "Change B · incoming";
        return t.name.empty() ? label : label + " (" + t.name + ")";
    }
    std::string operator()(const Text::NewWorktreeWillBe& t) const {
        return "It will be created at " + t.path;
    }
    std::string operator()(const Text::ToastWorktreeCreated& t) const {
        return "Worktree created at " + t.path;
    }
    std::string operator()(const Text::ToastWorktreeRemoved& t) const {
        return "Worktree removed: " + t.path;
    }
    std::string operator()(const Text::ToastRepositoriesMissing& t) const {
        // The names last: a long one is cut, never the words.
        if (t.paths.size() == 1) {
            return "No longer at its path, removed from the list (add it again if moved): " + t.paths.front();
        }
        // The size_t count is cast to std::int64_t for decimal. The paths come after the fixed
        // words, joined with ", ".
        return decimal(static_cast<std::int64_t>(t.paths.size())) +
               " repositories no longer at their path were removed from the list: " + joined(t.paths, ", ");
    }
    std::string operator()(const Text::NewTagTitle& t) const {
        return "New tag on " + t.commit;
    }
    std::string operator()(const Text::ToastTagCreated& t) const {
        return "Tag " + t.tag + " created; it will be pushed with your next push";
    }
    std::string operator()(const Text::ToastTagDeleted& t) const {
        return "Tag " + t.tag + " deleted (backup in refs/tarv/backups/tags)";
    }
    std::string operator()(const Text::CredentialsUsername& t) const {
        // A missing subject falls back to a generic noun: "the server" for the username and token
        // prompts, and "SSH" for the passphrase and host-trust prompts.
        return "Username for " + t.subject.value_or("the server");
    }
    std::string operator()(const Text::CredentialsPassword& t) const {
        return "Token or password for " + t.subject.value_or("the server");
    }
    std::string operator()(const Text::CredentialsPassphrase& t) const {
        return "Passphrase for key " + t.subject.value_or("SSH");
    }
    std::string operator()(const Text::CredentialsConfirm& t) const {
        return "Trust the server " + t.subject.value_or("SSH") + "? Verify its fingerprint before continuing.";
    }
    std::string operator()(const Text::CredentialsSshTitle& t) const {
        // The host is named only when present; both SSH arms share this rule.
        return t.host ? "The SSH connection to " + *t.host + " asks" : "The SSH connection asks";
    }
    std::string operator()(const Text::CredentialsSshAsks& t) const {
        return (t.host ? "The SSH connection to " + *t.host : std::string("The SSH connection")) +
               " asks, in the words of its server:";
    }
    std::string operator()(const Text::RemoteChangeBody& t) const {
        // Parts are separated by newlines. First comes the new address, then the old one only when
        // from is known. After a blank line, a warning names the other host when the new address
        // is on a different host.
        std::string text = "origin will fetch from and push to\n" + t.to;
        if (t.from) text += "\ninstead of\n" + *t.from;
        if (t.otherHost) {
            text += "\n\nThe new address is on another host: " + *t.otherHost +
                    ". Everything you fetch and push goes there. Change it only if you trust that host.";
        }
        return text;
    }
    std::string operator()(const Text::UnsettledCommit& t) const {
        // No try of this user's finishes another user's files.
        if (t.otherUser) {
            // otherUser holds a uid. When otherUserName is empty, the text falls back to "uid "
            // plus that number.
            const std::string who = t.otherUserName.empty() ? "uid " + decimal(*t.otherUser) : t.otherUserName;
            return "Half-done commit of " + who + ": finished when they open the repository in Tarv";
        }
        if (t.holders.empty()) {
            // With no holders, the failure is quoted, using englishFailure when set and falling
            // back to failure. The index warning is added only when indexLocked is set.
            return "Half-done commit not finished, retried later \u00B7 " +
                   (t.englishFailure.empty() ? t.failure : t.englishFailure) +
                   (t.indexLocked ? " \u00B7 until then git cannot write the index" : "");
        }
        // list joins the holder names with ", ", and pids gathers each pid behind a leading space.
        // Holders 12 and 34 therefore give "(kill 12 34)", and the wording ("that process ends" or
        // "those processes end", "it" or "them") follows the holder count.
        std::string list;
        std::string pids;
        for (const auto& holder : t.holders) {
            list += (list.empty() ? "" : ", ") + holderName(holder);
            pids += " " + decimal(holder.pid);
        }
        return "A commit an earlier run left unfinished is still held by " + list +
               ". It is completed as soon as " +
               (t.holders.size() == 1 ? "that process ends" : "those processes end") +
               "; ending " + (t.holders.size() == 1 ? "it" : "them") + " now (kill" + pids + ") allows it at once." +
               (t.indexLocked ? " Until then .git/index.lock stays and git cannot write the index." : "");
    }
    std::string operator()(const Text::ClearedCommitRecord&) const {
        return "An earlier half-done commit was cleared: check History and what is staged";
    }
    std::string operator()(const Text::OperationStillWorking& t) const {
        const std::string title = t.operation == RepositoryOperation::am ? std::string("Applying patches (git am)")
                                                                       : Text::operationTitle(t.operation);
        // With no holders, only the title and "git is working on it" show. Otherwise the holders
        // are listed by holderName.
        if (t.holders.empty()) return title + " · git is working on it";
        std::string list;
        for (const auto& holder : t.holders) list += (list.empty() ? "" : ", ") + holderName(holder);
        return title + " · git is still working on it: " + list;
    }
    std::string operator()(const Text::WriteTurnWaiting& t) const {
        const std::string who = waitingWrites(t.writes);
        // The verb agrees with the number of writes: two or more give "wait". One write, or an
        // empty list (read as "A write of yours"), gives "waits".
        const std::string waits = t.writes.size() > 1 ? " wait" : " waits";
        // When no holder is known, the sentence names a process of another user as the writer
        // instead of listing holders.
        if (t.holders.empty()) return who + waits + ": a process of another user is writing to this repository";
        std::vector<std::string> names;
        // Holders are named by turnHolderName, which gives more detail than holderName, and are
        // joined with "and" before the last one.
        for (const auto& holder : t.holders) names.push_back(turnHolderName(holder));
        return who + waits + " for " + listed(names) + " to finish writing to this repository";
    }
    std::string operator()(const Text::WritesGivenUp& t) const {
        std::vector<std::string> names;
        for (const WriteKind write : t.writes) names.push_back(writeName(write));
        // An empty list reads "The waiting write". Otherwise the kinds are listed, e.g. {commit,
        // stash} gives "The waiting commit and stash were given up". left, when present, names
        // what was left and replaces the plain ending.
        const std::string what = names.empty() ? std::string("The waiting write") : "The waiting " + listed(names);
        const std::string was = names.size() > 1 ? " were" : " was";
        if (t.left) return what + was + " given up, nothing done, as you left " + *t.left;
        return what + was + " given up: nothing was done";
    }
    std::string operator()(const Text::DeleteBranchRefused& t) const {
        // unmergedInto picks which of the two refusal reasons is given. Without it, the branch is
        // said to have moved since it was read.
        if (t.unmergedInto) {
            return "The branch “" + t.branch + "” was not deleted: it is not fully merged into " + *t.unmergedInto;
        }
        return "The branch “" + t.branch +
               "” was not deleted: it moved since it was read. Nothing was lost; look at it again before you "
               "delete it.";
    }
    std::string operator()(const Text::Hint& t) const {
        return Text::englishHint(t.item);
    }
    std::string operator()(const Text::TerminalTooSmall& t) const {
        return "Terminal too small. I need at least " + decimal(t.width) + "×" + decimal(t.height) + ".";
    }
    std::string operator()(const Text::BranchStatus& t) const {
        // With zero changes, the status is the branch name alone.
        if (t.changes == 0) {
            return t.branch;
        }
        return t.branch + " · " + Text::plural(t.changes, "change", "changes");
    }
    std::string operator()(const Text::CoAuthorsLine& t) const {
        return "Co-authors: " + joined(t.coAuthors, ", ");
    }
    std::string operator()(const Text::Command& t) const {
        return Text::englishCommand(t.command);
    }
    std::string operator()(const Text::RemoteFailure& t) const {
        return Text::englishFailure(t.failure);
    }
    std::string operator()(const Text::FailureFix& t) const {
        return fixLabel(t.fix);
    }
    std::string operator()(const Text::ToastRemoteChanged& t) const {
        return "Remote updated: " + t.url;
    }
    std::string operator()(const Text::TabChanges& t) const {
        // Any count below one, zero included, shows the bare tab title.
        if (t.count < 1) {
            return "Changes";
        }
        return "Changes " + decimal(t.count);
    }
    std::string operator()(const Text::ChangedFiles& t) const {
        return Text::plural(t.count, "changed file", "changed files");
    }
    std::string operator()(const Text::FilesChangedCount& t) const {
        return Text::plural(t.count, "changed file", "changed files");
    }
    std::string operator()(const Text::SignInInstructions& t) const {
        return "Open " + t.url + " in your browser and enter this code:";
    }
    std::string operator()(const Text::SignedInAs& t) const {
        return "Signed in as @" + t.login;
    }
    std::string operator()(const Text::ToastSignedIn& t) const {
        return "Signed in as @" + t.login;
    }
    std::string operator()(const Text::ToastPullRequestCheckedOut& t) const {
        return "Switched to the PR branch: " + t.branch;
    }
    std::string operator()(const Text::HostingNetwork& t) const {
        return "Could not reach GitHub: " + t.message;
    }
    std::string operator()(const Text::HostingForbidden& t) const {
        // The GitHub message is added in parentheses only when non-empty; PublishForbidden follows
        // the same rule.
        std::string text =
            "No permission: install Tarv's GitHub app on this account or organization and grant it the repository.";
        return t.message.empty() ? text : text + " (GitHub: " + t.message + ")";
    }
    std::string operator()(const Text::PublishForbidden& t) const {
        std::string text =
            "GitHub refused to create the repo: the app needs the Administration permission (read and write), "
            "accepted on its installation, and must be installed on your account with “All repositories”. Then "
            "sign out and in again.";
        return t.message.empty() ? text : text + " (GitHub: " + t.message + ")";
    }
    std::string operator()(const Text::HostingHTTP& t) const {
        return "GitHub answered " + decimal(t.status) + ": " + t.message;
    }
    std::string operator()(const Text::RenameBranchTitle& t) const {
        return "Rename branch " + t.branch;
    }
    std::string operator()(const Text::DeleteBranchTitle& t) const {
        return "Delete branch " + t.branch;
    }
    std::string operator()(const Text::DeleteBranchBody& t) const {
        // keptIn is used when given. Otherwise the backup name comes from
        // BackupNames::deletedBranch for this branch, so the dialog names the same ref the backup
        // rules produce.
        return "The local branch “" + t.branch +
               "” will be deleted. Its last commit is kept in " + t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) +
               " in case you need it back.";
    }
    std::string operator()(const Text::DeleteBranchForceBody& t) const {
        // heldBy names where the commits still live. In that case a missing target, or one equal
        // to "HEAD", reads as "the current branch". Without heldBy the text warns of commits that
        // are in no other branch. Both texts use the same backup-name fallback.
        if (t.heldBy) {
            const std::string into = !t.unmergedInto || *t.unmergedInto == "HEAD" ? std::string("the current branch")
                                                                                  : *t.unmergedInto;
            return "Branch “" + t.branch + "” is not merged into " + into + ", but its commits are in " + *t.heldBy +
                   ". Its last commit is also kept in " + t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) +
                   ". Delete it anyway?";
        }
        return "Branch “" + t.branch +
               "” has commits that are in no other branch. Deleting it may lose them from your visible history "
               "(they stay in " +
               t.keptIn.value_or(BackupNames::deletedBranch(t.branch)) + "). Delete it anyway?";
    }
    std::string operator()(const Text::ToastBranchRenamed& t) const {
        return "Branch renamed to " + t.branch;
    }
    std::string operator()(const Text::ToastBranchDeleted& t) const {
        // The backup's name holds the branch's.
        if (t.keptIn) return "Branch deleted, backup: " + *t.keptIn;
        return "Branch " + t.branch + " deleted";
    }
    std::string operator()(const Text::NewBranchWillBe& t) const {
        return "Will be created as: " + t.name;
    }
    std::string operator()(const Text::DiscardBody& t) const {
        return Text::plural(t.count, "file", "files") + ". A recoverable copy is saved; press u to undo.";
    }
    std::string operator()(const Text::ToastCommitted& t) const {
        return "Committed: " + t.summary;
    }
    std::string operator()(const Text::ToastPublished& t) const {
        return "Branch " + t.branch + " published";
    }
    std::string operator()(const Text::ToastBranchSwitched& t) const {
        return "Now on " + t.branch;
    }
    std::string operator()(const Text::ToastBranchCreated& t) const {
        return "Branch " + t.branch + " created";
    }
    std::string operator()(const Text::OnboardingGitTooOld& t) const {
        return "Your git (" + t.found + ") is older than the recommended minimum (" + t.minimum +
               "). You can continue, but update with: sudo apt install git";
    }
    std::string operator()(const Text::NotARepository& t) const {
        return t.path + " is not a git repository";
    }
    std::string operator()(const Text::GitFolderWithoutWorkingTree& t) const {
        return t.path + " is a git folder without a working tree";
    }
    std::string operator()(const Text::DoctorGitFailing& t) const {
        return "git          " + t.path + " fails as soon as it starts: " + t.said;
    }
    std::string operator()(const Text::FilterHidesChanges& t) const {
        return Text::plural(t.count, "changed file", "changed files") + " hidden by the filter \u201C" + t.filter +
               "\u201D";
    }
    std::string operator()(const Text::FilterClearHint& t) const {
        // When a key is given, the hint names it. Otherwise it only asks for the filter to be
        // erased.
        if (t.key) return "Press " + *t.key + " and erase the filter to show every file.";
        return "Erase the filter to show every file.";
    }
    std::string operator()(const Text::CredentialsSshHostKeyAsks& t) const {
        // The host is added, with " to", only when present.
        return "ssh asks, on this machine, before it connects" + (t.host ? " to " + *t.host : std::string()) + ":";
    }
    std::string operator()(const Text::CredentialsSshKeyPassphrase& t) const {
        // Names the key when known, otherwise says "a key". The text also states that the
        // passphrase stays on this machine.
        return "ssh asks for the passphrase that unlocks " + (t.key ? "the key " + *t.key : std::string("a key")) +
               " on this machine; it is not sent to the server:";
    }
    std::string operator()(const Text::SecretNotStored& t) const {
        // The keychain's message is added after a colon only when non-empty.
        return "The keychain did not store the secret" + (t.message.empty() ? std::string() : ": " + t.message);
    }
    // Static because it reads only the failure. Each reason returns inside the switch, and the
    // trailing return gives the detail for a value outside the enumerators.
    static std::string registryReason(const RegistryFailure& failure) {
        using Reason = RegistryFailure::Reason;
        switch (failure.reason) {
            case Reason::lockHeld:
                // holder is an optional pid. Without it, the lock is blamed on another process.
                return failure.holder ? "its lock is held by process " + decimal(*failure.holder)
                                      : std::string("its lock is held by another process");
            case Reason::lockRefused:
                return "its lock file " + failure.detail + " is not a regular file of yours with one link";
            case Reason::noSpace: return "no space left in " + failure.detail;
            case Reason::readOnly: return failure.detail + " is read-only";
            case Reason::other: return failure.detail;
        }
        return failure.detail;
    }
    std::string operator()(const Text::RepositoryListNotSaved& t) const {
        // The reason is added in parentheses only when a failure is given. atQuit picks between
        // saying the changes are lost and saying they are saved with the next save.
        const std::string why = t.failure ? " (" + registryReason(*t.failure) + ")" : std::string();
        if (t.atQuit) return "The list of repositories was not saved" + why + ": this run's changes to it are lost";
        return "The list of repositories was not saved" + why +
               ": this copy keeps your changes and saves them with the next one";
    }
    std::string operator()(const Text::RepositoryListKeptAside& t) const {
        return "The list of repositories could not be read: it was kept aside as " + t.path +
               " and written again from this copy's list";
    }
    std::string operator()(const Text::AsideCopyOf& t) const {
        // Without an origin, the copy is marked as of unknown origin; AsideCopyKept follows the
        // same rule.
        return t.origin ? "copy of " + *t.origin : "copy, origin unknown";
    }
    std::string operator()(const Text::AsideCopyKept& t) const {
        if (!t.origin) return "A copy kept by an interrupted discard or undo; where it came from is unknown";
        return "A copy of " + *t.origin + " kept by an interrupted discard or undo";
    }
    std::string operator()(const Text::KeymapNotice& t) const {
        // Exactly one problem uses the singular wording. Any other count, zero included, reads "N
        // shortcuts were not applied".
        if (t.problems == 1) {
            return "keymap.json: 1 shortcut was not applied · run tarv keymap to see why";
        }
        return "keymap.json: " + decimal(t.problems) + " shortcuts were not applied · run tarv keymap to see why";
    }
    std::string operator()(const Text::KeymapMalformed& t) const {
        return t.path + " is not valid JSON (using the default shortcuts)";
    }
    std::string operator()(const Text::KeymapProblem& t) const {
        return problemText(t.problem);
    }
    std::string operator()(const Text::KeymapFile& t) const {
        if (t.exists) {
            return "Custom shortcuts: " + t.path;
        }
        return "No custom shortcuts (create " + t.path + " to change them)";
    }
    std::string operator()(const Text::GalleryHint& t) const {
        return "Gallery " + decimal(t.page) + "/" + decimal(t.count) + " · " + t.title +
               " · ←→ page · t theme · i hide · q quit";
    }
    std::string operator()(const Text::ToastPublishedRepository& t) const {
        // webHost is wrapped in std::string so the whole expression is joined as strings.
        return "Published to " + std::string(HostingDefaults::webHost) + "/" + t.fullName;
    }
    std::string operator()(const Text::ToastIgnored& t) const {
        return "Added to .gitignore: " + t.path;
    }
    std::string operator()(const Text::ToastIgnoredUntracked& t) const {
        return "Added to .gitignore and removed from tracking: " + t.path;
    }
    std::string operator()(const Text::SyncFetch& t) const {
        return "Fetch " + t.remote;
    }
    std::string operator()(const Text::SyncPull& t) const {
        return "Pull " + t.remote;
    }
    std::string operator()(const Text::SyncPush& t) const {
        return "Push " + t.remote;
    }
    std::string operator()(const Text::SyncPublishBranchHint& t) const {
        return "Push this branch to " + t.remote;
    }
    std::string operator()(const Text::SyncLastFetched& t) const {
        return "Last fetched " + Text::englishRelative(t.time);
    }
    std::string operator()(const Text::SyncCommitsToPull& t) const {
        // Exactly one commit is worded in the singular, and every other count in the plural; the
        // push arm does the same.
        if (t.count == 1) {
            return "1 commit to pull";
        }
        return decimal(t.count) + " commits to pull";
    }
    std::string operator()(const Text::SyncCommitsToPush& t) const {
        if (t.count == 1) {
            return "1 commit to push";
        }
        return decimal(t.count) + " commits to push";
    }
    std::string operator()(const Text::Relative& t) const {
        return Text::englishRelative(t.time);
    }
    // Plain is taken by value, and the result of englishPlainText is copied into a std::string.
    std::string operator()(Text::Plain plain) const {
        return std::string(detail::englishPlainText(plain));
    }
};

}  // namespace

std::string Text::english() const {
    // Builds a fresh English visitor for each call; it holds no state.
    return std::visit(English{}, value);
}

// Static, and also used by the SyncLastFetched and Relative arms above.
std::string Text::englishRelative(const RelativeTime& time) {
    return std::visit(
        [](const auto& r) -> std::string {
            using R = std::decay_t<decltype(r)>;
            if constexpr (std::is_same_v<R, RelativeTime::Minutes>) {
                // Minutes, hours, months and years spell out "1 ... ago" in the singular. Days
                // always print the count with the plural word, and JustNow and Yesterday carry
                // fixed words.
                return r.count == 1 ? "1 minute ago" : decimal(r.count) + " minutes ago";
            } else if constexpr (std::is_same_v<R, RelativeTime::Hours>) {
                return r.count == 1 ? "1 hour ago" : decimal(r.count) + " hours ago";
            } else if constexpr (std::is_same_v<R, RelativeTime::Days>) {
                return decimal(r.count) + " days ago";
            } else if constexpr (std::is_same_v<R, RelativeTime::Months>) {
                return r.count == 1 ? "1 month ago" : decimal(r.count) + " months ago";
            } else if constexpr (std::is_same_v<R, RelativeTime::Years>) {
                return r.count == 1 ? "1 year ago" : decimal(r.count) + " years ago";
            } else if constexpr (std::is_same_v<R, RelativeTime::JustNow>) {
                return "just now";
            } else {
                // The closing static_assert makes a new RelativeTime alternative stop compilation
                // here until it is handled.
                static_assert(std::is_same_v<R, RelativeTime::Yesterday>);
                return "yesterday";
            }
        },
        time.value);
}

}  // namespace tarv::core

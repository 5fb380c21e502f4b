#include <algorithm>
#include <map>
#include <optional>
#include <variant>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/ScriptFolder.hpp"

namespace tarv::engine {

namespace {

std::vector<std::string> lines(const core::ProcessResult& result) {
    std::vector<std::string> out;
    for (auto piece : core::text::split(result.stdoutBytes(), '\n')) out.emplace_back(piece);
    return out;
}

// The script git runs in place of an editor on its to-do list (the path of
// that list is its argument): it puts the prepared list there only while git
// is about to rewrite the branch and tip of `shown` from HEAD still on them
// (git keeps what it rewrites beside the list: "head-name", "orig-head");
// otherwise it leaves a mark "moved" in `folder` and fails, and git stops
// with nothing changed.
std::string sequenceEditor(const std::string& folder, const core::ShownHead& shown) {
    const std::string headName = shown.branch ? "refs/heads/" + *shown.branch : std::string("detached HEAD");
    const std::string head = shown.branch ? "ref: refs/heads/" + *shown.branch : shown.commit;
    const auto quoted = [](std::string_view text) { return ScriptFolder::shellQuoted(text); };
    return "state=\"${1%/*}\"\n"
           "if test \"$(cat \"$state/orig-head\")\" = " + quoted(shown.commit) + " &&\n"
           "   test \"$(cat \"$state/head-name\")\" = " + quoted(headName) + " &&\n"
           "   test \"$(cat \"$state/../HEAD\")\" = " + quoted(head) + "; then\n"
           "    exec cp " + quoted(folder + "/todo") + " \"$1\"\n"
           "fi\n"
           ": > " + quoted(folder + "/moved") + "\n"
           "exit 1\n";
}

const std::string& revisionOf(const core::HistoryEdit& edit) {
    return std::visit([](const auto& value) -> const std::string& { return value.commit; }, edit.value);
}

}  // namespace

std::string GitWriteCommands::fullMessage(const std::string& repository, const std::string& commit,
                                          std::stop_token stop) const {
    auto result = executor.run({"log", "-1", "--format=%B", commit}, repository, stop);
    // The message's own bytes, whatever their encoding.
    return std::string(core::text::trimmedView(result.stdoutBytes()));
}

void GitWriteCommands::requireRewritable(const std::string& repository, const std::string& oldest,
                                         std::stop_token stop) const {
    auto status = executor.run({"status", "--porcelain", "--untracked-files=no"}, repository, stop);
    if (!core::text::trimmedView(status.stdoutBytes()).empty()) write::refuse(WriteMessages::uncommittedChanges);

    // Pushed means in the branch's upstream: rewriting it there would need a
    // force push. A branch without an upstream has nothing to force.
    auto upstream = executor.run({"rev-parse", "--verify", "-q", "@{u}"}, repository, write::reading({0, 1, 128}), stop);
    if (upstream.exitCode != 0) return;
    auto contained = executor.run({"merge-base", "--is-ancestor", oldest, "@{u}"}, repository, write::reading({0, 1}),
                                  stop);
    if (contained.exitCode == 0) write::refuse(WriteMessages::alreadyPushed);
}

core::OperationResult GitWriteCommands::editHistory(const std::string& repository, const core::HistoryEdit& edit,
                                                    const core::ShownHead& shown, const core::FileStore& files,
                                                    std::stop_token stop) const {
    const std::string& revision = revisionOf(edit);
    requireRevision(revision);
    // The edit is worked out on the branch the screen showed, from the tip
    // it showed: a commit made or a branch switched meanwhile refuses it.
    requireShownHead(repository, shown, stop);
    if (shown.commit.empty()) write::refuse(WriteMessages::commitNotOnBranch);
    requireRevision(shown.commit);
    const std::string& tip = shown.commit;

    const std::vector<std::string> branch =
        lines(executor.run({"rev-list", "--first-parent", "--max-count=2000", tip}, repository, stop));
    auto resolved =
        executor.run({"rev-parse", "--verify", "-q", revision + "^{commit}"}, repository, write::reading({0, 1}), stop);
    const std::string target = write::trimmedOutput(resolved);
    const auto found = std::find(branch.begin(), branch.end(), target);
    if (target.empty() || found == branch.end()) write::refuse(WriteMessages::commitNotOnBranch);
    const auto index = static_cast<std::size_t>(found - branch.begin());

    const bool isMoveUp = std::holds_alternative<core::HistoryEdit::MoveUp>(edit.value);
    const bool isSquash = std::holds_alternative<core::HistoryEdit::SquashIntoParent>(edit.value);
    if (isMoveUp && index == 0) write::refuse(WriteMessages::alreadyNewest);
    if (!isMoveUp && index + 1 == branch.size()) write::refuse(WriteMessages::firstCommit);
    const std::size_t newerIndex = isMoveUp ? index - 1 : index;
    const std::string newer = branch[newerIndex];
    const std::string older = branch[newerIndex + 1];

    requireRewritable(repository, older, stop);

    const std::size_t olderIndex = newerIndex + 1;
    const std::optional<std::string> base =
        olderIndex + 1 < branch.size() ? std::optional<std::string>(branch[olderIndex + 1]) : std::nullopt;
    const std::string range = base ? *base + ".." + tip : tip;

    auto merges = executor.run({"rev-list", "--min-parents=2", range}, repository, stop);
    if (!core::text::trimmedView(merges.stdoutBytes()).empty()) write::refuse(WriteMessages::mergeInRange);
    const std::vector<std::string> replay = lines(executor.run({"rev-list", "--reverse", range}, repository, stop));

    // Looked at again as late as can be before anything is written: git's
    // rebase takes the index lock itself, so it cannot be held from the
    // check on.
    requireShownHead(repository, shown, stop);

    // The folder's path is read by a shell (the sequence editor and the exec
    // line) and by git's to-do parser, which cuts at line breaks.
    const std::string folder = files.temporaryDirectory() + "/" + ScriptFolder::newName();
    if (folder.find_first_of("\n\r") != std::string::npos) write::refuse(WriteMessages::invalidScriptFolder, folder);
    // Folders of edits whose program was killed go first (see ScriptFolder).
    ScriptFolder::removeLeftovers(files, files.temporaryDirectory());
    const std::string gitDirectory =
        write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
    ScriptFolder::create(folder);
    std::optional<OwnerMark> owner;
    try {
        owner.emplace(ScriptFolder::claim(folder, gitDirectory, files));
    } catch (...) {
        files.removeItem(folder);
        throw;
    }

    std::string todo;
    if (isSquash) {
        std::string message = fullMessage(repository, older, stop) + "\n\n" + fullMessage(repository, newer, stop);
        message = std::string(core::text::trimmedView(message)) + "\n";
        files.writeFile(folder + "/message", core::toBytes(message));
        const std::string exec =
            "exec git commit --amend -q --no-verify -F " + ScriptFolder::shellQuoted(folder + "/message");
        for (const auto& commit : replay) {
            if (commit == newer) {
                todo += "fixup " + commit + "\n" + exec + "\n";
            } else {
                todo += "pick " + commit + "\n";
            }
        }
    } else {
        for (const auto& commit : replay) {
            const std::string& picked = commit == newer ? older : commit == older ? newer : commit;
            todo += "pick " + picked + "\n";
        }
    }
    files.writeFile(folder + "/todo", core::toBytes(todo));
    files.writeFile(folder + "/edit", core::toBytes(sequenceEditor(folder, shown)));

    // git rewrites the branch named to it, never whatever HEAD names by
    // then, and the script put in place of git's own to-do list first checks
    // that git is about to rewrite exactly the branch and tip shown, with
    // HEAD still there: another program that switched or committed since
    // the last look makes git stop before it changes anything.
    std::vector<std::string> arguments{"rebase", "-i", base ? *base : std::string("--root")};
    if (shown.branch) arguments.push_back(*shown.branch);
    const std::map<std::string, std::string> environment{
        {"GIT_SEQUENCE_EDITOR", "sh " + ScriptFolder::shellQuoted(folder + "/edit")}};

    // The backup holds the tip git rewrites, which the check makes the one
    // shown; an older one moves to a numbered name.
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, std::string(preRebaseBackup), tip, stop);
    backups.write(repository, backup, stop);
    const std::vector<std::string> tips = branchTips(repository, stop);
    const auto removeFolder = [&] {
        try {
            files.removeItem(folder);
        } catch (...) {
        }
    };
    core::OperationResult result = core::OperationResult::completed();
    try {
        result = outcome(arguments, repository, environment, stop);
    } catch (const core::WriteWarnings& warnings) {
        // Completed, with git's words on what went wrong on the way.
        removeFolder();
        if (keepLostCommits(repository, tips)) throw orphanedNotice(warnings.command, warnings.said);
        throw;
    } catch (const core::GitError&) {
        const bool moved = files.fileExists(folder + "/moved");
        removeFolder();
        // A rebase git refused moves no backup. The script's refusal stops
        // git before it touches anything; what the other program's move
        // left on no branch is then kept by `keepLostCommits`.
        if (moved) {
            backups.withdrawQuietly(repository, backup);
        } else {
            withdrawRefusedRebase(
                repository, backup,
                HeadNow{shown.branch ? std::optional<std::string>("refs/heads/" + *shown.branch) : std::nullopt, tip});
        }
        if (keepLostCommits(repository, tips)) refuseOrphaned();
        if (!moved) throw;
        // What changed is said the way the checks before say it.
        requireShownHead(repository, shown, stop);
        write::refuse(WriteMessages::historyEditRaced);
    }
    const bool completed = std::holds_alternative<core::OperationResult::Completed>(result.value);
    if (completed) removeFolder();
    if (keepLostCommits(repository, tips)) {
        // A rewrite that completed is reported as done, with the notice.
        if (completed) throw orphanedNotice("git rebase");
        refuseOrphaned();
    }
    return result;
}

std::vector<std::string> GitWriteCommands::branchTips(const std::string& repository, std::stop_token stop) const {
    auto listed = executor.run({"for-each-ref", "--format=%(objectname)", "refs/heads/"}, repository, stop);
    return lines(listed);
}

bool GitWriteCommands::keepLostCommits(const std::string& repository, const std::vector<std::string>& tips) const {
    // Runs to its end whatever is cancelled: the rewrite has happened.
    const std::stop_token keepGoing;
    const auto lostFrom = [&](const std::vector<std::string>& from) {
        GitExecutor::Options options = write::reading({0});
        std::string input;
        for (const auto& commit : from) input += commit + "\n";
        options.stdin = core::toBytes(input);
        auto lost = executor.run({"rev-list", "-n1", "--stdin", "--not", "--branches", "--glob=refs/tarv/backups"},
                                 repository, options, keepGoing);
        return !core::text::trimmedView(lost.stdoutBytes()).empty();
    };
    if (tips.empty() || !lostFrom(tips)) return false;
    const BackupRefs backups{executor};
    for (const auto& tip : tips) {
        if (lostFrom({tip})) backups.keep(repository, std::string(orphanedBackup), tip, keepGoing);
    }
    return true;
}

core::WriteWarnings GitWriteCommands::orphanedNotice(const std::string& command, const std::string& gitSaid) {
    namespace M = WriteMessages;
    const auto text = [&](const std::string_view before, const std::string_view after) {
        std::string said = std::string(before) + std::string(orphanedBackup) + std::string(after);
        if (!gitSaid.empty()) said += "\n\n" + gitSaid;
        return said;
    };
    return core::WriteWarnings(command, text(M::commitsOrphaned.spanish, M::commitsOrphanedAfter.spanish),
                               text(M::commitsOrphaned.english, M::commitsOrphanedAfter.english));
}

void GitWriteCommands::refuseOrphaned() {
    write::refuse(WriteMessages::commitsOrphaned, orphanedBackup, WriteMessages::commitsOrphanedAfter);
}

}  // namespace tarv::engine

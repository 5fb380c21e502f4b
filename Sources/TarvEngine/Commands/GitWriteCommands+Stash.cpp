#include <functional>
#include <variant>
#include <optional>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Rules/GitIgnoreRules.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// The commit refs/stash names; empty when there is no stash.
std::string stashTip(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    auto tip = executor.run({"rev-parse", "-q", "--verify", "refs/stash"}, repository, write::reading({0, 1}), stop);
    return tip.exitCode == 0 ? write::trimmedOutput(tip) : std::string();
}

}  // namespace

void GitWriteCommands::stash(const std::string& repository, const std::string& message, std::stop_token stop) const {
    const std::vector<std::string> arguments{"stash", "push", "--include-untracked", "-m", "tarv: " + message};
    // A git ended by a signal (its keeper killed) may have stored the stash
    // before it ended: the screen then says what the repository shows.
    const std::string before = stashTip(executor, repository, stop);
    core::ProcessResult result;
    try {
        result = executor.run(arguments, repository, write::writing(), stop);
    } catch (const core::GitError& error) {
        const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value);
        const auto signal = failed ? core::endingSignal(*failed) : std::nullopt;
        if (!signal || stashTip(executor, repository, std::stop_token{}) == before) throw;
        namespace M = WriteMessages;
        const std::string name = core::signalName(*signal);
        const auto text = [&](std::string_view before, std::string_view after) {
            return std::string(before) + name + std::string(after);
        };
        throw core::WriteWarnings("git stash push", text(M::stashStoredBeforeEnd.spanish, M::stashStoredAfter.spanish),
                                  text(M::stashStoredBeforeEnd.english, M::stashStoredAfter.english));
    }
    if (result.stdoutBytes().find("No local changes to save") != std::string_view::npos) {
        write::refuse(WriteMessages::nothingToStash);
    }
    write::reportProblems(arguments, result);
}

namespace {

// The most of a .gitignore that is read before a line is added to it.
constexpr std::size_t gitIgnoreLimit = 1024 * 1024;

// One stash of the list: its reflog name ("stash@{2}"), its commit id and
// its reflog subject ("On main: tarv: wip"), the message that puts it back
// as it was listed.
struct ListedStash {
    std::string reference;
    std::string commit;
    std::string subject;
};

std::vector<ListedStash> listedStashes(const GitExecutor& executor, const std::string& repository,
                                       std::stop_token stop) {
    auto listed = executor.run({"stash", "list", "-z", "--format=%gd%x1f%H%x1f%gs"}, repository,
                               write::reading({0}), stop);
    std::vector<ListedStash> stashes;
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        const auto fields = core::text::split(record, '\x1f');
        if (fields.size() != 3) return;
        stashes.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    });
    return stashes;
}

// The listed stash with this commit id; none when the list no longer holds
// it.
std::optional<ListedStash> findStash(const std::vector<ListedStash>& stashes, const std::string& commit) {
    for (const auto& stash : stashes) {
        if (!commit.empty() && stash.commit == commit) return stash;
    }
    return std::nullopt;
}

void requireListed(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                   std::stop_token stop) {
    if (!findStash(listedStashes(executor, repository, stop), commit)) write::refuse(WriteMessages::stashGone);
}

// The id git names in "Dropped stash@{0} (<id>)"; empty when it says none.
std::string droppedId(std::string_view said) {
    const std::size_t open = said.rfind('(');
    const std::size_t close = said.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return std::string(said.substr(open + 1, close - open - 1));
}

// Removes the stash `commit` from the list, found at its place there
// (nothing to do when it is no longer listed), or nothing: git removes
// whatever holds that place when it runs, so when another program saved or
// removed a stash in between, the stash git removed is put back at once
// (git stash store, at the top of the list, with its own message) and the
// removal is refused with `refusal`. Runs `undo` before refusing.
void dropListed(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                const WriteMessages::Refusal& refusal, const std::function<void()>& undo, std::stop_token stop) {
    const std::vector<ListedStash> stashes = listedStashes(executor, repository, stop);
    const std::optional<ListedStash> shown = findStash(stashes, commit);
    if (!shown) return;
    auto dropped = executor.run({"stash", "drop", shown->reference}, repository, write::writing(), stop);
    const std::string removed = droppedId(core::text::trimmedView(dropped.stdoutBytes()));
    if (removed == commit) return;
    // From here on the stash removed by mistake has no other name: nothing
    // stops its way back, and a stash of the list goes back with the very
    // next git, its message known. Only one saved since the list was read
    // needs its message read first.
    const std::stop_token keepGoing;
    if (!removed.empty()) {
        const std::optional<ListedStash> known = findStash(stashes, removed);
        const std::string message =
            known ? known->subject
                  : write::trimmedOutput(executor.run({"log", "-1", "--format=%s", removed}, repository, keepGoing));
        executor.run({"stash", "store", "-m", message, removed}, repository, write::writing(), keepGoing);
    }
    undo();
    write::refuse(refusal);
}

}  // namespace

void GitWriteCommands::restoreStash(const std::string& repository, const std::string& commit,
                                    std::stop_token stop) const {
    // Listed first: a stash no longer in the list is not applied.
    requireListed(executor, repository, commit, stop);
    // The stash stays reachable under the dropped-stash backup until it is
    // applied and out of the list, wherever the program stops; the backup
    // goes once it is done, and when the stash stays listed.
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, std::string(droppedStashBackup), commit, stop);
    backups.write(repository, backup, stop);
    const auto withdraw = [&] { backups.withdrawQuietly(repository, backup); };
    const std::vector<std::string> arguments{"stash", "apply", commit};
    core::ProcessResult applied;
    try {
        applied = executor.run(arguments, repository, write::writing(), stop);
    } catch (...) {
        // Applying never takes a stash out of the list.
        withdraw();
        throw;
    }
    dropListed(executor, repository, commit, WriteMessages::stashAppliedKept, withdraw, stop);
    withdraw();
    write::reportProblems(arguments, applied);
}

void GitWriteCommands::dropStash(const std::string& repository, const std::string& commit,
                                 std::stop_token stop) const {
    requireListed(executor, repository, commit, stop);
    // The dropped stash stays reachable under a backup name first (the plain
    // name holds the latest drop, older ones move to numbered names).
    const BackupRefs backups{executor};
    const std::string backup = backups.transaction(repository, std::string(droppedStashBackup), commit, stop);
    backups.write(repository, backup, stop);
    dropListed(executor, repository, commit, WriteMessages::stashMovedKept,
               [&] { backups.withdrawQuietly(repository, backup); }, stop);
}

void GitWriteCommands::addWorktree(const std::string& repository, const std::string& path, const std::string& branch,
                                   std::stop_token stop) const {
    if (!core::BranchNameRules::isValid(branch)) write::refuse(WriteMessages::invalidBranchName, branch);
    auto exists =
        executor.run({"show-ref", "--verify", "-q", "refs/heads/" + branch}, repository, write::reading({0, 1}), stop);
    if (exists.exitCode == 0) {
        executor.run({"worktree", "add", "-q", "--", path, branch}, repository, write::writing(), stop);
    } else {
        executor.run({"worktree", "add", "-q", "-b", branch, "--", path}, repository, write::writing(), stop);
    }
}

void GitWriteCommands::removeWorktree(const std::string& repository, const std::string& path,
                                      std::stop_token stop) const {
    executor.run({"worktree", "remove", "--", path}, repository, write::writing(), stop);
}

void GitWriteCommands::ignore(const std::string& repository, const core::FileChange& file, const core::FileStore& files,
                              std::stop_token stop) const {
    // The rule first: a path that no .gitignore line can express is refused
    // before anything is touched.
    const std::string rule = core::GitIgnoreRules::entry(file.path);
    // A .gitignore that is a symbolic link is refused, never read or
    // replaced: what it points at may lie outside the repository. So is one
    // that is no regular file (a FIFO would hold the write lane) or is too
    // large to be a list of patterns.
    const std::optional<core::Bytes> current =
        files.readSmallFileInWorkingTree(repository, ".gitignore", gitIgnoreLimit);
    const std::string_view content = current ? core::byteView(*current) : std::string_view();
    // Bytes in, bytes out: the lines already there are kept exactly, whatever
    // their encoding.
    if (auto updated = core::GitIgnoreRules::adding(rule, content)) {
        files.writeFileInWorkingTree(repository, ".gitignore", core::toBytes(*updated));
    }
    if (file.kind == core::ChangeKind::untracked) return;
    executor.run({"rm", "--cached", "-f", "-q", "--", file.path}, repository, write::writingPaths({0, 128}), stop);
}

}  // namespace tarv::engine

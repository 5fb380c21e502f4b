#include <algorithm>
#include <functional>
#include <map>
#include <variant>
#include <optional>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Rules/BranchNameRules.hpp"
#include "TarvCore/Rules/GitIgnoreRules.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/BoundedListing.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/GitWarnings.hpp"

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

// The newest `limit` entries of the stash list, each field bounded as it
// arrives (BoundedListing): a log of millions of entries costs no more than
// its first `limit`.
std::vector<ListedStash> listedStashes(const GitExecutor& executor, const std::string& repository,
                                       std::int64_t limit, std::stop_token stop) {
    const auto listed = BoundedListing::run(
        executor, {"stash", "list", "-z", "--max-count=" + std::to_string(limit), "--format=%gd%x1f%H%x1f%gs"},
        repository, write::reading({0}), std::string_view("\0\x1f", 2), stop);
    std::vector<ListedStash> stashes;
    bytes::forEachPiece(listed.output, '\0', [&](std::string_view record) {
        const auto fields = core::text::split(record, '\x1f');
        if (fields.size() != 3) return;
        stashes.push_back({std::string(fields[0]), std::string(fields[1]), std::string(fields[2])});
    });
    return stashes;
}

std::vector<ListedStash> listedBefore(const GitExecutor& executor, const std::string& repository,
                                      std::stop_token stop) {
    return listedStashes(executor, repository, GitWriteCommands::stashListWindow, stop);
}

// The place of the listed stash with this commit id; none when the list no
// longer holds it.
std::optional<std::size_t> placeOf(const std::vector<ListedStash>& stashes, const std::string& commit) {
    for (std::size_t place = 0; place < stashes.size(); ++place) {
        if (!commit.empty() && stashes[place].commit == commit) return place;
    }
    return std::nullopt;
}

void requireListed(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                   std::stop_token stop) {
    if (!placeOf(listedBefore(executor, repository, stop), commit)) write::refuse(WriteMessages::stashGone);
}

// Whether `after` is `before` with exactly the entry at `place` gone, as far
// as both were read (`before` whole when it is shorter than the window).
bool onlyThatLeft(const std::vector<ListedStash>& before, std::size_t place, const std::vector<ListedStash>& after) {
    const std::size_t expected = before.size() - 1;
    const bool beforeWhole = before.size() < static_cast<std::size_t>(GitWriteCommands::stashListWindow);
    if (beforeWhole ? after.size() != expected : after.size() < expected) return false;
    for (std::size_t i = 0; i < expected; ++i) {
        if (after[i].commit != before[i < place ? i : i + 1].commit) return false;
    }
    return true;
}

// The entries of `before` that `after` no longer holds, counting each id as
// often as it is listed.
std::vector<ListedStash> leftTheList(const std::vector<ListedStash>& before, const std::vector<ListedStash>& after) {
    std::map<std::string, std::size_t> stillThere;
    for (const auto& stash : after) ++stillThere[stash.commit];
    std::vector<ListedStash> left;
    for (const auto& stash : before) {
        std::size_t& count = stillThere[stash.commit];
        if (count > 0) {
            --count;
        } else {
            left.push_back(stash);
        }
    }
    return left;
}

// What a removal from the list did: whether the stash asked for left it,
// and the other stashes that left beside it (each kept under
// leftStashBackup).
struct Removal {
    bool removed = false;
    std::vector<ListedStash> othersLeft;
};

// The id git names in "Dropped stash@{0} (<id>)"; empty when it names none.
std::string droppedId(std::string_view said) {
    const std::size_t open = said.rfind('(');
    const std::size_t close = said.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return {};
    return std::string(said.substr(open + 1, close - open - 1));
}

// Keeps each of `stashes` under the left-stash backup; returns the ref
// transactions written, in order.
std::vector<std::string> keepLeft(const GitExecutor& executor, const std::string& repository,
                                  const std::vector<ListedStash>& stashes) {
    const BackupRefs backups{executor};
    const std::string backup(GitWriteCommands::leftStashBackup);
    std::vector<std::string> written;
    for (const auto& stash : stashes) {
        const std::string lines = backups.transaction(repository, backup, stash.commit, std::stop_token{});
        backups.write(repository, lines, std::stop_token{});
        written.push_back(lines);
    }
    return written;
}

// Removes the stash `commit` from the list, found at its place there
// (nothing to do when it is no longer listed). git removes whatever holds
// that place when it runs; what it removed is read from the list before and
// after it. When the stash asked for stayed listed, the stashes that left
// in its place go back at once (git stash store, at the top of the list,
// with their own messages; each is kept under a backup until it is back)
// and the removal is refused with `refusal`. When nothing of the list read
// before left, git took a stash saved since: it is kept under a backup, not
// put back, and the removal is refused with `stillListed`. `undo` runs
// before refusing.
Removal dropListed(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                   const WriteMessages::Refusal& refusal, const WriteMessages::Refusal& stillListed,
                   const std::function<void()>& undo, std::stop_token stop) {
    const std::vector<ListedStash> before = listedBefore(executor, repository, stop);
    const std::optional<std::size_t> place = placeOf(before, commit);
    if (!place) return {};
    const auto dropped = executor.run({"stash", "drop", before[*place].reference}, repository, write::writing(), stop);
    // From here on a stash that left the list has no other name: nothing
    // stops the reads and writes that keep it.
    const std::stop_token keepGoing;
    const std::vector<ListedStash> after = listedStashes(
        executor, repository, GitWriteCommands::stashListWindow + GitWriteCommands::stashListMargin, keepGoing);
    if (onlyThatLeft(before, *place, after)) return {true, {}};
    std::vector<ListedStash> left = leftTheList(before, after);
    const auto asked = std::ranges::find(left, commit, &ListedStash::commit);
    const bool removed = asked != left.end();
    if (removed) left.erase(asked);
    if (removed) {
        keepLeft(executor, repository, left);
        return {true, std::move(left)};
    }
    if (left.empty()) {
        // Nothing of the list read before left: git took a stash saved
        // after that read. Only git's words name it (and they may name a
        // stash removed long ago); it is not put back, but kept.
        const std::string named = droppedId(core::text::trimmedView(dropped.stdoutBytes()));
        if (!named.empty() && !placeOf(after, named)) keepLeft(executor, repository, std::vector<ListedStash>{ListedStash{"", named, ""}});
        undo();
        write::refuse(stillListed);
    }
    const std::vector<std::string> kept = keepLeft(executor, repository, left);
    // Back in their order: the oldest stored first ends below the others.
    for (auto stash = left.rbegin(); stash != left.rend(); ++stash) {
        executor.run({"stash", "store", "-m", stash->subject, stash->commit}, repository, write::writing(), keepGoing);
    }
    const BackupRefs backups{executor};
    for (auto lines = kept.rbegin(); lines != kept.rend(); ++lines) backups.withdrawQuietly(repository, *lines);
    undo();
    write::refuse(refusal);
}

// The notice of a removal that other stashes left the list beside, added to
// git's own words (`said`, may be empty).
[[noreturn]] void reportOthersLeft(std::string command, const std::string& said) {
    const auto joined = [&](std::string_view notice) {
        return said.empty() ? std::string(notice) : said + "\n" + std::string(notice);
    };
    throw core::WriteWarnings(std::move(command), joined(WriteMessages::stashOthersLeft.spanish),
                              joined(WriteMessages::stashOthersLeft.english));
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
    const Removal removal = dropListed(executor, repository, commit, WriteMessages::stashAppliedKept,
                                       WriteMessages::stashAppliedStillListed, withdraw, stop);
    withdraw();
    if (!removal.othersLeft.empty()) {
        reportOthersLeft("git stash apply " + commit, GitWarnings::reported(applied.stderrString()));
    }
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
    const Removal removal =
        dropListed(executor, repository, commit, WriteMessages::stashMovedKept, WriteMessages::stashStillListed,
                   [&] { backups.withdrawQuietly(repository, backup); }, stop);
    if (!removal.othersLeft.empty()) reportOthersLeft("git stash drop", {});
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

#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Commands/WriteMessages.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// The parents written in the commit object `commit` itself, whatever a
// shallow clone, a graft or a replacement makes git show; none when the
// object is missing.
std::optional<std::vector<std::string>> recordedParents(const GitExecutor& executor, const std::string& repository,
                                                        const std::string& commit, std::stop_token stop) {
    GitExecutor::Options options = write::reading({0, 128});
    options.environment = {{"GIT_NO_REPLACE_OBJECTS", "1"}};
    auto object = executor.run({"cat-file", "commit", commit}, repository, options, stop);
    if (object.exitCode != 0) return std::nullopt;
    std::vector<std::string> parents;
    bool header = true;
    bytes::forEachPiece(object.stdoutBytes(), '\n', [&](std::string_view line) {
        if (line.empty()) header = false;
        if (header && line.starts_with("parent ")) parents.emplace_back(line.substr(7));
    });
    return parents;
}

// The parents git walks to from `commit`: those of the object, unless
// history is shallow there or grafted.
std::vector<std::string> walkedParents(const GitExecutor& executor, const std::string& repository,
                                       const std::string& commit, std::stop_token stop) {
    auto listed = executor.run({"rev-list", "--parents", "-n1", commit}, repository, stop);
    std::vector<std::string> parents;
    for (auto piece : core::text::split(core::text::trimmedView(listed.stdoutBytes()), ' ')) {
        parents.emplace_back(piece);
    }
    if (!parents.empty()) parents.erase(parents.begin());
    return parents;
}

// "update-index --index-info" lines, NUL-ended, of each path of a raw
// "-z" comparison (":<mode> <mode> <id> <id> <status>", then the path) as
// its first side holds it: a line that clears the path (any stage), then
// that side's entry unless it has none there.
void appendFirstSides(std::string_view raw, const std::string& removal, std::string& records) {
    std::string_view header;
    bytes::forEachPiece(raw, '\0', [&](std::string_view piece) {
        if (header.empty()) {
            header = piece;
            return;
        }
        const std::string_view fields = std::exchange(header, std::string_view());
        std::string_view parts[4];
        std::string_view status;
        if (!fields.starts_with(':') || !bytes::takeFields(fields.substr(1), ' ', 4, parts, status)) {
            throw core::GitError::invalidOutput("git diff: unexpected record");
        }
        (records += removal).append(piece) += '\0';
        if (parts[0].find_first_not_of('0') == std::string_view::npos) return;
        ((records.append(parts[0]) += ' ').append(parts[2]) += '\t').append(piece) += '\0';
    });
}

// What the user's index (read through `environment`) must have laid over
// it to hold the tree of `parent`, the parent of HEAD's commit `commit`: it
// holds `commit`'s tree but where something is staged (or in conflict),
// and the two commits differ only at the commit's own paths. Two
// comparisons that read no working file and cost what the commit and the
// staged changes hold, not what the tree holds.
std::string entriesBackTo(const GitExecutor& executor, const std::string& repository,
                          const std::map<std::string, std::string>& environment, const std::string& commit,
                          const std::string& parent, std::stop_token stop) {
    const std::string removal = "0 " + std::string(commit.size(), '0') + "\t";
    std::string records;
    GitExecutor::Options staged;
    staged.environment = environment;
    const auto stagedNow = executor.run({"diff-index", "--cached", "-z", "--no-renames", commit}, repository, staged, stop);
    appendFirstSides(stagedNow.stdoutBytes(), removal, records);
    // The commit's paths last, so that theirs is the entry that stays.
    const auto committed = executor.run({"diff-tree", "-r", "-z", "--no-renames", parent, commit}, repository, stop);
    appendFirstSides(committed.stdoutBytes(), removal, records);
    return records;
}

}  // namespace

bool GitWriteCommands::isPublished(const std::string& repository, const std::string& commit,
                                   std::stop_token stop) const {
    // One walk, whatever the number of remote-tracking refs: the commit is
    // published when it is reachable from any of them, upstream or not.
    auto unpublished = executor.run({"rev-list", "-n1", commit, "--not", "--remotes"}, repository, stop);
    return core::text::trimmedView(unpublished.stdoutBytes()).empty();
}

void GitWriteCommands::requireShownHead(const std::string& repository, const core::ShownHead& shown,
                                        std::stop_token stop) const {
    HeadNow::read(executor, repository, stop).requireShown(shown);
}

core::CommitMessage GitWriteCommands::undoneMessage(const std::string& repository, const std::string& commit,
                                                    std::stop_token stop) const {
    auto log = executor.run({"log", "-1", "--format=%B", "--end-of-options", commit}, repository, stop);
    const std::string text = log.stdoutString();
    const auto pieces = core::text::split(std::string_view(text), '\n', {.maxSplits = 1, .omittingEmpty = false});
    core::CommitMessage message;
    if (!pieces.empty()) message.summary = core::text::trimmed(pieces[0]);
    if (pieces.size() > 1) message.description = core::text::trimmed(pieces[1]);
    return message;
}

core::CommitMessage GitWriteCommands::undoLastCommit(const std::string& repository, const core::ShownHead& shown,
                                                     const KeepChanges& keep, std::stop_token stop) const {
    if (shown.commit.empty()) write::refuse(WriteMessages::nothingToUndo);
    requireRevision(shown.commit);
    if (shown.branch) requireRevision(*shown.branch);
    const std::string& commit = shown.commit;

    // What the commit is never changes, so it is looked at before the lock.
    // A commit the repository no longer has cannot be the tip: the check
    // under the lock says what happened.
    const auto parents = recordedParents(executor, repository, commit, stop);
    if (parents) {
        // A merge: its first parent would take the merged work as changes,
        // and committing them again would lose the merge.
        if (parents->size() > 1) write::refuse(WriteMessages::undoMerge);
        // A parent that git does not walk to (a shallow clone's boundary, a
        // graft) is not a first commit: taking it for one would empty the
        // branch.
        if (walkedParents(executor, repository, commit, stop) != *parents) write::refuse(WriteMessages::undoShallow);
        if (parents->empty() && !shown.branch) write::refuse(WriteMessages::undoDetachedFirst);
        // A commit others may have is never taken back, upstream or not.
        if (isPublished(repository, commit, stop)) write::refuse(WriteMessages::undoPublished);
    }
    const std::optional<std::string> parent =
        parents && !parents->empty() ? std::optional<std::string>(parents->front()) : std::nullopt;

    // The user's index is locked (as git commit and git switch lock it)
    // from before HEAD is read until it holds the parent's tree, so nothing
    // that takes that lock moves HEAD in between. The new index (what a
    // mixed reset leaves: the parent's tree) is built beside it, as a copy
    // of it with the entries that differ from the parent's laid over, and
    // put in place once the branch has moved.
    CommitIndex index(executor, repository, shown, stop, CommitIndex::Start::userIndex);
    if (!parents) write::refuse(WriteMessages::nothingToUndo);
    if (parent) {
        index.layOver(entriesBackTo(executor, repository, index.environment(), commit, *parent, stop), stop);
    } else {
        index.rebuildFrom(std::nullopt, stop);
    }

    const core::CommitMessage message = undoneMessage(repository, commit, stop);

    // The index is replaced (a version staged apart from the working file
    // would be left as a loose object) and the branch forgets the commit
    // (with a first commit, the branch and its reflog go): both are kept
    // first, exactly the commit taken back.
    keep();
    BackupRefs{executor}.keep(repository, std::string(undoneBackup), commit, stop);
    // The branch moves only from the commit shown: whatever moved it since
    // the check makes git refuse, and nothing else changes.
    const std::string ref = shown.branch ? "refs/heads/" + *shown.branch : std::string("HEAD");
    std::vector<std::string> arguments;
    if (parent) {
        arguments = {"update-ref", "-m", "undo: moving to " + *parent};
        if (!shown.branch) arguments.push_back("--no-deref");
        arguments.insert(arguments.end(), {ref, *parent, commit});
    } else {
        // The branch's first commit: the branch becomes unborn again and
        // every file stays in the working tree, untracked.
        arguments = {"update-ref", "-d", ref, commit};
    }
    try {
        executor.run(arguments, repository, write::writing(), stop);
    } catch (const core::GitError&) {
        // A branch that another program moved since the check: nothing was
        // undone, and the backup stays, as the commit shown may now be on
        // no branch at all. Any other failure is git's to tell.
        auto now = executor.run({"rev-parse", "--verify", "-q", ref}, repository, write::reading({0, 1}), stop);
        if (now.exitCode == 0 && write::trimmedOutput(now) == commit) throw;
        namespace M = WriteMessages;
        const std::string name = shown.branch.value_or("HEAD");
        const auto text = [&](bool spanish) {
            return std::string(spanish ? M::undoMovedPrefix.spanish : M::undoMovedPrefix.english) + name +
                   std::string(spanish ? M::undoMovedKept.spanish : M::undoMovedKept.english) +
                   std::string(undoneBackup) + ".";
        };
        throw core::GitError::invalidArgument(text(true), text(false));
    }
    // The branch has moved: the index follows whatever is asked meanwhile.
    index.publish(std::stop_token{});
    return message;
}

}  // namespace tarv::engine

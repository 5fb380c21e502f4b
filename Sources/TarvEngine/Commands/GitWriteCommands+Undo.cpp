#include <unistd.h>

#include <algorithm>
#include <exception>
#include <cerrno>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/ObjectId.hpp"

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
    // The headers end at the first empty line: a message line that starts
    // like one is no parent.
    const std::string_view raw = object.stdoutBytes();
    std::vector<std::string> parents;
    bytes::forEachPiece(raw.substr(0, raw.find("\n\n")), '\n', [&](std::string_view line) {
        if (line.starts_with("parent ")) parents.emplace_back(line.substr(7));
    });
    return parents;
}

// The message as an undo gives it back: the first line as the summary, the
// rest as the description, both trimmed.
core::CommitMessage messageOf(std::string_view text) {
    const auto pieces = core::text::split(text, '\n', {.maxSplits = 1, .omittingEmpty = false});
    core::CommitMessage message;
    if (!pieces.empty()) message.summary = core::text::trimmed(pieces[0]);
    if (pieces.size() > 1) message.description = core::text::trimmed(pieces[1]);
    return message;
}

// What one log says of `commit` where git walks to the parents written in
// it (UndoPlace::parentsAsRecorded) and no remote-tracking ref holds it:
// its parents, its message as git shows it, and its own changes against its
// first parent (raw "-z" records, full ids, whatever the configuration says
// of submodules, renames or a relative view). None where a remote-tracking
// ref holds it or git cannot show it: the reads one by one then say why.
struct Unpublished {
    std::vector<std::string> parents;
    core::CommitMessage message;
    std::string changes;
};

std::optional<Unpublished> unpublishedCommit(const GitExecutor& executor, const std::string& repository,
                                             const std::string& commit, std::stop_token stop) {
    GitExecutor::Options options = write::reading({0, 128});
    options.environment = {{"GIT_NO_REPLACE_OBJECTS", "1"}};
    auto log = executor.run({"log", "-n1", "-z", "--format=%P%x00%B", "--raw", "--no-abbrev", "--no-renames",
                             "--no-relative", "--ignore-submodules=none", "--no-color", "--no-ext-diff",
                             "--no-show-signature", "--not", "--remotes", "--not", "--end-of-options", commit},
                            repository, options, stop);
    // The parents, NUL, the message, NUL, and the raw records from the first
    // ":" on.
    const std::string_view out = log.stdoutBytes();
    const std::size_t parentsEnd = out.find('\0');
    if (log.exitCode != 0 || parentsEnd == std::string_view::npos) return std::nullopt;
    Unpublished found;
    for (const auto parent : core::text::split(out.substr(0, parentsEnd), ' ')) found.parents.emplace_back(parent);
    const std::size_t messageEnd = out.find('\0', parentsEnd + 1);
    found.message = messageOf(out.substr(parentsEnd + 1, messageEnd - std::min(messageEnd, parentsEnd + 1)));
    if (messageEnd != std::string_view::npos) {
        const std::size_t records = out.find(':', messageEnd);
        if (records != std::string_view::npos) found.changes = std::string(out.substr(records));
    }
    return found;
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
            write::unreadableAnswer("git diff");
        }
        (records += removal).append(piece) += '\0';
        if (parts[0].find_first_not_of('0') == std::string_view::npos) return;
        ((records.append(parts[0]) += ' ').append(parts[2]) += '\t').append(piece) += '\0';
    });
}

// What the user's index must have laid over it to hold the tree of the
// parent of HEAD's commit: it holds the commit's tree but where something
// is staged (or in conflict: `staged`, the index compared with the commit),
// and the two commits differ only at the commit's own paths (`committed`,
// the parent compared with the commit). Both raw "-z" comparisons read no
// working file and cost what the commit and the staged changes hold, not
// what the tree holds.
std::string entriesBackTo(std::string_view staged, std::string_view committed, std::size_t idLength) {
    const std::string removal = "0 " + std::string(idLength, '0') + "\t";
    std::string records;
    appendFirstSides(staged, removal, records);
    // The commit's paths last, so that theirs is the entry that stays.
    appendFirstSides(committed, removal, records);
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
    return messageOf(log.stdoutBytes());
}

GitWriteCommands::UndoPlace GitWriteCommands::undoPlace(const std::string& repository, std::stop_token stop) const {
    // Whether the clone is shallow, where git looks for grafts (relative to
    // the repository unless absolute), the git folder, then the id each
    // replacement ref holds. Any other shape (an older git, a line break in
    // a path) trusts nothing and asks for the folder alone.
    auto facts = executor.run({"rev-parse", "--is-shallow-repository", "--git-path", "info/grafts",
                               "--absolute-git-dir", "--glob=refs/replace/"},
                              repository, write::reading({0, 128}), stop);
    const auto lines =
        core::text::split(core::text::trimmedView(facts.stdoutBytes()), '\n', {.omittingEmpty = false});
    UndoPlace place;
    if (facts.exitCode == 0 && lines.size() >= 3 && (lines[0] == "true" || lines[0] == "false") &&
        std::all_of(lines.begin() + 3, lines.end(), ObjectId::isId)) {
        place.gitDirectory = std::string(lines[2]);
        const std::string grafts =
            lines[1].starts_with('/') ? std::string(lines[1]) : repository + "/" + std::string(lines[1]);
        errno = 0;
        place.parentsAsRecorded = lines[0] == "false" && lines.size() == 3 && ::access(grafts.c_str(), F_OK) != 0 &&
                                  errno == ENOENT;
        return place;
    }
    place.gitDirectory = write::trimmedOutput(executor.run({"rev-parse", "--absolute-git-dir"}, repository, stop));
    return place;
}

core::CommitMessage GitWriteCommands::undoLastCommit(const std::string& repository, const core::ShownHead& shown,
                                                     const KeepChanges& keep, std::stop_token stop) const {
    return undoLastCommit(repository, undoPlace(repository, stop), shown, [&](std::string_view) { keep(); }, stop);
}

core::CommitMessage GitWriteCommands::undoLastCommit(const std::string& repository, const UndoPlace& place,
                                                     const core::ShownHead& shown, const KeepStaged& keep,
                                                     std::stop_token stop) const {
    if (shown.commit.empty()) write::refuse(WriteMessages::nothingToUndo);
    requireRevision(shown.commit);
    if (shown.branch) requireRevision(*shown.branch);
    const std::string& commit = shown.commit;
    const std::string backup(undoneBackup);

    // What the commit is never changes, so it is looked at before the lock:
    // in one log where git sees it as written and it is not published, one
    // read at a time otherwise. A commit the repository no longer has
    // cannot be the tip: the check under the lock says what happened.
    std::optional<Unpublished> found;
    if (place.parentsAsRecorded) found = unpublishedCommit(executor, repository, commit, stop);
    std::optional<std::vector<std::string>> parents;
    if (found) {
        parents = found->parents;
    } else {
        parents = recordedParents(executor, repository, commit, stop);
    }
    if (parents) {
        // A merge: its first parent would take the merged work as changes,
        // and committing them again would lose the merge.
        if (parents->size() > 1) write::refuse(WriteMessages::undoMerge);
        // A parent that git does not walk to (a shallow clone's boundary, a
        // graft) is not a first commit: taking it for one would empty the
        // branch.
        if (!found && walkedParents(executor, repository, commit, stop) != *parents) {
            write::refuse(WriteMessages::undoShallow);
        }
        if (parents->empty() && !shown.branch) write::refuse(WriteMessages::undoDetachedFirst);
        // A commit others may have is never taken back, upstream or not.
        if (!found && isPublished(repository, commit, stop)) write::refuse(WriteMessages::undoPublished);
    }
    const std::optional<std::string> parent =
        parents && !parents->empty() ? std::optional<std::string>(parents->front()) : std::nullopt;
    std::string committed;
    if (found) {
        committed = std::move(found->changes);
    } else if (parent) {
        committed = executor.run({"diff-tree", "-r", "-z", "--no-renames", *parent, commit}, repository, stop)
                        .stdoutString();
    }

    // The user's index is locked (as git commit and git switch lock it)
    // from before HEAD is read until it holds the parent's tree, so nothing
    // that takes that lock moves HEAD in between. The new index (what a
    // mixed reset leaves: the parent's tree) is built beside it, as a copy
    // of it with the entries that differ from the parent's laid over, and
    // put in place once the branch has moved.
    CommitIndex index(executor, repository, shown, stop, CommitIndex::Start::userIndex, place.gitDirectory);
    if (!parents) write::refuse(WriteMessages::nothingToUndo);
    // A merge, rebase, cherry-pick or revert goes on from the commit:
    // taking it back would have the operation join the wrong commits. Read
    // under the lock, since another program may have begun one since the
    // screen showed none.
    if (const auto operation = GitReadCommands{index.executor()}.operation(repository, stop)) {
        write::refuse(WriteMessages::undoDuringOperation, core::Text::operationName(*operation),
                      WriteMessages::undoDuringOperationAfter);
    }
    // What is staged beyond HEAD (the commit shown, now that HEAD is read
    // under the lock), in the user's index, which the lock holds still: it
    // is what the new index drops, and what `keep` keeps.
    const auto staged = executor.run({"diff-index", "--cached", "-z", "--no-renames", commit}, repository, stop);
    if (parent) {
        index.layOver(entriesBackTo(staged.stdoutBytes(), committed, commit.size()), stop);
    } else {
        index.rebuildFrom(std::nullopt, stop);
    }

    const core::CommitMessage message = found ? found->message : undoneMessage(repository, commit, stop);
    const std::string lines = BackupRefs{executor}.transaction(repository, backup, commit, stop);

    // The index is replaced (a version staged apart from the working file
    // would be left as a loose object) and the branch forgets the commit
    // (with a first commit, the branch and its reflog go): both are kept
    // first, exactly the commit taken back, the backup in the same ref
    // transaction that moves the branch. The branch moves only from the
    // commit shown: whatever moved it since the check makes git refuse the
    // whole transaction, and nothing else changes.
    keep(staged.stdoutBytes());
    const std::string ref = shown.branch ? "refs/heads/" + *shown.branch : std::string("HEAD");
    std::vector<std::string> arguments = {"update-ref"};
    std::string move;
    if (parent) {
        arguments.insert(arguments.end(), {"-m", "undo: moving to " + *parent});
        if (!shown.branch) move += "option no-deref\n";
        move += "update " + ref + " " + *parent + " " + commit + "\n";
    } else {
        // The branch's first commit: the branch becomes unborn again and
        // every file stays in the working tree, untracked.
        move += "delete " + ref + " " + commit + "\n";
    }
    arguments.emplace_back("--stdin");
    // The record of the move is written first: git's keeper puts the new
    // index in place and removes the lock once git has ended, whether or
    // not this program is still there (CommitIndexFiles::finish), and a
    // later run does should that keeper be killed too.
    index.prepareUndo(parent);
    GitExecutor::Options options = write::writing();
    options.stdin = core::toBytes(lines + move + "prepare\ncommit\n");
    options.afterward = index.finishingStep();
    // Given up while git may still run, the move is left to the next commit
    // or opening to finish; ended otherwise, finished now.
    const auto run = index.runGit([&] { index.executor().run(arguments, repository, options, stop); });
    // What git's keeper did, or, where it did not run, the same done here.
    if (index.finish(run.ending).committed || !run.failure) return message;
    try {
        std::rethrow_exception(run.failure);
    } catch (const core::GitError&) {
        // A branch that another program moved since the check: nothing was
        // undone, and the commit shown is kept all the same, as it may now
        // be on no branch at all. Any other failure is git's to tell.
        auto now = executor.run({"rev-parse", "--verify", "-q", ref}, repository, write::reading({0, 1}), stop);
        if (now.exitCode == 0 && write::trimmedOutput(now) == commit) throw;
        BackupRefs{executor}.keep(repository, backup, commit, stop);
        namespace M = WriteMessages;
        const std::string name = shown.branch.value_or("HEAD");
        const auto text = [&](bool spanish) {
            return std::string(spanish ? M::undoMovedPrefix.spanish : M::undoMovedPrefix.english) + name +
                   std::string(spanish ? M::undoMovedKept.spanish : M::undoMovedKept.english) + backup + ".";
        };
        throw core::GitError::invalidArgument(text(true), text(false));
    }
}

}  // namespace tarv::engine

#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupPlan.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Commands/WriteMessages.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

// What the commit object `commit` itself holds, whatever a shallow clone, a
// graft or a replacement makes git show: the parents written in it, its
// message as written, and whether it names an encoding (git would show the
// message converted then). None when the object is missing.
struct RecordedCommit {
    std::vector<std::string> parents;
    std::string message;
    bool encoded = false;
};

std::optional<RecordedCommit> recordedCommit(const GitExecutor& executor, const std::string& repository,
                                             const std::string& commit, std::stop_token stop) {
    GitExecutor::Options options = write::reading({0, 128});
    options.environment = {{"GIT_NO_REPLACE_OBJECTS", "1"}};
    auto object = executor.run({"cat-file", "commit", commit}, repository, options, stop);
    if (object.exitCode != 0) return std::nullopt;
    // The headers end at the first empty line; the message follows it.
    const std::string_view raw = object.stdoutBytes();
    const std::size_t end = raw.find("\n\n");
    RecordedCommit recorded;
    if (end != std::string_view::npos) recorded.message = std::string(raw.substr(end + 2));
    bytes::forEachPiece(raw.substr(0, end), '\n', [&](std::string_view line) {
        if (line.starts_with("parent ")) recorded.parents.emplace_back(line.substr(7));
        if (line.starts_with("encoding ")) recorded.encoded = true;
    });
    return recorded;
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

// From one for-each-ref: the backups in `folder` (ending in "/"), each with
// the commit it holds, and whether any object is replaced (refs/replace/),
// which would make git walk to other parents than those written.
struct RefsBeside {
    BackupPlan::Held held;
    bool replaced = false;
};

RefsBeside refsBeside(const GitExecutor& executor, const std::string& repository, const std::string& folder,
                      std::stop_token stop) {
    auto listing = executor.run({"for-each-ref", "--format=%(refname) %(objectname)", folder, "refs/replace/"},
                                repository, stop);
    RefsBeside beside;
    bytes::forEachPiece(listing.stdoutBytes(), '\n', [&](std::string_view line) {
        const std::size_t space = line.rfind(' ');
        if (space == std::string_view::npos) return;
        if (line.starts_with(folder)) {
            beside.held.emplace(line.substr(0, space), line.substr(space + 1));
        } else {
            beside.replaced = true;
        }
    });
    return beside;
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

// What the user's index must have laid over it to hold the tree of
// `parent`, the parent of HEAD's commit `commit`: it holds `commit`'s tree
// but where something is staged (or in conflict: `staged`, the index
// compared with `commit`), and the two commits differ only at the commit's
// own paths. Comparisons that read no working file and cost what the
// commit and the staged changes hold, not what the tree holds.
std::string entriesBackTo(const GitExecutor& executor, const std::string& repository, std::string_view staged,
                          const std::string& commit, const std::string& parent, std::stop_token stop) {
    const std::string removal = "0 " + std::string(commit.size(), '0') + "\t";
    std::string records;
    appendFirstSides(staged, removal, records);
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
    return messageOf(log.stdoutBytes());
}

GitWriteCommands::UndoPlace GitWriteCommands::undoPlace(const std::string& repository, std::stop_token stop) const {
    // Three lines: whether the clone is shallow, where git looks for grafts
    // (relative to the repository unless absolute) and the git folder. Any
    // other shape (an older git, a line break in a path) trusts nothing and
    // asks for the folder alone.
    auto facts = executor.run({"rev-parse", "--is-shallow-repository", "--git-path", "info/grafts",
                               "--absolute-git-dir"},
                              repository, write::reading({0, 128}), stop);
    const auto lines =
        core::text::split(core::text::trimmedView(facts.stdoutBytes()), '\n', {.omittingEmpty = false});
    UndoPlace place;
    if (facts.exitCode == 0 && lines.size() == 3 && (lines[0] == "true" || lines[0] == "false")) {
        place.gitDirectory = std::string(lines[2]);
        const std::string grafts =
            lines[1].starts_with('/') ? std::string(lines[1]) : repository + "/" + std::string(lines[1]);
        errno = 0;
        place.parentsAsRecorded = lines[0] == "false" && ::access(grafts.c_str(), F_OK) != 0 && errno == ENOENT;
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

    // What the commit is never changes, so it is looked at before the lock.
    // A commit the repository no longer has cannot be the tip: the check
    // under the lock says what happened.
    const auto recorded = recordedCommit(executor, repository, commit, stop);
    const RefsBeside beside = refsBeside(executor, repository, backup.substr(0, backup.rfind('/') + 1), stop);
    // Where nothing (a shallow boundary, a graft, a replaced object) makes
    // git see other parents or another message, the object says it all.
    const bool asRecorded = place.parentsAsRecorded && !beside.replaced;
    if (recorded) {
        const auto& parents = recorded->parents;
        // A merge: its first parent would take the merged work as changes,
        // and committing them again would lose the merge.
        if (parents.size() > 1) write::refuse(WriteMessages::undoMerge);
        // A parent that git does not walk to (a shallow clone's boundary, a
        // graft) is not a first commit: taking it for one would empty the
        // branch.
        if (!asRecorded && walkedParents(executor, repository, commit, stop) != parents) {
            write::refuse(WriteMessages::undoShallow);
        }
        if (parents.empty() && !shown.branch) write::refuse(WriteMessages::undoDetachedFirst);
        // A commit others may have is never taken back, upstream or not.
        if (isPublished(repository, commit, stop)) write::refuse(WriteMessages::undoPublished);
    }
    const std::optional<std::string> parent =
        recorded && !recorded->parents.empty() ? std::optional<std::string>(recorded->parents.front()) : std::nullopt;

    // The user's index is locked (as git commit and git switch lock it)
    // from before HEAD is read until it holds the parent's tree, so nothing
    // that takes that lock moves HEAD in between. The new index (what a
    // mixed reset leaves: the parent's tree) is built beside it, as a copy
    // of it with the entries that differ from the parent's laid over, and
    // put in place once the branch has moved.
    CommitIndex index(executor, repository, shown, stop, CommitIndex::Start::userIndex, place.gitDirectory);
    if (!recorded) write::refuse(WriteMessages::nothingToUndo);
    // What is staged beyond HEAD (the commit shown, now that HEAD is read
    // under the lock), in the user's index, which the lock holds still: it
    // is what the new index drops, and what `keep` keeps.
    const auto staged =
        executor.run({"diff-index", "--cached", "-z", "--no-renames", commit}, repository, stop);
    if (parent) {
        index.layOver(entriesBackTo(executor, repository, staged.stdoutBytes(), commit, *parent, stop), stop);
    } else {
        index.rebuildFrom(std::nullopt, stop);
    }

    const core::CommitMessage message = asRecorded && !recorded->encoded ? messageOf(recorded->message)
                                                                         : undoneMessage(repository, commit, stop);

    // The index is replaced (a version staged apart from the working file
    // would be left as a loose object) and the branch forgets the commit
    // (with a first commit, the branch and its reflog go): both are kept
    // first, exactly the commit taken back, the backup in the same ref
    // transaction that moves the branch. The branch moves only from the
    // commit shown: whatever moved it since the check makes git refuse the
    // whole transaction, and nothing else changes.
    keep(staged.stdoutBytes());
    const std::string ref = shown.branch ? "refs/heads/" + *shown.branch : std::string("HEAD");
    std::string lines = BackupPlan::keeping(beside.held, backup, commit);
    std::vector<std::string> arguments = {"update-ref"};
    if (parent) {
        arguments.insert(arguments.end(), {"-m", "undo: moving to " + *parent});
        if (!shown.branch) lines += "option no-deref\n";
        lines += "update " + ref + " " + *parent + " " + commit + "\n";
    } else {
        // The branch's first commit: the branch becomes unborn again and
        // every file stays in the working tree, untracked.
        lines += "delete " + ref + " " + commit + "\n";
    }
    arguments.emplace_back("--stdin");
    GitExecutor::Options options = write::writing();
    options.stdin = core::toBytes(lines + "prepare\ncommit\n");
    try {
        executor.run(arguments, repository, options, stop);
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
    // The branch has moved: the index follows whatever is asked meanwhile.
    index.publish(std::stop_token{});
    return message;
}

}  // namespace tarv::engine

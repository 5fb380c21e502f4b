/*
 * Writes recovery points: `treeWith` builds a tree in a private index, `write` commits it and
 * names the commit with a ref that is created once and never moved. `ofEntries` chains the two,
 * first looking up HEAD with `commitOf`, so its point holds HEAD's tree with the given entries
 * laid over and HEAD as its parent.
 */
#include "TarvEngine/Safety/RecoveryPointWriter.hpp"

#include <algorithm>

#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

namespace tarv::engine {

using namespace snapshots;

namespace {

// "<mode> <id>\t<path>" records, NUL-ended, for --index-info.
std::string recordsOf(const std::vector<WorkingFileBytes::Entry>& entries) {
    std::string records;
    for (const auto& entry : entries) {
        // For example mode 100644, an id and the path a.txt give "100644 <id>\ta.txt" and a NUL;
        // ending records with NUL keeps paths with tabs or line feeds intact under -z.
        records.append(entry.mode).append(" ").append(entry.id).append("\t").append(entry.path).push_back('\0');
    }
    return records;
}

// The commit `revision` names; none where it names none (no HEAD yet).
std::optional<std::string> commitOf(const GitExecutor& executor, const std::string& repository,
                                    const std::string& revision, std::stop_token stop) {
    // ^{commit} peels a tag to its commit, exit code 1 is allowed so that a missing name gives
    // none instead of a throw, and --end-of-options keeps a name that begins with '-' from being
    // read as an option.
    auto found = executor.run({"rev-parse", "--verify", "-q", "--end-of-options", revision + "^{commit}"}, repository,
                              write::reading({0, 1}), stop);
    if (found.exitCode != 0) return std::nullopt;
    return write::trimmedOutput(found);
}

}  // namespace

// The message is the snapshot line, a blank line, the own-bytes note, then each optional paragraph
// after its own blank line, and a final line feed.
std::string RecoveryPointWriter::ownBytesMessage(bool indexAsHead, const std::string& extra) {
    std::string message(snapshotMessage);
    message.append("\n\n").append(ownBytesNote);
    if (indexAsHead) message.append("\n\n").append(indexAsHeadNote);
    if (!extra.empty()) message.append("\n\n").append(extra);
    message.push_back('\n');
    return message;
}

std::string RecoveryPointWriter::write(const std::string& repository, const std::string& tree,
                                       const std::vector<std::string>& parents, const std::string& message,
                                       std::int64_t now, std::stop_token stop) const {
    std::vector<std::string> arguments{"commit-tree", tree};
    for (const auto& parent : parents) arguments.insert(arguments.end(), {"-p", parent});
    // "-F -" makes commit-tree read the message from its input.
    arguments.insert(arguments.end(), {"-F", "-"});
    GitExecutor::Options options = write::addingObjects(authorship());
    options.stdin = core::toBytes(message);
    const std::string commit = write::trimmedOutput(executor.run(arguments, repository, options, stop));
    // With `now` 42 and a commit whose id begins abcdef1, the ref is
    // refs/tarv/snapshots/42-abcdef1.
    const std::string reference = "refs/tarv/snapshots/" + std::to_string(now) + "-" + commit.substr(0, 7);
    // Created only where no ref of that name is: a point is never moved.
    // Another copy of the program that made the very same commit in the
    // same second has made this point already; any other ref there fails.
    GitExecutor::Options create = write::privately();
    // The empty old value in the update-ref call below lets it only create the ref, and allowing
    // 128 makes a ref that is already there a non-zero exit instead of a throw.
    create.allowedExitCodes = {0, 128};
    // A ref that already names this very commit is taken as this point; otherwise the second run,
    // without 128 allowed, throws GitError instead of moving the ref.
    if (executor.run({"update-ref", reference, commit, ""}, repository, create, stop).exitCode != 0 &&
        commitOf(executor, repository, reference, stop) != commit) {
        executor.run({"update-ref", reference, commit, ""}, repository, write::privately(), stop);
    }
    return reference;
}

std::string RecoveryPointWriter::treeWith(const std::string& repository, const std::optional<std::string>& base,
                                          const std::string& records, std::stop_token stop) const {
    const WorkFolder folder(*files, "point-");
    // The index file lives in a fresh work folder, so the user's index is never read or written.
    const TreeBuild build(folder.path() + "/index");
    if (base) {
        executor.run({"read-tree", *base}, repository, build.plain, stop);
    } else {
        executor.run({"read-tree", "--empty"}, repository, build.plain, stop);
    }
    // No records leave the base's tree unchanged, so update-index is skipped.
    if (!records.empty()) {
        executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    }
    return write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
}

std::string RecoveryPointWriter::ofEntries(const std::string& repository,
                                           const std::vector<WorkingFileBytes::Entry>& entries, std::int64_t now,
                                           std::stop_token stop) const {
    // Where HEAD names no commit, the tree starts empty and the commit has no parent.
    const std::optional<std::string> head = commitOf(executor, repository, "HEAD", stop);
    const std::string tree = treeWith(repository, head, recordsOf(entries), stop);
    std::vector<std::string> parents;
    if (head) parents.push_back(*head);
    return write(repository, tree, parents, ownBytesMessage(true), now, stop);
}

}  // namespace tarv::engine

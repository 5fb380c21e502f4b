#include "TarvEngine/Commands/GitWriteCommands.hpp"

#include <exception>
#include <filesystem>
#include <optional>
#include <set>
#include <string_view>
#include <variant>

#include "TarvCore/Errors/EndingSignal.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/BackupRefs.hpp"
#include "TarvEngine/Commands/CommitGiven.hpp"
#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/HeadNow.hpp"
#include "TarvEngine/Commands/ReflogEnd.hpp"
#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Execution/ConfigRead.hpp"
#include "TarvEngine/Execution/PathChunks.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/GitFailureClassifier.hpp"
#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Patch/PatchBuilder.hpp"

namespace tarv::engine {

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The mode git would give the working file `path` when adding it: a link
// stays a link, an executable file stays executable unless the repository
// tells git not to trust executable bits.
std::string_view newFileMode(const GitExecutor& executor, const std::string& repository, const std::string& path,
                             std::stop_token stop) {
    std::error_code error;
    const fs::file_status status = fs::symlink_status(fs::path(repository) / fs::path(path), error);
    if (error) return PatchBuilder::regularMode;
    if (status.type() == fs::file_type::symlink) return PatchBuilder::symlinkMode;
    if (status.type() != fs::file_type::regular) return PatchBuilder::regularMode;
    if ((status.permissions() & fs::perms::owner_exec) == fs::perms::none) return PatchBuilder::regularMode;
    // A read git failed throws (ConfigRead): the commit says so rather than
    // guess the mode.
    const auto fileMode = ConfigRead::entries(executor, {"core.fileMode"}, repository, stop, "bool");
    if (!fileMode.empty() && fileMode.back().value == "false") return PatchBuilder::regularMode;
    return PatchBuilder::executableMode;
}

// Adds to `paths` the original path of every staged rename whose new path
// is in it: committing only the new path would leave the old one in the
// commit, a copy instead of a move. Runs against the index as the user left
// it.
void addRenameSources(const GitExecutor& executor, const std::string& repository, std::vector<std::string>& paths,
                      std::stop_token stop) {
    auto renames = executor.run({"diff", "--cached", "--name-status", "-z", "-M", "--diff-filter=R", "HEAD"},
                                repository, stop);
    // Records of three NUL-ended fields: status, original path, new path.
    std::vector<std::string_view> fields;
    bytes::forEachPiece(renames.stdoutBytes(), '\0', [&](std::string_view field) { fields.push_back(field); });
    const std::set<std::string_view> chosen(paths.begin(), paths.end());
    std::vector<std::string> sources;
    for (std::size_t i = 0; i + 2 < fields.size(); i += 3) {
        if (chosen.contains(fields[i + 2]) && !chosen.contains(fields[i + 1])) sources.emplace_back(fields[i + 1]);
    }
    paths.insert(paths.end(), sources.begin(), sources.end());
}

// From how many whole paths a commit of whole files first asks git whether
// they are every change there is: "add" matches each path it is given
// against every entry, so thousands of paths cost far more than one walk of
// the whole tree.
constexpr std::size_t wholeTreeFrom = 200;

// Whether `path` (an index entry) is one of `chosen` or lies in a folder
// that is.
bool isChosen(const std::set<std::string>& chosen, const std::string& path) {
    if (chosen.contains(path) || chosen.contains(path + "/")) return true;
    for (auto slash = path.rfind('/'); slash != std::string::npos && slash > 0; slash = path.rfind('/', slash - 1)) {
        if (chosen.contains(path.substr(0, slash)) || chosen.contains(path.substr(0, slash + 1))) return true;
    }
    return false;
}

// When the working tree's changes against the index named by `environment`
// are all among `paths`, stages them with one whole-tree "add -A" and
// returns the paths still to add one by one (chosen paths without a change,
// or ignored ones, which the whole-tree add leaves out); otherwise returns
// `paths` untouched. The index then holds exactly what adding `paths` one
// by one gives.
std::vector<std::string> addWholeTreeWhenAllChosen(const GitExecutor& executor, const std::string& repository,
                                                    std::vector<std::string> paths,
                                                    const std::map<std::string, std::string>& environment,
                                                    std::stop_token stop) {
    GitExecutor::Options listing = write::reading({0});
    listing.environment = environment;
    auto status =
        executor.run({"status", "--porcelain=v2", "-z", "--untracked-files=all"}, repository, listing, stop);
    std::set<std::string> changed;
    for (const auto& file : StatusParser::parse(status.stdoutBytes()).files) {
        changed.insert(file.path);
        if (file.originalPath) changed.insert(*file.originalPath);
    }
    const std::set<std::string_view> chosen(paths.begin(), paths.end());
    for (const auto& path : changed) {
        if (!chosen.contains(path)) return paths;
    }
    GitExecutor::Options adding = write::writing();
    adding.environment = environment;
    executor.run({"add", "-A"}, repository, adding, stop);
    std::erase_if(paths, [&](const std::string& path) { return changed.contains(path); });
    return paths;
}

// The chosen whole paths by how each is staged, so that the index gets
// what git's status listed for it and nothing else.
struct WholePaths {
    // "add -A -f": a file, a link, or a repository of its own (which git
    // adds as one entry, never what it holds); an ignore rule may match.
    std::vector<std::string> forced;
    // "add -A": a folder, without what ignore rules leave out.
    std::vector<std::string> folders;
    // "rm --cached": nothing there, or a folder standing where the index
    // holds a file or a link. Status lists that file as deleted, and the
    // folder's files on their own (an ignored one not at all): only the
    // deletion is staged.
    std::vector<std::string> removed;
};

// Of `folders`, those the index named by `environment` holds as a file or a
// link (an entry of that very path that is no submodule).
std::set<std::string> heldAsFiles(const GitExecutor& executor, const std::string& repository,
                                  const std::vector<std::string>& folders,
                                  const std::map<std::string, std::string>& environment, std::stop_token stop) {
    GitExecutor::Options options = write::reading({0});
    options.environment = GitEnvironment::literalPathspecs();
    options.environment.insert(environment.begin(), environment.end());
    const std::set<std::string_view> asked(folders.begin(), folders.end());
    std::set<std::string> held;
    for (const auto group : PathChunks::split(folders)) {
        const auto listed =
            executor.run(PathChunks::arguments({"ls-files", "-s", "-z", "--"}, group), repository, options, stop);
        // "mode id stage<TAB>path", NUL-ended.
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view entry) {
            const auto tab = entry.find('\t');
            if (tab == std::string_view::npos || entry.starts_with("160000 ")) return;
            if (asked.contains(entry.substr(tab + 1))) held.emplace(entry.substr(tab + 1));
        });
    }
    return held;
}

// Sorts `paths` by what stands at each in the working tree and what the
// index named by `environment` holds there.
WholePaths sortedWholePaths(const GitExecutor& executor, const std::string& repository,
                            std::vector<std::string> paths, const std::map<std::string, std::string>& environment,
                            std::stop_token stop) {
    WholePaths sorted;
    std::vector<std::string> plainFolders;
    for (auto& path : paths) {
        // Anything but a clear "nothing there" counts as there, so that git
        // itself gets to handle it or to fail.
        std::error_code error;
        const fs::path full = fs::path(repository) / path;
        const auto type = fs::symlink_status(full, error).type();
        const auto repositoryOfItsOwn = [&] {
            return fs::symlink_status(full / ".git", error).type() != fs::file_type::not_found;
        };
        if (type == fs::file_type::not_found) {
            sorted.removed.push_back(std::move(path));
        } else if (type != fs::file_type::directory || repositoryOfItsOwn()) {
            sorted.forced.push_back(std::move(path));
        } else {
            plainFolders.push_back(std::move(path));
        }
    }
    if (plainFolders.empty()) return sorted;
    const std::set<std::string> files = heldAsFiles(executor, repository, plainFolders, environment, stop);
    for (auto& folder : plainFolders) {
        (files.contains(folder) ? sorted.removed : sorted.folders).push_back(std::move(folder));
    }
    return sorted;
}

// Adds the whole `paths` and applies the chosen lines of `partials` to the
// index named by `environment` (none: the user's own).
void stageSelection(const GitExecutor& executor, const std::string& repository, std::vector<std::string> paths,
                    const std::vector<core::PartialSelection>& partials,
                    const std::map<std::string, std::string>& environment, bool mayAddWholeTree,
                    std::stop_token stop) {
    if (mayAddWholeTree && partials.empty() && paths.size() >= wholeTreeFrom) {
        paths = addWholeTreeWhenAllChosen(executor, repository, std::move(paths), environment, stop);
    }
    // What is gone is removed from the index, and a path already gone from
    // both (a deletion staged during a merge) is a deletion to commit, not an
    // error; then what is in the working tree is added. Removals go first:
    // a file a folder replaced is removed with what lies below its name, and
    // a chosen file in that folder is added after it.
    const WholePaths sorted = sortedWholePaths(executor, repository, std::move(paths), environment, stop);
    GitExecutor::Options naming = write::writingPaths();
    naming.environment.insert(environment.begin(), environment.end());
    write::runWithPathsOnInput(executor, {"rm", "--cached", "-r", "-f", "-q", "--ignore-unmatch"}, sorted.removed,
                               repository, naming, stop);
    write::runWithPathsOnInput(executor, {"add", "-A", "-f"}, sorted.forced, repository, naming, stop);
    write::runWithPathsOnInput(executor, {"add", "-A"}, sorted.folders, repository, naming, stop);

    // The patches of all partial files go to one "apply", which takes all of
    // them or none (one git process however many files).
    std::string patches;
    for (const auto& partial : partials) {
        const std::string_view mode =
            partial.isNewFile ? newFileMode(executor, repository, partial.path, stop) : PatchBuilder::regularMode;
        if (auto patch = PatchBuilder::patch(partial.path, partial.isNewFile, partial.diff, partial.lines, mode)) {
            patches += *patch;
        }
    }
    if (!patches.empty()) {
        GitExecutor::Options options = write::writing();
        options.environment = environment;
        options.stdin = core::toBytes(patches);
        executor.run({"apply", "--cached", "--recount", "--whitespace=nowarn", "-"}, repository, options, stop);
    }
}

// Commits the index named by `environment` (none: the user's own). Where
// the commit's processes hold an owner mark, the executor leaves git's own
// upkeep to other commands (see GitExecutor::heldDescriptors).
// `afterward`: the step git's keeper runs once git has ended
// (GitExecutor::Options::afterward).
void commitIndex(const GitExecutor& executor, const std::string& repository, const core::CommitMessage& message,
                 bool amend, const std::map<std::string, std::string>& environment, std::stop_token stop,
                 std::vector<std::string> afterward = {}) {
    std::vector<std::string> arguments{"commit", "-q"};
    if (amend) arguments.push_back("--amend");
    arguments.insert(arguments.end(), {"-F", "-"});
    GitExecutor::Options options = write::writing();
    options.environment = environment;
    options.afterward = std::move(afterward);
    options.stdin = core::toBytes(message.fullText());
    try {
        executor.run(arguments, repository, options, stop);
    } catch (const core::GitError& error) {
        if (const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value)) {
            if (auto local = GitFailureClassifier::classifyLocal(failed->stderr)) throw *local;
        }
        throw;
    }
}

std::string shortened(const std::string& commit) { return commit.substr(0, 7); }

// Whether a merge is in progress: exit code 0.
const std::vector<std::string> mergeProbe{"rev-parse", "-q", "--verify", "MERGE_HEAD"};

// Commits the merge in progress on the user's own index, on the ref `ref`
// (the branch HEAD names, or "HEAD" when detached). A git that fails or is
// ended after it moved the ref (in its post-commit hook, say) made the
// commit all the same: told by the entry it wrote to the ref's reflog after
// where that log ended before it ran, the commit is reported as made.
void commitMerge(const GitExecutor& executor, const std::string& repository, const core::CommitMessage& message,
                 bool amend, const std::string& ref, std::stop_token stop) {
    const auto end = ReflogEnd::read(executor, repository, ref, stop);
    const auto madeAnyway = [&] {
        // Once git has ended, what it did is read to the end.
        const std::stop_token keepGoing;
        const auto entries = end ? end->appended(executor, repository, ref, keepGoing) : std::nullopt;
        const CommitGiven given{"", CommitGiven::subjectOf(message.fullText())};
        return entries && given.entryAmong(executor, repository, *entries, amend, std::nullopt, keepGoing);
    };
    try {
        commitIndex(executor, repository, message, amend, {}, stop);
    } catch (const core::GitError&) {
        if (!madeAnyway()) throw;
    } catch (const core::ProcessError& error) {
        if (std::holds_alternative<core::ProcessError::Abandoned>(error.value) || !madeAnyway()) throw;
    }
}

// After git committed on the private index: where HEAD's parents
// (`parents`) are not the ones the commit was built for, and git's own
// entry in the branch's reflog (CommitIndex::ownEntry) says it went on
// another commit than the tip it was built on (the branch moved without the
// index lock, by `update-ref` or `reset --soft`), keeps that tip and says
// what happened, as a notice on a commit that was made. A hook that commits
// again after git writes an entry of its own, which is no move. Without
// that entry, HEAD's parents tell.
void reportMovedBranch(const GitExecutor& executor, const std::string& repository, const CommitIndex& index,
                       const std::optional<std::string>& parents, std::stop_token stop) {
    if (!parents || *parents == index.parents() || !index.head()) return;
    const std::string builtOn = *index.head();
    const auto own = index.ownEntry(stop);
    if (own.entry && own.entry->before == builtOn) return;
    const std::string now = own.entry ? own.entry->before : parents->substr(0, parents->find(' '));
    const std::string backup(GitWriteCommands::movedDuringCommitBackup);
    BackupRefs{executor}.keep(repository, backup, builtOn, stop);
    namespace M = WriteMessages;
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& piece) { return std::string(spanish ? piece.spanish : piece.english); };
        return pick(M::movedMade) + (now.empty() ? pick(M::headNoCommit) : shortened(now)) + pick(M::movedInstead) +
               shortened(builtOn) + pick(M::movedKept) + backup + pick(M::movedReview);
    };
    throw core::WriteWarnings("git commit", text(true), text(false));
}

// The commits of `parents` (space-separated) as a notice names them: the
// loaded commit in words (it is named once already), the others by their
// short ids; none as "no commit".
template <class Pick>
std::string parentsNamed(std::string_view parents, const std::string& loaded, const Pick& pick) {
    namespace M = WriteMessages;
    std::string said;
    while (!parents.empty()) {
        const auto space = parents.find(' ');
        const std::string parent(parents.substr(0, space));
        parents = space == std::string_view::npos ? std::string_view() : parents.substr(space + 1);
        if (!said.empty()) said += pick(M::amendParentsJoin);
        said += parent == loaded ? pick(M::amendTheLoaded) : shortened(parent);
    }
    return said.empty() ? pick(M::headNoCommit) : said;
}

// After git amended: what it replaced is read from the entry git's amend
// wrote to the branch's reflog (CommitIndex::ownEntry: told from another
// program's amend just before and a hook's just after by what git was
// given). When that is not the commit whose message the amend loaded
// (`index.head()`: something that takes no index lock moved the branch, or
// amended it, before git read HEAD), the replaced commit is kept under
// `amendReplacedBackup` and the amend is reported as made, with a notice
// naming each commit once. Without that entry, the parents git gave the
// amend (`parents`) tell whether it replaced another commit.
void reportAmendReplaced(const GitExecutor& executor, const std::string& repository, const CommitIndex& index,
                         const std::optional<std::string>& parents, std::stop_token stop) {
    if (!index.head()) return;
    const std::string& loaded = *index.head();
    const auto entry = index.ownEntry(stop).entry;
    if (entry ? entry->before == loaded : (!parents || *parents == index.parents())) return;
    const std::string sitsOn = entry ? CommitIndexFiles::parentsOf(executor, repository, entry->after, stop) : *parents;
    const std::string backup(GitWriteCommands::amendReplacedBackup);
    if (entry) BackupRefs{executor}.keep(repository, backup, entry->before, stop);
    namespace M = WriteMessages;
    const auto text = [&](bool spanish) {
        const auto pick = [spanish](const M::Refusal& piece) { return std::string(spanish ? piece.spanish : piece.english); };
        const std::string parentsSaid = parentsNamed(sitsOn, loaded, pick);
        if (!entry) {
            return pick(M::amendMovedMade) + pick(M::amendUnknown) + shortened(loaded) + ")" + pick(M::amendSitsOn) +
                   parentsSaid + pick(M::amendLookInReflog);
        }
        return pick(M::amendMovedMade) + pick(M::amendReplaced) + shortened(entry->before) + pick(M::amendNotLoaded) +
               shortened(loaded) + pick(M::amendKept) + backup + pick(M::amendSitsOn) + parentsSaid +
               pick(M::amendReview);
    };
    throw core::WriteWarnings("git commit --amend", text(true), text(false));
}

}  // namespace

void GitWriteCommands::commit(const std::string& repository, const core::CommitMessage& message,
                              const core::CommitSelection& selection, bool amend, std::stop_token stop) const {
    const bool empty = !amend && selection.isEmpty();
    if (empty && !selection.completesMerge) write::refuse(WriteMessages::emptySelection);
    if (core::text::trimmedView(message.summary).empty()) write::refuse(WriteMessages::emptySummary);

    // While a merge is in progress its index (with the user's resolutions)
    // is the base, and the selection is added on top of it. An empty
    // selection then completes the merge as it stands, even when its
    // result is HEAD's tree (every conflict resolved to the current side);
    // once the merge has ended it has nothing to commit.
    auto merge = executor.run(mergeProbe, repository, write::reading({0, 1}), stop);
    if (merge.exitCode != 0 && empty) write::refuse(WriteMessages::emptySelection);
    // An amend goes only onto the commit whose message it loaded.
    std::optional<core::ShownHead> shown = selection.shownHead;
    if (amend && shown) shown->amendLoaded = true;
    if (merge.exitCode == 0) {
        // The merge is committed only where the screen showed it.
        const HeadNow head = HeadNow::read(executor, repository, stop);
        if (shown) head.requireShown(*shown);
        stageSelection(executor, repository, selection.wholePaths, selection.partials, {}, false, stop);
        commitMerge(executor, repository, message, amend, head.ref.value_or("HEAD"), stop);
        return;
    }

    // Otherwise the commit is built in a private index that starts from
    // HEAD, so that it holds the selection and nothing else; afterwards the
    // committed paths of the user's index follow the commit and every other
    // path keeps what the user staged. The user's index stays locked from
    // before HEAD and the index are first read until it follows the commit:
    // a HEAD that is not the branch and tip the screen showed (another
    // program switched, committed, reset or moved a detached HEAD since)
    // refuses the commit, so that it never takes a change the list did not
    // show nor replaces a commit it did not show.
    CommitIndex index(executor, repository, shown, stop);
    // Every git from here on holds the commit's owner mark.
    const GitExecutor& marked = index.executor();
    // A merge another program began before the lock was taken would have
    // git record a merge whose files are the selection alone.
    if (marked.run(mergeProbe, repository, write::reading({0, 1}), stop).exitCode == 0) {
        write::refuse(WriteMessages::mergeBeganMeanwhile);
    }
    std::vector<std::string> paths = selection.wholePaths;
    if (index.head() && !paths.empty()) addRenameSources(marked, repository, paths, stop);
    std::set<std::string> chosen(paths.begin(), paths.end());
    for (const auto& partial : selection.partials) chosen.insert(partial.path);

    stageSelection(marked, repository, std::move(paths), selection.partials, index.environment(), true, stop);
    index.prepare([&](const std::string& path) { return isChosen(chosen, path); }, amend, message.fullText(), stop);
    // Git's keeper finishes the commit once git has ended, whether or not
    // this program is still there; here it is only read (or, where that
    // step did not run, done).
    // However git's run ends, the commit goes through `finish`, which tells
    // from the branch whether git committed; a run given up while git may
    // still run, or cut short by anything else, leaves it to the next
    // commit or opening.
    const auto [failure, signal, ending] = index.runGit(
        [&] { commitIndex(marked, repository, message, amend, index.environment(), stop, index.finishingStep()); });
    const auto finished = index.finish(ending);
    if (!finished.committed && failure) {
        if (signal) {
            write::refuse(WriteMessages::endedBeforeCommit, core::signalName(*signal),
                          WriteMessages::endedBeforeCommitAfter);
        }
        std::rethrow_exception(failure);
    }
    // A commit made although git then failed or was ended (in its
    // post-commit hook, say) is finished as one that git completed.
    if (amend) {
        reportAmendReplaced(marked, repository, index, finished.parents, stop);
    } else {
        reportMovedBranch(marked, repository, index, finished.parents, stop);
    }
}

void GitWriteCommands::amend(const std::string& repository, const core::CommitMessage& message,
                             const core::CommitSelection& selection, std::stop_token stop) const {
    auto head = executor.run({"rev-parse", "--verify", "-q", "HEAD"}, repository, write::reading({0, 1}), stop);
    if (head.exitCode != 0) write::refuse(WriteMessages::nothingToAmend);
    commit(repository, message, selection, true, stop);
}

void GitWriteCommands::initRepository(const std::string& path, std::stop_token stop) const {
    auto configured = executor.run({"config", "--get", "init.defaultBranch"}, path, write::reading({0, 1}), stop);
    if (!write::trimmedOutput(configured).empty()) {
        executor.run({"init", "-q"}, path, write::writing(), stop);
    } else {
        executor.run({"init", "-q", "-b", "main"}, path, write::writing(), stop);
    }
}

}  // namespace tarv::engine

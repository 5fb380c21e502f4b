#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Execution/PathChunks.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// The discard that takes exactly what its recovery point holds: each file
// moved aside before anything removes or replaces it, what moved compared
// with the recovery point (and kept there where another program changed
// it), and HEAD's versions created by git where nothing stands.
namespace tarv::engine {

using namespace snapshots;

namespace {

// The paths of `paths` that hold anything but a folder (a folder is left to
// git's own clean, rm and restore, which decide about it).
std::vector<std::string> notFolders(const std::string& repository, const std::vector<std::string>& paths) {
    std::vector<std::string> kept;
    for (const auto& path : paths) {
        if (presence(repository, path) != Presence::folder) kept.push_back(path);
    }
    return kept;
}

// The entries of `moved` that differ from what `held` (the recovery point's
// files and links, listed) holds at their paths.
std::vector<WorkingFileBytes::Entry> differing(const std::vector<WorkingFileBytes::Entry>& moved,
                                               const std::vector<WorkingFileBytes::Entry>& held) {
    std::unordered_map<std::string_view, const WorkingFileBytes::Entry*> byPath;
    for (const auto& entry : held) byPath.emplace(entry.path, &entry);
    std::vector<WorkingFileBytes::Entry> changed;
    for (const auto& entry : moved) {
        const auto found = byPath.find(entry.path);
        if (found == byPath.end() || !(*found->second == entry)) changed.push_back(entry);
    }
    return changed;
}

// "<mode> <id>\t<path>" records, NUL-ended, for --index-info.
std::string recordsOf(const std::vector<WorkingFileBytes::Entry>& entries) {
    std::string records;
    for (const auto& entry : entries) {
        records.append(entry.mode).append(" ").append(entry.id).append("\t").append(entry.path).push_back('\0');
    }
    return records;
}

// The number of hex digits of the repository's object ids, told by the
// commit `reference` names.
std::size_t hexDigitsOf(const GitExecutor& executor, const std::string& repository, const std::string& reference,
                        std::stop_token stop) {
    return write::trimmedOutput(
               executor.run({"rev-parse", "--verify", "--end-of-options", reference + "^{commit}"}, repository, stop))
        .size();
}

}  // namespace

void SnapshotCommands::discardListed(const std::string& repository, const std::vector<core::FileChange>& changes,
                                     const std::string& reference, std::vector<std::string>& done,
                                     Meanwhile& meanwhile, std::stop_token stop) const {
    const bool indexAsHead = std::none_of(changes.begin(), changes.end(), [](const core::FileChange& change) {
        return change.hasStagedChanges && change.kind != core::ChangeKind::untracked;
    });
    const DiscardGroups groups = groupsOf(changes);
    // HEAD's entries first: what cannot be read there (before the first
    // commit) stops the discard before anything moves.
    const TreeEntries head = entriesOf(executor, repository, "HEAD", groups.toRestore, stop);
    const std::vector<std::string> untracked = notFolders(repository, groups.untracked);
    const std::vector<std::string> removed = notFolders(repository, groups.toRemove);
    std::vector<std::string> taken = untracked;
    taken.insert(taken.end(), removed.begin(), removed.end());
    for (const auto* group : {&head.files, &head.absent}) {
        for (const auto& path : notFolders(repository, *group)) taken.push_back(path);
    }
    const std::vector<AsideFiles::Moved> moved = takeAside(repository, reference, taken, meanwhile, stop);
    // What moved stays aside until git's writes of its kind are done: a
    // discard that fails puts back what git has not written over (the
    // recovery point holds the rest). The removed files are done once git
    // took them out of the index, the others once it wrote HEAD's versions.
    const std::unordered_set<std::string_view> gone(taken.begin(), taken.begin() + static_cast<std::ptrdiff_t>(
                                                                                 untracked.size() + removed.size()));
    std::vector<AsideFiles::Moved> goneAside;
    std::vector<AsideFiles::Moved> replacedAside;
    for (const auto& entry : moved) (gone.contains(entry.path) ? goneAside : replacedAside).push_back(entry);
    // Runs `step`; when it fails, what is still aside goes back.
    const auto orPutBack = [&](const std::vector<AsideFiles::Moved>& aside, auto step) {
        try {
            step();
        } catch (...) {
            AsideFiles::putBack(*files, repository, aside);
            try {
                AsideFiles::remove(*files, repository, aside);
            } catch (...) {
            }
            throw;
        }
    };
    orPutBack(moved, [&] { removeTaken(repository, groups, removed, done, stop); });
    orPutBack(replacedAside, [&] { AsideFiles::remove(*files, repository, goneAside); });
    done.insert(done.end(), untracked.begin(), untracked.end());
    orPutBack(replacedAside, [&] { restoreMoved(repository, head, indexAsHead, done, meanwhile, stop); });
    AsideFiles::remove(*files, repository, replacedAside);
    std::vector<std::string> emptied = groups.untracked;
    emptied.insert(emptied.end(), groups.toRemove.begin(), groups.toRemove.end());
    removeEmptiedFolders(repository, emptied, stop);
    for (const auto* group : {&untracked, &removed}) {
        for (const auto& path : *group) {
            if (presence(repository, path) != Presence::missing) meanwhile.standing.push_back(path);
        }
    }
}

std::vector<AsideFiles::Moved> SnapshotCommands::takeAside(const std::string& repository,
                                                           const std::string& reference,
                                                           const std::vector<std::string>& paths,
                                                           Meanwhile& meanwhile, std::stop_token stop) const {
    const std::vector<AsideFiles::Moved> moved = AsideFiles::move(*files, repository, paths);
    try {
        if (!moved.empty()) {
            const std::vector<WorkingFileBytes::Entry> found = AsideFiles::entries(
                executor, repository, moved, hexDigitsOf(executor, repository, reference, stop), false, stop);
            const TreeEntries held = entriesOf(executor, repository, reference, paths, stop, Entries::listed);
            std::unordered_set<std::string> changed;
            for (auto& entry : differing(found, held.listed)) changed.insert(std::move(entry.path));
            // Kept as they moved: stored now, then put in the recovery point.
            std::vector<AsideFiles::Moved> which;
            for (const auto& entry : moved) {
                if (changed.contains(entry.path)) which.push_back(entry);
            }
            if (!which.empty()) {
                const auto kept = AsideFiles::entries(executor, repository, which, 0, true, stop);
                keepInRecoveryPoint(repository, reference, kept, stop);
                for (const auto& entry : kept) meanwhile.kept.push_back(entry.path);
            }
        }
    } catch (...) {
        // Nothing is taken that is not kept: what moved goes back.
        AsideFiles::putBack(*files, repository, moved);
        throw;
    }
    return moved;
}

void SnapshotCommands::removeTaken(const std::string& repository, const DiscardGroups& groups,
                                   const std::vector<std::string>& removed, std::vector<std::string>& done,
                                   std::stop_token stop) const {
    // The untracked files are gone; their folders (a repository inside this
    // one) go to git's clean, which decides about them. "clean" cannot read
    // paths from its input: its paths go in groups.
    std::vector<std::string> folders;
    for (const auto& path : groups.untracked) {
        if (presence(repository, path) == Presence::folder) folders.push_back(path);
    }
    for (auto group : PathChunks::split(folders)) {
        executor.run(PathChunks::arguments({"clean", "-f", "-q", "--"}, group), repository, write::writingPaths(), stop);
        done.insert(done.end(), group.begin(), group.end());
    }
    // The added files are gone from the working tree: git takes them out
    // of the index alone, and a file made at one of the paths since stays.
    const std::unordered_set<std::string_view> gone(removed.begin(), removed.end());
    std::vector<std::string> withFolders;
    for (const auto& path : groups.toRemove) {
        if (!gone.contains(path)) withFolders.push_back(path);
    }
    const auto run = [&](const std::vector<std::string>& arguments, const std::vector<std::string>& paths) {
        if (paths.empty()) return;
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, arguments, paths, repository, write::writingPaths(), stop);
        });
    };
    run({"rm", "--cached", "-f", "-q"}, removed);
    run({"rm", "-f", "-q"}, withFolders);
    done.insert(done.end(), groups.toRemove.begin(), groups.toRemove.end());
}

namespace {

// Writes HEAD's versions of `paths` (the index holds them) where nothing
// stands, never replacing: git leaves a file made at a path since as it is
// ("already exists", exit code 1); those go to `standing`. A path git
// could not write for another reason fails as git did.
void createWhereNothingStands(const GitExecutor& executor, const std::string& repository,
                              const std::vector<std::string>& paths, std::chrono::milliseconds lockPatience,
                              std::vector<std::string>& standing, std::stop_token stop) {
    if (paths.empty()) return;
    GitExecutor::Options options = writingInput(nulSeparated(paths));
    options.allowedExitCodes = {0, 1};
    const core::ProcessResult written = patiently(lockPatience, [&] {
        return executor.run({"checkout-index", "-u", "-z", "--stdin"}, repository, options, stop);
    });
    // What git did not write differs from the index, by content: one that
    // stands there is another program's.
    auto listed = executor.run(PathScope::arguments({"diff", "--no-ext-diff", "--name-only", "-z"}, paths),
                               repository, PathScope::literal({}), stop);
    const std::unordered_set<std::string> wanted(paths.begin(), paths.end());
    bool failed = false;
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view piece) {
        const std::string path(piece);
        if (!wanted.contains(path)) return;
        if (presence(repository, path) == Presence::missing) {
            failed = true;
        } else {
            standing.push_back(path);
        }
    });
    if (failed && written.exitCode != 0) {
        throw core::GitError::commandFailed("git checkout-index -u -z --stdin", written.exitCode,
                                            written.stderrString());
    }
}

}  // namespace

void SnapshotCommands::restoreMoved(const std::string& repository, const TreeEntries& head, bool indexAsHead,
                                    std::vector<std::string>& done, Meanwhile& meanwhile, std::stop_token stop) const {
    if (!head.records.empty()) {
        if (!indexAsHead) {
            patiently(lockPatience, [&] {
                executor.run({"update-index", "-z", "--index-info"}, repository,
                             writingInput(core::toBytes(head.records)), stop);
            });
        }
        // A folder where HEAD holds a file (the recovery point holds what is
        // in it) gives way, as it always did.
        std::vector<std::string> created;
        std::vector<std::string> overFolders;
        for (const auto& path : head.files) {
            (presence(repository, path) == Presence::folder ? overFolders : created).push_back(path);
        }
        if (!overFolders.empty()) {
            patiently(lockPatience, [&] {
                executor.run({"checkout-index", "-f", "-u", "-z", "--stdin"}, repository,
                             writingInput(nulSeparated(overFolders)), stop);
            });
        }
        createWhereNothingStands(executor, repository, created, lockPatience, meanwhile.standing, stop);
        done.insert(done.end(), head.files.begin(), head.files.end());
    }
    // A path HEAD does not hold leaves the index; its file (if any) is gone
    // already. What is something else (a submodule, a folder) takes git's
    // restore.
    std::vector<std::string> rest = head.others;
    std::vector<std::string> unheld;
    for (const auto& path : head.absent) {
        (presence(repository, path) == Presence::folder ? rest : unheld).push_back(path);
    }
    if (!unheld.empty()) {
        patiently(lockPatience, [&] {
            executor.run({"update-index", "--force-remove", "-z", "--stdin"}, repository,
                         writingInput(nulSeparated(unheld)), stop);
        });
        done.insert(done.end(), unheld.begin(), unheld.end());
    }
    if (!rest.empty()) {
        patiently(lockPatience, [&] {
            write::runWithPathsOnInput(executor, {"restore", "--source=HEAD", "--staged", "--worktree"}, rest,
                                       repository, write::writingPaths(), stop);
        });
        done.insert(done.end(), rest.begin(), rest.end());
    }
}

void SnapshotCommands::keepInRecoveryPoint(const std::string& repository, const std::string& reference,
                                           const std::vector<WorkingFileBytes::Entry>& entries,
                                           std::stop_token stop) const {
    // The commit it names now, its parents and its message ("%P", NUL, "%B").
    const std::string was = write::trimmedOutput(
        executor.run({"rev-parse", "--verify", "--end-of-options", reference + "^{commit}"}, repository, stop));
    auto shown = executor.run({"show", "-s", "--format=%P%x00%B", "--end-of-options", was}, repository, stop);
    const std::string_view output = shown.stdoutBytes();
    const std::size_t end = std::min(output.find('\0'), output.size());
    const std::string records = recordsOf(entries);
    const WorkFolder folder(*files, "kept-");
    const TreeBuild build(folder.path() + "/index");
    executor.run({"read-tree", was}, repository, build.plain, stop);
    executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(records)), stop);
    const std::string tree = write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
    std::vector<std::string> arguments{"commit-tree", tree};
    bytes::forEachPiece(output.substr(0, end), ' ', [&](std::string_view parent) {
        std::string id(parent);
        while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) arguments.insert(arguments.end(), {"-p", id});
    });
    arguments.insert(arguments.end(), {"-F", "-"});
    GitExecutor::Options options = write::addingObjects(build.plain.environment);
    options.environment.erase("GIT_INDEX_FILE");
    options.stdin = core::toBytes(output.substr(std::min(end + 1, output.size())));
    const std::string commit = write::trimmedOutput(executor.run(arguments, repository, options, stop));
    // Only from the commit read: another writer's change to the ref fails
    // this one instead of being lost.
    executor.run({"update-ref", reference, commit, was}, repository, write::writing(), stop);
}

void SnapshotCommands::removeAsideLeftovers(const std::string& repository, const std::string& reference,
                                            const std::vector<std::string>& paths, std::stop_token stop) const {
    try {
        const std::vector<std::string> left = AsideFiles::leftBeside(*files, repository, paths);
        if (left.empty()) return;
        // Which path each stood at is not in its name: the one of its folder
        // where the recovery point holds it byte for byte. It goes back there
        // where nothing stands (the discard stopped before git wrote), and
        // goes where the recovery point holds it; any other stays.
        std::vector<AsideFiles::Moved> moved;
        for (const auto& aside : left) moved.push_back({aside, aside});
        const auto found = AsideFiles::entries(executor, repository, moved,
                                               hexDigitsOf(executor, repository, reference, stop), false, stop);
        const TreeEntries held = entriesOf(executor, repository, reference, paths, stop, Entries::listed);
        const auto folderOf = [](std::string_view path) {
            const std::size_t slash = path.rfind('/');
            return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
        };
        std::unordered_map<std::string, std::string> heldAt;
        for (const auto& entry : held.listed) heldAt[folderOf(entry.path) + entry.mode + " " + entry.id] = entry.path;
        for (std::size_t i = 0; i < found.size(); ++i) {
            const auto place = heldAt.find(folderOf(left[i]) + found[i].mode + " " + found[i].id);
            if (place == heldAt.end()) continue;
            const AsideFiles::Moved entry{place->second, left[i]};
            AsideFiles::putBack(*files, repository, {entry});
            AsideFiles::remove(*files, repository, {entry});
        }
    } catch (...) {
    }
}

void SnapshotCommands::keepMovedEdits(const std::string& repository, const std::string& reference,
                                      const std::vector<std::string>& paths,
                                      const std::vector<WorkingFileBytes::Entry>& moved, Guard& guard,
                                      std::stop_token stop) const {
    // A tree of what moved alone, set against what the discard left.
    std::string tree;
    {
        const WorkFolder folder(*files, "moved-");
        const TreeBuild build(folder.path() + "/index");
        executor.run({"read-tree", "--empty"}, repository, build.plain, stop);
        executor.run({"update-index", "-z", "--index-info"}, repository,
                     build.withInput(core::toBytes(recordsOf(moved))), stop);
        tree = write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
    }
    const std::vector<std::string> edited = changedSinceDiscard(repository, reference, tree, paths, stop);
    if (edited.empty()) return;
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    const std::unordered_set<std::string_view> editedSet(edited.begin(), edited.end());
    std::vector<WorkingFileBytes::Entry> kept;
    for (const auto& entry : moved) {
        const std::string_view* owner = wantedOwner(wanted, entry.path, Inside::counted);
        if (owner != nullptr && editedSet.contains(*owner)) kept.push_back(entry);
    }
    auto& outcome = guard.outcome;
    if (outcome.keptEdits) {
        // Where the kept edits hold it already, nothing more is kept.
        const TreeEntries held = entriesOf(executor, repository, *outcome.keptEdits, edited, stop, Entries::listed,
                                           Inside::counted);
        std::erase_if(kept, [&](const WorkingFileBytes::Entry& entry) {
            return std::find(held.listed.begin(), held.listed.end(), entry) != held.listed.end();
        });
        if (!kept.empty()) keepInRecoveryPoint(repository, *outcome.keptEdits, kept, stop);
    } else if (!kept.empty()) {
        outcome.keptEdits = makeOfEntries(repository, kept, guard.now, stop);
    }
    if (kept.empty()) return;
    std::unordered_set<std::string> named(outcome.editedPaths.begin(), outcome.editedPaths.end());
    for (const auto& path : edited) named.insert(path);
    outcome.editedPaths.clear();
    for (const auto& path : paths) {
        if (named.contains(path)) outcome.editedPaths.push_back(path);
    }
}

std::string SnapshotCommands::makeOfEntries(const std::string& repository,
                                            const std::vector<WorkingFileBytes::Entry>& entries, std::int64_t now,
                                            std::stop_token stop) const {
    auto located = executor.run({"rev-parse", "--verify", "-q", "HEAD^{commit}"}, repository, write::reading({0, 1}), stop);
    const std::string head = located.exitCode == 0 ? write::trimmedOutput(located) : std::string();
    const WorkFolder folder(*files, std::to_string(now) + "-kept-");
    const TreeBuild build(folder.path() + "/index");
    if (head.empty()) {
        executor.run({"read-tree", "--empty"}, repository, build.plain, stop);
    } else {
        executor.run({"read-tree", head}, repository, build.plain, stop);
    }
    executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(recordsOf(entries))),
                 stop);
    const std::string tree = write::trimmedOutput(executor.run({"write-tree"}, repository, build.plain, stop));
    std::vector<std::string> arguments{"commit-tree", tree};
    if (!head.empty()) arguments.insert(arguments.end(), {"-p", head});
    arguments.insert(arguments.end(), {"-m", std::string(snapshotMessage), "-m", std::string(ownBytesNote), "-m",
                                       std::string(indexAsHeadNote)});
    GitExecutor::Options options = write::addingObjects(build.plain.environment);
    options.environment.erase("GIT_INDEX_FILE");
    const std::string commit = write::trimmedOutput(executor.run(arguments, repository, options, stop));
    const std::string reference = "refs/tarv/snapshots/" + std::to_string(now) + "-" + commit.substr(0, 7);
    executor.run({"update-ref", reference, commit, ""}, repository, write::writing(), stop);
    return reference;
}

}  // namespace tarv::engine

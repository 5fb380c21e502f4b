#include "TarvEngine/Safety/SnapshotCommands.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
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

// The time a recovery point was made at, from its name
// ("refs/tarv/snapshots/<now>-<digits>"); 0 when it does not say.
std::int64_t madeAt(const std::string& reference) {
    const std::size_t slash = reference.rfind('/');
    const std::size_t dash = reference.find('-', slash == std::string::npos ? 0 : slash + 1);
    if (slash == std::string::npos || dash == std::string::npos) return 0;
    try {
        return std::stoll(reference.substr(slash + 1, dash - slash - 1));
    } catch (...) {
        return 0;
    }
}

// The length of the ids of "<mode> <type> <id>\t<path>" records; 0 for
// none.
std::size_t idLengthOf(std::string_view records) {
    const std::size_t tab = records.find('\t');
    const std::size_t space = tab == std::string_view::npos ? tab : records.rfind(' ', tab);
    return space == std::string_view::npos ? 0 : tab - space - 1;
}

// The names of ours in the folders of `paths`, relative to the repository;
// reached without following a link.
std::vector<std::string> leftBeside(const std::string& repository, const std::vector<std::string>& paths) {
    std::set<std::string> folders;
    for (const auto& path : paths) folders.insert(AsideFiles::folderOf(path));
    std::vector<std::string> left;
    for (const auto& folder : folders) {
        if (!folder.empty() && presence(repository, folder.substr(0, folder.size() - 1)) != Presence::folder) continue;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(repository + "/" + folder, error)) {
            const std::string name = entry.path().filename().string();
            if (AsideFiles::isAsideName(name)) left.push_back(folder + name);
        }
    }
    return left;
}

// Removes what stayed aside once git wrote; a name that cannot go stays
// (what it holds is kept) and is added to `left`.
void removeOrName(const core::FileStore& files, const std::string& repository,
                  const std::vector<AsideFiles::Moved>& moved, std::vector<std::string>& left) {
    for (const auto& entry : moved) {
        try {
            AsideFiles::remove(files, repository, {entry});
        } catch (...) {
            left.push_back(entry.aside);
        }
    }
}

// Whether a folder now at `path` is one a restored path of `restored`
// lies in (git made it for HEAD's file there): no other program's.
bool madeForRestored(const std::string& path, const std::vector<std::string>& restored) {
    const std::string inside = path + "/";
    return std::any_of(restored.begin(), restored.end(),
                       [&](const std::string& other) { return other.starts_with(inside); });
}

}  // namespace

void SnapshotCommands::discardListed(const std::string& repository, const std::vector<core::FileChange>& changes,
                                     const std::string& reference, std::vector<std::string>& done,
                                     Meanwhile& meanwhile, std::stop_token stop) const {
    const DiscardGroups groups = groupsOf(changes);
    // HEAD's entries first: what cannot be read there (before the first
    // commit) stops the discard before anything moves.
    const TreeEntries head = entriesOf(executor, repository, "HEAD", groups.toRestore, stop);
    const std::vector<std::string> untracked = notFolders(repository, groups.untracked);
    const std::vector<std::string> removed = notFolders(repository, groups.toRemove);
    std::vector<std::string> taken = untracked;
    taken.insert(taken.end(), removed.begin(), removed.end());
    // A folder where HEAD holds a file moves aside whole, in one rename,
    // and what is in it is judged as files are.
    taken.insert(taken.end(), head.files.begin(), head.files.end());
    for (const auto& path : notFolders(repository, head.absent)) taken.push_back(path);
    // What lies inside such a folder (its untracked files) moves with it.
    std::vector<std::string> folders;
    for (const auto& path : head.files) {
        if (presence(repository, path) == Presence::folder) folders.push_back(path + "/");
    }
    std::erase_if(taken, [&](const std::string& path) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& folder) { return path.starts_with(folder); });
    });
    const std::vector<AsideFiles::Moved> moved =
        takeAside(repository, reference, taken, idLengthOf(head.records), meanwhile, stop);
    // What moved stays aside until git's writes of its kind are done: a
    // discard that fails puts back what git has not written over (the
    // recovery point holds the rest). The removed files are done once git
    // took them out of the index, the others once it wrote HEAD's versions.
    std::unordered_set<std::string_view> gone(untracked.begin(), untracked.end());
    gone.insert(removed.begin(), removed.end());
    std::vector<AsideFiles::Moved> goneAside;
    std::vector<AsideFiles::Moved> replacedAside;
    for (const auto& entry : moved) (gone.contains(entry.path) ? goneAside : replacedAside).push_back(entry);
    // Runs `step`; when it fails, what is still aside goes back.
    const auto orPutBack = [&](const std::vector<AsideFiles::Moved>& aside, auto step) {
        try {
            step();
        } catch (...) {
            AsideFiles::putBack(*files, repository, aside);
            std::vector<std::string> ignored;
            removeOrName(*files, repository, aside, ignored);
            throw;
        }
    };
    orPutBack(moved, [&] { removeTaken(repository, groups, removed, done, stop); });
    removeOrName(*files, repository, goneAside, meanwhile.leftAside);
    done.insert(done.end(), untracked.begin(), untracked.end());
    orPutBack(replacedAside, [&] { restoreMoved(repository, head, done, meanwhile, stop); });
    // Once git wrote, what stayed aside goes; one that cannot is named, as
    // what another program wrote is.
    removeOrName(*files, repository, replacedAside, meanwhile.leftAside);
    std::vector<std::string> emptied = groups.untracked;
    emptied.insert(emptied.end(), groups.toRemove.begin(), groups.toRemove.end());
    removeEmptiedFolders(repository, emptied, stop);
    for (const auto* group : {&untracked, &removed}) {
        for (const auto& path : *group) {
            const Presence now = presence(repository, path);
            if (now == Presence::missing || (now == Presence::folder && madeForRestored(path, head.files))) continue;
            meanwhile.standing.push_back(path);
        }
    }
}

std::vector<AsideFiles::Moved> SnapshotCommands::setAside(const std::string& repository,
                                                          const std::vector<std::string>& paths) const {
    const std::vector<AsideFiles::Moved> named = AsideFiles::named(paths);
    if (beforeSettingAside && !named.empty()) beforeSettingAside(named);
    return AsideFiles::move(*files, repository, named);
}

std::size_t SnapshotCommands::hexDigitsOf(const std::string& repository, const std::string& reference,
                                          std::string_view known, std::stop_token stop) const {
    if (known.size() == 40 || known.size() == 64) return known.size();
    return write::trimmedOutput(
               executor.run({"rev-parse", "--verify", "--end-of-options", reference + "^{commit}"}, repository, stop))
        .size();
}

std::vector<AsideFiles::Moved> SnapshotCommands::takeAside(const std::string& repository,
                                                           const std::string& reference,
                                                           const std::vector<std::string>& paths,
                                                           std::size_t hexDigits, Meanwhile& meanwhile,
                                                           std::stop_token stop) const {
    const std::vector<AsideFiles::Moved> moved = setAside(repository, paths);
    try {
        if (!moved.empty()) {
            const TreeEntries held =
                entriesOf(executor, repository, reference, paths, stop, Entries::listed, Inside::counted);
            const std::size_t digits =
                hexDigits != 0 ? hexDigits
                               : hexDigitsOf(repository, reference, held.listed.empty() ? "" : held.listed.front().id, stop);
            const std::vector<WorkingFileBytes::Entry> found =
                AsideFiles::entries(executor, *files, repository, moved, digits, false, stop);
            std::unordered_set<std::string> changed;
            for (auto& entry : differing(found, held.listed)) changed.insert(std::move(entry.path));
            // Kept as they moved, in a recovery point of their own: the
            // discard's holds what the user chose to discard, and keeps it.
            std::vector<AsideFiles::Moved> which;
            for (const auto& entry : moved) {
                const std::string inside = entry.path + "/";
                if (std::any_of(changed.begin(), changed.end(), [&](const std::string& path) {
                        return path == entry.path || path.starts_with(inside);
                    })) {
                    which.push_back(entry);
                }
            }
            if (!which.empty()) {
                auto kept = AsideFiles::entries(executor, *files, repository, which, digits, true, stop);
                std::erase_if(kept, [&](const WorkingFileBytes::Entry& entry) { return !changed.contains(entry.path); });
                meanwhile.keptIn = makeOfEntries(repository, kept, madeAt(reference), stop);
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

// The paths of `wanted` that git's checkout-index (without -f) said it did
// not write because something stood there ("<path> already exists, no
// checkout", one for each); none when what it said is not only that.
std::optional<std::vector<std::string>> notWritten(std::string_view said,
                                                   const std::unordered_set<std::string>& wanted) {
    constexpr std::string_view ending = " already exists, no checkout\n";
    std::vector<std::string> paths;
    while (!said.empty()) {
        const std::size_t at = said.find(ending);
        if (at == std::string_view::npos) return std::nullopt;
        std::string path(said.substr(0, at));
        if (!wanted.contains(path)) return std::nullopt;
        paths.push_back(std::move(path));
        said.remove_prefix(at + ending.size());
    }
    return paths;
}

}  // namespace

void SnapshotCommands::writeHeadVersions(const std::string& repository, const TreeEntries& head,
                                         std::vector<std::string>& done, Meanwhile& meanwhile,
                                         std::stop_token stop) const {
    // HEAD's entries go into the user's index first (a write whose outcome
    // is lost after git wrote has left no change staged), then into an
    // index of their own and out from it: what the user's index holds
    // meanwhile (another program's add) decides nothing. Nothing is
    // replaced: git leaves a file made at a path since as it is ("already
    // exists", exit code 1); those are left standing, and named.
    patiently(lockPatience, [&] {
        executor.run({"update-index", "-z", "--index-info"}, repository, writingInput(core::toBytes(head.records)),
                     stop);
    });
    const WorkFolder folder(*files, "head-");
    const TreeBuild build(folder.path() + "/index");
    executor.run({"update-index", "-z", "--index-info"}, repository, build.withInput(core::toBytes(head.records)),
                 stop);
    GitExecutor::Options options = build.withInput(nulSeparated(head.files));
    options.readOnly = false;
    options.allowedExitCodes = {0, 1};
    const core::ProcessResult written =
        executor.run({"checkout-index", "-u", "-z", "--stdin"}, repository, options, stop);
    const std::unordered_set<std::string> wanted(head.files.begin(), head.files.end());
    std::optional<std::vector<std::string>> skipped =
        written.exitCode == 0 ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                              : notWritten(written.stderrString(), wanted);
    if (!skipped) {
        // What git did not write differs from HEAD's entry, by content: one
        // that stands there is another program's; a path with nothing there
        // failed as git did.
        skipped.emplace();
        auto listed = executor.run(PathScope::arguments({"diff-files", "--name-only", "-z"}, head.files), repository,
                                   build.naming, stop);
        bool failed = false;
        bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view piece) {
            const std::string path(piece);
            if (!wanted.contains(path)) return;
            if (presence(repository, path) == Presence::missing) {
                failed = true;
            } else {
                skipped->push_back(path);
            }
        });
        if (failed) {
            throw core::GitError::commandFailed("git checkout-index -u -z --stdin", written.exitCode,
                                                written.stderrString());
        }
    }
    meanwhile.standing.insert(meanwhile.standing.end(), skipped->begin(), skipped->end());
    done.insert(done.end(), head.files.begin(), head.files.end());
}

void SnapshotCommands::restoreMoved(const std::string& repository, const TreeEntries& head,
                                    std::vector<std::string>& done, Meanwhile& meanwhile, std::stop_token stop) const {
    if (!head.records.empty()) {
        writeHeadVersions(repository, head, done, meanwhile, stop);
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

std::vector<std::string> SnapshotCommands::settleSetAside(
    const std::string& repository, const std::string& reference,
    const std::vector<core::UnfinishedRestore::SetAside>& setAside, const std::vector<std::string>& paths,
    std::stop_token stop) const {
    std::vector<std::string> left;
    std::unordered_set<std::string> recorded;
    // Each name goes back to its own path where nothing stands there; the
    // others are judged below.
    std::vector<AsideFiles::Moved> standing;
    for (const auto& entry : setAside) {
        recorded.insert(entry.name);
        try {
            checkRestorable({entry.path});
        } catch (...) {
            continue;
        }
        const AsideFiles::Moved moved{entry.path, entry.name};
        if (presence(repository, entry.name) == Presence::missing) continue;
        if (presence(repository, entry.path) == Presence::missing) AsideFiles::putBack(*files, repository, {moved});
        if (presence(repository, entry.name) != Presence::missing) standing.push_back(moved);
    }
    // What stands at its path too may go where a ref holds it byte for byte
    // there: the recovery point, or HEAD of its moment (what the discard
    // wrote, what an undo took away).
    if (!standing.empty()) {
        std::vector<std::string> where;
        for (const auto& entry : standing) where.push_back(entry.path);
        std::vector<WorkingFileBytes::Entry> held;
        try {
            held = entriesOf(executor, repository, reference, where, stop, Entries::listed, Inside::counted).listed;
            if (const auto head = parentsOf(repository, reference, stop).head) {
                auto before = entriesOf(executor, repository, *head, where, stop, Entries::listed, Inside::counted);
                held.insert(held.end(), before.listed.begin(), before.listed.end());
            }
        } catch (const core::GitError&) {
            held.clear();
        }
        const std::size_t digits = held.empty() ? 0 : held.front().id.size();
        for (const auto& entry : standing) {
            bool keptElsewhere = false;
            try {
                const auto found = AsideFiles::entries(executor, *files, repository, {entry}, digits, false, stop);
                keptElsewhere = !found.empty() && std::all_of(found.begin(), found.end(), [&](const auto& one) {
                    return std::find(held.begin(), held.end(), one) != held.end();
                });
            } catch (...) {
            }
            std::vector<std::string> stays;
            if (keptElsewhere) removeOrName(*files, repository, {entry}, stays);
            if (!keptElsewhere || !stays.empty()) left.push_back(entry.aside);
        }
    }
    // Names of ours the record does not hold (an earlier program's, which
    // recorded none) are named, never guessed back into place.
    for (const auto& name : leftBeside(repository, paths)) {
        if (!recorded.contains(name)) left.push_back(name);
    }
    return left;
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

#include "TarvEngine/Commands/LeftWrites.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSettling.hpp"
#include "TarvEngine/Safety/ObjectFormat.hpp"
#include "TarvEngine/Commands/DiscardWrite.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Commands/UndoWrite.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

using namespace snapshots;

namespace {

// Whether the commit `revision` names is there.
bool there(const GitExecutor& executor, const std::string& repository, const std::string& revision,
           std::stop_token stop) {
    return executor
               .run({"rev-parse", "--verify", "-q", "--end-of-options", revision + "^{commit}"}, repository,
                    write::reading({0, 1, 128}), stop)
               .exitCode == 0;
}

// The names of ours in the folders of `paths` that `recorded` does not
// hold (an earlier program's, which recorded none): named, never guessed
// back into place. Reached without following a link.
std::vector<core::AsideCopy> unrecorded(const std::string& repository, const std::vector<std::string>& paths,
                                        const std::vector<core::AsideCopy>& recorded) {
    std::set<std::string> folders;
    for (const auto& path : paths) folders.insert(AsideFiles::folderOf(path));
    std::unordered_set<std::string> known;
    for (const auto& copy : recorded) known.insert(copy.name);
    std::vector<core::AsideCopy> left;
    for (const auto& folder : folders) {
        if (!folder.empty() && presence(repository, folder.substr(0, folder.size() - 1)) != Presence::folder) continue;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(repository + "/" + folder, error)) {
            const std::string name = folder + entry.path().filename().string();
            if (AsideFiles::isAsideName(entry.path().filename().string()) && !known.contains(name)) {
                left.push_back({"", name});
            }
        }
    }
    return left;
}

// What refs hold at `paths` (inside folders too): what may go of a name set
// aside there.
AsideSettling::Held heldAt(const GitExecutor& executor, const std::string& repository,
                           const std::vector<std::string>& refs, const std::vector<std::string>& paths,
                           std::stop_token stop) {
    AsideSettling::Held held;
    if (paths.empty()) return held;
    for (const auto& ref : refs) {
        try {
            auto listed = entriesOf(executor, repository, ref, paths, stop, Entries::listed, Inside::counted).listed;
            held.insert(held.end(), listed.begin(), listed.end());
        } catch (const core::GitError&) {
            // A point that is gone keeps nothing: what it held stays.
        }
    }
    return held;
}

// The keys "<mode> <id>\t<path>" of what `entries` hold at or inside
// `path`; a path added with "git add -N" (`intent`) counts as marked, not
// as what its entry holds.
std::set<std::string> keysAt(const std::vector<WorkingFileBytes::Entry>& entries, const std::string& path,
                             const std::vector<std::string>& intent) {
    std::set<std::string> keys;
    for (const auto& entry : entries) {
        if (entry.path != path && !entry.path.starts_with(path + "/")) continue;
        const bool marked = std::find(intent.begin(), intent.end(), entry.path) != intent.end();
        keys.insert(marked ? "intent\t" + entry.path : entry.mode + " " + entry.id + "\t" + entry.path);
    }
    return keys;
}

// Of `paths` (those a stopped discard set aside), the ones whose index
// entries stand as the discard leaves them (HEAD's of the point's moment,
// or none) where the user's index held something else: the discard's index
// went in, its git's keeper having finished it once the program was gone.
// Their files are discarded too, whatever step the record reached. Where
// the user's index held HEAD's version already, the index tells nothing and
// the path is not among them.
std::set<std::string> indexDiscarded(const GitExecutor& executor, const std::string& repository,
                                     const SnapshotCommands::Parents& parents, const std::vector<std::string>& paths,
                                     std::stop_token stop) {
    if (paths.empty() || (!parents.staged && parents.intentToAdd.empty())) return {};
    const auto listed = [&](const std::optional<std::string>& tree) {
        return tree ? entriesOf(executor, repository, *tree, paths, stop, Entries::listed, Inside::counted).listed
                    : std::vector<WorkingFileBytes::Entry>{};
    };
    const auto heads = listed(parents.head);
    const auto staged = parents.staged ? listed(parents.staged) : heads;
    std::vector<WorkingFileBytes::Entry> now;
    const auto index = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                                    PathScope::literal({}), stop);
    bytes::forEachPiece(index.stdoutBytes(), '\0', [&](std::string_view record) {
        // "<mode> <id> <stage>\t<path>"
        const std::size_t tab = record.find('\t');
        const std::size_t space = record.find(' ');
        if (tab == std::string_view::npos || space == std::string_view::npos || tab < space + 3) return;
        now.push_back({std::string(record.substr(0, space)), std::string(record.substr(space + 1, tab - space - 3)),
                       std::string(record.substr(tab + 1))});
    });
    std::set<std::string> discarded;
    for (const auto& path : paths) {
        const std::set<std::string> left = keysAt(heads, path, {});
        std::set<std::string> had = keysAt(staged, path, parents.intentToAdd);
        for (const auto& added : parents.intentToAdd) {
            if (added == path || added.starts_with(path + "/")) had.insert("intent\t" + added);
        }
        if (had != left && keysAt(now, path, parents.intentToAdd) == left) discarded.insert(path);
    }
    return discarded;
}

// Puts the found lists in the order of the paths.
std::vector<std::string> inOrder(const std::vector<std::string>& paths, const std::vector<std::string>& some) {
    std::vector<std::string> ordered;
    for (const auto& path : paths) {
        if (std::find(some.begin(), some.end(), path) != some.end()) ordered.push_back(path);
    }
    return ordered;
}

}  // namespace

bool LeftWrites::settle(const std::string& repository, const RestoreJournal& journal, core::UnfinishedRestore& found,
                        std::stop_token stop) const {
    // What the write left half made in the working tree goes.
    WorkingFileBytes::removeLeftovers(*files, repository, found.paths);
    std::vector<AsideFiles::Moved> moved;
    std::vector<std::string> where;
    for (const auto& copy : found.setAside) {
        try {
            SnapshotCommands::checkRestorable({copy.path});
        } catch (...) {
            continue;
        }
        moved.push_back({copy.path, copy.name});
        where.push_back(copy.path);
    }
    const bool pointThere = there(executor, repository, found.reference, stop);
    // What may go of a name: what the recovery point holds, a point the
    // write made besides, or HEAD of the point's moment.
    std::vector<std::string> refs;
    SnapshotCommands::Parents parents;
    if (pointThere) {
        refs.push_back(found.reference);
        parents = SnapshotCommands{executor, files}.parentsOf(repository, found.reference, stop);
        if (parents.head) refs.push_back(*parents.head);
    }
    refs.insert(refs.end(), found.kept.begin(), found.kept.end());
    const AsideSettling::Held held = heldAt(executor, repository, refs, where, stop);
    const std::size_t digits = hexDigits != 0 ? hexDigits : ObjectFormat::hexDigits(executor, repository, stop);
    // A discard whose index went in is done at those paths: what it set
    // aside there does not go back.
    std::set<std::string> completed;
    if (pointThere && found.step == core::UnfinishedRestore::Step::discard) {
        completed = indexDiscarded(executor, repository, parents, where, stop);
    }
    bool putBack = false;
    std::vector<core::AsideCopy> copies = AsideSettling::settle(
        repository, moved, AsideFiles::read(repository, moved, digits), completed, held, &putBack);
    if (putBack) write::refreshStatData(executor, repository, stop);
    const auto earlier = unrecorded(repository, found.paths, found.setAside);
    found.leftAside = copies;
    found.leftAside.insert(found.leftAside.end(), earlier.begin(), earlier.end());
    // What the record keeps naming from now on: the copies that stay.
    core::UnfinishedRestore kept = found;
    kept.setAside = copies;
    // Copies an earlier write left, named once already: they stay named.
    if (found.onlyCopies || !pointThere) {
        journal.keepCopies(kept);
        return false;
    }
    // What each path holds now.
    std::vector<std::string> pending;
    const DiscardWrite discard{executor, files, "", digits};
    const DiscardWrite::Found now = discard.found(repository, found.reference, found.paths, stop);
    if (found.step == core::UnfinishedRestore::Step::discard) {
        found.done = now.discarded;
        found.untouched = now.untouched;
        found.othersStanding = now.others;
        found.replaced = inOrder(found.paths, now.replaced);
    } else {
        // An undo: brought back (what the point holds), still as the
        // discard left it, or another program's.
        found.done = UndoWrite{executor, files, ""}.restoredOf(repository, found.reference, found.paths, stop);
        // Files brought back whose index the undo had not given back yet:
        // not done, and `u` finishes them.
        const auto parents = SnapshotCommands{executor, nullptr}.parentsOf(repository, found.reference, stop);
        pending = UndoWrite::indexPending(executor, repository, parents, found.done, stop);
        std::erase_if(found.done, [&](const std::string& path) {
            return std::find(pending.begin(), pending.end(), path) != pending.end();
        });
        found.untouched = pending;
        found.indexPending = pending;
        for (const auto& path : found.paths) {
            if (std::find(pending.begin(), pending.end(), path) != pending.end()) continue;
            if (std::find(found.done.begin(), found.done.end(), path) != found.done.end()) continue;
            const bool asLeft = std::find(now.discarded.begin(), now.discarded.end(), path) != now.discarded.end();
            (asLeft ? found.untouched : found.othersStanding).push_back(path);
        }
    }
    found.done = inOrder(found.paths, found.done);
    found.untouched = inOrder(found.paths, found.untouched);
    found.othersStanding = inOrder(found.paths, found.othersStanding);
    found.finished = found.step == core::UnfinishedRestore::Step::discard && found.done.size() == found.paths.size();
    // Nothing left to finish (all of it done, or none of it): said once.
    // Otherwise the record stays, for `u` to finish the write.
    const bool settled = pending.empty() && found.replaced.empty() &&
                         (found.done.size() == found.paths.size() || found.untouched.size() == found.paths.size());
    if (settled) {
        journal.keepCopies(kept);
    } else {
        journal.keepUnfinished(kept);
    }
    return true;
}

}  // namespace tarv::engine

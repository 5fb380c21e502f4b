#include "TarvEngine/Commands/LeftWrites.hpp"

#include <algorithm>
#include <filesystem>
#include <set>
#include <unordered_set>

#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSettling.hpp"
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
    if (pointThere) {
        refs.push_back(found.reference);
        if (const auto head = SnapshotCommands{executor, files}.parentsOf(repository, found.reference, stop).head) {
            refs.push_back(*head);
        }
    }
    refs.insert(refs.end(), found.kept.begin(), found.kept.end());
    const AsideSettling::Held held = heldAt(executor, repository, refs, where, stop);
    const std::size_t digits = held.empty() ? 40 : held.front().id.size();
    bool putBack = false;
    std::vector<core::AsideCopy> copies =
        AsideSettling::settle(repository, moved, AsideFiles::read(repository, moved, digits), {}, held, &putBack);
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
    const DiscardWrite discard{executor, files, ""};
    const DiscardWrite::Found now = discard.found(repository, found.reference, found.paths, stop);
    if (found.step == core::UnfinishedRestore::Step::discard) {
        found.done = now.discarded;
        found.untouched = now.untouched;
        found.othersStanding = now.others;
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
    const bool settled = pending.empty() && (found.done.size() == found.paths.size() ||
                                              found.untouched.size() == found.paths.size());
    if (settled) {
        journal.keepCopies(kept);
    } else {
        journal.keepUnfinished(kept);
    }
    return true;
}

}  // namespace tarv::engine

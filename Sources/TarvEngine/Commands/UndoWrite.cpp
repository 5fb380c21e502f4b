#include "TarvEngine/Commands/UndoWrite.hpp"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSettling.hpp"
#include "TarvEngine/Safety/IntentToAdd.hpp"
#include "TarvEngine/Safety/ObjectFormat.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngine/Safety/RecoveryPointWriter.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// The undo of a discard, step by step in the order it runs (see UndoWrite).
namespace tarv::engine {

using namespace snapshots;

namespace {

using Entry = WorkingFileBytes::Entry;

// "<mode> <id>\t<path>" records, NUL-ended.
std::string recordsOf(const std::vector<Entry>& entries) {
    std::string records;
    for (const auto& entry : entries) {
        records.append(entry.mode).append(" ").append(entry.id).append("\t").append(entry.path).push_back('\0');
    }
    return records;
}

// Whether `path` is one of `paths` or lies inside one of them.
bool withinAny(std::string_view path, const std::unordered_set<std::string_view>& paths) {
    if (paths.contains(path)) return true;
    for (std::size_t slash = path.rfind('/'); slash != std::string_view::npos && slash > 0;
         slash = path.rfind('/', slash - 1)) {
        if (paths.contains(path.substr(0, slash))) return true;
    }
    return false;
}

// The records "<mode> <id> <stage>\t<path>" of the index `executor` reads
// (the user's, or the one its GIT_INDEX_FILE names) at or inside `paths`,
// NUL-ended, in the index's order; with `namesOnly`, the paths alone.
std::vector<std::string> indexEntriesAt(const GitExecutor& executor, const std::string& repository,
                                        const std::vector<std::string>& paths, bool namesOnly,
                                        std::stop_token stop) {
    std::vector<std::string> entries;
    if (paths.empty()) return entries;
    std::vector<std::string> arguments{"ls-files", "-z"};
    if (!namesOnly) arguments.emplace_back("-s");
    const auto listed = executor.run(PathScope::arguments(arguments, paths), repository,
                                     PathScope::literal(write::privately()), stop);
    const std::unordered_set<std::string_view> wanted(paths.begin(), paths.end());
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        const std::size_t tab = namesOnly ? std::string_view::npos : record.find('\t');
        const std::string_view path = namesOnly ? record : tab == std::string_view::npos ? "" : record.substr(tab + 1);
        if (!path.empty() && withinAny(path, wanted)) entries.emplace_back(record);
    });
    return entries;
}

// One undo under way: what it read, moved and wrote so far.
class Undo {
public:
    Undo(const GitExecutor& executor, const std::shared_ptr<core::FileStore>& files, const std::string& repository,
         const std::string& reference, const std::vector<std::string>& paths, RestoreJournal& journal,
         std::stop_token stop)
        : executor_(executor),
          files_(files),
          repository_(repository),
          reference_(reference),
          paths_(paths),
          journal_(journal),
          stop_(stop) {}

    // 1. What the recovery point holds, and what the discard stood on; a
    // path or entry git would not check out refuses the undo here.
    void read() {
        SnapshotCommands::checkRestorable(paths_);
        const SnapshotCommands snapshots{executor_, files_};
        parents_ = snapshots.parentsOf(repository_, reference_, stop_);
        point_ = entriesOf(executor_, repository_, reference_, paths_, stop_, Entries::listed, Inside::counted);
        SnapshotCommands::checkRecords(point_.records);
        SnapshotCommands::checkRecords(point_.otherRecords);
        if (parents_.head) {
            left_ = entriesOf(executor_, repository_, *parents_.head, paths_, stop_, Entries::listed, Inside::counted);
        }
        digits_ = !point_.listed.empty() ? point_.listed.front().id.size()
                  : parents_.head        ? parents_.head->size()
                                         : 0;
    }

    // Whether the undo gives staged versions back into the index.
    bool changesIndex() const { return parents_.staged.has_value() || !parents_.intentToAdd.empty(); }

    // 2. Under the index's lock: where the undo gives staged versions back,
    // the user's entries at its paths as they stand before it writes.
    void readIndex() {
        if (!changesIndex()) return;
        indexBefore_ = indexEntriesAt(executor_, repository_, paths_, false, stop_);
    }

    // 3. The record, then what the undo replaces or removes moved aside.
    void move() {
        journal_.begin({core::UnfinishedRestore::Step::undo, reference_, paths_});
        if (const auto mark = journal_.ownerDescriptor()) executor_.heldDescriptors.push_back(*mark);
        std::vector<std::string> taken;
        std::set<std::string> seen;
        const auto take = [&](const std::string& path) {
            if (presence(repository_, path) != Presence::missing && seen.insert(path).second) taken.push_back(path);
        };
        for (const auto& path : paths_) {
            const bool holdsInside = std::any_of(point_.listed.begin(), point_.listed.end(), [&](const Entry& entry) {
                return entry.path != path && inside(entry.path, path);
            });
            // A folder the recovery point has files inside stays; what is
            // in the way of those files moves below.
            if (!(holdsInside && presence(repository_, path) == Presence::folder)) take(path);
        }
        for (const auto& entry : point_.listed) {
            // A file or link where one of the entry's folders belongs is in
            // its way too.
            for (std::size_t slash = entry.path.find('/'); slash != std::string::npos;
                 slash = entry.path.find('/', slash + 1)) {
                const std::string folder = entry.path.substr(0, slash);
                if (presence(repository_, folder) == Presence::other) take(folder);
            }
            take(entry.path);
        }
        // Whatever fails here puts back what moved: nothing changed.
        moved_ = AsideFiles::takeAside(*files_, repository_, std::move(taken), journal_);
        moveDone_ = true;
    }

    // 4. What moved, read: what is neither what the discard left nor what
    // the undo writes is an edit made since, kept first; a file still being
    // written goes back and is left.
    void readMoved(std::int64_t now) {
        if (moved_.empty()) return;
        found_ = AsideFiles::read(repository_, moved_, digits());
        for (const auto& one : found_) {
            if (one.entry) stoodBefore_.push_back(*one.entry);
        }
        std::vector<AsideFiles::Found> unknown;
        for (const auto& one : found_) {
            if (one.what == AsideFiles::Found::What::changing) {
                leaveAsItIs(ownerOf(one));
            } else if (one.entry && holds(point_.listed, *one.entry)) {
                safe_.push_back(*one.entry);
            } else if (one.entry) {
                unknown.push_back(one);
            }
        }
        std::vector<AsideFiles::Found> edits = notAsCheckedOut(unknown);
        if (!edits.empty()) keepEdits(edits, now);
    }

    // 5. The recovery point's files where nothing stands: a path another
    // program wrote meanwhile (or where it put something in the way) stays
    // as it wrote it. Nothing is removed here: what the undo replaces or
    // removes went aside in step 3.
    void writeFiles() {
        std::vector<Entry> entries;
        for (const auto& entry : point_.listed) {
            if (!leftAlone(entry.path)) entries.push_back(entry);
        }
        std::vector<std::string> standing;
        if (parents_.ownBytes) {
            WorkingFileBytes{executor_, files_}.writeWhereNothingStands(repository_, entries, standing, stop_);
        } else {
            checkoutWhereNothingStands(entries, standing);
        }
        for (const auto& path : standing) othersStanding_.push_back(ownerPath(path));
        for (const auto& path : paths_) {
            const bool blocked = std::any_of(othersStanding_.begin(), othersStanding_.end(), [&](const std::string& other) {
                return inside(path, other) || inside(other, path);
            });
            if (!leftAlone(path) && !blocked) completed_.insert(path);
        }
    }

    // 6. What was set aside goes where it is kept elsewhere, or back; the
    // folders the undo emptied go.
    std::vector<core::AsideCopy> settle() {
        AsideSettling::Held held = safe_;
        held.insert(held.end(), keptEntries_.begin(), keptEntries_.end());
        auto copies = AsideSettling::settle(repository_, moved_, found_, completed_, held);
        removeEmptiedFolders();
        return copies;
    }

    // 7. The staged versions into the copy of the index where its entry is
    // still what the discard left (an entry changed since is later work),
    // the paths added with "git add -N" marked again, and the stat data of
    // the files at the undo's paths recorded where they hold what their
    // entries hold (written, or renamed back into place); the copy then
    // becomes the user's index. Where the undo has nothing to give back nor
    // to refresh, the user's index stays as it is.
    void writeIndex(CommitIndex& index) {
        const SnapshotCommands snapshots{executor_, files_};
        std::vector<std::string> paths;
        for (const auto& path : paths_) {
            if (!leftAlone(path)) paths.push_back(path);
        }
        std::string overlay;
        if (parents_.staged) {
            const std::vector<std::string> untouched = snapshots.indexAsDiscardLeft(repository_, parents_.head, paths, stop_);
            if (!untouched.empty()) {
                const TreeEntries staged = entriesOf(executor_, repository_, *parents_.staged, untouched, stop_);
                overlay = staged.records + staged.otherRecords;
                const std::string removal = ObjectFormat::removal(digits());
                for (const auto& path : staged.absent) (overlay += removal).append(path).push_back('\0');
            }
        }
        GitExecutor copy = executor_;
        for (const auto& [key, value] : index.environment()) copy.extraEnvironment[key] = value;
        if (!overlay.empty()) {
            GitExecutor::Options laying = write::privately(index.environment());
            laying.stdin = core::toBytes(overlay);
            copy.run({"update-index", "-z", "--index-info"}, repository_, laying, stop_);
        }
        if (!parents_.intentToAdd.empty()) IntentToAdd::addBack(copy, repository_, parents_.intentToAdd, stop_);
        const std::vector<std::string> tracked = indexEntriesAt(copy, repository_, touchedPaths(), true, stop_);
        if (overlay.empty() && parents_.intentToAdd.empty() && tracked.empty()) {
            indexRefreshed_ = true;
            return;
        }
        // Recorded by the git whose keeper puts the copy in place once it
        // has ended (where the copy holds none of the paths, the git that
        // lays nothing more over it).
        index.prepareIndexOnly();
        const GitExecutor held = index.executorAlsoHolding(executor_);
        const auto run = index.runGit([&] {
            if (tracked.empty()) {
                GitExecutor::Options laying = write::writing();
                laying.environment = index.environment();
                laying.stdin = core::Bytes{};
                laying.afterward = index.finishingStep();
                held.run({"update-index", "-z", "--index-info"}, repository_, laying, stop_);
                return;
            }
            GitExecutor::Options refreshing = write::writingPaths({0, 1});
            refreshing.environment.merge(index.environment());
            refreshing.afterward = index.finishingStep();
            write::runWithPathsOnInput(held, {"add", "--refresh"}, tracked, repository_, refreshing, stop_);
        });
        index.finish(run.ending);
        indexRefreshed_ = !run.failure;
        if (run.failure) failure_ = run.failure;
    }

    // Once the user's index is let go: where the undo stopped before its
    // index's git recorded the stat data of what it wrote or put back, they
    // are recorded now in the user's index, at those paths alone, as `git
    // status` records them. An index another program has locked meanwhile
    // is left as it is, and so is one git cannot refresh: the ending is
    // still told from what the undo finds.
    void refreshWhereLeft() {
        if (indexRefreshed_ || !moveDone_) return;
        try {
            const std::vector<std::string> tracked =
                indexEntriesAt(executor_, repository_, touchedPaths(), true, std::stop_token{});
            write::runWithPathsOnInput(executor_, {"add", "--refresh"}, tracked, repository_, write::writingPaths({0, 1}),
                                       std::stop_token{});
        } catch (...) {
        }
    }

    // 8. What each path holds at the end, files and index.
    UndoEnding say(std::vector<core::AsideCopy> copies) {
        UndoEnding ending;
        ending.paths = paths_;
        ending.keptEdits = keptEdits_;
        ending.editedPaths = editedPaths_;
        ending.copies = std::move(copies);
        ending.failure = failure_;
        ending.othersStanding = othersStanding_;
        for (const auto& path : leftPaths_) {
            if (std::find(ending.othersStanding.begin(), ending.othersStanding.end(), path) ==
                ending.othersStanding.end()) {
                ending.othersStanding.push_back(path);
            }
        }
        // Read at the end: another program may have written a path, or its
        // index entry, after the undo wrote it.
        // The index first, the files last: what git reads cannot hide a
        // file written after it.
        try {
            const auto pending = UndoWrite::indexPending(executor_, repository_, parents_, paths_, std::stop_token{});
            for (const auto& path : paths_) {
                if (std::find(pending.begin(), pending.end(), path) == pending.end() &&
                    AsideFiles::standsAs(repository_, path, point_.listed, digits())) {
                    ending.restored.push_back(path);
                }
            }
        } catch (...) {
            ending.restored.clear();
            for (const auto& path : paths_) {
                if (completed_.contains(path)) ending.restored.push_back(path);
            }
        }
        for (const auto& path : paths_) {
            if (std::find(ending.restored.begin(), ending.restored.end(), path) == ending.restored.end()) {
                ending.notRestored.push_back(path);
            }
        }
        std::erase_if(ending.othersStanding, [&](const std::string& path) {
            return std::find(ending.restored.begin(), ending.restored.end(), path) != ending.restored.end();
        });
        ending.wroteNothing = failure_ && ending.copies.empty() && standsAsBefore();
        return ending;
    }

    void failed(std::exception_ptr failure) { failure_ = std::move(failure); }

private:
    static bool holds(const std::vector<Entry>& entries, const Entry& entry) {
        return std::find(entries.begin(), entries.end(), entry) != entries.end();
    }

    // The path of the undo `path` belongs to (itself, or a folder of it).
    std::string ownerPath(const std::string& path) const {
        for (const auto& owner : paths_) {
            if (inside(path, owner)) return owner;
        }
        return path;
    }

    // The paths whose files the undo may have written or renamed: its own,
    // and every name it took aside (back in place, or replaced).
    std::vector<std::string> touchedPaths() const {
        std::vector<std::string> paths = paths_;
        for (const auto& entry : moved_) {
            if (std::find(paths.begin(), paths.end(), entry.path) == paths.end()) paths.push_back(entry.path);
        }
        return paths;
    }

    // Whether everything the undo takes aside or writes stands as it stood
    // before it, read now: each name that moved holds again what was read
    // in it at its path, nothing stands where nothing stood, and the
    // user's entries at the paths are those read before (where the undo
    // gives staged versions back; elsewhere it lays no entry). A move that
    // failed put back what it moved, and nothing was written after it.
    bool standsAsBefore() const {
        if (!moveDone_) return true;
        std::vector<std::string> places;
        for (const auto& entry : moved_) places.push_back(entry.path);
        for (const auto& entry : point_.listed) {
            const bool movedThere = std::any_of(moved_.begin(), moved_.end(), [&](const AsideFiles::Moved& one) {
                return inside(entry.path, one.path);
            });
            if (!movedThere) places.push_back(entry.path);
        }
        for (const auto& place : places) {
            if (!AsideFiles::standsAs(repository_, place, stoodBefore_, digits())) return false;
        }
        if (!changesIndex()) return true;
        try {
            return indexEntriesAt(executor_, repository_, paths_, false, std::stop_token{}) == indexBefore_;
        } catch (...) {
            return false;
        }
    }

    // The moved entry `one` lies in (its top-level name).
    const AsideFiles::Moved* ownerOf(const AsideFiles::Found& one) const {
        for (const auto& entry : moved_) {
            if (inside(one.moved.aside, entry.aside)) return &entry;
        }
        return nullptr;
    }

    bool leftAlone(const std::string& path) const {
        return std::any_of(leftPaths_.begin(), leftPaths_.end(),
                           [&](const std::string& left) { return inside(path, left) || inside(left, path); });
    }

    // Another program writes `entry`'s file now: it goes back where it
    // stood, and the undo leaves that path alone.
    void leaveAsItIs(const AsideFiles::Moved* entry) {
        if (entry == nullptr) return;
        AsideFiles::returnToPath(repository_, *entry);
        leftPaths_.insert(ownerPath(entry->path));
        std::erase_if(found_, [&](const AsideFiles::Found& one) { return inside(one.moved.aside, entry->aside); });
    }

    // Of `unknown` (not what the point holds), those that are not what a
    // checkout of HEAD's entry of that moment writes at their path either
    // (filters and line endings applied; a link: the same link): the edits.
    // The others are what the discard left, and go to `safe_`.
    std::vector<AsideFiles::Found> notAsCheckedOut(const std::vector<AsideFiles::Found>& unknown) {
        std::unordered_map<std::string, const Entry*> leftByPath;
        for (const auto& entry : left_.listed) leftByPath.emplace(entry.path, &entry);
        std::vector<AsideFiles::Found> edits;
        std::vector<const Entry*> files;
        for (const auto& one : unknown) {
            const auto left = leftByPath.find(one.entry->path);
            if (left != leftByPath.end() && left->second->mode == "120000" && *left->second == *one.entry) {
                safe_.push_back(*one.entry);
            } else if (left == leftByPath.end() || left->second->mode == "120000" ||
                       one.entry->mode != left->second->mode) {
                edits.push_back(one);
            } else {
                files.push_back(left->second);
            }
        }
        const std::unordered_map<std::string, std::string> written = checkedOutIds(files);
        for (const auto& one : unknown) {
            const auto id = written.find(one.entry->path);
            if (id == written.end()) continue;
            if (id->second == one.entry->id) {
                safe_.push_back(*one.entry);
            } else {
                edits.push_back(one);
            }
        }
        return edits;
    }

    // The ids of the bytes a checkout writes for each of `entries` (regular
    // files of HEAD of that moment), by path: one git each for a few, one
    // checkout into a folder of the program's own for more. One git cannot
    // give (its object lost, a filter failing) is not there: it counts as
    // an edit, and is kept.
    std::unordered_map<std::string, std::string> checkedOutIds(const std::vector<const Entry*>& entries) {
        std::unordered_map<std::string, std::string> ids;
        if (entries.size() <= comparedAlone) {
            for (const Entry* entry : entries) {
                try {
                    const auto bytes = executor_.run({"cat-file", "--filters", "--path=" + entry->path, entry->id},
                                                     repository_, stop_);
                    if (auto id = ObjectHash::idOf("blob", bytes.stdoutBytes(), digits())) ids.emplace(entry->path, *id);
                } catch (const core::GitError&) {
                }
            }
            return ids;
        }
        std::vector<Entry> records;
        for (const Entry* entry : entries) records.push_back(*entry);
        try {
            const WorkFolder work(*files_, "check-");
            const TreeBuild build(work.path() + "/index");
            executor_.run({"update-index", "-z", "--index-info"}, repository_,
                          build.withInput(core::toBytes(recordsOf(records))), stop_);
            executor_.run({"checkout-index", "-a", "--prefix=" + work.path() + "/files/"}, repository_, build.plain,
                          stop_);
            for (const auto& entry : records) {
                if (auto found = AsideFiles::entryAt(work.path() + "/files", entry.path, digits())) {
                    ids.emplace(entry.path, found->id);
                }
            }
        } catch (const core::GitError&) {
        }
        return ids;
    }

    // Edits made since the discard, kept as they moved in a recovery point
    // of the undo's own.
    void keepEdits(std::vector<AsideFiles::Found> edits, std::int64_t now) {
        AsideFiles::store(executor_, *files_, repository_, edits, stop_);
        std::vector<Entry> entries;
        for (const auto& one : edits) {
            if (!one.entry) {
                leaveAsItIs(ownerOf(one));
                continue;
            }
            entries.push_back(*one.entry);
            const std::string owner = ownerPath(one.entry->path);
            if (std::find(editedPaths_.begin(), editedPaths_.end(), owner) == editedPaths_.end()) {
                editedPaths_.push_back(owner);
            }
        }
        if (entries.empty()) return;
        keptEdits_ = RecoveryPointWriter{executor_, files_}.ofEntries(repository_, entries, now, stop_);
        keptEntries_ = entries;
        journal_.recordKept(*keptEdits_);
        // In the order of the undo's paths; a name kept that is none of
        // them (a link or a file where one of their folders belongs) after
        // them, by its own path.
        std::vector<std::string> ordered;
        for (const auto& path : paths_) {
            if (std::find(editedPaths_.begin(), editedPaths_.end(), path) != editedPaths_.end()) ordered.push_back(path);
        }
        for (const auto& path : editedPaths_) {
            if (std::find(ordered.begin(), ordered.end(), path) == ordered.end()) ordered.push_back(path);
        }
        editedPaths_ = std::move(ordered);
    }

    // An older recovery point, of files as git added them: written through
    // its filters by git, from an index of its own, never over anything.
    void checkoutWhereNothingStands(const std::vector<Entry>& entries, std::vector<std::string>& standing) {
        if (entries.empty()) return;
        const WorkFolder folder(*files_, "undo-");
        const TreeBuild build(folder.path() + "/index");
        executor_.run({"update-index", "-z", "--index-info"}, repository_,
                      build.withInput(core::toBytes(recordsOf(entries))), stop_);
        GitExecutor::Options options = write::writing({0, 1});
        options.environment = build.plain.environment;
        const auto written = executor_.run({"checkout-index", "-a"}, repository_, options, stop_);
        for (auto& path : notCheckedOut(written.stderrBytes()).paths) standing.push_back(std::move(path));
        if (written.exitCode != 0 && standing.empty()) {
            throw core::GitError::commandFailed("git checkout-index -a", written.exitCode, written.stderrString());
        }
    }

    // The folders on the way to the paths the undo removed (the recovery
    // point holds nothing there) that are empty now and in which the point
    // holds nothing either: where the user had none.
    void removeEmptiedFolders() {
        std::set<std::string, std::greater<>> folders;
        for (const auto& path : point_.absent) {
            if (!completed_.contains(path)) continue;
            for (std::size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
                 slash = path.rfind('/', slash - 1)) {
                folders.insert(path.substr(0, slash));
            }
        }
        for (const auto& folder : folders) {
            const bool held = std::any_of(point_.listed.begin(), point_.listed.end(),
                                          [&](const Entry& entry) { return inside(entry.path, folder); });
            if (!held) files_->removeEmptyFolderInWorkingTree(repository_, folder);
        }
    }

    GitExecutor executor_;
    std::shared_ptr<core::FileStore> files_;
    const std::string& repository_;
    const std::string& reference_;
    const std::vector<std::string>& paths_;
    RestoreJournal& journal_;
    std::stop_token stop_;

    SnapshotCommands::Parents parents_;
    TreeEntries point_;
    TreeEntries left_;
    // The length of the repository's ids: that of an id at hand, else read
    // from git when first needed (a point and a HEAD that hold none).
    mutable std::size_t digits_ = 0;
    std::size_t digits() const {
        if (digits_ == 0) digits_ = ObjectFormat::hexDigits(executor_, repository_, stop_);
        return digits_;
    }
    std::vector<AsideFiles::Moved> moved_;
    std::vector<AsideFiles::Found> found_;
    // What moved that a ref holds, or a checkout of HEAD's of that moment
    // writes: nothing of it is lost when it goes.
    std::vector<Entry> safe_;
    std::vector<Entry> keptEntries_;
    std::optional<std::string> keptEdits_;
    std::vector<std::string> editedPaths_;
    std::vector<std::string> othersStanding_;
    std::set<std::string> leftPaths_;
    std::set<std::string> completed_;
    // The user's entries at the paths before the undo wrote (where it gives
    // staged versions back), read under the lock.
    std::vector<std::string> indexBefore_;
    // What stood at the names that moved, each entry with its path.
    std::vector<Entry> stoodBefore_;
    // Whether everything to take aside was taken (the undo writes nothing
    // before), and whether the index's own git recorded the stat data of
    // what the undo wrote or put back.
    bool moveDone_ = false;
    bool indexRefreshed_ = false;
    std::exception_ptr failure_;
};

}  // namespace

UndoEnding UndoWrite::run(const std::string& repository, const std::string& reference,
                          const std::vector<std::string>& paths, std::int64_t now, RestoreJournal& journal,
                          std::stop_token stop) const {
    Undo undo(executor_, files_, repository, reference, paths, journal, stop);
    undo.read();
    // 2. The user's index, locked before anything moves and until the
    // undo's index is in place: no tracked file is aside while another
    // program's git could stage, commit or stash its absence.
    std::optional<CommitIndex> index;
    index.emplace(executor_, repository, std::nullopt, stop, CommitIndex::Start::userIndex, gitDirectory_, false);
    undo.readIndex();
    bool filesDone = false;
    try {
        undo.move();
        undo.readMoved(now);
        undo.writeFiles();
        filesDone = true;
    } catch (...) {
        undo.failed(std::current_exception());
    }
    std::vector<core::AsideCopy> copies = undo.settle();
    if (filesDone) {
        try {
            undo.writeIndex(*index);
        } catch (...) {
            undo.failed(std::current_exception());
        }
    }
    // Where the index's git did not run, the user's index is let go as it
    // was, and what the undo wrote or put back gets its stat data then.
    index.reset();
    undo.refreshWhereLeft();
    return undo.say(std::move(copies));
}

std::vector<std::string> UndoWrite::restoredOf(const std::string& repository, const std::string& reference,
                                               const std::vector<std::string>& paths, std::stop_token stop) const {
    const TreeEntries point = entriesOf(executor_, repository, reference, paths, stop, Entries::listed, Inside::counted);
    const std::size_t digits =
        point.listed.empty() ? ObjectFormat::hexDigits(executor_, repository, stop) : point.listed.front().id.size();
    std::vector<std::string> restored;
    for (const auto& path : paths) {
        if (AsideFiles::standsAs(repository, path, point.listed, digits)) restored.push_back(path);
    }
    return restored;
}

std::vector<std::string> UndoWrite::indexPending(const GitExecutor& executor, const std::string& repository,
                                                 const SnapshotCommands::Parents& parents,
                                                 const std::vector<std::string>& paths, std::stop_token stop) {
    if (paths.empty() || (!parents.staged && parents.intentToAdd.empty())) return {};
    std::vector<Entry> want;
    if (parents.staged) {
        want = entriesOf(executor, repository, *parents.staged, paths, stop, Entries::listed, Inside::counted).listed;
    }
    // Where nothing was staged (the staged version is HEAD's of that
    // moment) the undo gives no entry back: the index is the user's there
    // while it stages nothing against HEAD (another program may have
    // committed the path meanwhile).
    std::vector<Entry> heads;
    std::vector<std::string> stagedNow;
    if (parents.staged && parents.head) {
        heads = entriesOf(executor, repository, *parents.head, paths, stop, Entries::listed, Inside::counted).listed;
        const auto differing =
            executor.run(PathScope::arguments({"diff-index", "--cached", "-z", "--name-only", "--no-renames", "HEAD"}, paths),
                         repository, PathScope::literal({}), stop);
        bytes::forEachPiece(differing.stdoutBytes(), '\0', [&](std::string_view path) {
            if (!path.empty()) stagedNow.emplace_back(path);
        });
    }
    std::vector<Entry> have;
    const auto listed = executor.run(PathScope::arguments({"ls-files", "-s", "-z"}, paths), repository,
                                     PathScope::literal({}), stop);
    bytes::forEachPiece(listed.stdoutBytes(), '\0', [&](std::string_view record) {
        // "<mode> <id> <stage>\t<path>"
        const std::size_t tab = record.find('\t');
        const std::size_t space = record.find(' ');
        if (tab == std::string_view::npos || space == std::string_view::npos || tab < space + 3) return;
        have.push_back({std::string(record.substr(0, space)), std::string(record.substr(space + 1, tab - space - 3)),
                        std::string(record.substr(tab + 1))});
    });
    std::vector<std::string> pending;
    for (const auto& path : paths) {
        std::set<std::string> wanted;
        std::set<std::string> held;
        for (const auto& entry : want) {
            if (inside(entry.path, path)) wanted.insert(entry.mode + " " + entry.id + "\t" + entry.path);
        }
        for (const auto& entry : have) {
            if (!inside(entry.path, path)) continue;
            const bool added = std::find(parents.intentToAdd.begin(), parents.intentToAdd.end(), entry.path) !=
                               parents.intentToAdd.end();
            held.insert(added ? "intent\t" + entry.path : entry.mode + " " + entry.id + "\t" + entry.path);
        }
        std::set<std::string> head;
        for (const auto& entry : heads) {
            if (inside(entry.path, path)) head.insert(entry.mode + " " + entry.id + "\t" + entry.path);
        }
        for (const auto& added : parents.intentToAdd) {
            if (inside(added, path)) wanted.insert("intent\t" + added);
        }
        if (parents.staged && parents.head && wanted == head) {
            // Pending where it stages something against HEAD that is not
            // the user's entry: a HEAD moved without the index (a ref set by
            // hand, a soft reset) leaves the user's entry staging against it.
            const bool staged = std::any_of(stagedNow.begin(), stagedNow.end(),
                                            [&](const std::string& one) { return inside(one, path); });
            if (staged && wanted != held) pending.push_back(path);
            continue;
        }
        // Without staged versions the undo writes only the marks.
        if (!parents.staged) std::erase_if(held, [](const std::string& key) { return !key.starts_with("intent\t"); });
        if (wanted != held) pending.push_back(path);
    }
    return pending;
}

}  // namespace tarv::engine

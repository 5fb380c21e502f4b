#include "TarvEngine/Commands/DiscardWrite.hpp"

#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <set>
#include <unordered_map>
#include <unordered_set>

#include "TarvEngine/Commands/CommitIndex.hpp"
#include "TarvEngine/Commands/UndoWrite.hpp"
#include "TarvEngine/Execution/PathScope.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Parsers/StatusRecords.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSettling.hpp"
#include "TarvEngine/Safety/ObjectFormat.hpp"
#include "TarvEngine/Safety/RecoveryPointWriter.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"

// The discard, step by step in the order it runs (see DiscardWrite).
namespace tarv::engine {

using namespace snapshots;

namespace {

// What the discard does at one path.
struct Target {
    enum class Does {
        removeFile,  // an untracked file or folder: gone
        unstage,     // an added file, a copy, a rename's new side: out of the index, its file gone
        restore,     // HEAD's entry in the index, and its file or link in the working tree
        entryOnly,   // HEAD's entry (a submodule): the index alone
    };
    std::string path;
    Does does = Does::restore;
    // HEAD's entry, "<mode> <id>", for `restore` and `entryOnly`.
    std::string head;
    // `unstage`: the index holds a repository there (an added submodule),
    // not a file.
    bool repositoryEntry = false;
};

// The status of `paths` as git lists it now: the changes, and the records
// with their entries.
struct Listed {
    core::WorkingTreeStatus status;
    StatusRecords records;
};

Listed statusOf(const GitExecutor& executor, const std::string& repository, const std::vector<std::string>& paths,
                std::stop_token stop) {
    auto listed = executor.run(
        PathScope::arguments({"status", "--porcelain=v2", "-z", "--branch", "--untracked-files=all"}, paths),
        repository, PathScope::literal({}), stop);
    return {StatusParser::parse(listed.stdoutBytes()), StatusRecords::parse(listed.stdoutBytes())};
}

// The changes of `shown` that `status` still lists, as it lists them now:
// another program may have committed or discarded some since, or staged
// them.
std::vector<core::FileChange> stillChanged(const core::WorkingTreeStatus& status,
                                           const std::vector<core::FileChange>& shown) {
    std::unordered_map<std::string_view, const core::FileChange*> listed;
    for (const auto& change : status.files) listed.emplace(change.path, &change);
    std::vector<core::FileChange> remaining;
    for (const auto& file : shown) {
        if (const auto found = listed.find(file.path); found != listed.end()) remaining.push_back(*found->second);
    }
    return remaining;
}

// The paths of `shown` that git no longer lists as they were shown, with a
// change listed inside them: another program put a folder where the user's
// file stood. The discard leaves them, and names them.
std::vector<std::string> changedOtherwise(const StatusRecords& read, const std::vector<core::FileChange>& shown,
                                          const std::vector<core::FileChange>& remaining) {
    if (remaining.size() == shown.size()) return {};
    std::unordered_set<std::string_view> kept;
    for (const auto& change : remaining) kept.insert(change.path);
    std::set<std::string_view> listed;
    for (const auto& record : read.records) listed.insert(record.path);
    std::vector<std::string> paths;
    for (const auto& file : shown) {
        if (kept.contains(file.path)) continue;
        const std::string folder = file.path + "/";
        const auto next = listed.lower_bound(folder);
        if (next != listed.end() && next->starts_with(folder)) paths.push_back(file.path);
    }
    return paths;
}

// What the discard does at each path of `remaining`, from the records git
// gave for them.
std::vector<Target> targetsOf(const std::vector<core::FileChange>& remaining, const StatusRecords& read) {
    std::unordered_map<std::string_view, const StatusRecords::Record*> byPath;
    for (const auto& record : read.records) byPath.emplace(record.path, &record);
    std::vector<Target> targets;
    const auto restoreOf = [&](const std::string& path, const std::string& mode, const std::string& id) {
        const bool other = mode == "160000";
        targets.push_back({path, other ? Target::Does::entryOnly : Target::Does::restore, mode + " " + id});
    };
    for (const auto& change : remaining) {
        const auto found = byPath.find(change.path);
        const StatusRecords::Record* record = found == byPath.end() ? nullptr : found->second;
        if (record == nullptr || record->type == '?' || record->type == '!') {
            targets.push_back({change.path, Target::Does::removeFile, {}});
        } else if (record->type == '2') {
            targets.push_back({change.path, Target::Does::unstage, {}});
            if (record->index == 'R') restoreOf(record->originalPath, record->headMode, record->headId);
        } else if (record->index == 'A' || record->worktree == 'A' || StatusRecords::none(record->headMode)) {
            targets.push_back({change.path, Target::Does::unstage, {}, record->indexMode == "160000"});
        } else {
            restoreOf(change.path, record->headMode, record->headId);
        }
    }
    return targets;
}

// Of `some`, those `paths` holds, in its order.
std::vector<std::string> inOrder(const std::vector<std::string>& paths, const std::vector<std::string>& some) {
    const std::unordered_set<std::string> wanted(some.begin(), some.end());
    std::vector<std::string> ordered;
    for (const auto& path : paths) {
        if (wanted.contains(path)) ordered.push_back(path);
    }
    return ordered;
}

// The paths of `targets`, in order.
std::vector<std::string> pathsOf(const std::vector<Target>& targets) {
    std::vector<std::string> paths;
    paths.reserve(targets.size());
    for (const auto& target : targets) paths.push_back(target.path);
    return paths;
}

// The paths of `paths` git's checkout-index (without -f) said it did not
// write because something stood there ("<path> already exists, no
// checkout"); none when it said anything else.
std::optional<std::vector<std::string>> notWritten(std::string_view said,
                                                   const std::unordered_set<std::string>& wanted) {
    NotCheckedOut found = notCheckedOut(said);
    if (!found.onlyThose) return std::nullopt;
    for (const auto& path : found.paths) {
        if (!wanted.contains(path)) return std::nullopt;
    }
    return std::move(found.paths);
}

// Below how many free bytes a disk counts as full: less than git needs to
// write any file.
constexpr std::uint64_t outOfSpaceBelow = 64 * 1024;

// The time a recovery point was made at, from its name
// ("refs/tarv/snapshots/<now>-<digits>"); 0 when it does not say.
std::int64_t madeAt(const std::string& reference) {
    const std::size_t slash = reference.rfind('/');
    const std::size_t dash = reference.find('-', slash == std::string::npos ? 0 : slash + 1);
    if (slash == std::string::npos || dash == std::string::npos) return 0;
    return bytes::decimal(std::string_view(reference).substr(slash + 1, dash - slash - 1)).value_or(0);
}

// Whether a write that failed with `words` ran out of room on the disk
// that holds `repository`: git's words say so ("No space left on device",
// "Out of diskspace"), or, where they name no reason (a file git could not
// write to the end), the disk has no room left for this program now (the
// blocks kept for the superuser count only for it). Looked at as the write
// fails, before anything set aside goes.
bool outOfSpace(const std::string& repository, std::string_view words) {
    if (words.find("No space left on device") != std::string_view::npos ||
        words.find("Out of diskspace") != std::string_view::npos) {
        return true;
    }
    struct statvfs disk {};
    if (::statvfs(repository.c_str(), &disk) != 0) return false;
    const std::uint64_t blocks = ::geteuid() == 0 ? disk.f_bfree : disk.f_bavail;
    return blocks * disk.f_frsize < outOfSpaceBelow;
}

// `failure` told with its reason where a write failed on a full disk: git
// names none for a file it could not write to the end, and the words of a
// step that stopped on it are of that step, not of the discard.
std::exception_ptr withReason(std::exception_ptr failure, const std::string& repository) {
    if (!failure) return failure;
    std::string spanish;
    std::string english;
    try {
        std::rethrow_exception(failure);
    } catch (const core::GitError& error) {
        if (const auto* failed = std::get_if<core::GitError::CommandFailed>(&error.value)) {
            spanish = english = failed->stderr;
        } else if (const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value)) {
            spanish = refused->message;
            english = refused->englishMessage.empty() ? refused->message : refused->englishMessage;
        } else {
            return failure;
        }
    } catch (...) {
        return failure;
    }
    if (!outOfSpace(repository, english)) return failure;
    const auto& words = WriteMessages::discardOutOfSpace;
    return std::make_exception_ptr(core::GitError::invalidArgument(std::string(words.spanish) + spanish,
                                                                   std::string(words.english) + english));
}

// One discard under way: what it read, moved and wrote so far.
class Discard {
public:
    Discard(const GitExecutor& executor, const std::shared_ptr<core::FileStore>& files, const std::string& repository,
            std::size_t digits, RestoreJournal& journal, std::stop_token stop)
        : executor_(executor), files_(files), repository_(repository), digits_(digits), journal_(journal), stop_(stop) {}

    // 2. What is still changed, and what the discard does with it.
    bool read(const std::vector<core::FileChange>& shown) {
        const Listed listed = statusOf(executor_, repository_, SnapshotCommands::pathsTouchedBy(shown), stop_);
        for (const auto& change : shown) shown_.insert(change.path);
        remaining_ = stillChanged(listed.status, shown);
        movedOn_ = changedOtherwise(listed.records, shown, remaining_);
        if (remaining_.empty()) return false;
        head_ = listed.records.head;
        targets_ = targetsOf(remaining_, listed.records);
        for (const auto& change : remaining_) {
            if (change.hasStagedChanges || change.kind == core::ChangeKind::conflicted) indexAsHead_ = false;
            // A file listed as added with nothing staged was added with
            // "git add -N": its undo adds it back so.
            if (change.kind == core::ChangeKind::added && !change.hasStagedChanges && !change.isSubmodule) {
                intentToAdd_.push_back(change.path);
            }
        }
        return true;
    }

    // 3. The recovery point of every path, and the record naming it.
    std::string keep(const std::string& gitDirectory, std::int64_t now) {
        SnapshotCommands snapshots{executor_, files_};
        const SnapshotCommands::Known known{gitDirectory, head_, head_ && indexAsHead_, intentToAdd_};
        reference_ = snapshots.make(repository_, SnapshotCommands::pathsTouchedBy(remaining_), now, known, stop_)
                         .reference;
        try {
            journal_.begin({core::UnfinishedRestore::Step::discard, reference_, paths()});
        } catch (...) {
            try {
                snapshots.drop(repository_, reference_, std::stop_token{});
            } catch (...) {
            }
            throw;
        }
        // The gits that write from here on hold the record's mark too.
        if (const auto mark = journal_.ownerDescriptor()) executor_.heldDescriptors.push_back(*mark);
        return reference_;
    }

    // 4. Each file, link or folder the discard removes or replaces, moved
    // aside once its name is recorded.
    void move() {
        std::vector<std::string> taken;
        for (const auto& target : targets_) {
            const Presence there = presence(repository_, target.path);
            if (there == Presence::missing || target.does == Target::Does::entryOnly) continue;
            // A folder where HEAD has a file moves whole; an added folder (a
            // repository inside this one) is git's to take out of the
            // index. An untracked one never comes here (checkDiscardable).
            // A folder where an added file was stands as it is: only the
            // entry goes, and what the folder holds is untracked, listed on
            // its own.
            if (there == Presence::folder && target.does != Target::Does::restore) {
                if (target.does == Target::Does::unstage) foldersRead_.insert(target.path);
                continue;
            }
            taken.push_back(target.path);
        }
        moved_ = AsideFiles::takeAside(*files_, repository_, std::move(taken), journal_);
    }

    // 5. What moved, read and compared with the recovery point: another
    // program's write is kept in a point of its own, a file still being
    // written goes back and is left.
    void readMoved(std::int64_t now) {
        if (moved_.empty()) return;
        std::vector<std::string> where;
        for (const auto& entry : moved_) where.push_back(entry.path);
        held_ = entriesOf(executor_, repository_, reference_, where, stop_, Entries::listed, Inside::counted).listed;
        found_ = AsideFiles::read(repository_, moved_, digits_);
        // A file being written goes back with what holds it, and so does a
        // folder holding a file the user was not shown (made there since
        // the list was read): the discard removes only what was shown.
        std::vector<const AsideFiles::Moved*> leaving;
        for (const auto& one : found_) {
            const AsideFiles::Moved* owner = ownerOf(one);
            const bool unseen = owner != nullptr && one.moved.path != owner->path && !shown_.contains(one.moved.path);
            if (one.what == AsideFiles::Found::What::changing || unseen) leaving.push_back(owner);
        }
        for (const auto* owner : leaving) leaveAsItIs(owner);
        // Something else than a file or a link at a name of ours (a FIFO
        // another program put there) holds none of the user's bytes: it is
        // never read, stays where it is, and is named.
        std::vector<AsideFiles::Found> differing;
        for (const auto& one : found_) {
            if (one.entry && std::find(held_.begin(), held_.end(), *one.entry) == held_.end()) {
                differing.push_back(one);
            }
        }
        if (!differing.empty()) keepOthers(differing, now);
    }

    // 6. HEAD's entries into the copy of the index where HEAD and the entry
    // are what was read; git writes HEAD's files from it; it becomes the
    // user's index.
    void write(CommitIndex& index) {
        excludeWhereHeadMoved();
        std::string overlay;
        std::vector<std::string> checkout;
        std::vector<std::string> removedFolders;
        const std::string removal = ObjectFormat::removal(digits_);
        for (const auto& target : targets_) {
            if (left_.contains(target.path)) continue;
            switch (target.does) {
                case Target::Does::removeFile:
                    // Its file or link went aside: that was its discard.
                    // Whatever stands there now (a folder another program
                    // made meanwhile, say) was never read, and stays.
                    completed_.insert(target.path);
                    break;
                case Target::Does::unstage:
                    // An added repository inside this one, its folder there,
                    // is git's to take out; elsewhere (the file went aside,
                    // or a folder stands where the added file was) its entry
                    // alone goes.
                    if (target.repositoryEntry && !wentAside(target.path) &&
                        presence(repository_, target.path) == Presence::folder) {
                        removedFolders.push_back(target.path);
                    } else {
                        (overlay += removal).append(target.path).push_back('\0');
                    }
                    break;
                case Target::Does::restore:
                    (((overlay += target.head) += '\t') += target.path).push_back('\0');
                    checkout.push_back(target.path);
                    break;
                case Target::Does::entryOnly:
                    (((overlay += target.head) += '\t') += target.path).push_back('\0');
                    break;
            }
        }
        GitExecutor::Options privateIndex = write::privately(index.environment());
        if (!removedFolders.empty()) {
            GitExecutor::Options options = write::writingPaths();
            options.environment.merge(index.environment());
            write::runWithPathsOnInput(executor_, {"rm", "-f", "-q"}, removedFolders, repository_, options, stop_);
            completed_.insert(removedFolders.begin(), removedFolders.end());
        }
        const std::vector<std::string> returned = returnedTracked();
        if (overlay.empty() && removedFolders.empty() && returned.empty()) return;
        const bool writesFiles = !checkout.empty();
        // The stat data of the files that went aside and came back, then the
        // copy's entries, then the git that writes the working tree from it;
        // the last of them puts the copy in place once it has ended, whether
        // or not this program is still there.
        index.prepareIndexOnly(head_);
        const GitExecutor held = index.executorAlsoHolding(executor_);
        if (!returned.empty()) {
            GitExecutor::Options refreshing = write::writingPaths({0, 1});
            refreshing.environment.merge(index.environment());
            if (overlay.empty()) refreshing.afterward = index.finishingStep();
            const GitExecutor& by = overlay.empty() ? held : executor_;
            const auto refresh = [&] {
                write::runWithPathsOnInput(by, {"add", "--refresh"}, returned, repository_, refreshing, stop_);
            };
            if (overlay.empty()) {
                finish(index, index.runGit(refresh));
                return;
            }
            refresh();
        }
        GitExecutor::Options laying = writesFiles ? privateIndex : write::writing();
        laying.environment = index.environment();
        laying.stdin = core::toBytes(overlay);
        if (!writesFiles) laying.afterward = index.finishingStep();
        if (!writesFiles) {
            finish(index, index.runGit([&] { held.run({"update-index", "-z", "--index-info"}, repository_, laying, stop_); }));
            return;
        }
        executor_.run({"update-index", "-z", "--index-info"}, repository_, laying, stop_);
        GitExecutor::Options writing = write::writing({0, 1});
        writing.environment = index.environment();
        writing.stdin = nulSeparated(checkout);
        writing.afterward = index.finishingStep();
        core::ProcessResult written;
        const auto run = index.runGit([&] {
            written = held.run({"checkout-index", "-u", "-z", "--stdin"}, repository_, writing, stop_);
        });
        finish(index, run);
        if (run.failure) return;
        const std::unordered_set<std::string> wanted(checkout.begin(), checkout.end());
        const auto skipped = written.exitCode == 0 ? std::optional<std::vector<std::string>>(std::vector<std::string>{})
                                                   : notWritten(written.stderrString(), wanted);
        if (!skipped) {
            failed(std::make_exception_ptr(core::GitError::commandFailed(
                "git checkout-index -u -z --stdin", written.exitCode, written.stderrString())));
            return;
        }
        // What stood at a path when git came to it was put there by another
        // program once the discard had taken the path: left as it is.
        for (const auto& path : *skipped) othersStanding_.push_back(path);
        for (const auto& path : checkout) completed_.insert(path);
    }

    // 7. What was set aside goes where it is kept elsewhere, or back.
    std::vector<core::AsideCopy> settle() {
        AsideSettling::Held held = held_;
        held.insert(held.end(), keptEntries_.begin(), keptEntries_.end());
        auto copies = AsideSettling::settle(repository_, moved_, found_, completed_, held);
        removeEmptiedFolders();
        madeMeanwhile();
        return copies;
    }

    // 8. What each path holds at the end: told from the write where it ran
    // as planned, read again where it did not.
    DiscardEnding say(const DiscardWrite& discard, std::vector<core::AsideCopy> copies) {
        DiscardEnding ending;
        ending.reference = reference_;
        ending.paths = paths();
        ending.paths.insert(ending.paths.end(), movedOn_.begin(), movedOn_.end());
        left_.insert(movedOn_.begin(), movedOn_.end());
        ending.othersKept = othersKept_;
        ending.keptIn = keptIn_;
        ending.copies = std::move(copies);
        ending.failure = failure_;
        const bool asPlanned =
            !failure_ && !headMovedAtEnd_ && left_.empty() && othersStanding_.empty() && ending.copies.empty();
        if (asPlanned) {
            ending.discarded = ending.paths;
            return ending;
        }
        try {
            const DiscardWrite::Found found = discard.found(repository_, reference_, ending.paths, std::stop_token{});
            ending.discarded = found.discarded;
            ending.untouched = found.untouched;
            ending.othersStanding = found.others;
            ending.replaced = found.replaced;
        } catch (...) {
            // Where the paths cannot be read again, what the write itself
            // saw: what it completed, what it left, and where another
            // program's write stood once the user's file had gone aside.
            for (const auto& path : ending.paths) {
                const bool met =
                    std::find(othersStanding_.begin(), othersStanding_.end(), path) != othersStanding_.end();
                if (left_.contains(path)) {
                    ending.othersStanding.push_back(path);
                } else if (met) {
                    ending.replaced.push_back(path);
                } else if (completed_.contains(path)) {
                    ending.discarded.push_back(path);
                } else {
                    ending.untouched.push_back(path);
                }
            }
        }
        // A path the discard left as it stood (another program was writing
        // it, or HEAD moved there) holds that program's write over the
        // user's own: it is that program's, never the discard's to undo.
        for (const auto& path : left_) {
            if (std::erase(ending.replaced, path) != 0) ending.othersStanding.push_back(path);
        }
        if (!failure_) {
            ending.othersStanding.insert(ending.othersStanding.end(), ending.untouched.begin(), ending.untouched.end());
            ending.untouched.clear();
        }
        ending.othersStanding = inOrder(ending.paths, ending.othersStanding);
        return ending;
    }

    // A step failed: the rest does not run; what was set aside is settled.
    // Told with its reason where the disk is full, looked at now.
    void failed(std::exception_ptr failure) { failure_ = withReason(std::move(failure), repository_); }

    std::vector<std::string> paths() const { return pathsOf(targets_); }

private:
    // Whether the file or link at `path` went aside.
    bool wentAside(const std::string& path) const {
        return std::any_of(moved_.begin(), moved_.end(), [&](const AsideFiles::Moved& entry) { return entry.path == path; });
    }

    // The paths left as they stood whose files went aside and came back,
    // with an entry in the index: renamed twice, their stat data is no
    // longer what the index records.
    std::vector<std::string> returnedTracked() const {
        std::vector<std::string> returned;
        for (const auto& target : targets_) {
            const bool tracked = target.does == Target::Does::restore || target.does == Target::Does::unstage;
            if (tracked && !target.repositoryEntry && left_.contains(target.path) && wentAside(target.path)) {
                returned.push_back(target.path);
            }
        }
        return returned;
    }

    // The moved entry `one` lies in (its top-level name).
    const AsideFiles::Moved* ownerOf(const AsideFiles::Found& one) const {
        for (const auto& entry : moved_) {
            if (inside(one.moved.aside, entry.aside)) return &entry;
        }
        return nullptr;
    }

    // Another program writes `entry`'s file now: it goes back where it
    // stood, and the discard leaves that path alone.
    void leaveAsItIs(const AsideFiles::Moved* entry) {
        if (entry == nullptr || left_.contains(entry->path)) return;
        AsideFiles::returnToPath(repository_, *entry);
        // With a folder back, what it holds is left too.
        for (const auto& target : targets_) {
            if (inside(target.path, entry->path)) left_.insert(target.path);
        }
        std::erase_if(found_, [&](const AsideFiles::Found& one) { return inside(one.moved.aside, entry->aside); });
    }

    // What another program wrote to the files just before they moved,
    // kept as they moved in a recovery point of its own (the discard's own
    // holds what the user chose to discard).
    void keepOthers(std::vector<AsideFiles::Found> differing, std::int64_t now) {
        AsideFiles::store(executor_, *files_, repository_, differing, stop_);
        std::vector<WorkingFileBytes::Entry> entries;
        for (const auto& one : differing) {
            if (!one.entry) {
                leaveAsItIs(ownerOf(one));
                continue;
            }
            entries.push_back(*one.entry);
            othersKept_.push_back(one.entry->path);
        }
        if (entries.empty()) return;
        keptIn_ = RecoveryPointWriter{executor_, files_}.ofEntries(repository_, entries, madeAt(reference_) ? madeAt(reference_) : now,
                                                                 stop_);
        keptEntries_ = entries;
        journal_.recordKept(*keptIn_);
    }

    // Where HEAD moved since it was read (the lock keeps commits out, not
    // a ref moved by hand), a path whose entry in HEAD is not what was read
    // is another program's now: left as it is.
    void excludeWhereHeadMoved() {
        auto read = executor_.run({"rev-parse", "--verify", "-q", "HEAD^{commit}"}, repository_,
                                  write::reading({0, 1}), stop_);
        const std::optional<std::string> now =
            read.exitCode == 0 ? std::optional<std::string>(write::trimmedOutput(read)) : std::nullopt;
        if (now == head_) return;
        std::unordered_map<std::string, std::string> entries;
        if (now) {
            const TreeEntries listed = entriesOf(executor_, repository_, *now, paths(), stop_);
            entries = recordsByPath(listed.records + listed.otherRecords);
        }
        for (const auto& target : targets_) {
            const auto found = entries.find(target.path);
            const std::string is = found == entries.end() ? std::string() : found->second;
            const std::string was = target.does == Target::Does::restore || target.does == Target::Does::entryOnly
                                        ? target.head
                                        : std::string();
            if (is == was) continue;
            for (const auto& entry : moved_) {
                if (entry.path == target.path) leaveAsItIs(&entry);
            }
            left_.insert(target.path);
        }
    }

    // The copy of the index put in place (by git's keeper, or here where
    // it did not run); a git that failed leaves the paths it did not write.
    void finish(CommitIndex& index, const CommitIndex::GitRun& run) {
        headMovedAtEnd_ = index.finish(run.ending).keptWhereHeadMoved;
        if (run.failure) failed(run.failure);
        if (!run.failure) {
            for (const auto& target : targets_) {
                if (target.does == Target::Does::unstage && !left_.contains(target.path)) completed_.insert(target.path);
            }
        }
    }

    // What stands where the discard left nothing (an untracked or added
    // file taken away) was made there by another program once the discard
    // took the path, or is a folder git made for a file of HEAD's inside
    // it: the ending reads which (`found`), and what another program made
    // is left as it is, and named.
    void madeMeanwhile() {
        for (const auto& target : targets_) {
            if ((target.does != Target::Does::removeFile && target.does != Target::Does::unstage) ||
                !completed_.contains(target.path) || !AsideFiles::standing(repository_, target.path)) {
                continue;
            }
            // The folder that stood where an added file was, read so.
            if (foldersRead_.contains(target.path) && presence(repository_, target.path) == Presence::folder) continue;
            if (std::find(othersStanding_.begin(), othersStanding_.end(), target.path) == othersStanding_.end()) {
                othersStanding_.push_back(target.path);
            }
        }
    }

    // The folders that removing untracked and added files left empty.
    void removeEmptiedFolders() {
        std::vector<std::string> removed;
        for (const auto& target : targets_) {
            if ((target.does == Target::Does::removeFile || target.does == Target::Does::unstage) &&
                completed_.contains(target.path) && target.path.find('/') != std::string::npos) {
                removed.push_back(target.path);
            }
        }
        if (removed.empty()) return;
        try {
            SnapshotCommands{executor_, files_}.removeEmptiedFolders(repository_, removed, stop_);
        } catch (...) {
        }
    }

    GitExecutor executor_;
    std::shared_ptr<core::FileStore> files_;
    const std::string& repository_;
    // The length of the repository's ids (ObjectFormat).
    std::size_t digits_;
    RestoreJournal& journal_;
    std::stop_token stop_;

    // The paths the user was shown and chose.
    std::unordered_set<std::string> shown_;
    std::vector<core::FileChange> remaining_;
    std::optional<std::string> head_;
    bool indexAsHead_ = true;
    std::vector<std::string> intentToAdd_;
    std::vector<Target> targets_;
    std::string reference_;
    std::vector<AsideFiles::Moved> moved_;
    std::vector<AsideFiles::Found> found_;
    AsideSettling::Held held_;
    std::vector<WorkingFileBytes::Entry> keptEntries_;
    std::optional<std::string> keptIn_;
    std::vector<std::string> othersKept_;
    std::vector<std::string> othersStanding_;
    // Paths the discard leaves as they are (another program writes them).
    std::set<std::string> left_;
    // Shown paths where another program put a folder before the discard
    // read them (changedOtherwise).
    std::vector<std::string> movedOn_;
    // Added files where a folder stood when the discard came to them.
    std::set<std::string> foldersRead_;
    // Paths whose write completed.
    std::set<std::string> completed_;
    // HEAD had moved by the time git wrote: where it differs, the index
    // kept the user's entries (CommitIndex::prepareIndexOnly).
    bool headMovedAtEnd_ = false;
    std::exception_ptr failure_;
};

}  // namespace

DiscardEnding DiscardWrite::run(const std::string& repository, const std::vector<core::FileChange>& changes,
                                std::int64_t now, RestoreJournal& journal, std::stop_token stop) const {
    SnapshotCommands::checkDiscardable(changes);
    const std::size_t digits = hexDigits_ != 0 ? hexDigits_ : ObjectFormat::hexDigits(executor_, repository, stop);
    // 1. The user's index, locked until the discard's index is in place.
    CommitIndex index(executor_, repository, std::nullopt, stop, CommitIndex::Start::userIndex, gitDirectory_, false);
    Discard discard(executor_, files_, repository, digits, journal, stop);
    // 2, 3. Nothing is left to discard, or it is all kept first.
    if (!discard.read(changes)) return {};
    discard.keep(gitDirectory_, now);
    // 4 to 6: a step that fails ends the write there; what it set aside is
    // settled all the same, and the ending says what is found.
    try {
        discard.move();
        discard.readMoved(now);
        discard.write(index);
    } catch (...) {
        discard.failed(std::current_exception());
    }
    // 7, 8.
    return discard.say(*this, discard.settle());
}

DiscardWrite::Found DiscardWrite::found(const std::string& repository, const std::string& reference,
                                        const std::vector<std::string>& paths, std::stop_token stop) const {
    Found found;
    if (paths.empty()) return found;
    const Listed listed = statusOf(executor_, repository, paths, stop);
    // A change at a path, or an untracked file inside it (in a folder that
    // stands where the discard left a file, or nothing).
    std::unordered_set<std::string> changed;
    std::set<std::string> untracked;
    for (const auto& record : listed.records.records) {
        changed.insert(record.path);
        if (!record.originalPath.empty()) changed.insert(record.originalPath);
        if (record.type == '?' || record.type == '!') untracked.insert(record.path);
    }
    const auto changedAt = [&](const std::string& path) {
        if (changed.contains(path)) return true;
        const auto next = untracked.lower_bound(path + "/");
        return next != untracked.end() && next->starts_with(path + "/");
    };
    std::vector<std::string> differing;
    for (const auto& path : paths) {
        (changedAt(path) ? differing : found.discarded).push_back(path);
    }
    if (differing.empty()) return found;
    // What stands where git lists a change, set against what the recovery
    // point holds there (the user's own bytes; what was inside a folder;
    // nothing).
    const TreeEntries held =
        entriesOf(executor_, repository, reference, differing, stop, Entries::listed, Inside::counted);
    const std::size_t digits = hexDigits_ != 0 ? hexDigits_ : ObjectFormat::hexDigits(executor_, repository, stop);
    std::vector<std::string> asLeft;
    for (const auto& path : differing) {
        if (AsideFiles::standsAs(repository, path, held.listed, digits)) {
            asLeft.push_back(path);
        } else if (std::any_of(held.listed.begin(), held.listed.end(),
                               [&](const WorkingFileBytes::Entry& entry) { return inside(entry.path, path); })) {
            found.replaced.push_back(path);
        } else {
            found.others.push_back(path);
        }
    }
    if (asLeft.empty()) return found;
    // Files as the user left them are untouched only where the index is as
    // the user left it too: where the discard's index went in, the staged
    // version the point keeps is gone from it, and `u` gives it back.
    const auto parents = SnapshotCommands{executor_, files_}.parentsOf(repository, reference, stop);
    const auto pending = UndoWrite::indexPending(executor_, repository, parents, asLeft, stop);
    for (const auto& path : asLeft) {
        const bool staged = std::find(pending.begin(), pending.end(), path) != pending.end();
        (staged ? found.discarded : found.untouched).push_back(path);
    }
    found.discarded = inOrder(paths, found.discarded);
    return found;
}

}  // namespace tarv::engine

#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvEngine/Commands/CommitGiven.hpp"
#include "TarvEngine/Commands/ReflogEnd.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"

// The files of a commit beside its private index (see CommitIndex), shared
// by the commit itself and the settling of what an earlier run left.
namespace tarv::engine::CommitIndexFiles {

inline constexpr std::string_view namePrefix = "tarv-commit-index-";
// The mark beside the private index: a hard link to the lock.
inline constexpr std::string_view lockMark = "-lock";
// The index prepared for the user, while it is built: this, a dash and a
// name of its own for each try (see `install`), so that a lock a git killed
// while it built one left there never stands in a later try's way.
inline constexpr std::string_view nextSuffix = "-next";
// The owner mark, held while the program or its git runs.
inline constexpr std::string_view ownerSuffix = "-owner";
// What the commit is to do, written before git commits, and its draft.
inline constexpr std::string_view recordSuffix = "-record";
inline constexpr std::string_view draftSuffix = "-record.new";
// What finishing the commit found (see `finish`), and its draft.
inline constexpr std::string_view outcomeSuffix = "-outcome";
inline constexpr std::string_view outcomeDraftSuffix = "-outcome.new";
// The files of a commit beside its private index with a fixed name (the
// indexes prepared for the user, named per try, are found by `nextSuffix`).
inline constexpr std::string_view companions[] = {lockMark,      draftSuffix, recordSuffix, outcomeDraftSuffix,
                                                  outcomeSuffix, ".lock"};
// The length of a private index's name: `namePrefix` and 16 hexadecimal
// digits; every file of the commit starts with it.
inline constexpr std::size_t nameLength = namePrefix.size() + 16;
// The hidden mode of this program in which the keeper of a commit's git
// finishes the commit once git has ended: "tarv --finish-commit GIT
// REPOSITORY INDEX STATUS" (see `finishingStep`).
inline constexpr std::string_view finishMode = "--finish-commit";
// The largest record read back; a commit whose record would be larger is
// refused before git commits. A record holds the user's staged entries
// outside the commit, a line of some hundred bytes each.
inline constexpr std::size_t recordLimit = std::size_t{32} << 20;

// What a commit is to do: the ref it moves ("refs/heads/<name>", or "HEAD"
// when detached), that ref's commit before (empty: unborn), the parents of
// the commit it makes (space-separated) and the overlay. For the undo of a
// commit (`undo`): the ref moves from `tip` back to `parents` (its one
// parent; empty: the branch's first commit, and the ref goes), and the
// user's index becomes the private index as it was built (`overlay` empty).
// For a commit (`amend`: one that replaces the tip's), where the ref's
// reflog ended before git ran (`reflogEnd`; none when it could not be
// read): the entry git's commit writes is after it, told from others by
// what git was given (`given`; none when it was not recorded).
struct Record {
    std::string ref;
    std::string tip;
    std::string parents;
    std::string overlay;
    bool undo = false;
    bool amend = false;
    // A write of the index alone (a discard): no ref moves, and the user's
    // index becomes the private index as its git left it, whatever the
    // ending (the entries were chosen under the lock before git ran). Its
    // `tip`, where given, is the HEAD its entries were chosen against: where
    // HEAD is elsewhere by the end, the paths that differ between the two
    // keep the user's entries.
    bool indexOnly = false;
    std::optional<ReflogEnd> reflogEnd = std::nullopt;
    std::optional<CommitGiven> given = std::nullopt;
};

// What finishing a commit found: whether the commit was made and, when it
// was, HEAD's parents (space-separated) read with the user's index still
// locked (none when git could not tell). `cleared`: a settling found a file
// at the record that cannot be one and removed it, and the user's index was
// left as it was (whether git committed cannot be told).
struct Outcome {
    bool committed = false;
    std::optional<std::string> parents;
    bool cleared = false;
    // The record was of a write of the index alone (never written down:
    // told by the finisher that read the record).
    bool indexOnly = false;
    // A write of the index alone found HEAD moved from the one its entries
    // were chosen against, and kept the user's entries where it differs.
    bool keptWhereHeadMoved = false;

    bool operator==(const Outcome&) const = default;
};

// Whether `a` and `b` are one file (two names of one inode).
bool sameFile(const std::string& a, const std::string& b);

void removeQuietly(const std::string& path);

// Makes the user's index `realIndex` what it is once the commit of the
// private index `index` is made: a copy of that index as git left it (a
// hook's changes included; HEAD's tree should it be gone or not be a
// regular file of this user's own) with `overlay` (the user's staged entries
// outside the commit) laid over, with the mode git gives a new index (0666
// less the umask, then the repository's sharing mode; never a set-id or
// sticky bit). Built beside under a name of this try's own, then put in
// place at once. A failure names the
// file (as `shownPath` does) and is GitError::invalidArgument.
// `asWritten`: the copy keeps the mode `index` has (git gave it when it
// wrote it, for a write of the index alone), with no setting read.
void install(const GitExecutor& executor, const std::string& repository, const std::string& index,
             const std::string& overlay, const std::string& realIndex, std::stop_token stop, bool asWritten = false);

// `path` as the user is shown it: relative to the repository `repository`,
// its last name as it stands (a link is named, not its target).
std::string shownPath(const std::string& repository, const std::string& path);

// Refuses with `what`, the file `path` (as `shownPath` shows it) and
// `reason` (the system's or git's words) after it, in both languages
// (GitError::invalidArgument).
[[noreturn]] void failAt(const WriteMessages::Refusal& what, const std::string& repository, const std::string& path,
                         std::string_view reason);

// The parents of `commit`, space-separated.
std::string parentsOf(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                      std::stop_token stop);

// The record open at `fd`; none when it is no regular file of this user's
// own, is larger than `recordLimit` or does not read as a record.
std::optional<Record> readRecord(int fd);

// Writes `record` as the record of the commit whose private index is
// `index`, through a draft created exclusively; a failure, which leaves no
// record, is GitError::invalidArgument naming the file.
void writeRecord(const std::string& repository, const std::string& index, const Record& record);

// The entries appended to the reflog of the ref of `record` since the end
// recorded; none where that reflog tells nothing (no end recorded, or the
// log cut or rewritten since).
std::optional<std::vector<ReflogParser::Entry>> appendedSince(const GitExecutor& executor,
                                                              const std::string& repository, const Record& record,
                                                              std::stop_token stop);

// Of `entries` (appendedSince), the one the git of the commit `record`
// tells of wrote (CommitGiven::entryAmong; `index` is the private index
// git committed): whatever commit git found there (another program may have
// moved the ref, or amended, just before) and whatever was written after it
// (a hook that commits or amends again). None where none is told.
std::optional<ReflogParser::Entry> ownEntry(const GitExecutor& executor, const std::string& repository,
                                            const Record& record, const std::vector<ReflogParser::Entry>& entries,
                                            const std::string& index, std::stop_token stop);

// Whether the commit `record` tells of was made: its git's entry is among
// those written to its ref's reflog after the end recorded (`ownEntry`);
// where that reflog tells nothing (none recorded, or cut since), its ref
// moved from the tip to a commit with the recorded parents. For an undo:
// the ref is back at the parent, or gone.
bool made(const GitExecutor& executor, const std::string& repository, const Record& record,
          const std::string& index, std::stop_token stop);

// How the git of a commit ended, as far as its finisher can tell: with
// status 0, with a failure status of its own, or unknown (ended by a
// signal, its run given up, or nobody there to see it).
enum class GitEnding { succeeded, failed, unknown };

// The ending of a git that exited with `status` (128 plus the signal when
// a signal ended it).
GitEnding endingOf(int status);

// Who finishes a commit: the program that made it (it knows the record it
// wrote), the keeper of its git (the step run once git has ended), or a
// later run settling what a program that stopped left, once nobody holds
// the commit's owner mark.
enum class Finisher { program, keeper, settling };

// Finishes the commit of the private index `index` (in the git folder) once
// its git has ended (`ending`), as the user's `git commit` leaves the
// repository: when git succeeded or the commit was made anyway (`made`; for
// an undo, whose ref moves in one transaction, only when git's ending is
// unknown), the user's index is installed (`install`); then the
// user's index.lock this commit took is removed, whether it was made or
// not, and the outcome is kept beside the index for whoever finishes
// second. The one way a commit is finished: by the keeper of the commit's
// git, so that it happens whether or not the program is still there, by
// the program should that not have run, and by a settling should neither
// have: one at a time (a lock on the record), and only once (the record
// goes when it is done; the others read the outcome).
//
// The program gives the record it wrote (`known`), the others read it: a
// record that is no regular file of ours (a link planted there) is left to
// the program by the keeper (GitError::invalidArgument), and cleared by a
// settling, which then only releases the lock (`Outcome::cleared`); a
// settling that finds no record (its program stopped before git ran) only
// releases it. A settling puts the index in place only while the user's
// index.lock is still the commit's (nobody removed it meanwhile). A
// failure leaves the lock and the record for a later try and is thrown
// (GitError::invalidArgument naming the file).
Outcome finish(const GitExecutor& executor, const std::string& repository, const std::string& index,
               GitEnding ending, const std::optional<Record>& known, Finisher finisher, std::stop_token stop);

// The arguments of the step the keeper of the commit's git runs once git
// has ended (ProcessSpec::keeperAfterward): `finishMode`, the git `git`,
// the repository and the private index, all as absolute paths.
std::vector<std::string> finishingStep(const std::string& git, const std::string& repository,
                                       const std::string& index);

// Whether a commit this process makes in the git folder `gitDirectory` (its
// owner mark open here) is being finished: its git has ended and its
// finishing step runs (a finisher holds the record) or has just run (the
// outcome is there). Looked at without waiting.
bool finishingHere(const std::string& gitDirectory);

// Removes the private index `index` and every file beside it, the indexes
// tries prepared for the user and their locks included.
void removeFiles(const std::string& index);

// "process 12 (git gc --auto), process 13 (sleep 600)" in one language.
std::string holderList(const std::vector<core::MarkHolder>& holders, std::string_view word);

}  // namespace tarv::engine::CommitIndexFiles

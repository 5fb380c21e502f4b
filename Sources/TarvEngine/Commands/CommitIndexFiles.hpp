#pragma once

#include <cstddef>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

// The files of a commit beside its private index (see CommitIndex), shared
// by the commit itself and the settling of what an earlier run left.
namespace tarv::engine::CommitIndexFiles {

inline constexpr std::string_view namePrefix = "tarv-commit-index-";
// The mark beside the private index: a hard link to the lock.
inline constexpr std::string_view lockMark = "-lock";
// The index prepared for the user, while it is built.
inline constexpr std::string_view nextSuffix = "-next";
// The owner mark, held while the program or its git runs.
inline constexpr std::string_view ownerSuffix = "-owner";
// What the commit is to do, written before git commits, and its draft.
inline constexpr std::string_view recordSuffix = "-record";
inline constexpr std::string_view draftSuffix = "-record.new";
// What finishing the commit found (see `finish`), and its draft.
inline constexpr std::string_view outcomeSuffix = "-outcome";
inline constexpr std::string_view outcomeDraftSuffix = "-outcome.new";
// Every file of a commit beside its private index ("-next.lock" before
// ".lock" and the drafts before what they become: the longer ending is
// looked at first).
inline constexpr std::string_view companions[] = {lockMark,          nextSuffix,         draftSuffix, recordSuffix,
                                                  outcomeDraftSuffix, outcomeSuffix,      "-next.lock", ".lock"};
// The hidden mode of this program in which the keeper of a commit's git
// finishes the commit once git has ended: "tarv --finish-commit GIT
// REPOSITORY INDEX STATUS" (see `finishingStep`).
inline constexpr std::string_view finishMode = "--finish-commit";
// The largest record read back; a commit whose record would be larger is
// refused before git commits.
inline constexpr std::size_t recordLimit = std::size_t{256} << 20;

// What a commit is to do: the ref it moves ("refs/heads/<name>", or "HEAD"
// when detached), that ref's commit before (empty: unborn), the parents of
// the commit it makes (space-separated) and the overlay.
struct Record {
    std::string ref;
    std::string tip;
    std::string parents;
    std::string overlay;
};

// What finishing a commit found: whether the commit was made and, when it
// was, HEAD's parents (space-separated) read with the user's index still
// locked (none when git could not tell).
struct Outcome {
    bool committed = false;
    std::optional<std::string> parents;

    bool operator==(const Outcome&) const = default;
};

// Whether `a` and `b` are one file (two names of one inode).
bool sameFile(const std::string& a, const std::string& b);

void removeQuietly(const std::string& path);

// Makes the user's index `realIndex` what it is once the commit of the
// private index `index` is made: a copy of that index as git left it (a
// hook's changes included; HEAD's tree should it be gone) with `overlay` (the
// user's staged entries outside the commit) laid over. Built beside (what an
// earlier try left there goes first), then put in place at once.
void install(const GitExecutor& executor, const std::string& repository, const std::string& index,
             const std::string& overlay, const std::string& realIndex, std::stop_token stop);

// The parents of `commit`, space-separated.
std::string parentsOf(const GitExecutor& executor, const std::string& repository, const std::string& commit,
                      std::stop_token stop);

// The record of the commit whose private index is `index`; none when it
// is not there or is no record.
std::optional<Record> readRecord(const std::string& index);

// Whether the commit `record` tells of was made: its ref moved from the tip
// to a commit with the recorded parents.
bool made(const GitExecutor& executor, const std::string& repository, const Record& record, std::stop_token stop);

// Finishes the commit of the private index `index` (in the git folder) once
// its git has ended (`succeeded`: with status 0), as the user's `git
// commit` leaves the repository: when git succeeded or the commit was made
// anyway (`made`), the user's index is installed (`install`); then the
// user's index.lock this commit took is removed, whether it was made or
// not, and the outcome is kept beside the index for whoever finishes
// second. Run by the keeper of the commit's git, so that it happens
// whether or not the program is still there, and by the program should
// that not have run: one at a time (a lock on the record), and only once
// (the record goes when it is done; the second reads the outcome). The
// program gives the record it wrote (`known`), the keeper's step reads it:
// a record that is no regular file of ours (a link planted there) is left
// to the program. A failure leaves the lock and the record for a later try
// and is thrown; so is a record that cannot be read
// (GitError::invalidArgument).
Outcome finish(const GitExecutor& executor, const std::string& repository, const std::string& index, bool succeeded,
               const std::optional<Record>& known, std::stop_token stop);

// The arguments of the step the keeper of the commit's git runs once git
// has ended (ProcessSpec::keeperAfterward): `finishMode`, the git `git`,
// the repository and the private index, all as absolute paths.
std::vector<std::string> finishingStep(const std::string& git, const std::string& repository,
                                       const std::string& index);

// Removes the private index `index` and every file beside it.
void removeFiles(const std::string& index);

// "process 12 (git gc --auto), process 13 (sleep 600)" in one language.
std::string holderList(const std::vector<core::MarkHolder>& holders, std::string_view word);

}  // namespace tarv::engine::CommitIndexFiles

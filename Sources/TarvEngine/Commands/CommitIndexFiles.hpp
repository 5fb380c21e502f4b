#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/MarkHolder.hpp"
#include "TarvEngine/Service/GitExecutor.hpp"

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
// Every file of a commit beside its private index ("-next.lock" before
// ".lock": the longer ending is looked at first).
inline constexpr std::string_view companions[] = {lockMark, nextSuffix, recordSuffix, draftSuffix, "-next.lock", ".lock"};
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

// Removes the private index `index` and every file beside it.
void removeFiles(const std::string& index);

// "process 12 (git gc --auto), process 13 (sleep 600)" in one language.
std::string holderList(const std::vector<core::MarkHolder>& holders, std::string_view word);

}  // namespace tarv::engine::CommitIndexFiles

#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "TarvCore/Models/UnfinishedRestore.hpp"

namespace tarv::engine {

// The discard or undo that writes in a repository, kept in a small file of
// its git folder from before the first write to the end, so that the next
// start can tell that a program stopped in the middle of one and finish it.
// The file is private (0600), written whole under a fresh name and renamed
// into place, and names its program ("<pid>.<start>"): a record whose
// program still runs, elsewhere, is not one left behind. A discard or undo
// that fails keeps its record, since it is unfinished as well.
struct RestoreJournal {
    // The record's name in the git folder.
    static constexpr std::string_view fileName = "tarv-restore-in-progress";
    // The most a record may hold; a larger file is not one of ours.
    static constexpr std::size_t maximumBytes = 64 << 20;

    std::string gitDirectory;

    // Records `restore` as in progress, in place of any record before it.
    // Throws GitError::commandFailed when it cannot: nothing may be written
    // then.
    void begin(const core::UnfinishedRestore& restore) const;
    // Ends the record (the discard or undo is done); nothing there is fine.
    void end() const noexcept;
    // The record left by a program that stopped, this one included (its own
    // record is one only when nothing of it writes at the moment, which the
    // caller knows); none when there is none, when another program that
    // still runs owns it, or when the file is not a record.
    std::optional<core::UnfinishedRestore> left() const;
};

}  // namespace tarv::engine

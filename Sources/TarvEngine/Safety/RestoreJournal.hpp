#pragma once

#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "TarvCore/Models/UnfinishedRestore.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"

namespace tarv::engine {

// The discard or undo that writes in a repository, kept in a small file of
// its git folder from before the first write to the end, so that the next
// start can tell that a program stopped in the middle of one and finish it.
// The file is private (0600), written whole under a fresh name nobody can
// guess (created, never opened through a link) and renamed into place. Its owner is told by an owner mark beside it (see OwnerMark)
// that the journal holds from `begin` until `end` or until it goes, and that
// the git processes of the discard or undo hold too (`ownerDescriptor`): a
// record whose mark someone still holds, a git the program left running
// included, is not one left behind. A discard or undo
// that fails keeps its record, since it is unfinished as well; only its
// mark goes.
class RestoreJournal {
public:
    // The record's name in the git folder.
    static constexpr std::string_view fileName = "tarv-restore-in-progress";
    // The name of its owner mark in the git folder.
    static constexpr std::string_view ownerName = "tarv-restore-in-progress-owner";
    // The most a record may hold; a larger file is not one of ours.
    static constexpr std::size_t maximumBytes = core::FileStore::gitFileLimit;

    explicit RestoreJournal(std::string gitDirectory) : gitDirectory_(std::move(gitDirectory)) {}

    // Takes the owner mark and records `restore` as in progress, in place of
    // any record before it. Throws GitError when it cannot (another program
    // holds the mark; the file cannot be written, a full disk say, which is
    // refused in both languages and leaves no record): nothing may be
    // written then.
    void begin(const core::UnfinishedRestore& restore);
    // Adds to the record the names files are about to be set aside under,
    // each with its path, before any of them moves. Throws GitError when it
    // cannot be written (then nothing may move).
    void recordSetAside(const std::vector<core::UnfinishedRestore::SetAside>& names);
    // Adds to the record a recovery point the write made besides its own
    // (what another program wrote, edits kept), as soon as it is made.
    // Throws GitError when it cannot be written.
    void recordKept(const std::string& point);
    // Ends the record (the discard or undo is done; what it set aside is
    // settled) and lets the mark go. Where copies stay in the working tree
    // (`copies`, with those an earlier write left and this record took
    // over), the record stays in a form that names them alone and asks
    // nothing more of a start; otherwise it goes.
    void end(const std::vector<core::UnfinishedRestore::SetAside>& copies = {}) noexcept;
    // For a start that settled the record of a program that stopped (from
    // `settle`, which holds its mark): the record in the form that names
    // only the copies of `settled.setAside` that stay, or none when none
    // stays.
    void keepCopies(core::UnfinishedRestore settled) const noexcept;
    // The same for a write that is left part-way (some paths written, some
    // not): the record stays for `u` to finish it, naming only the copies
    // of `settled.setAside` that stay.
    void keepUnfinished(core::UnfinishedRestore settled) const noexcept;
    // For a discard that completed once the program showed nothing more of
    // it (it quits): the record stays, for the next start to say so and
    // offer its undo, and the mark goes.
    void leave() noexcept { owner_.reset(); }
    // For a discard or undo that ended before it wrote anything: the record
    // goes back to what `begin` found (a record of an earlier discard or
    // undo left unfinished is put back as it was; none: nothing stays), so
    // that the next start finds what is true of the working tree, and the
    // mark goes. Best effort: a record that cannot be put back is left as
    // `begin` wrote it (an undo run again to its end settles either).
    void withdraw() noexcept;
    // The owner mark's descriptor while the record is held, for the git
    // processes of the discard or undo to hold as well.
    std::optional<int> ownerDescriptor() const noexcept {
        return owner_ ? std::optional<int>(owner_->descriptor()) : std::nullopt;
    }
    // The record left by a program that stopped, this one included; none
    // when there is none, when a program that still runs holds its mark, or
    // when the file is not a record. `settle`, when given, runs on the
    // record found while the mark is still held, so that no discard or undo
    // begins meanwhile (to clear what the stopped one left half-made, to
    // complete it); when it answers false nothing is left to offer.
    std::optional<core::UnfinishedRestore> left(
        const std::function<bool(core::UnfinishedRestore&)>& settle = {}) const;
    // Waits until the processes a stopped program left holding the mark of
    // its record (none of them a copy of this program) have ended, so that
    // the record can be offered. Whether a record was held so; false when
    // `stop` came first.
    bool awaitLeftBehind(std::stop_token stop) const;
    // Removes the record of a program that stopped (from `settle`, which
    // holds its mark).
    void forget() const noexcept;

    // The names a record in `gitDirectory` holds of files set aside, each
    // with the path it came from, looked at without taking its mark, for a
    // read of the working tree: `running` says the program that wrote the
    // record is there and holds its mark (its names come and go as it
    // writes); otherwise they are copies a stopped write left, whoever holds
    // the mark now (the gits a killed program left, a start settling the
    // record) and whatever the mark holds (an empty one a writer killed
    // while making it left). Nothing when there is no record of the user's
    // own.
    struct Recorded {
        std::vector<core::UnfinishedRestore::SetAside> setAside;
        bool running = false;
    };
    static Recorded recorded(const std::string& gitDirectory);

private:
    // Puts `bytes` in place as the record; the error number when it could
    // not.
    std::optional<int> write(std::string_view bytes) const;

    std::string gitDirectory_;
    std::optional<OwnerMark> owner_;
    // The record begun, with the names set aside since.
    core::UnfinishedRestore current_;
    // The record `begin` replaced, as its bytes; none when there was none.
    std::optional<std::string> replaced_;
    // The copies an earlier write left that the record it replaced named.
    std::vector<core::UnfinishedRestore::SetAside> inherited_;
};

}  // namespace tarv::engine

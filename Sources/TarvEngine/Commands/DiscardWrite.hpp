#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"
#include "TarvCore/Models/FileChange.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {

// What a discard found once it ended, path by path, as it stands then (not
// as the write planned it).
struct DiscardEnding {
    // Its recovery point; empty when nothing was left to discard (nothing
    // was recorded or written).
    std::string reference;
    // Every path of the discard, in its order (a rename's original path
    // after its new one), then the paths shown where another program put
    // a folder before the discard read them (left, among `othersStanding`).
    std::vector<std::string> paths;
    // Stand as the discard leaves them (HEAD's version in the index and the
    // working tree, or nothing where HEAD has nothing): what `u` brings back.
    std::vector<std::string> discarded;
    // Stand as the user left them: not discarded.
    std::vector<std::string> untouched;
    // Hold another program's write (made, staged or committed while the
    // discard ran): left as it is, the user's version still in the working
    // tree or none there to keep.
    std::vector<std::string> othersStanding;
    // Hold something else than the user's version, which is no longer in
    // the working tree: only the recovery point holds it, and `u` brings it
    // back (keeping first what stands). Another program wrote there once
    // the discard had taken the user's file, or git's write of HEAD's
    // version stopped part-way (a full disk).
    std::vector<std::string> replaced;
    // Another program wrote them just before the discard took them: what it
    // wrote is kept in `keptIn`.
    std::vector<std::string> othersKept;
    std::optional<std::string> keptIn;
    // Copies set aside that stay in the working tree, each with its path.
    std::vector<core::AsideCopy> copies;
    // What stopped the discard before its end; none when it ran to its end.
    std::exception_ptr failure;

    // Whether the discard changed nothing in the working tree or the index
    // and kept nothing beside its recovery point.
    bool changedNothing() const {
        return discarded.empty() && othersKept.empty() && copies.empty() && !keptIn &&
               othersStanding.empty() && replaced.empty();
    }
};

// A discard of the changes the screen showed, as one write in the
// repository's turn, in the order it happens:
//
// 1. lock: the user's index is locked as git locks it (CommitIndex, a copy
//    of the user's index beside it), so that nothing that takes that lock
//    (an add, a commit, a checkout) changes the index, or HEAD through it,
//    until the discard's index is in place;
// 2. read: the status of the paths, with HEAD's and the index's entries;
//    only what is still changed is discarded;
// 3. keep: the recovery point of those paths (the working files' own bytes
//    and the staged versions), and the record of the discard naming it;
// 4. move: each file, link or folder the discard removes or replaces is
//    recorded with its path, then renamed aside in its own folder;
// 5. read what moved: what differs from the recovery point (another
//    program wrote it meanwhile) goes into a recovery point of its own; a
//    file being written to goes back and is left as it is;
// 6. write: where HEAD and the entry are still what was read, HEAD's
//    entries (or none) go into the copy of the index, git writes HEAD's
//    files from it where nothing stands (recording their stat data as
//    `git checkout` does), and the copy becomes the user's index, by the
//    write's own kept git so that a kill of the program cannot stop it;
//    should HEAD have moved by then (a ref set by hand takes no lock), the
//    paths where it moved keep the user's entries; files that went aside
//    and came back get their stat data again;
// 7. settle: what was set aside goes (AsideSettling), or back;
// 8. say: what each path holds at the end.
//
// Nothing is thrown once the recovery point is made: a failure after it is
// in the ending, which says what it found.
class DiscardWrite {
public:
    // `hexDigits`: the length of the repository's ids (ObjectFormat), used
    // for every id and every removal from the index; 0: read by each run.
    DiscardWrite(GitExecutor executor, std::shared_ptr<core::FileStore> files, std::string gitDirectory,
                 std::size_t hexDigits = 0)
        : executor_(std::move(executor)),
          files_(std::move(files)),
          gitDirectory_(std::move(gitDirectory)),
          hexDigits_(hexDigits) {}

    // Discards `changes` (as the screen showed them). A conflicted file
    // refuses the whole discard before anything is read (GitError). What
    // fails before the recovery point is made throws and changed nothing.
    // `journal` is the record of this discard, begun here once the recovery
    // point is made, and left to the caller to end.
    DiscardEnding run(const std::string& repository, const std::vector<core::FileChange>& changes,
                      std::int64_t now, RestoreJournal& journal, std::stop_token stop) const;

    // What is found at the paths of the discard `reference` now, read
    // from the index and the files (DiscardEnding's lists of those names):
    // which stand as it leaves them (or hold the user's files while the
    // index lost the staged version the point keeps), which stand as they
    // stood before it, index and files, which hold something else where
    // the point holds the user's version (`replaced`), and which hold
    // something else where the point holds nothing (`others`).
    struct Found {
        std::vector<std::string> discarded;
        std::vector<std::string> untouched;
        std::vector<std::string> others;
        std::vector<std::string> replaced;
    };
    Found found(const std::string& repository, const std::string& reference, const std::vector<std::string>& paths,
                std::stop_token stop) const;

private:
    GitExecutor executor_;
    std::shared_ptr<core::FileStore> files_;
    std::string gitDirectory_;
    std::size_t hexDigits_;
};

}  // namespace tarv::engine

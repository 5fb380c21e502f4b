#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Models/AsideCopy.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"

namespace tarv::engine {

// What the undo of a discard found once it ended, path by path.
struct UndoEnding {
    // Every path of the discard, in its order.
    std::vector<std::string> paths;
    // Stand as the recovery point holds them: brought back.
    std::vector<std::string> restored;
    // Not brought back: they hold what stood there before the undo (what
    // the discard left, an edit kept first) or another program's write.
    std::vector<std::string> notRestored;
    // Of those, the ones another program wrote while the undo ran, or was
    // writing when the undo came to them: left as it wrote them.
    std::vector<std::string> othersStanding;
    // The recovery point that keeps what stood at `editedPaths` (edits made
    // since the discard) before the undo wrote over it; none when nothing
    // had changed since.
    std::optional<std::string> keptEdits;
    std::vector<std::string> editedPaths;
    // Copies set aside that stay in the working tree, each with its path.
    std::vector<core::AsideCopy> copies;
    // What stopped the undo before its end; none when it ran to its end.
    std::exception_ptr failure;
    // Where the undo stopped (`failure`): whether it changed nothing in the
    // working tree or the index, as found at its end (every name it took
    // aside is back at its path holding what was read there, nothing stands
    // where nothing stood, the user's entries are those read before). False
    // where it ran to its end.
    bool wroteNothing = false;
};

// The undo of a discard: the discarded paths written back from the
// discard's recovery point, as one write in the repository's turn, in the
// order it happens:
//
// 1. read: what the recovery point holds at the paths and what the discard
//    stood on (HEAD of its moment, the staged versions);
// 2. lock: the user's index is locked as git locks it (CommitIndex, a copy
//    of it beside) before anything moves, so that nothing that takes that
//    lock (an add, a commit, a stash) records a file the undo has taken
//    aside as deleted; where the undo gives staged versions back, the
//    user's entries at its paths are read then;
// 3. record, move: the record of the undo, then each file, link or folder
//    the undo replaces or removes, recorded with its path and renamed
//    aside in its own folder;
// 4. read what moved, keep: what is neither what the discard left (HEAD's
//    version of that moment, as a checkout writes it) nor what the undo
//    writes is an edit made since, kept first in a recovery point of its
//    own; a file being written to goes back and is left;
// 5. write: the recovery point's files where nothing stands; a path where
//    another program put anything meanwhile (at it, or where one of its
//    folders belongs) stays as it wrote it, and nothing is removed that
//    the undo did not take aside;
// 6. settle: what was set aside goes (AsideSettling), or back; the folders
//    the undo emptied go;
// 7. index: the staged versions into the copy of the index where the entry
//    is still what the discard left, and the stat data of the files at the
//    undo's paths recorded; the copy becomes the user's index by the
//    write's own kept git. Where the undo has nothing to give back nor to
//    refresh, or stopped before, the lock goes and the index stays as it
//    was (the stat data of what it wrote or put back recorded then, at
//    those paths alone);
// 8. say: what each path holds at the end, files and index.
//
// What fails after the record is begun is in the ending, not thrown.
class UndoWrite {
public:
    UndoWrite(GitExecutor executor, std::shared_ptr<core::FileStore> files, std::string gitDirectory)
        : executor_(std::move(executor)), files_(std::move(files)), gitDirectory_(std::move(gitDirectory)) {}

    // Undoes the discard whose recovery point is `reference`, at `paths`.
    // A path or entry git would not check out is refused before anything
    // is recorded (GitError). `journal` is this undo's record, begun here.
    UndoEnding run(const std::string& repository, const std::string& reference, const std::vector<std::string>& paths,
                   std::int64_t now, RestoreJournal& journal, std::stop_token stop) const;

    // Which of `paths` stand as the recovery point `reference` holds them
    // (files and links, and what it holds inside a folder), read now.
    std::vector<std::string> restoredOf(const std::string& repository, const std::string& reference,
                                        const std::vector<std::string>& paths, std::stop_token stop) const;

    // Of `paths` (whose files stand as the recovery point of `parents`
    // holds them), those whose index entries are not what the undo writes
    // there: the staged versions the point keeps, the paths added with
    // "git add -N" marked again. An undo stopped before its index step, or
    // an index another program wrote meanwhile, leaves them.
    static std::vector<std::string> indexPending(const GitExecutor& executor, const std::string& repository,
                                                 const SnapshotCommands::Parents& parents,
                                                 const std::vector<std::string>& paths, std::stop_token stop);

private:
    GitExecutor executor_;
    std::shared_ptr<core::FileStore> files_;
    std::string gitDirectory_;
};

}  // namespace tarv::engine

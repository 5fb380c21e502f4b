#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

// The one writer of recovery points: every commit the program keeps work in
// (a discard's, what another program wrote meanwhile, an undo's kept edits)
// is named here, under refs/tarv/snapshots/ with the time it was made and
// its own commit's short id ("refs/tarv/snapshots/<now>-<7 hex digits>").
// A point is made once: its ref is created where no ref of that name is and
// never moved, so a name always names its commit.
//
// Trees are built in a private index of a work folder of the program's own
// (never the user's index), and the commits and refs these gits write are
// the program's own: none of them needs the write turn's keeper, and a
// point half made when the program stops is a dangling object git collects.
struct RecoveryPointWriter {
    GitExecutor executor;
    std::shared_ptr<core::FileStore> files;

    // Commits `tree` with `parents` and `message` (given to git on its
    // input, so that it may hold anything) and names it as a new point made
    // at `now`; its ref. Fails (GitError) rather than move a ref that is
    // there already.
    std::string write(const std::string& repository, const std::string& tree, const std::vector<std::string>& parents,
                      const std::string& message, std::int64_t now, std::stop_token stop) const;

    // The tree of `base` (a commit; none: the empty tree) with `records`
    // ("<mode> <id>\t<path>" or "<mode> <type> <id>\t<path>", NUL-ended,
    // as update-index --index-info takes them) laid over.
    std::string treeWith(const std::string& repository, const std::optional<std::string>& base,
                         const std::string& records, std::stop_token stop) const;

    // A new point of HEAD's tree (none: the empty tree) with `entries` in
    // place, its files as their own bytes and its index taken as HEAD (see
    // the notes of `ownBytesMessage`); its ref.
    std::string ofEntries(const std::string& repository, const std::vector<WorkingFileBytes::Entry>& entries,
                          std::int64_t now, std::stop_token stop) const;

    // The message of a point whose files are their own bytes; `indexAsHead`
    // adds the note that its index is HEAD's, `extra` (when not empty) a
    // last paragraph.
    static std::string ownBytesMessage(bool indexAsHead, const std::string& extra = {});
};

}  // namespace tarv::engine

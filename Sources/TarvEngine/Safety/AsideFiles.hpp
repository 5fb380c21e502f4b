#pragma once

#include <cstddef>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

// Working files moved aside before a write removes or replaces them, each
// renamed in its own folder in one step (FileStore::moveAsideInWorkingTree):
// what another program wrote to one before that moment is in what moved,
// and what it writes after makes a new file, which the write then leaves
// alone. So what the write takes away is exactly what moved, and the
// caller compares it with what it kept before removing it.
struct AsideFiles {
    // The start of the names of moved files: then the mover's process id,
    // "-" and 16 lower-case hexadecimal digits nobody can guess.
    static constexpr std::string_view prefix = ".tarv-aside-";

    // A file or link moved aside: where it stood and where it is now, both
    // relative to the repository.
    struct Moved {
        std::string path;
        std::string aside;
    };

    // Moves the file or link at each of `paths` aside, in order, never
    // through a link on the way; returns those that moved (nothing there, a
    // folder there: nothing moves). A failure puts back what moved before
    // it and throws GitError::commandFailed naming the path.
    static std::vector<Moved> move(const core::FileStore& files, const std::string& repository,
                                   const std::vector<std::string>& paths);

    // Puts each moved entry back at its path where nothing stands there
    // now; one that cannot go back stays under its name (nothing is lost).
    // Errors are ignored.
    static void putBack(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved);

    // Removes the moved entries (GitError::commandFailed naming a path that
    // cannot go).
    static void remove(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved);

    // What each moved entry holds as an entry of a tree, its `path` being
    // where it stood, in order: a file's own bytes (mode 100755 where its
    // owner may run it), a link's target; ids of `hexDigits` digits (40 or
    // 64). Files go through one git; with `store` the files and links are
    // also written to the repository's objects (a link with one git each).
    static std::vector<WorkingFileBytes::Entry> entries(const GitExecutor& executor, const std::string& repository,
                                                        const std::vector<Moved>& moved, std::size_t hexDigits,
                                                        bool store, std::stop_token stop);

    // Whether `name` (a name in a folder) is of the form moved files take.
    static bool isAsideName(std::string_view name);

    // The moved files that writes whose programs are gone may have left in
    // the folders of `paths`, relative to the repository; never through a
    // link.
    static std::vector<std::string> leftBeside(const core::FileStore& files, const std::string& repository,
                                               const std::vector<std::string>& paths);
};

}  // namespace tarv::engine

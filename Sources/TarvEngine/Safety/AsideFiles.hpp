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
//
// The names are chosen before anything moves (`named`), so that the write's
// record can hold each with its path first: a program stopped while files
// are aside leaves the next start enough to put each back where it stood.
// What stands at a name once moved is read by this program alone, through
// a descriptor opened without following a link and without waiting, and
// only a regular file or a link is taken; git never opens a name of ours.
struct AsideFiles {
    // The start of the names of moved files: then the mover's process id,
    // "-" and 16 lower-case hexadecimal digits nobody can guess.
    static constexpr std::string_view prefix = ".tarv-aside-";

    // A file or link moved aside: where it stood and where it is now, both
    // relative to the repository.
    struct Moved {
        std::string path;
        std::string aside;

        bool operator==(const Moved&) const = default;
    };

    // The folder part of `path` ("" for the top), with its "/".
    static std::string folderOf(std::string_view path);

    // A fresh aside name for each of `paths`, in its own folder; nothing
    // moves.
    static std::vector<Moved> named(const std::vector<std::string>& paths);

    // Moves the file or link at each path of `named` to its aside name, in
    // order, never through a link on the way; returns those that moved
    // (nothing there, a folder there: nothing moves). A failure puts back
    // what moved before it and throws GitError naming the path, in both
    // languages.
    static std::vector<Moved> move(const core::FileStore& files, const std::string& repository,
                                   const std::vector<Moved>& named);

    // Puts each moved file or link back at its path where nothing stands
    // there now; one that cannot go back, and anything else at its name,
    // stays where it is (nothing is lost). Errors are ignored.
    static void putBack(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved);

    // Removes the moved entries (GitError naming a path that cannot go, in
    // both languages).
    static void remove(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved);

    // What each moved entry holds as an entry of a tree, its `path` being
    // where it stood, in order: a regular file's own bytes (mode 100755
    // where its owner may run it), a link's target; ids of `hexDigits`
    // digits (40 or 64), worked out here a piece at a time. Anything else at
    // a name (a FIFO, a device, a folder), or nothing, fails the whole read
    // (GitError naming it, in both languages) and is left where it is. With
    // `store` every object git does not hold yet is written to the
    // repository's objects: files from private copies of what was read (one
    // git for all), links with one git each.
    static std::vector<WorkingFileBytes::Entry> entries(const GitExecutor& executor, const core::FileStore& files,
                                                        const std::string& repository,
                                                        const std::vector<Moved>& moved, std::size_t hexDigits,
                                                        bool store, std::stop_token stop);

    // Whether `name` (a name in a folder) is of the form moved files take.
    static bool isAsideName(std::string_view name);
};

}  // namespace tarv::engine

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"

namespace tarv::engine {

class RestoreJournal;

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

    // Takes `paths` aside as one step of a write: a path inside another of
    // them that is a folder goes with that folder; each is named, the names
    // recorded in `journal` before anything moves, then moved (`move`).
    static std::vector<Moved> takeAside(const core::FileStore& files, const std::string& repository,
                                        std::vector<std::string> paths, RestoreJournal& journal);

    // Puts each moved file or link back at its path where nothing stands
    // there now; one that cannot go back, and anything else at its name,
    // stays where it is (nothing is lost). Errors are ignored.
    static void putBack(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved);

    // Whether `name` (a name in a folder) is of the form moved files take.
    static bool isAsideName(std::string_view name);

    // Which file a name held when it was read, for a removal that must
    // take nothing else: its device and inode, size, and the times of its
    // last change of content and of state.
    struct Identity {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::uint64_t size = 0;
        std::int64_t modified = 0;
        std::int64_t changed = 0;

        bool operator==(const Identity&) const = default;
    };
    // What one name moved aside held when it was read.
    struct Found {
        // Where it stood and its name now; for what lies inside a folder
        // moved whole, its own path and name inside it.
        Moved moved;
        enum class What {
            file,      // a regular file, read whole
            link,      // a link, its target read
            notAFile,  // something else (a FIFO, a device): never read
            changing,  // a file written to while it was read
            gone,      // nothing there
        };
        What what = What::gone;
        // The entry it holds in a tree (files and links).
        std::optional<WorkingFileBytes::Entry> entry = std::nullopt;
        Identity identity = {};

        bool operator==(const Found&) const = default;
    };
    // Reads each of `moved` as `entries` does (a folder moved whole counts
    // as the files and links inside it, in order; empty folders and other
    // kinds inside hold no bytes and are not listed), saying for each what
    // it found instead of failing: nothing is waited on and no link is
    // followed. Ids of `hexDigits` digits.
    static std::vector<Found> read(const std::string& repository, const std::vector<Moved>& moved,
                                   std::size_t hexDigits);
    // Whether what stands at `path` (a file, a link, or a folder read
    // whole) is exactly the entries of `listed` at or inside `path`, as
    // `read` reads it; false where something there cannot be read.
    static bool standsAs(const std::string& repository, const std::string& path,
                         const std::vector<WorkingFileBytes::Entry>& listed, std::size_t hexDigits);
    // Stores in the repository's objects what the files and links of
    // `found` hold that git lacks, files from private copies of their bytes
    // (one git for all), links one git each; a file that changed since it
    // was read becomes `changing`, its entry dropped.
    static void store(const GitExecutor& executor, const core::FileStore& files, const std::string& repository,
                      std::vector<Found>& found, std::stop_token stop);
    // Whether the name `found.moved.aside` still holds what was read (the
    // same file, unchanged since).
    static bool unchanged(const std::string& repository, const Found& found);
    // Removes the name `found.moved.aside` where it still holds what was
    // read (the same file, unchanged since); whether it went. `lookedAt`:
    // it was found `unchanged` just before, among names of which some are
    // names of one file (hard links) that go together; the time of the
    // file's last change of state, which each of them moves as it goes, is
    // not compared again.
    static bool removeIfUnchanged(const std::string& repository, const Found& found, bool lookedAt = false);
    // Removes the folder `aside` (a name moved aside, relative to the
    // repository) where nothing but empty folders is left in it, deepest
    // first; whether it went. Never through a link.
    static bool removeEmptied(const std::string& repository, const std::string& aside);
    // The file or link at `path` (relative to the repository) as an entry,
    // read as a name moved aside is read; none where nothing or something
    // else stands, or where it changed while it was read.
    static std::optional<WorkingFileBytes::Entry> entryAt(const std::string& repository, const std::string& path,
                                                          std::size_t hexDigits);
    // Puts the name `moved.aside` back at its path `moved.path` (both in one
    // folder) where nothing stands there, in one rename that never replaces
    // anything and never goes through a link; whether it went back.
    static bool returnToPath(const std::string& repository, const Moved& moved);
    // Whether anything stands at the name or path `path` (relative to the
    // repository), looked at without following a link.
    static bool standing(const std::string& repository, const std::string& path);
};

}  // namespace tarv::engine

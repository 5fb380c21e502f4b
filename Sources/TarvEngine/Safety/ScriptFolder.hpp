#pragma once

#include <string>
#include <string_view>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"

namespace tarv::engine {

// The private folder that hands prepared files (a rebase to-do list, a
// commit message) to commands a shell runs on git's behalf.
struct ScriptFolder {
    // Creates `path` as a folder only this user can enter: mkdir with mode
    // 0700, which fails when anything already has that name (so a folder or
    // link someone planted is never used), then checks with lstat that it is
    // a directory of this user with exactly mode 0700. Throws
    // std::filesystem::filesystem_error (EEXIST when the name is taken, EPERM
    // when the check fails; the folder made is then removed again).
    static void create(const std::string& path);

    // A fresh random name: "tarv-rebase-" and a version-4 UUID in upper case
    // (36 characters).
    static std::string newName();

    // Gives the folder `path` (just made by `create`) its owner: an owner
    // mark inside it ("owner", see OwnerMark) held by the returned value, and
    // the git folder of the repository it serves ("gitdir"), whose rebase in
    // progress may go on needing it after the program is gone.
    static OwnerMark claim(const std::string& path, const std::string& gitDirectory, const core::FileStore& files);

    // Removes the script folders in `temporaryDirectory` that this user made
    // and whose owner is gone: nobody holds their mark, and no rebase in
    // progress in their git folder still names them in its lists (done or to
    // do). A folder whose git folder is not written yet is left alone. Never
    // fails.
    static void removeLeftovers(const core::FileStore& files, const std::string& temporaryDirectory);

    // The text as one word for a POSIX shell: between single quotes, each
    // single quote written as '\'' ("it's" gives 'it'\''s').
    static std::string shellQuoted(std::string_view text);
};

}  // namespace tarv::engine

#pragma once

#include <memory>
#include <stop_token>
#include <string>
#include <vector>

#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

namespace tarv::engine {

// Working files as their own bytes: stored into the repository and written
// back with no clean or smudge filter, no line-ending conversion and no
// other attribute of git in between, so that what comes back is exactly
// what was there (mixed line endings, the input of a lossy clean filter).
struct WorkingFileBytes {
    // A file or a link of a tree.
    struct Entry {
        std::string mode;  // "100644", "100755" or "120000"
        std::string id;
        std::string path;

        bool operator==(const Entry&) const = default;
    };

    GitExecutor executor;
    // Writes through the working-tree forms of the store, which never
    // follow a link on the way.
    std::shared_ptr<core::FileStore> files;

    // Whether `path` is a regular file reached through real folders only
    // (no link on the way), which `store` takes.
    static bool isPlainFile(const std::string& repository, const std::string& path);

    // Stores the regular files at `paths` (relative to `repository`) as
    // blobs of their bytes, with one git process, and returns for each an
    // "--index-info" record ("<mode> <id>\t<path>", NUL-ended): mode 100755
    // where the owner may run it, else 100644.
    std::string store(const std::string& repository, const std::vector<std::string>& paths,
                      std::stop_token stop) const;

    // The blob ids of the regular files at `paths` (relative to
    // `repository`, or absolute) as their own bytes, in order, without
    // storing them; one git process.
    std::vector<std::string> ids(const std::string& repository, const std::vector<std::string>& paths,
                                 std::stop_token stop) const;

    // Writes each entry's blob to its path as it is (a file of the entry's
    // mode, or a link), never replacing or removing anything: an entry goes
    // to its path only where nothing stands there when it is put in place
    // (PlacedEntry::finishWithoutReplacing). Where anything stands at its
    // path, or a file or a link where one of its folders belongs (put there
    // by another program once the caller took the place), the entry is not
    // written and its path is added to `standing`. A path git would not
    // check out with the entry's mode refuses the whole write before
    // anything is written (CheckoutPathRule; GitError::invalidArgument
    // naming it, in both languages). Every file is written through folders
    // opened one by one without following a link, so one swapped in
    // meanwhile fails its write instead of leading it elsewhere. The blobs
    // are read with one git and each goes to its file a piece at a time as
    // it comes (see FileStore::startPlacing): memory does not grow with the
    // blobs' sizes or number (on a runner that streams; see
    // GitExecutor::runStreamed).
    void writeWhereNothingStands(const std::string& repository, const std::vector<Entry>& entries,
                                 std::vector<std::string>& standing, std::stop_token stop) const;

    // Removes what a write stopped between the two steps of placing an
    // entry (see FileStore::placeInWorkingTree) left beside `paths` and
    // inside those that are folders: hidden files of the store's temporary
    // form only. For a write whose program is gone (the caller holds its
    // record); errors are ignored.
    static void removeLeftovers(const core::FileStore& files, const std::string& repository,
                                const std::vector<std::string>& paths);
};

}  // namespace tarv::engine

#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Models/ProcessResult.hpp"
#include "TarvCore/Ports/FileStore.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/WorkingFileBytes.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"

// Small pieces shared by the files of SnapshotCommands: the work folders of
// temporary indexes, tree listings of a few paths, and patient index writes.
namespace tarv::engine::snapshots {

using namespace std::chrono_literals;

constexpr std::string_view indexSubject = "tarv snapshot index";
constexpr std::string_view snapshotMessage = "tarv snapshot";
// The note in the message of a snapshot whose regular files hold the
// working files' own bytes (an older snapshot holds them as "git add" would,
// through the filters, and is written back through them).
constexpr std::string_view ownBytesNote = "Files kept as their own bytes, without filters.";
// The note in the message of a snapshot made while the index held HEAD's
// versions of its paths: its index commit holds HEAD's tree, and an undo has
// no staged version to give back.
constexpr std::string_view indexAsHeadNote = "Index as HEAD at these paths.";

void removeQuietly(const core::FileStore& files, const std::string& path);

// Up to how many files an undo compares with what a checkout writes one by
// one (one git each); more go through one checkout into a work folder.
constexpr std::size_t comparedAlone = 4;

// The start of the names of the work folders in the temporary folder.
constexpr std::string_view workFolderPrefix = "tarv-snapshot-";
// The owner mark inside a work folder.
constexpr std::string_view workFolderOwner = "owner";
// How old a temporary index or work folder without an owner mark must be
// for its program to be taken for gone.
constexpr auto unmarkedPatience = std::chrono::hours(1);

// A folder of the program's own for the temporary indexes (and checked-out
// copies) of one step: git follows a link standing where it writes an index,
// so they never live where others may write (the git folder of a shared
// repository). It is made (0700) in the program's private temporary folder
// under a name nobody can guess, and a name already taken fails instead of
// being used. An owner mark inside tells a later program whether its maker
// is gone (see removeLeftovers); the folder goes with everything in it when
// the value goes.
class WorkFolder {
public:
    WorkFolder(const core::FileStore& files, const std::string& label);
    ~WorkFolder();
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    const std::string& path() const { return path_; }

private:
    const core::FileStore& files_;
    std::string path_;
    std::optional<OwnerMark> owner_;
};

// A temporary index and the lock a git stopped half-way may leave beside it.
void removeIndexQuietly(const core::FileStore& files, const std::string& index);

// Whether git gave up because another process holds the index's lock.
bool lockedByAnother(const core::GitError& error);

// Runs `call`; while git reports another process's index.lock, waits a
// little and runs it again, for at most `patience` in all.
template <class Call>
auto patiently(std::chrono::milliseconds patience, Call&& call) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    std::chrono::milliseconds pause = 20ms;
    for (;;) {
        try {
            return call();
        } catch (const core::GitError& error) {
            if (!lockedByAnother(error) || std::chrono::steady_clock::now() + pause > deadline) throw;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min<std::chrono::milliseconds>(pause * 2, 250ms);
    }
}

// NUL-ended paths for a command that reads them from standard input.
core::Bytes nulSeparated(std::span<const std::string> paths);

// The options of a call that writes with `input` on standard input.
GitExecutor::Options writingInput(core::Bytes input, std::map<std::string, std::string> environment = {});

enum class Presence { missing, folder, other };

Presence presence(const std::string& repository, const std::string& path);

// The entries of `paths` in `tree` as "<mode> <type> <id>\t<path>" records,
// the form --index-info takes back; one listing, of those paths alone when
// they are few (PathScope), else of the whole tree.
struct TreeEntries {
    std::string records;             // files and links, each ended by NUL
    std::vector<std::string> files;  // their paths, in the tree's order
    std::vector<WorkingFileBytes::Entry> listed;  // the same as entries, when asked for
    std::string otherRecords;        // what it holds as something else (a submodule), likewise
    std::vector<std::string> others; // their paths
    std::vector<std::string> absent; // the paths the tree does not hold
};

// Whether the listing also keeps the files and links as entries (for
// WorkingFileBytes::write). Sizes are never asked of git: each costs a look
// into the object, and a reader of the blobs learns them anyway.
enum class Entries { left, listed };

// Whether the listing counts what lies inside a wanted path (a folder the
// tree holds there) as that path's.
enum class Inside { left, counted };

// The wanted path that `path` is, or lies inside when `inside` counts.
const std::string_view* wantedOwner(const std::unordered_set<std::string_view>& wanted, std::string_view path,
                                    Inside inside);

// The entries of `paths` in `tree` (see TreeEntries).
TreeEntries entriesOf(const GitExecutor& executor, const std::string& repository, const std::string& tree,
                      const std::vector<std::string>& paths, std::stop_token stop, Entries kept = Entries::left,
                      Inside inside = Inside::left);

// Removes the working file at `path` (a file or a link, never a folder),
// the way "git clean" would, never through a link on the way; gone already
// is fine.
void removeWorkingFile(const core::FileStore& files, const std::string& repository, const std::string& path);

// "<mode> <id>" of each "<mode> <type> <id>\t<path>" record, by path.
std::unordered_map<std::string, std::string> recordsByPath(std::string_view records);

// The records "<mode> <type> <id>\t<path>" of each wanted path, with those of
// what lies inside it, in the listing's order, by that path.
std::unordered_map<std::string, std::string> entriesByOwner(const std::unordered_set<std::string_view>& wanted,
                                                            std::string_view records);

// Whether `path` is `folder` or lies inside it.
bool inside(std::string_view path, std::string_view folder);

// What git's checkout-index (without -f) said of the files it did not write
// because something stood there ("<path> already exists, no checkout"):
// those paths, in order, and whether it said nothing else.
struct NotCheckedOut {
    std::vector<std::string> paths;
    bool onlyThose = true;
};
NotCheckedOut notCheckedOut(std::string_view said);

// The author and committer of every commit the program keeps work in.
std::map<std::string, std::string> authorship();

// The options of the git calls that build one tree in the temporary index
// `index`: its plain form and the one for calls that name paths.
struct TreeBuild {
    GitExecutor::Options plain;
    GitExecutor::Options naming;

    explicit TreeBuild(const std::string& index);

    GitExecutor::Options withInput(core::Bytes input) const;
};

}  // namespace tarv::engine::snapshots

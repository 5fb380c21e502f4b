#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "TarvCore/Models/Bytes.hpp"
#include "TarvCore/Ports/PlacedEntry.hpp"

namespace tarv::core {

// Files and folders: snapshots and temporary files of the git engine, the
// JSON stores, feature flows. Nothing here waits on anything but the local
// disk. Failures are thrown as the implementation's own std::exception
// subclasses (the live store throws std::filesystem::filesystem_error).
class FileStore {
public:
    virtual ~FileStore() = default;

    virtual std::string homeDirectory() const = 0;
    virtual std::string temporaryDirectory() const = 0;
    virtual bool fileExists(const std::string& path) const = 0;
    // The bytes of the regular file at `path`, at most `limit` of them; none
    // when nothing is there. For the files the program reads itself from a
    // git folder (git's messages and state files, the program's own records,
    // a linked worktree's .git file), which anyone who can write there may
    // have replaced: a link at the last name is not followed, and nothing but
    // a regular file is opened, so a FIFO or a device never makes it wait. A
    // link, a folder, anything else and a longer file throw (the live store:
    // std::filesystem::filesystem_error with ELOOP, EISDIR, EINVAL, EFBIG).
    virtual std::optional<Bytes> readFile(const std::string& path, std::size_t limit) const = 0;
    // The bound of readFile for a file of a git folder.
    static constexpr std::size_t gitFileLimit = std::size_t{64} << 20;
    // readFile for a settings or state file the user may keep as a link (a
    // dotfiles folder): links are followed to the final target, which must
    // be a regular file within `limit`; a link to nothing is nothing there.
    virtual std::optional<Bytes> readFileThroughLink(const std::string& path, std::size_t limit) const = 0;
    virtual void writeFile(const std::string& path, const Bytes& bytes) const = 0;
    // The same for a file of a working tree, named by its path relative to
    // the tree's folder `root`: a symbolic link on the way (the file itself
    // or a folder between `root` and it) is never followed, neither to read
    // nor to write, as git does not follow them; the call then throws (the
    // live store: std::filesystem::filesystem_error with ELOOP) and touches
    // nothing. `root` itself may be reached through links.
    virtual std::optional<Bytes> readFileInWorkingTree(const std::string& root, const std::string& path) const = 0;
    virtual void writeFileInWorkingTree(const std::string& root, const std::string& path, const Bytes& bytes) const = 0;
    // What `placeInWorkingTree` puts at a path.
    enum class WorkingTreeEntry { file, executable, link };
    // Puts an entry of a working tree at `path` (relative to `root`) as git
    // writes one: a file of `bytes` (runnable by whoever may read it, less
    // the umask, for `executable`) or a symbolic link whose target is
    // `bytes`. A file or a link at the path is replaced at once (never
    // followed); a folder there refuses. The folders on the way are reached
    // without following links and made where missing; a link or a file where
    // one of them belongs refuses (the live store: ELOOP, ENOTDIR), so a
    // folder swapped for a link meanwhile is never written through.
    virtual void placeInWorkingTree(const std::string& root, const std::string& path, const Bytes& bytes,
                                    WorkingTreeEntry kind) const = 0;
    // The entry is first made beside its place under a name of this prefix
    // and this many lower-case hexadecimal digits (nobody can guess them),
    // whatever the length of its own name; what a program stopped between
    // the two steps leaves has such a name.
    static constexpr std::string_view placedTemporaryPrefix = ".tarv-";
    static constexpr std::size_t placedTemporaryDigits = 16;
    // The same for an entry whose bytes come a piece at a time: the folders
    // are reached (and made) and the place checked now, the bytes written
    // as they come, and the entry put at `path` on PlacedEntry::finish. A
    // link's target is at most `linkTargetLimit` bytes (the live store:
    // ENAMETOOLONG).
    virtual std::unique_ptr<PlacedEntry> startPlacing(const std::string& root, const std::string& path,
                                                      WorkingTreeEntry kind) const = 0;
    static constexpr std::size_t linkTargetLimit = 4095;
    // Removes the file or link at `path` (relative to `root`), reached the
    // same way; nothing there, or a link on the way (nothing of the tree is
    // there then), is fine; a folder there refuses (EISDIR).
    virtual void removeFromWorkingTree(const std::string& root, const std::string& path) const = 0;
    // Renames the file or link at `path` (relative to `root`, reached the
    // same way) to `aside`, a name in the same folder, in one step: a write
    // to it that comes before is in what moved, one that comes after makes
    // a new file at `path`. True when it moved; nothing there, a folder
    // there (it stays), or a link or a file where one of the folders on the
    // way belongs (nothing of the tree is there then) is false. Never
    // replaces anything standing at `aside` (the live store: EEXIST).
    virtual bool moveAsideInWorkingTree(const std::string& root, const std::string& path,
                                        const std::string& aside) const = 0;
    // Removes the folder at `path` (relative to `root`, reached the same
    // way) when it is empty; true when it went. A folder with anything in
    // it, a link or a file there, nothing there, or a link on the way leaves
    // everything as it is (false). Never throws.
    virtual bool removeEmptyFolderInWorkingTree(const std::string& root, const std::string& path) const = 0;
    // readFileInWorkingTree for a small file another program may have put
    // there (a .gitignore): a file of more than `limit` bytes is not read
    // but refused (the live store: std::filesystem::filesystem_error with
    // EFBIG). Neither form opens anything but a regular file, so a FIFO or a
    // device never makes them wait.
    virtual std::optional<Bytes> readSmallFileInWorkingTree(const std::string& root, const std::string& path,
                                                            std::size_t limit) const = 0;
    virtual void removeItem(const std::string& path) const = 0;
    virtual void createDirectory(const std::string& path) const = 0;
    // Names of the entries of the folder.
    virtual std::vector<std::string> contentsOfDirectory(const std::string& path) const = 0;
    virtual bool isDirectory(const std::string& path) const = 0;
    // One spelling per folder: the absolute path with symbolic links, "."
    // and ".." resolved and no trailing "/", as far as the path exists (the
    // rest is only tidied). Two spellings of one folder give the same text.
    virtual std::string canonicalPath(const std::string& path) const = 0;
};

}  // namespace tarv::core

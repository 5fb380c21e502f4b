/*
 * Chooses aside names beside working-tree paths, moves the paths to them, and puts them back when
 * a move fails. takeAside drops paths lying inside a folder that is itself being moved. It records
 * the chosen names in the journal before anything moves, then moves each path. A move that throws
 * puts back what had already moved and refuses the write. isAsideName recognises the shape of the
 * names that named produces.
 */
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngine/Safety/AsideSupport.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>
#include <unordered_set>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Files/Descriptor.hpp"
#include "TarvEngine/Execution/WriteMessages.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"
#include "TarvEngine/Safety/ObjectHash.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"
#include "TarvEngine/Safety/SnapshotSupport.hpp"
#include "TarvEngine/Safety/UnpredictableName.hpp"

namespace tarv::engine {

using namespace aside;

std::string AsideFiles::folderOf(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    // The trailing slash is kept: "a/b/c" gives "a/b/", and "c" gives "".
    return std::string(slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1));
}

std::vector<AsideFiles::Moved> AsideFiles::named(const std::vector<std::string>& paths) {
    // Each name is the prefix, the process id, a dash and 16 unpredictable hex digits, in the
    // path's own folder, so the move is a rename within one folder.
    const std::string stem = std::string(prefix) + std::to_string(::getpid()) + "-";
    std::vector<Moved> chosen;
    chosen.reserve(paths.size());
    for (const auto& path : paths) chosen.push_back({path, folderOf(path) + stem + UnpredictableName::hex(16)});
    return chosen;
}

std::vector<AsideFiles::Moved> AsideFiles::move(const core::FileStore& files, const std::string& repository,
                                                const std::vector<Moved>& named) {
    std::vector<Moved> moved;
    for (const auto& entry : named) {
        try {
            // A file or link is moved first; when that reports false, a folder rename is tried.
            if (files.moveAsideInWorkingTree(repository, entry.path, nameOf(entry.aside)) ||
                renameFolder(repository, folderOf(entry.path), nameOf(entry.path), nameOf(entry.aside))) {
                moved.push_back(entry);
            }
        } catch (const std::system_error& error) {
            // Entries that had already moved go back before the write is refused.
            putBack(files, repository, moved);
            write::refuse(WriteMessages::cannotSetAside, entry.path + " (" + error.code().message() + ")",
                          WriteMessages::cannotSetAsideAfter);
        }
    }
    return moved;
}

void AsideFiles::putBack(const core::FileStore& files, const std::string& repository, const std::vector<Moved>& moved) {
    for (const auto& entry : moved) {
        // Only what a move leaves there: a file, a link or a folder.
        const core::Descriptor folder = openFolder(repository, folderOf(entry.aside));
        // The kind is taken from the aside name as it stands now, so a name that is gone is
        // skipped.
        const mode_t kind = kindAt(folder.get(), nameOf(entry.aside));
        try {
            if (kind == S_IFDIR) {
                renameFolder(repository, folderOf(entry.aside), nameOf(entry.aside), nameOf(entry.path));
            } else if (kind == S_IFREG || kind == S_IFLNK) {
                files.moveAsideInWorkingTree(repository, entry.aside, nameOf(entry.path));
            }
        } catch (...) {
        }
    }
}

bool AsideFiles::isAsideName(std::string_view name) {
    if (!name.starts_with(prefix)) return false;
    name.remove_prefix(prefix.size());
    const std::size_t dash = name.find('-');
    // A dash at 0 means there are no process-id digits.
    if (dash == 0 || dash == std::string_view::npos) return false;
    const std::string_view pid = name.substr(0, dash);
    const std::string_view digits = name.substr(dash + 1);
    // For example, the prefix followed by "123-0123456789abcdef" matches; uppercase hex digits or
    // 15 digits do not.
    return pid.find_first_not_of("0123456789") == std::string_view::npos && digits.size() == 16 &&
           digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

std::vector<AsideFiles::Moved> AsideFiles::takeAside(const core::FileStore& files, const std::string& repository,
                                                     std::vector<std::string> paths, RestoreJournal& journal) {
    std::vector<std::string> folders;
    for (const auto& path : paths) {
        // The trailing slash keeps "a/b" from covering "a/bc".
        if (snapshots::presence(repository, path) == snapshots::Presence::folder) folders.push_back(path + "/");
    }
    std::erase_if(paths, [&](const std::string& path) {
        return std::any_of(folders.begin(), folders.end(),
                           [&](const std::string& folder) { return path.starts_with(folder); });
    });
    const std::vector<Moved> named = AsideFiles::named(paths);
    std::vector<core::AsideCopy> names;
    for (const auto& entry : named) names.push_back({entry.path, entry.aside});
    // The journal holds every aside name before any of them can exist on disk.
    if (!names.empty()) journal.recordSetAside(names);
    return move(files, repository, named);
}

}  // namespace tarv::engine

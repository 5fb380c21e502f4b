/*
 * Creates a folder chain private to the user. It walks up from the path to the first part that
 * exists, then makes the missing parts from the top down and gives each the bits 0700.
 */
#include "TarvSystem/FileSystem/OwnFolder.hpp"

#include "TarvSystem/FileSystem/FileErrors.hpp"

#include <cerrno>
#include <sys/stat.h>
#include <vector>

namespace tarv::system::OwnFolder {

void create(const std::string& path) {
    std::vector<std::string> missing;
    // For "/a/b/c" with only "/a" there, `missing` ends as "/a/b/c", "/a/b". The walk stops at the
    // top, where the parent is the path itself.
    for (std::string current = path;;) {
        struct stat info {};
        if (::stat(current.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) throwFileError("create folder", current, ENOTDIR);
            break;
        }
        if (errno != ENOENT) throwFileError("create folder", current, errno);
        missing.push_back(current);
        const std::string parent = parentFolder(current);
        if (parent == current) break;
        current = parent;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (::mkdir(it->c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;  // made meanwhile by someone else: theirs
            throwFileError("create folder", *it, errno);
        }
        // mkdir's bits are cut by the umask, so chmod sets 0700 exactly.
        if (::chmod(it->c_str(), 0700) != 0) throwFileError("create folder", *it, errno);
    }
    struct stat info {};
    // The final check catches a non-folder put at the path by someone else meanwhile.
    if (::stat(path.c_str(), &info) != 0) throwFileError("create folder", path, errno);
    if (!S_ISDIR(info.st_mode)) throwFileError("create folder", path, ENOTDIR);
}

}  // namespace tarv::system::OwnFolder

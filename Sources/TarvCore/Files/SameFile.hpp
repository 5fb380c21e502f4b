#pragma once

#include <sys/stat.h>

#include <string>

namespace tarv::core {

// Whether two looks at files saw the same file (one device, one inode).
inline bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `path` (not followed when it is a link) still names the file `fd`
// is open on: false once it was removed, renamed away or replaced.
inline bool stillNamed(const std::string& path, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::lstat(path.c_str(), &named) == 0 && sameFile(opened, named);
}

}  // namespace tarv::core

#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "TarvCore/Models/Bytes.hpp"

// Reading a file that something else may have put in place: the program's
// settings and state files, a working tree's .gitignore, every file the
// program reads itself from a git folder (git's messages and state files,
// the program's own records there). The file is opened without following a
// symbolic link (unless asked to) and without waiting on a FIFO or a device,
// only a regular file is read, and never more than a bound, so a link to
// /dev/zero, a FIFO or a huge file neither hangs nor fills memory. This is
// the one place that reads such a file; every reader of one comes here.
namespace tarv::core::BoundedFile {

// What a settings or state file may hold.
inline constexpr std::size_t settingsLimit = 1024 * 1024;

// The bytes of the entry `name` of the open folder `folder` (AT_FDCWD: a path
// from the current folder); none when nothing is there. Throws
// std::filesystem::filesystem_error naming `path`: ELOOP for a symbolic link,
// EISDIR for a folder, EINVAL for anything else that is no regular file,
// EFBIG for more than `limit` bytes, the system's error when it cannot be
// opened or read.
std::optional<core::Bytes> readAt(int folder, const std::string& name, const std::string& path, std::size_t limit);

// The same for the file at `path`; only the last name is not followed.
std::optional<core::Bytes> read(const std::string& path, std::size_t limit);

// The same, following links to the final target: for a file the user may
// keep as a link (a settings file linked from a dotfiles folder). A link
// whose target is missing is nothing there; a target that is no regular
// file within the bound is refused as above.
std::optional<core::Bytes> readThroughLink(const std::string& path, std::size_t limit);

// `read` as text, for a reader to whom anything else than a regular file
// within the bound is no file of its own: none when nothing is there or the
// file is refused or cannot be read. Never throws.
std::optional<std::string> readQuietly(const std::string& path, std::size_t limit);

// The program's own records in a git folder (what a stopped write left for
// a later run to finish) are read only when they are the user's own: a
// regular file whose owner is the user this program runs as, within the
// bound, opened as `read` opens it. Another user's file (a shared
// repository's group member left it, or planted it) is never taken for one.

// The bytes of that file at `path`; none when nothing is there. Throws as
// `read` does, and with EPERM for a file of another user's.
std::optional<core::Bytes> readOwn(const std::string& path, std::size_t limit);

// `readOwn` as text: none when nothing is there or the file is refused or
// cannot be read. Never throws.
std::optional<std::string> readOwnQuietly(const std::string& path, std::size_t limit);

// The same for a file open at `fd` (opened by the caller, which keeps it,
// without following a link and without waiting), read from its start
// whatever the descriptor's offset: none when it is no regular file of the
// user's own, holds more than `limit` bytes or cannot be read. Never
// throws.
std::optional<std::string> readOwnOpen(int fd, std::size_t limit);

// The end of the regular file at `path` (its last name not followed, no
// wait on a FIFO or a device), at most `limit` bytes of it, for a file that
// only grows at its end (a reflog): `whole` says it is the whole file. None
// when nothing is there or the file is refused or cannot be read. Never
// throws. `start`: the offset in the file where `bytes` begin.
struct Tail {
    std::string bytes;
    bool whole = true;
    std::uintmax_t start = 0;
};
std::optional<Tail> tailQuietly(const std::string& path, std::size_t limit);

// The bytes of that file from the offset `from` to its end, opened as
// `tailQuietly` opens it: for the part of a reflog written after a known
// length. None when the file is shorter than `from`, holds more than `limit`
// bytes past it, nothing is there, or it is refused or cannot be read.
// Never throws.
std::optional<std::string> fromQuietly(const std::string& path, std::uintmax_t from, std::size_t limit);

}  // namespace tarv::core::BoundedFile

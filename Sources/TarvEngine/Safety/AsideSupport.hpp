#pragma once

// The pieces the files of AsideFiles share: the working tree's folders
// opened one by one without following a link, what stands at a name, and a
// file read a piece at a time.
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "TarvCore/Files/Descriptor.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"

namespace tarv::engine::aside {

// The last name in `path` (what follows its last "/").
std::string nameOf(std::string_view path);

// The working tree's folder `folder` ("" or ending in "/"), opened one
// folder at a time without following a link; none when it cannot be.
core::Descriptor openFolder(const std::string& repository, std::string_view folder);

// What stands at `name` in `folder`, not followed: 0 for nothing.
mode_t kindAt(int folder, const std::string& name);

// Renames the folder `from` to `to` in the working tree's folder `folder`,
// never over anything; whether it moved.
bool renameFolder(const std::string& repository, std::string_view folder, const std::string& from,
                  const std::string& to);

// The names in the folder open as `folder`, "." and ".." left out; none
// when it cannot be read (errno says why). The descriptor stays open.
std::optional<std::vector<std::string>> namesIn(int folder);

// Copies `file` into a new file at `copy`; false when it could not.
bool copyTo(int file, const std::string& copy);

// The ids of `ids` that the repository's objects do not hold.
std::unordered_set<std::string> missingOf(const GitExecutor& executor, const std::string& repository,
                                          const std::vector<std::string>& ids, std::stop_token stop);

// Reads the whole of `file` a piece at a time into `each`; the bytes read.
template <class Each>
std::uint64_t readPieces(int file, Each&& each) {
    std::array<char, 65536> buffer{};
    std::uint64_t total = 0;
    if (::lseek(file, 0, SEEK_SET) != 0) return 0;
    for (;;) {
        const ssize_t got = ::read(file, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return total;
        total += static_cast<std::uint64_t>(got);
        each(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
    }
}


}  // namespace tarv::engine::aside

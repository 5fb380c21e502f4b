/*
 * Caches each repository's id length under its git folder's path, device and inode, so a folder
 * made anew at the same path misses the cache and is read from git again.
 */
#include "TarvEngine/Service/ObjectFormats.hpp"

#include <sys/stat.h>

#include "TarvEngine/Safety/ObjectFormat.hpp"

namespace tarv::engine {

std::size_t ObjectFormats::hexDigits(const GitExecutor& executor, const std::string& repository,
                                     const std::string& gitDirectory, std::stop_token stop) {
    struct stat info {};
    // When stat fails the key is neither looked up nor stored, so every such call reads from git.
    const bool known = ::stat(gitDirectory.c_str(), &info) == 0;
    const Key key{gitDirectory, static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    if (known) {
        const std::lock_guard lock(mutex_);
        if (const auto found = known_.find(key); found != known_.end()) return found->second;
    }
    // The lock is not held during the git read, so two first callers may both read and the later
    // store wins.
    const std::size_t digits = ObjectFormat::hexDigits(executor, repository, stop);
    if (known) {
        const std::lock_guard lock(mutex_);
        known_[key] = digits;
    }
    return digits;
}

}  // namespace tarv::engine

#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"

#include "TarvCore/Text/StoredJSON.hpp"
#include "TarvSystem/FileSystem/AtomicFile.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvSystem/FileSystem/FileErrors.hpp"
#include "TarvSystem/FileSystem/OwnFolder.hpp"

#include "TarvCore/Errors/RegistryLockError.hpp"
#include "TarvCore/Errors/RegistryUnreadable.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/sysmacros.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

namespace tarv::storage {

namespace {

constexpr std::int64_t currentVersion = 1;

bool entryExists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

using Clock = std::chrono::steady_clock;

[[noreturn]] void lockRefused(const std::string& path) {
    throw core::RegistryLockError(core::RegistryFailure{core::RegistryFailure::Reason::lockRefused, std::nullopt, path});
}

// Whether the process `pid` has the file `file` open now. The process
// /proc/locks names took the lock; it may have ended since, its number may
// be another process's by now, or it may have let its descriptor go to a
// child that holds the lock: only one that still has the file open is
// named.
bool holdsOpen(std::int64_t pid, const struct stat& file) {
    const std::string folder = "/proc/" + std::to_string(pid) + "/fd";
    DIR* descriptors = ::opendir(folder.c_str());
    if (descriptors == nullptr) return false;
    bool found = false;
    for (int seen = 0; !found && seen < 1 << 16; ++seen) {
        const dirent* entry = ::readdir(descriptors);
        if (entry == nullptr) break;
        struct stat opened {};
        if (::fstatat(::dirfd(descriptors), entry->d_name, &opened, 0) != 0) continue;
        found = opened.st_dev == file.st_dev && opened.st_ino == file.st_ino;
    }
    ::closedir(descriptors);
    return found;
}

// The process that holds the flock on the open file `fd`, as /proc/locks
// tells it ("1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF",
// major and minor in hex), when it still has the file open; none when it
// cannot be told.
std::optional<std::int64_t> lockHolder(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    char id[64];
    std::snprintf(id, sizeof id, "%02x:%02x:%llu", ::major(info.st_dev), ::minor(info.st_dev),
                  static_cast<unsigned long long>(info.st_ino));
    std::ifstream locks("/proc/locks");
    std::string line;
    for (int lines = 0; lines < 100000 && std::getline(locks, line); ++lines) {
        std::istringstream words(line);
        std::string number, kind, advisory, access, pid, file;
        if (!(words >> number >> kind >> advisory >> access >> pid >> file)) continue;
        if (kind != "FLOCK" || file != id) continue;  // a waiter's line reads "->" here
        std::int64_t holder = 0;
        const auto [end, error] = std::from_chars(pid.data(), pid.data() + pid.size(), holder);
        if (error == std::errc() && end == pid.data() + pid.size() && holder > 0) {
            if (holdsOpen(holder, info)) return holder;
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// The lock file, opened: created where nothing is (and made private
// whatever the umask), or the one there when it is a regular file of the
// user's own with one link; anything else is refused, and its mode is
// never touched.
int openLockFile(const std::string& path) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            [[maybe_unused]] const int privateMode = ::fchmod(fd, 0600);
            return fd;
        }
        if (errno != EEXIST) system::throwFileError("lock", path, errno);
        struct stat seen {};
        if (::lstat(path.c_str(), &seen) != 0) {
            if (errno == ENOENT) continue;  // gone meanwhile: create it
            system::throwFileError("lock", path, errno);
        }
        if (!S_ISREG(seen.st_mode)) lockRefused(path);
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            if (errno == ELOOP) lockRefused(path);
            system::throwFileError("lock", path, errno);
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid() ||
            opened.st_nlink != 1 || opened.st_ino != seen.st_ino || opened.st_dev != seen.st_dev) {
            ::close(fd);
            lockRefused(path);
        }
        return fd;
    }
    system::throwFileError("lock", path, ENOENT);
}

// Closes the lock's descriptor (and so lets the lock go) at the end.
class HeldLock {
public:
    explicit HeldLock(int fd) : fd_(fd) {}
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    ~HeldLock() { ::close(fd_); }

private:
    int fd_;
};

}  // namespace

JSONRepositoryRegistry::JSONRepositoryRegistry(const std::string& stateDirectory)
    : JSONRepositoryRegistry(stateDirectory, Patience()) {}

JSONRepositoryRegistry::JSONRepositoryRegistry(const std::string& stateDirectory, Patience patience)
    : JSONRepositoryRegistry(stateDirectory, patience, std::make_shared<system::LocalFileStore>()) {}

JSONRepositoryRegistry::JSONRepositoryRegistry(const std::string& stateDirectory, Patience patience,
                                               std::shared_ptr<const core::FileStore> files)
    : directory_(stateDirectory),
      path_(stateDirectory + "/repositories.json"),
      patience_(patience),
      files_(std::move(files)) {}

void JSONRepositoryRegistry::giveUpWaiting() {
    const auto by = (Clock::now() + patience_.atQuit).time_since_epoch().count();
    Clock::rep none = 0;
    givingUpBy_.compare_exchange_strong(none, by);
}

Clock::time_point JSONRepositoryRegistry::waitEnd(Clock::time_point start, const std::stop_token& stop) const {
    const Clock::rep givingUpBy = givingUpBy_.load();
    if (givingUpBy != 0) return std::min(start + patience_.wait, Clock::time_point(Clock::duration(givingUpBy)));
    // Given up before the program began to go: one try, no wait.
    if (stop.stop_requested()) return start;
    return start + patience_.wait;
}

// A change holds the lock only from its read to its write, so a holder past
// the wait is stopped or stuck: the change is given up (the list in memory
// holds) rather than holding its lane, and the quit behind it, for ever. A
// file system that cannot lock leaves the change unlocked rather than
// undone.
int JSONRepositoryRegistry::lock(std::stop_token stop) const {
    const std::string lockPath = path_ + ".lock";
    const int fd = openLockFile(lockPath);
    const auto start = Clock::now();
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        if (error == EINTR) continue;
        if (error != EWOULDBLOCK) return fd;
        if (Clock::now() >= waitEnd(start, stop)) {
            const auto holder = lockHolder(fd);
            ::close(fd);
            throw core::RegistryLockError(
                core::RegistryFailure{core::RegistryFailure::Reason::lockHeld, holder, lockPath});
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fd;
}

// Only a change holding the lock writes in the state folder, so a draft
// found there while it is held was left by a write that was killed.
void JSONRepositoryRegistry::removeLeftDrafts() const {
    DIR* folder = ::opendir(directory_.c_str());
    if (folder == nullptr) return;
    const int folderFd = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        const std::string_view name(entry->d_name);
        if (!name.starts_with(".tarv-tmp-")) continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) continue;
        ::unlinkat(folderFd, entry->d_name, 0);
    }
    ::closedir(folder);
}

std::optional<std::vector<core::RepositoryEntry>> JSONRepositoryRegistry::decode(std::string_view text) {
    const auto document = core::text::parseStoredJSON(text);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto version = document.find("version");
    if (version == document.end() || !version->is_number_integer()) return std::nullopt;
    // A newer format is not read (0 and negative versions are).
    if (version->is_number_unsigned() ? version->get<std::uint64_t>() > 1 : version->get<std::int64_t>() > 1) {
        return std::nullopt;
    }
    const auto list = document.find("repositories");
    if (list == document.end() || !list->is_array()) return std::nullopt;
    std::vector<core::RepositoryEntry> entries;
    entries.reserve(list->size());
    for (const auto& element : *list) {
        auto entry = core::decodeRepositoryEntry(element.dump());
        if (!entry) return std::nullopt;  // one bad entry makes the whole file unusable
        entries.push_back(std::move(*entry));
    }
    return entries;
}

std::string JSONRepositoryRegistry::encode(const std::vector<core::RepositoryEntry>& entries) {
    // nlohmann::json keeps object keys sorted.
    nlohmann::json list = nlohmann::json::array();
    // Each entry as the core codes it (a path that is not UTF-8 keeps its
    // bytes there beside its text).
    for (const auto& entry : entries) list.push_back(nlohmann::json::parse(core::encodeJSON(entry)));
    const nlohmann::json document = {{"repositories", std::move(list)}, {"version", currentVersion}};
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

std::vector<core::RepositoryEntry> JSONRepositoryRegistry::load(std::stop_token) {
    auto entries = stored();
    if (!entries) throw core::RegistryUnreadable(path_);
    return std::move(*entries);
}

std::string JSONRepositoryRegistry::unusedAsideName() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path_ + ".unreadable-" + std::to_string(seconds);
    std::string candidate = base;
    for (int n = 2; entryExists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

namespace {

// Whether a read refused what is there for good: no regular file within
// the bound (a folder, a FIFO or a device, a file past the bound, links in
// a loop). Any other failure of a read is no verdict on what is stored.
bool refusedForGood(const std::error_code& code) {
    return code == std::errc::is_a_directory || code == std::errc::invalid_argument ||
           code == std::errc::file_too_large || code == std::errc::too_many_symbolic_link_levels;
}

}  // namespace

std::optional<std::vector<core::RepositoryEntry>> JSONRepositoryRegistry::stored() const {
    std::optional<core::Bytes> existing;
    try {
        existing = files_->readFileThroughLink(path_, core::BoundedFile::settingsLimit);
    } catch (const std::filesystem::filesystem_error& error) {
        // Missing or unreachable folders: nothing there to keep.
        if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory) {
            return std::vector<core::RepositoryEntry>{};
        }
        if (refusedForGood(error.code())) return std::nullopt;
        throw;
    }
    // Nothing to read but an entry there: a link to nothing, kept too.
    if (!existing) {
        if (entryExists(path_)) return std::nullopt;
        return std::vector<core::RepositoryEntry>{};
    }
    return decode(core::byteView(*existing));
}

mode_t JSONRepositoryRegistry::modeToKeep() const {
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 0777;
    return 0600;
}

core::RegistrySaved JSONRepositoryRegistry::apply(const std::vector<core::RegistryChange>& changes,
                                                  const std::vector<core::RepositoryEntry>& held,
                                                  std::stop_token stop) {
    const std::lock_guard one(applying_);
    unstored_.insert(unstored_.end(), changes.begin(), changes.end());
    auto saved = store(unstored_, held, stop);
    unstored_.clear();
    return saved;
}

core::RegistrySaved JSONRepositoryRegistry::store(const std::vector<core::RegistryChange>& changes,
                                                  const std::vector<core::RepositoryEntry>& held,
                                                  const std::stop_token& stop) {
    system::OwnFolder::create(directory_);
    const HeldLock taken(lock(stop));
    removeLeftDrafts();
    const auto before = stored();
    // What cannot be read gives way to the list this copy holds.
    std::vector<core::RepositoryEntry> entries = before ? *before : held;
    for (const auto& change : changes) entries = change.appliedTo(std::move(entries));
    if (before ? entries == *before : entries.empty()) return {std::move(entries), std::nullopt};
    // An entry that load() could not use is kept before it is replaced, by
    // its own name moving aside; if that fails, nothing is replaced. A link
    // is never written through: the new file takes the link's place.
    const mode_t mode = before ? modeToKeep() : mode_t{0600};
    std::optional<std::string> aside;
    if (!before) {
        aside = unusedAsideName();
        if (std::rename(path_.c_str(), aside->c_str()) != 0) system::throwFileError("keep aside", path_, errno);
    }
    const std::string text = encode(entries);
    system::AtomicFile::write(path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, mode);
    return {std::move(entries), std::move(aside)};
}

}  // namespace tarv::storage

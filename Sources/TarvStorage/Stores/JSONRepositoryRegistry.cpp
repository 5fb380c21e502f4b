#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"

#include "TarvCore/Text/StoredJSON.hpp"
#include "TarvSystem/FileSystem/AtomicFile.hpp"
#include "TarvCore/Files/BoundedFile.hpp"
#include "TarvSystem/FileSystem/FileErrors.hpp"
#include "TarvSystem/FileSystem/OwnFolder.hpp"

#include <nlohmann/json.hpp>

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

// How long a change waits for another copy's change to end. A change holds
// the lock only from its read to its write, so a holder past this is
// stopped or stuck: the change is given up (the list in memory holds)
// rather than holding its lane, and the quit behind it, for ever.
constexpr auto lockPatience = std::chrono::seconds(5);

// The exclusive lock every change holds from its read to its write, on a
// file of its own beside the registry (the registry itself is replaced by
// each write, so a lock on it would not outlast the write). A file system
// that cannot lock leaves the change unlocked rather than undone.
class RegistryLock {
public:
    explicit RegistryLock(const std::string& path) {
        fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd_ < 0) system::throwFileError("lock", path, errno);
        // Private whatever the umask, and open to the owner's next change.
        [[maybe_unused]] const int privateMode = ::fchmod(fd_, 0600);
        const auto deadline = std::chrono::steady_clock::now() + lockPatience;
        while (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            if (error == EINTR) continue;
            if (error != EWOULDBLOCK) return;
            if (std::chrono::steady_clock::now() >= deadline) {
                ::close(fd_);
                system::throwFileError("lock", path, error);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    RegistryLock(const RegistryLock&) = delete;
    RegistryLock& operator=(const RegistryLock&) = delete;
    ~RegistryLock() { ::close(fd_); }

private:
    int fd_ = -1;
};

}  // namespace

JSONRepositoryRegistry::JSONRepositoryRegistry(const std::string& stateDirectory)
    : directory_(stateDirectory), path_(stateDirectory + "/repositories.json") {}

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
    const auto bytes = core::BoundedFile::readThroughLink(path_, core::BoundedFile::settingsLimit);
    if (!bytes) return {};
    return decode(core::byteView(*bytes)).value_or(std::vector<core::RepositoryEntry>{});
}

std::string JSONRepositoryRegistry::unusedAsideName() const {
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    const std::string base = path_ + ".unreadable-" + std::to_string(seconds);
    std::string candidate = base;
    for (int n = 2; entryExists(candidate); ++n) candidate = base + "-" + std::to_string(n);
    return candidate;
}

std::optional<std::vector<core::RepositoryEntry>> JSONRepositoryRegistry::stored() const {
    try {
        const auto existing = core::BoundedFile::readThroughLink(path_, core::BoundedFile::settingsLimit);
        // Nothing to read but an entry there: a link to nothing, kept too.
        if (!existing) {
            if (entryExists(path_)) return std::nullopt;
            return std::vector<core::RepositoryEntry>{};
        }
        return decode(core::byteView(*existing));
    } catch (const std::filesystem::filesystem_error& error) {
        // Missing or unreachable folders: nothing there to keep.
        if (error.code() == std::errc::no_such_file_or_directory || error.code() == std::errc::not_a_directory) {
            return std::vector<core::RepositoryEntry>{};
        }
        return std::nullopt;
    }
}

mode_t JSONRepositoryRegistry::modeToKeep() const {
    struct stat info {};
    if (::lstat(path_.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 0777;
    return 0600;
}

std::vector<core::RepositoryEntry> JSONRepositoryRegistry::apply(const core::RegistryChange& change,
                                                                 std::stop_token) {
    system::OwnFolder::create(directory_);
    const RegistryLock lock(path_ + ".lock");
    const auto before = stored();
    const std::vector<core::RepositoryEntry> base = before.value_or(std::vector<core::RepositoryEntry>{});
    std::vector<core::RepositoryEntry> entries = change.appliedTo(base);
    if (entries == base) return entries;
    // An entry that load() could not use is kept before it is replaced, by
    // its own name moving aside; if that fails, nothing is replaced. A link
    // is never written through: the new file takes the link's place.
    const mode_t mode = before ? modeToKeep() : mode_t{0600};
    if (!before) {
        const std::string aside = unusedAsideName();
        if (std::rename(path_.c_str(), aside.c_str()) != 0) system::throwFileError("keep aside", path_, errno);
    }
    const std::string text = encode(entries);
    system::AtomicFile::write(path_, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}, mode);
    return entries;
}

}  // namespace tarv::storage

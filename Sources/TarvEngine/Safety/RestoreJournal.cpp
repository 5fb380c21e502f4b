#include "TarvEngine/Safety/RestoreJournal.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

constexpr std::string_view header = "tarv restore in progress 1\n";

// When the process `pid` started (clock ticks since boot); none when it does
// not run or cannot be looked at.
std::optional<std::uint64_t> processStart(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const auto close = stat.rfind(')');
    if (close == std::string::npos) return std::nullopt;
    // After the name: state, then the fields up to the start, the 22nd.
    std::string_view rest = std::string_view(stat).substr(close + 1);
    for (int field = 3; field < 22; ++field) {
        const auto space = rest.find(' ', 1);
        if (space == std::string_view::npos) return std::nullopt;
        rest.remove_prefix(space);
    }
    rest.remove_prefix(1);
    std::uint64_t start = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), start);
    if (error != std::errc{}) return std::nullopt;
    return start;
}

std::string ownStamp() {
    return std::to_string(::getpid()) + "." + std::to_string(processStart(::getpid()).value_or(0));
}

// Whether another program that still runs owns the stamp (when it cannot
// be told: yes, so nothing of a running program is taken for left over).
bool runsElsewhere(std::string_view stamp) {
    if (stamp == ownStamp()) return false;
    const auto dot = stamp.find('.');
    pid_t pid = 0;
    std::uint64_t start = 0;
    if (dot == std::string_view::npos ||
        std::from_chars(stamp.data(), stamp.data() + dot, pid).ptr != stamp.data() + dot ||
        std::from_chars(stamp.data() + dot + 1, stamp.data() + stamp.size(), start).ptr !=
            stamp.data() + stamp.size() ||
        pid <= 0) {
        return false;
    }
    if (const auto started = processStart(pid)) return *started == start;
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

[[noreturn]] void cannotRecord(const std::string& path, int error) {
    throw core::GitError::commandFailed("record " + path, 1,
                                        "cannot record the restore in progress in " + path + ": " + std::strerror(error));
}

std::string encoded(const core::UnfinishedRestore& restore) {
    std::string text(header);
    text.append(restore.step == core::UnfinishedRestore::Step::undo ? "undo\n" : "discard\n");
    text.append(ownStamp()).push_back('\n');
    text.append(restore.reference).push_back('\n');
    for (const auto& path : restore.paths) text.append(path).push_back('\0');
    return text;
}

// The next line of `text` (without its line feed), taken off it.
std::optional<std::string_view> takeLine(std::string_view& text) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 1);
    return line;
}

// The file's bytes, read without following a link, a regular file only,
// up to the bound; none otherwise.
std::optional<std::string> readRecord(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::string bytes;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) > RestoreJournal::maximumBytes) {
        ::close(fd);
        return std::nullopt;
    }
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0 || bytes.size() + static_cast<std::size_t>(got) > RestoreJournal::maximumBytes) {
            ::close(fd);
            return std::nullopt;
        }
        if (got == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(fd);
    return bytes;
}

}  // namespace

void RestoreJournal::begin(const core::UnfinishedRestore& restore) const {
    static std::atomic<unsigned> counter{0};
    const std::string path = gitDirectory + "/" + std::string(fileName);
    if (!gitDirectory.starts_with('/')) cannotRecord(path, ENOENT);
    const std::string temporary = path + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const std::string text = encoded(restore);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) cannotRecord(path, errno);
    const auto abandon = [&](int error) {
        ::close(fd);
        ::unlink(temporary.c_str());
        cannotRecord(path, error);
    };
    if (::fchmod(fd, 0600) != 0) abandon(errno);
    std::string_view rest = text;
    while (!rest.empty()) {
        const ssize_t written = ::write(fd, rest.data(), rest.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) abandon(written < 0 ? errno : EIO);
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0) abandon(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        cannotRecord(path, error);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temporary.c_str());
        cannotRecord(path, error);
    }
}

void RestoreJournal::end() const noexcept {
    if (gitDirectory.starts_with('/')) ::unlink((gitDirectory + "/" + std::string(fileName)).c_str());
}

std::optional<core::UnfinishedRestore> RestoreJournal::left() const {
    if (!gitDirectory.starts_with('/')) return std::nullopt;
    const auto bytes = readRecord(gitDirectory + "/" + std::string(fileName));
    if (!bytes || !bytes->starts_with(header)) return std::nullopt;
    std::string_view text = std::string_view(*bytes).substr(header.size());
    const auto step = takeLine(text);
    const auto owner = takeLine(text);
    const auto reference = takeLine(text);
    if (!step || !owner || !reference || (*step != "discard" && *step != "undo") ||
        !reference->starts_with("refs/tarv/") || (!text.empty() && text.back() != '\0')) {
        return std::nullopt;
    }
    if (runsElsewhere(*owner)) return std::nullopt;
    core::UnfinishedRestore restore;
    restore.step = *step == "undo" ? core::UnfinishedRestore::Step::undo : core::UnfinishedRestore::Step::discard;
    restore.reference = std::string(*reference);
    bytes::forEachPiece(text, '\0', [&](std::string_view path) {
        if (!path.empty()) restore.paths.emplace_back(path);
    });
    return restore;
}

}  // namespace tarv::engine

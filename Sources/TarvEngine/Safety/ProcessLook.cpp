/*
 * Reads what /proc tells about a process: its folder, command-line words, parent, stopped state,
 * the file behind one descriptor and its children. Every read goes through `readShort`, which caps
 * the bytes taken. A file that is gone or cannot be read gives empty text, and the parsers then
 * give 0 or nothing rather than fail.
 */
#include "TarvEngine/Safety/ProcessLook.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string_view>

#include "TarvCore/Files/ProcessPresence.hpp"

namespace tarv::engine::ProcessLook {

namespace {

struct DirectoryCloser {
    void operator()(DIR* directory) const { ::closedir(directory); }
};
using Directory = std::unique_ptr<DIR, DirectoryCloser>;

// Only the whole text counts: "12x", " 12" and "" all give 0.
int number(std::string_view text) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() ? value : 0;
}

std::string base(int pid) { return "/proc/" + std::to_string(pid); }

}  // namespace

std::string folder(int pid) {
    // When the look names a live thread other than `pid`, that thread's task folder is read
    // instead of the process's own.
    const int thread = core::ProcessPresence::look(pid).liveThread;
    return thread == 0 || thread == pid ? base(pid) : base(pid) + "/task/" + std::to_string(thread);
}

std::string readShort(const std::string& path, std::size_t limit) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return {};
    std::string bytes(limit, '\0');
    std::size_t got = 0;
    // Reading stops at `limit`, at end of file, or at an error other than EINTR, keeping what came
    // before.
    while (got < limit) {
        const ssize_t n = ::read(fd, bytes.data() + got, limit - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(got);
    return bytes;
}

std::vector<std::string> arguments(int pid, std::size_t limit) {
    const std::string line = readShort(folder(pid) + "/cmdline", limit);
    std::vector<std::string> words;
    // Split on NULs. The final NUL makes no empty word, but a word cut short by `limit` still
    // counts: "git\0gc\0" gives git and gc.
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t end = std::min(line.find('\0', at), line.size());
        words.push_back(line.substr(at, end - at));
        at = end + 1;
    }
    return words;
}

namespace {

// What follows the name in /proc/PID/stat: "state ppid ...". The name is
// in parentheses and may hold anything, ")" too.
std::string afterName(int pid) {
    const std::string stat = readShort(base(pid) + "/stat", 512);
    // Searched from the end because the name may hold ")": "7 (a) b) S 1 ..." gives "S 1 ...".
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return {};
    return stat.substr(close + 2);
}

// The value of the line "`key`:\t<value>" of an fdinfo text.
std::string_view field(std::string_view info, std::string_view key) {
    for (std::size_t at = 0; at < info.size();) {
        const std::size_t end = std::min(info.find('\n', at), info.size());
        const std::string_view line = info.substr(at, end - at);
        // The key must be followed at once by ':', so "ino" does not match a line "inode: ...".
        if (line.size() > key.size() && line.starts_with(key) && line[key.size()] == ':') {
            std::string_view value = line.substr(key.size() + 1);
            while (!value.empty() && (value.front() == '\t' || value.front() == ' ')) value.remove_prefix(1);
            return value;
        }
        at = end + 1;
    }
    return {};
}

}  // namespace

int parent(int pid) {
    const std::string rest = afterName(pid);
    if (rest.size() < 3) return 0;
    const std::size_t end = rest.find(' ', 2);
    // rest is like "S 123 ...": the state at 0, a space, then the parent id from 2 to the next
    // space, here 123.
    return number(std::string_view(rest).substr(2, end == std::string::npos ? std::string::npos : end - 2));
}

bool isStopped(int pid) {
    const char state = core::ProcessPresence::look(pid).state;
    return state == 'T' || state == 't';
}

// Through the process folder itself, not the thread folder that `folder` may pick.
OpenFile openFile(int pid, const std::string& fd) { return openFileIn(base(pid), fd); }

OpenFile openFileIn(const std::string& folder, const std::string& fd) {
    const std::string info = readShort(folder + "/fdinfo/" + fd, 4096);
    OpenFile file;
    const std::string_view inode = field(info, "ino");
    // An inode that does not parse leaves the field as OpenFile sets it.
    std::from_chars(inode.data(), inode.data() + inode.size(), file.inode);
    file.mount = number(field(info, "mnt_id"));
    // Locked when any line starts with "lock:", the first line or one after a newline.
    file.locked = info.starts_with("lock:") || info.find("\nlock:") != std::string::npos;
    return file;
}

std::vector<int> children(int pid) {
    std::vector<int> found;
    const std::string tasks = base(pid) + "/task";
    const Directory threads(::opendir(tasks.c_str()));
    if (!threads) return found;
    while (const dirent* entry = ::readdir(threads.get())) {
        if (entry->d_name[0] == '.') continue;
        // Each thread's children file lists only that thread's children, so every thread is read.
        const std::string listed = readShort(tasks + "/" + entry->d_name + "/children", 4096);
        for (std::size_t at = 0; at < listed.size();) {
            const std::size_t end = std::min(listed.find(' ', at), listed.size());
            if (const int child = number(std::string_view(listed).substr(at, end - at)); child > 0) {
                found.push_back(child);
            }
            at = end + 1;
        }
    }
    // Sorted by id; a task folder that cannot be opened gives none.
    std::sort(found.begin(), found.end());
    return found;
}
}  // namespace tarv::engine::ProcessLook

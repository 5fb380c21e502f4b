/*
 * Keeps inotify watches on the folders that hold followed files and on the folders their links
 * lead to, and turns events into the marks of the files that may have changed. follow replaces the
 * file list and calls layOut. layOut rebuilds the watch table from watchPoints for every file and
 * drops watches no longer needed. drain reads all queued events without blocking and maps each to
 * the names recorded for its watch. Once all are read, it lays the watches out again if any event
 * could have changed a followed file.
 */
#include "TarvSystem/FileWatching/FollowedFiles.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <tuple>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::system {

namespace {

// IN_ONLYDIR makes a watch fail where the path is not a folder. The events cover a name's content
// and attribute changes, its appearance, removal and renames, and the folder itself going.
constexpr std::uint32_t folderEvents = IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                       IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

// Links followed from one path before giving up: a loop, or a chain no one
// keeps.
constexpr int maxLinks = 16;

bool isFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// "/a/b" -> {"/a", "b"}; "/a" -> {"/", "a"}.
std::pair<std::string, std::string> splitLast(const std::string& path) {
    const auto slash = path.rfind('/');
    // A path without a slash is taken in the current folder; one ending in a slash gives an empty
    // name.
    if (slash == std::string::npos) return {".", path};
    return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// What the link at `path` leads to, as a path; none when it is no link.
std::optional<std::string> linkTarget(const std::string& path, const std::string& folder) {
    char buffer[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), buffer, sizeof buffer);
    // readlink adds no NUL and reports no truncation, so a result filling the buffer counts as
    // unknown, as do failure and an empty target.
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer) return std::nullopt;
    std::string target(buffer, static_cast<std::size_t>(length));
    if (target.front() == '/') return target;
    // A relative target is taken from the link's folder: "dots/x" in a link under "/home/u" gives
    // "/home/u/dots/x".
    return folder == "/" ? "/" + target : folder + "/" + target;
}

}  // namespace

FollowedFiles::FollowedFiles() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FollowedFiles::~FollowedFiles() {
    if (fd_ >= 0) ::close(fd_);
}

std::vector<std::pair<std::string, std::string>> FollowedFiles::watchPoints(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> points;
    std::string current = path;
    // At most maxLinks + 1 points per path. For example, "/home/u/.x" linking to "dots/x" gives
    // ("/home/u", ".x") then ("/home/u/dots", "x").
    for (int link = 0; link <= maxLinks; ++link) {
        auto [folder, name] = splitLast(current);
        if (name.empty()) break;
        const std::pair<std::string, std::string> point{folder, name};
        if (std::find(points.begin(), points.end(), point) != points.end()) break;  // a loop
        if (!isFolder(folder)) {
            // The nearest folder on the way that is there, with the name
            // that comes next.
            while (folder != "/" && !isFolder(folder)) std::tie(folder, name) = splitLast(folder);
            if (isFolder(folder)) points.emplace_back(std::move(folder), std::move(name));
            break;
        }
        points.emplace_back(folder, name);
        auto next = linkTarget(current, folder);
        if (!next) break;
        current = std::move(*next);
    }
    return points;
}

bool FollowedFiles::follow(std::vector<std::pair<std::string, Marks>> files) {
    // Checked against the previous list before it is replaced; a known path with new marks counts
    // as new.
    const bool added = std::any_of(files.begin(), files.end(), [&](const auto& file) {
        return std::find(files_.begin(), files_.end(), file) == files_.end();
    });
    files_ = std::move(files);
    layOut();
    return added;
}

void FollowedFiles::layOut() {
    if (fd_ < 0) return;
    std::unordered_map<int, std::unordered_map<std::string, Marks>> laidOut;
    for (const auto& [file, marks] : files_) {
        for (const auto& [folder, name] : watchPoints(file)) {
            // A folder watched already (through another path too) gives
            // its own descriptor back.
            const int wd = ::inotify_add_watch(fd_, folder.c_str(), folderEvents);
            if (wd < 0) continue;
            // Marks of several files meeting at one folder and name are OR-ed together.
            laidOut[wd][name] |= marks;
        }
    }
    for (const auto& [wd, names] : watches_) {
        // Old watches are removed only after the new ones are added, so a folder still needed
        // keeps its watch descriptor throughout.
        if (!laidOut.count(wd)) ::inotify_rm_watch(fd_, wd);
    }
    watches_ = std::move(laidOut);
}

FollowedFiles::Marks FollowedFiles::drain() {
    if (fd_ < 0) return 0;
    // Aligned so the first event can be read in place. Each next event starts
    // sizeof(inotify_event) plus the previous event's name length further on.
    alignas(inotify_event) char buffer[16 * 1024];
    Marks changed = 0;
    bool layOutAgain = false;
    for (;;) {
        const ssize_t length = ::read(fd_, buffer, sizeof buffer);
        if (length < 0 && errno == EINTR) continue;
        // The descriptor is non-blocking, so a read with nothing queued fails with EAGAIN and ends
        // the loop.
        if (length <= 0) break;  // EAGAIN: nothing more queued
        for (ssize_t offset = 0; offset < length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            // The kernel dropped events, so any file may have changed: every mark is reported and
            // the watches rebuilt.
            if (event->mask & IN_Q_OVERFLOW) {
                for (const auto& [file, marks] : files_) changed |= marks;
                layOutAgain = true;
                continue;
            }
            const auto watch = watches_.find(event->wd);
            if (watch == watches_.end()) continue;  // let go already
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
                // The folder went: whatever was followed through it.
                for (const auto& [name, marks] : watch->second) changed |= marks;
                // IN_IGNORED means the kernel removed the watch itself, so it is forgotten here
                // and layOut does not try to remove it again.
                if (event->mask & IN_IGNORED) watches_.erase(watch);
                layOutAgain = true;
                continue;
            }
            // An event without a name concerns the folder itself, not a followed name.
            if (event->len == 0) continue;
            const auto named = watch->second.find(event->name);  // NUL-terminated within `len`
            if (named == watch->second.end()) continue;
            changed |= named->second;
            layOutAgain = true;
        }
    }
    // Done once after every event is read, not once per event.
    if (layOutAgain) layOut();
    return changed;
}

}  // namespace tarv::system

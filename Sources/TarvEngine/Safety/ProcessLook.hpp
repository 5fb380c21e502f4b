#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What /proc tells of another process, for naming the holders of a lock:
// each answer is empty (or 0) for a process that has ended or that this
// user may not look at. A process whose main thread has ended lives on in
// its other threads (core::ProcessPresence): what it has open, runs and is
// called is read from one of those.
namespace tarv::engine::ProcessLook {

// The folder under /proc that tells of `pid` as it is now: its own, or one
// of a thread of it that has not ended when its main thread has.
std::string folder(int pid);

// At most `limit` bytes of the file `path` (under /proc).
std::string readShort(const std::string& path, std::size_t limit);

// The arguments of `pid`, its program's name first, from at most `limit`
// bytes of its command line.
std::vector<std::string> arguments(int pid, std::size_t limit = 4096);

// The process that started `pid`.
int parent(int pid);

// Whether `pid` is stopped (state T, by SIGSTOP or a terminal's ^Z, or t,
// stopped by a debugger), as a thread of it that has not ended tells: it
// lets go of nothing until it is continued.
bool isStopped(int pid);

// What the descriptor `fd` of `pid` is open on and whether it holds a
// lock, from /proc/PID/fdinfo/FD alone: the file itself is never looked
// at, so a descriptor on a file system that does not answer never blocks
// the look. `inode` and `mount` are 0 where fdinfo does not tell them.
struct OpenFile {
    unsigned long long inode = 0;
    int mount = 0;
    bool locked = false;
};
OpenFile openFile(int pid, const std::string& fd);
// The same, from the folder `folder` (see `folder`).
OpenFile openFileIn(const std::string& folder, const std::string& fd);

// The processes `pid` started that still run, in the order of their ids.
std::vector<int> children(int pid);


}  // namespace tarv::engine::ProcessLook

#pragma once

#include <cstddef>
#include <string>
#include <vector>

// What /proc tells of another process, for naming the holders of a lock:
// each answer is empty (or 0) for a process that has ended or that this
// user may not look at.
namespace tarv::engine::ProcessLook {

// At most `limit` bytes of the file `path` (under /proc).
std::string readShort(const std::string& path, std::size_t limit);

// The arguments of `pid`, its program's name first, from at most `limit`
// bytes of its command line.
std::vector<std::string> arguments(int pid, std::size_t limit = 4096);

// The process that started `pid`.
int parent(int pid);

// The processes `pid` started that still run, in the order of their ids.
std::vector<int> children(int pid);

// Whether the descriptor `fd` of `pid` holds a lock (its fdinfo has a
// "lock:" line: only the open file that holds a flock shows one, and a
// process that merely waits for it does not).
bool holdsLock(int pid, const std::string& fd);

}  // namespace tarv::engine::ProcessLook

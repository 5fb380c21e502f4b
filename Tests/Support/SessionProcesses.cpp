/*
 * Finds the processes of a session by scanning /proc and reading each one's stat file, and builds
 * waiting and killing on that scan. waitForSessionToEnd rescans every 20 ms until the session is
 * empty or the limit passes. killSession sends SIGKILL to every group and then every process
 * found, waits up to 100 ms, and scans again until none is left. A process that ends between
 * readdir and its stat read is skipped.
 */
#include "Support/SessionProcesses.hpp"

#include "Support/ProcessTestUtil.hpp"

#include <dirent.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <set>
#include <sstream>
#include <thread>

namespace tarv::testing {
namespace {

// Reads "<pid> (<name>) <state> <ppid> <group> <session> ..." from
// /proc/<pid>/stat; the name may hold blanks and parentheses, so the fields
// are counted from the last ")". A process that ends meanwhile reads as
// nothing and is not counted.
bool readStat(pid_t pid, SessionProcess& process, char& state, pid_t& session) {
    const std::string stat = processReadFile("/proc/" + std::to_string(pid) + "/stat");
    const std::size_t open = stat.find('(');
    const std::size_t close = stat.rfind(')');
    // The name lies between the first '(' and the last ')', so a name such as "a) (b" still
    // parses.
    if (open == std::string::npos || close == std::string::npos || close < open) return false;
    std::istringstream fields(stat.substr(close + 1));
    pid_t parent = 0;
    // The parent is read only to step past it.
    if (!(fields >> state >> parent >> process.group >> session)) return false;
    process.pid = pid;
    process.name = stat.substr(open + 1, close - open - 1);
    return true;
}

}  // namespace

std::vector<SessionProcess> liveProcessesOfSession(pid_t session) {
    std::vector<SessionProcess> found;
    // A session id of 0 or below names no session and gives an empty list.
    if (session <= 0) return found;
    DIR* proc = opendir("/proc");
    if (!proc) return found;
    while (const dirent* entry = readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        // Only names made wholly of digits are processes; entries such as "self" or "123abc" are
        // skipped.
        if (pid <= 0 || *end != '\0') continue;
        SessionProcess process;
        char state = 0;
        pid_t itsSession = 0;
        if (!readStat(static_cast<pid_t>(pid), process, state, itsSession)) continue;
        // Dead processes (state X) are left out along with zombies.
        if (itsSession == session && state != 'Z' && state != 'X') found.push_back(process);
    }
    closedir(proc);
    return found;
}

std::vector<SessionProcess> waitForSessionToEnd(pid_t session, std::optional<std::chrono::milliseconds> limit) {
    const auto start = std::chrono::steady_clock::now();
    bool noted = false;
    for (;;) {
        auto left = liveProcessesOfSession(session);
        if (left.empty()) return left;
        const auto waited = std::chrono::steady_clock::now() - start;
        // With a limit, what is still alive is returned for the caller to report.
        if (limit && waited >= *limit) return left;
        if (!limit && !noted && waited >= std::chrono::minutes(1)) {
            noted = true;
            std::cerr << "still waiting for the processes of session " << session
                      << " to end after a minute: " << describe(left) << std::endl;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void killSession(pid_t session) {
    for (;;) {
        const auto left = liveProcessesOfSession(session);
        if (left.empty()) return;
        std::set<pid_t> groups;
        for (const auto& process : left) groups.insert(process.group);
        // Whole groups first, so that nothing a member starts meanwhile escapes.
        for (pid_t group : groups) kill(-group, SIGKILL);
        // Then each process by id, in case its group was not reachable through a group id.
        for (const auto& process : left) kill(process.pid, SIGKILL);
        // A short wait, then the loop scans again, so a process that survived or was started
        // meanwhile gets the next round.
        waitForSessionToEnd(session, std::chrono::milliseconds(100));
    }
}

std::string describe(const std::vector<SessionProcess>& processes) {
    std::string text;
    for (const auto& process : processes) {
        if (!text.empty()) text += ", ";
        text += std::to_string(process.pid) + " (" + process.name + ")";
    }
    return text;
}

}  // namespace tarv::testing

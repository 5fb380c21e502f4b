#pragma once

// Memory figures measured in a fresh child process, so that nothing the
// benchmark allocated before (or another case left) counts.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::bench {

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when absent.
inline long statusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

// Resets this process's peak resident size to its current size.
inline void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Runs `work` in a forked child and returns what it returned (a plain
// value, sent back as bytes); throws when the child failed.
template <class Measure, class Work>
Measure inChild(Work work) {
    int channel[2];
    if (pipe(channel) != 0) throw std::runtime_error("pipe");
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        int code = 0;
        Measure measure{};
        try {
            measure = work();
        } catch (const std::exception& error) {
            std::fprintf(stderr, "failed: %s\n", features::ErrorText::describe(error).c_str());
            code = 1;
        } catch (...) {
            code = 1;
        }
        if (write(channel[1], &measure, sizeof measure) != sizeof measure) code = 1;
        _exit(code);
    }
    close(channel[1]);
    Measure measure{};
    const bool read = ::read(channel[0], &measure, sizeof measure) == sizeof measure;
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!read || !WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("measure failed");
    return measure;
}

}  // namespace tarv::bench

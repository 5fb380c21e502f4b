/*
 * Drives a private tmux server by forking and executing the tmux binary once per command, with an
 * environment that drops the user's home, tmux, XDG, git and shell prompt settings and points them
 * into the session's temporary folder. The constructor first ends leftover servers of killed test
 * processes (once per test process), then creates the folder and a socket name unique to the
 * process and the instance, starts a detached session with an interactive bash and waits for its
 * prompt. The other methods are single tmux commands, or loops that poll capture-pane or
 * display-message every 50 ms until a condition holds or time runs out. The destructor kills the
 * server, hands the pane's session to waitForSessionToEnd and removes the folder.
 */
#include "Support/TmuxSession.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "Support/SessionProcesses.hpp"

extern char** environ;

namespace tarv::testing {
namespace {

// Only these fixed paths are tried, not PATH; an empty result makes available() false.
std::string findTmux() {
    for (const char* candidate : {"/usr/bin/tmux", "/usr/local/bin/tmux", "/bin/tmux"}) {
        if (access(candidate, X_OK) == 0) return candidate;
    }
    return {};
}

// Runs argv with `environment`; returns its standard output.
std::string runProgram(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                       int* exitCode) {
    int out[2];
    // dup2 onto descriptor 1 clears close-on-exec for that copy only, so the program writes into
    // the pipe while both original ends close at exec; children forked meanwhile by other threads
    // do not inherit them, which would hold back end of file.
    if (pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    const pid_t pid = fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
        dup2(out[1], 1);
        // Standard input and error go to /dev/null so tmux never reads the test's terminal and its
        // messages stay out of the returned output; if the open fails they stay inherited.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, 0);
            dup2(null, 2);
        }
        // The pointers refer to the child's own copy of the strings; execve takes char* but does
        // not write through them.
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> env;
        for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
        env.push_back(nullptr);
        execve(args[0], args.data(), env.data());
        // _exit skips the test process's exit handlers and buffer flushes in this copy; 127
        // reports a failed exec.
        _exit(127);
    }
    // The parent must close its write end, otherwise read never returns 0 and the loop never ends.
    close(out[1]);
    std::string output;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // An end by signal is reported as -1.
    if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

std::vector<std::string> testEnvironment(const std::string& directory) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        const std::string entry(*e);
        const std::string name = entry.substr(0, entry.find('='));
        // Each of these is dropped here and, where needed, set afresh below, so no variable
        // appears twice.
        if (name == "HOME" || name == "TMUX" || name == "TMUX_PANE" || name == "TMUX_TMPDIR" || name == "TERM" ||
            name.rfind("XDG_", 0) == 0 || name == "GIT_CONFIG_GLOBAL" || name == "GIT_CONFIG_NOSYSTEM" ||
            name == "PS1" || name == "HISTFILE" || name == "PROMPT_COMMAND") {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("HOME=" + directory);
    env.push_back("TMUX_TMPDIR=" + directory);
    env.push_back("TERM=xterm-256color");
    env.push_back("XDG_CONFIG_HOME=" + directory + "/config");
    env.push_back("XDG_STATE_HOME=" + directory + "/state");
    env.push_back("XDG_CACHE_HOME=" + directory + "/cache");
    env.push_back("GIT_CONFIG_GLOBAL=" + directory + "/gitconfig");
    env.push_back("GIT_CONFIG_NOSYSTEM=1");
    // The shell runs with --norc, so this prompt and the history file come only from the
    // environment.
    env.push_back("PS1=$ ");
    env.push_back("HISTFILE=/dev/null");
    return env;
}

// Each byte becomes two lowercase digits, bytes separated by spaces: "\x1bA" gives "1b 41"; an
// empty string gives an empty result.
std::string toHex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
        out.push_back(' ');
    }
    if (!out.empty()) out.pop_back();
    return out;
}

// What /proc/<pid>/cmdline holds; empty when the process ended meanwhile
// (reading it then fails with ESRCH, which is no error here).
std::string commandLineOf(const std::filesystem::path& process) {
    std::string line;
    const int fd = ::open((process / "cmdline").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return line;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            line.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            // A read that fails after a partial one yields empty rather than a truncated line.
            if (n < 0) line.clear();
            break;
        }
    }
    ::close(fd);
    return line;
}

// Ends the tmux servers of test processes that are gone: a test process
// killed from outside (a stress run stopped, a timeout) never ran the
// destructors that end its servers, and a server outlives it otherwise.
// The socket names carry the test process's id ("tarv-test-<pid>-<n>").
void endServersOfGoneTests() {
    constexpr std::string_view prefix = "tarv-test-";
    std::error_code error;
    // The error_code overloads end the sweep quietly when /proc cannot be listed instead of
    // throwing.
    for (std::filesystem::directory_iterator it("/proc", error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename();
        // Only all-digit entries of /proc are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string line = commandLineOf(it->path());
        std::vector<std::string> arguments;
        // Arguments are separated by NUL bytes: "tmux\0-L\0x\0" gives "tmux", "-L", "x", and a
        // last argument without a NUL is taken to the end.
        for (std::size_t start = 0; start < line.size();) {
            const std::size_t end = line.find('\0', start);
            arguments.push_back(line.substr(start, end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (arguments.size() < 3 || !arguments[0].ends_with("tmux") || arguments[1] != "-L" ||
            !arguments[2].starts_with(prefix)) {
            continue;
        }
        const long owner = std::strtol(arguments[2].c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only probes whether the owner exists; only ESRCH counts as gone, so an owner
        // that exists but cannot be signalled keeps its server, and an owner that does not parse
        // (0) is skipped.
        if (owner <= 0 || (::kill(static_cast<pid_t>(owner), 0) == 0 || errno != ESRCH)) continue;
        ::kill(static_cast<pid_t>(std::stol(name)), SIGTERM);
    }
}

}  // namespace

bool TmuxSession::available() { return !findTmux().empty(); }

TmuxSession::TmuxSession(int columns, int rows) {
    // The sweep runs once per test process, even when sessions are built from several threads.
    static std::once_flag swept;
    std::call_once(swept, endServersOfGoneTests);
    std::string pattern = (std::filesystem::temp_directory_path() / "tarv-tmux-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    directory_ = pattern;
    static std::atomic<int> counter{0};
    // The process id lets a later sweep find the owner, the counter separates sessions of one
    // process: process 4242's third session is "tarv-test-4242-2".
    socket_ = "tarv-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    int code = 0;
    tmux({"new-session", "-d", "-s", target_, "-x", std::to_string(columns), "-y", std::to_string(rows),
          "/bin/bash --norc --noprofile -i"},
         &code);
    if (code != 0) throw std::runtime_error("tmux new-session failed");
    // With manual window size the window keeps the size given here and by resize, not one derived
    // from attached clients.
    tmux({"set-option", "-t", target_, "window-size", "manual"});
    // The pane's shell leads the session of everything started in it.
    paneSession_ = static_cast<pid_t>(std::strtol(display("#{pane_pid}").c_str(), nullptr, 10));
    // The shell's prompt.
    waitForScreen([](const std::string& screen) { return screen.find_first_not_of(" \n") != std::string::npos; });
}

TmuxSession::~TmuxSession() {
    tmux({"kill-server"});
    // The terminal is gone: what ran on it gets its hangup and must end.
    const auto left = waitForSessionToEnd(paneSession_, endLimit);
    if (!left.empty()) {
        killSession(paneSession_);
        ADD_FAILURE() << "still running " << endLimit->count() << " ms after its terminal was closed, killed: "
                      << describe(left);
    }
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
}

std::string TmuxSession::tmux(const std::vector<std::string>& arguments, int* exitCode) {
    std::vector<std::string> argv = {findTmux(), "-L", socket_, "-f", "/dev/null"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    // The environment is rebuilt from the test's current environment on every command.
    return runProgram(argv, testEnvironment(directory_), exitCode);
}

void TmuxSession::typeLine(const std::string& line) {
    sendLiteral(line);
    sendKeys({"Enter"});
}

void TmuxSession::sendKeys(const std::vector<std::string>& keys) {
    std::vector<std::string> arguments = {"send-keys", "-t", target_};
    arguments.insert(arguments.end(), keys.begin(), keys.end());
    tmux(arguments);
}

void TmuxSession::sendLiteral(const std::string& text) { tmux({"send-keys", "-t", target_, "-l", text}); }

void TmuxSession::sendBytes(const std::string& bytes) {
    std::vector<std::string> arguments = {"send-keys", "-t", target_, "-H"};
    // Each byte is its own argument: "ab" becomes -H 61 62.
    for (unsigned char c : bytes) arguments.push_back(toHex(std::string(1, static_cast<char>(c))));
    tmux(arguments);
}

void TmuxSession::paste(const std::string& text) {
    // A named buffer keeps this paste apart from any other buffer of the server; each call
    // overwrites it.
    tmux({"set-buffer", "-b", "test-paste", text});
    tmux({"paste-buffer", "-p", "-b", "test-paste", "-t", target_});
}

void TmuxSession::resize(int columns, int rows) {
    tmux({"resize-window", "-t", target_, "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

std::string TmuxSession::capture() { return tmux({"capture-pane", "-p", "-t", target_}); }

std::string TmuxSession::display(const std::string& format) {
    std::string out = tmux({"display-message", "-p", "-t", target_, format});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

bool TmuxSession::waitForScreen(const std::function<bool(const std::string&)>& done,
                                std::optional<std::chrono::milliseconds> timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (done(capture())) return true;
        // The condition is checked before the time, so even a zero timeout takes one capture, and
        // a wait may overrun its timeout by one capture and one 50 ms pause.
        if (std::chrono::steady_clock::now() - start >= timeout.value_or(defaultWait)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool TmuxSession::waitForText(const std::string& text, std::optional<std::chrono::milliseconds> timeout) {
    return waitForScreen([&](const std::string& screen) { return screen.find(text) != std::string::npos; },
                         timeout);
}

bool TmuxSession::waitForDisplay(const std::string& format, const std::string& value,
                                 std::optional<std::chrono::milliseconds> timeout) {
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        if (display(format) == value) return true;
        if (std::chrono::steady_clock::now() - start >= timeout.value_or(defaultWait)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace tarv::testing

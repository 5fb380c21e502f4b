/*
 * Runs programs, git above all, as separate processes with captured output, and builds a throwaway
 * git repository for tests. runProgram spawns the program in a session of its own with pipes on
 * its three standard streams, in an environment stripped of git location and terminal variables.
 * It then feeds stdin and drains stdout and stderr in one poll loop until all three close, and
 * reaps the program. TempGitRepo makes a temporary root holding a home with its own global config
 * beside the repository, points every git run at them through environment(), and removes the root
 * when destroyed. Commit dates come from a counter, not the clock.
 */
#include "Support/TempGitRepo.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <stdexcept>

extern char** environ;

namespace tarv::testing {

namespace fs = std::filesystem;

namespace {

// mkdtemp replaces the XXXXXX in place, so the pattern is copied into a writable, nul-ended
// buffer; an empty TMPDIR counts as unset.
std::string temporaryBase() {
    const char* tmp = std::getenv("TMPDIR");
    std::string base = (tmp && *tmp) ? tmp : "/tmp";
    std::string pattern = base + "/tarv-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    return std::string(buffer.data());
}

void writeWhole(const std::string& path, std::string_view contents) {
    // Binary and truncating, so the file ends up holding exactly `contents`, with no newline
    // translation.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) throw std::runtime_error("cannot write " + path);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

// Joins with single blanks and no quoting; only used for failure messages.
std::string joinArguments(const std::vector<std::string>& arguments) {
    std::string text;
    for (const auto& argument : arguments) {
        if (!text.empty()) text += ' ';
        text += argument;
    }
    return text;
}

// Variables by which a program learns what terminal the tests were started
// from (a multiplexer, a terminal emulator, its colours and size): a program
// a test starts sees none of them, so that what it prints does not depend on
// where `make test` runs.
bool namesTheInvokersTerminal(const std::string& key) {
    static const std::set<std::string> names{
        "TMUX",           "TMUX_PANE",    "STY",          "WINDOW",           "TERM_PROGRAM", "TERM_PROGRAM_VERSION",
        "COLORTERM",      "NO_COLOR",     "VTE_VERSION",  "KITTY_WINDOW_ID",  "WEZTERM_PANE", "ITERM_SESSION_ID",
        "WT_SESSION",     "KONSOLE_VERSION", "COLUMNS",   "LINES",            "GPG_TTY",      "SSH_TTY",
        "TTY"};
    return names.contains(key);
}

}  // namespace

TempGitRepo::Output runProgram(const std::string& executable, const std::vector<std::string>& arguments,
                               const std::optional<std::string>& directory,
                               const std::map<std::string, std::string>& environment, std::string_view input) {
    // The environment: the test's own, without variables that would point git
    // somewhere else, then the overrides.
    std::map<std::string, std::string> merged;
    // Entries without '=' are skipped.
    for (char** entry = environ; *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        std::string key(text.substr(0, equals));
        // These would make git act on a repository or index other than the one under `directory`.
        if (key == "GIT_DIR" || key == "GIT_WORK_TREE" || key == "GIT_INDEX_FILE" || key == "GIT_OBJECT_DIRECTORY" ||
            key == "GIT_CEILING_DIRECTORIES" || key == "GIT_LITERAL_PATHSPECS" || key == "GIT_GLOB_PATHSPECS")
            continue;
        if (namesTheInvokersTerminal(key)) continue;
        merged[key] = std::string(text.substr(equals + 1));
    }
    // Overrides go in last, so they win over the test's environment and can even set a stripped
    // key back.
    for (const auto& [key, value] : environment) merged[key] = value;
    std::vector<std::string> envStrings;
    for (const auto& [key, value] : merged) envStrings.push_back(key + "=" + value);
    std::vector<char*> envp;
    // envp points into envStrings, which must outlive the spawn.
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);

    std::vector<std::string> argvStrings{executable};
    argvStrings.insert(argvStrings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : argvStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    int inPipe[2], outPipe[2], errPipe[2];
    // O_CLOEXEC keeps the child from inheriting the other ends; dup2 onto 0, 1 and 2 clears the
    // flag on the copies the child uses.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe2 failed");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    // The child enters the directory before exec, leaving the test's own working directory alone.
    if (directory) posix_spawn_file_actions_addchdir_np(&actions, directory->c_str());

    // A session of its own: the invoker's terminal is not the program's
    // controlling terminal, nor does its resizing signal the program.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t pid = 0;
    // posix_spawnp searches PATH, so "git" is found by name.
    int spawnError = posix_spawnp(&pid, executable.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops the child's ends at once, so end of file on stdout and stderr comes as soon
    // as the child's copies close.
    close(inPipe[0]);
    close(outPipe[1]);
    close(errPipe[1]);
    // A failed spawn reports exitCode -1 with the reason in err instead of throwing.
    if (spawnError != 0) {
        close(inPipe[1]);
        close(outPipe[0]);
        close(errPipe[0]);
        TempGitRepo::Output failed;
        failed.exitCode = -1;
        failed.err = "spawn failed: " + std::string(std::strerror(spawnError));
        return failed;
    }

    TempGitRepo::Output output;
    std::size_t written = 0;
    int inFd = inPipe[1];
    // With no input, stdin is closed at once and the program reads end of file.
    if (input.empty()) {
        close(inFd);
        inFd = -1;
    } else {
        // A child that exits without reading must not take the test with it.
        std::signal(SIGPIPE, SIG_IGN);
        // Non-blocking, so a write takes only what the pipe has room for and the loop keeps
        // draining output meanwhile.
        fcntl(inFd, F_SETFL, O_NONBLOCK);
    }
    int outFd = outPipe[0];
    int errFd = errPipe[0];
    char buffer[65536];
    // Ends only when all three descriptors are closed; poll waits without a limit.
    while (outFd >= 0 || errFd >= 0 || inFd >= 0) {
        pollfd fds[3];
        int count = 0;
        if (outFd >= 0) fds[count++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[count++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[count++] = {inFd, POLLOUT, 0};
        if (poll(fds, static_cast<nfds_t>(count), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0) continue;
            if (fds[i].fd == inFd) {
                ssize_t n = write(inFd, input.data() + written, input.size() - written);
                if (n > 0) written += static_cast<std::size_t>(n);
                // A write error other than EAGAIN (EPIPE once the program has closed its stdin)
                // counts the input as sent, so stdin is closed and the loop can end.
                if (n < 0 && errno != EAGAIN) written = input.size();
                if (written >= input.size() || (fds[i].revents & (POLLERR | POLLHUP))) {
                    close(inFd);
                    inFd = -1;
                }
                continue;
            }
            // stdin was handled above, so this descriptor is stdout or stderr.
            ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0) {
                (fds[i].fd == outFd ? output.out : output.err).append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                if (fds[i].fd == outFd) {
                    close(outFd);
                    outFd = -1;
                } else {
                    close(errFd);
                    errFd = -1;
                }
            }
        }
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program killed by a signal reports 128 plus its number, as shells do: SIGKILL (9) gives
    // 137.
    output.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return output;
}

TempGitRepo::TempGitRepo(Start start) {
    root_ = temporaryBase();
    home_ = root_ + "/home";
    // root_/home holds gitconfig and .config; root_/repo is the repository.
    path_ = root_ + "/repo";
    globalConfig_ = home_ + "/gitconfig";
    fs::create_directories(home_ + "/.config");
    fs::create_directories(path_);
    // A fixed identity, main as the default branch, no signing, no line-end conversion and
    // submodules over the file protocol allowed.
    writeWhole(globalConfig_,
               "[user]\n\tname = Test User\n\temail = test@example.com\n"
               "[init]\n\tdefaultBranch = main\n"
               "[commit]\n\tgpgsign = false\n"
               "[tag]\n\tgpgsign = false\n"
               "[core]\n\tautocrlf = false\n"
               "[advice]\n\tdetachedHead = false\n"
               "[protocol \"file\"]\n\tallow = always\n");
    if (start == Start::initialised) init();
}

// Errors are ignored, so the destructor never throws.
TempGitRepo::~TempGitRepo() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
}

// HOME, the XDG paths and GIT_CONFIG_NOSYSTEM keep git away from the machine's user and system
// configuration.
std::map<std::string, std::string> TempGitRepo::environment() const {
    return {
        {"HOME", home_},
        {"GIT_CONFIG_GLOBAL", globalConfig_},
        {"GIT_CONFIG_NOSYSTEM", "1"},
        {"XDG_CONFIG_HOME", home_ + "/.config"},
        {"XDG_STATE_HOME", home_ + "/.local/state"},
        {"XDG_CACHE_HOME", home_ + "/.cache"},
        {"XDG_DATA_HOME", home_ + "/.local/share"},
    };
}

void TempGitRepo::init(const std::string& branch) { git({"init", "-q", "-b", branch}); }

void TempGitRepo::writeFile(std::string_view relativePath, std::string_view contents) {
    fs::path full = fs::path(path_) / fs::path(std::string(relativePath));
    // Missing parent folders are created first.
    if (full.has_parent_path()) fs::create_directories(full.parent_path());
    writeWhole(full.string(), contents);
}

std::string TempGitRepo::readFile(std::string_view relativePath) const {
    std::ifstream in(fs::path(path_) / fs::path(std::string(relativePath)), std::ios::binary);
    std::stringstream buffer;
    // A missing file reads as empty: the unopened stream yields no bytes.
    buffer << in.rdbuf();
    return buffer.str();
}

void TempGitRepo::removeFile(std::string_view relativePath) {
    fs::remove(fs::path(path_) / fs::path(std::string(relativePath)));
}

bool TempGitRepo::exists(std::string_view relativePath) const {
    std::error_code ignored;
    return fs::exists(fs::path(path_) / fs::path(std::string(relativePath)), ignored);
}

std::string TempGitRepo::makeFolder(std::string_view name) {
    // Under root_, beside the repository, so it is removed with it.
    std::string folder = root_ + "/" + std::string(name);
    fs::create_directories(folder);
    return folder;
}

TempGitRepo::Output TempGitRepo::run(const std::vector<std::string>& arguments,
                                     const std::optional<std::string>& directory, std::string_view input,
                                     const std::map<std::string, std::string>& extraEnvironment) const {
    auto environment = this->environment();
    for (const auto& [key, value] : extraEnvironment) environment[key] = value;
    // The directory defaults to the repository; extraEnvironment overrides entries of
    // environment().
    return runProgram("git", arguments, directory.value_or(path_), environment, input);
}

std::string TempGitRepo::git(const std::vector<std::string>& arguments,
                             const std::optional<std::string>& directory) const {
    Output output = run(arguments, directory);
    // A nonzero exit records a gtest failure but still returns stdout, so the test goes on.
    if (output.exitCode != 0) {
        ADD_FAILURE() << "git " << joinArguments(arguments) << " exited with " << output.exitCode << ": "
                      << output.err;
    }
    return output.out;
}

std::string TempGitRepo::commitAll(const std::string& message) {
    git({"add", "-A"});
    return commit(message);
}

// Adds submodule sub from a new repository source and commits it; the clone made by submodule add
// has only source's first commit. A second commit in source is then recorded for sub in the index
// alone, committed and pushed to origin's main, and a mixed reset takes the local branch one
// commit back. The returned hash is that second commit.
std::string TempGitRepo::addSubmoduleMovedToACommitItLacks(const std::string& origin) {
    git({"config", "--file", globalConfig(), "protocol.file.allow", "always"});
    const std::string source = makeFolder("source");
    git({"init", "-q", "-b", "main", source});
    git({"commit", "-q", "--allow-empty", "-m", "first"}, source);
    git({"submodule", "add", "-q", source, "sub"});
    commitAll("sub");
    git({"commit", "-q", "--allow-empty", "-m", "second"}, source);
    // The first 40 characters are the SHA-1 hash without its newline.
    const std::string second = git({"rev-parse", "HEAD"}, source).substr(0, 40);
    // Mode 160000 is git's entry for a submodule commit.
    git({"update-index", "--cacheinfo", "160000," + second + ",sub"});
    commit("sub moved");
    git({"push", "-q", origin, "HEAD:refs/heads/main"});
    git({"reset", "-q", "HEAD~1"});
    return second;
}

std::string TempGitRepo::commit(const std::string& message, const std::vector<std::string>& extraArguments) {
    ++commitCount_;
    // Commit n is dated 1700000000 + 60·n seconds in UTC: the first 1700000060, the second
    // 1700000120.
    std::string date = std::to_string(1700000000 + commitCount_ * 60) + " +0000";
    std::vector<std::string> arguments{"commit", "-q", "--allow-empty", "-m", message};
    arguments.insert(arguments.end(), extraArguments.begin(), extraArguments.end());
    Output output = run(arguments, std::nullopt, {}, {{"GIT_AUTHOR_DATE", date}, {"GIT_COMMITTER_DATE", date}});
    if (output.exitCode != 0) {
        ADD_FAILURE() << "git commit exited with " << output.exitCode << ": " << output.err;
        // A failed commit records a failure and returns an empty hash.
        return {};
    }
    return revParse("HEAD");
}

void TempGitRepo::setConfig(const std::string& key, const std::string& value) const {
    git({"config", key, value});
}

std::string TempGitRepo::revParse(const std::string& revision) const {
    std::string out = git({"rev-parse", "--verify", "-q", revision});
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

}  // namespace tarv::testing

// A child that writes the repository must run to its end when the program
// that started it dies half-way: these tests start one through a small
// runner program (as the program runs a git that writes), kill that runner
// while the child runs, and look at what the child did.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"

extern char** environ;

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using testing::processIsGone;
using testing::processReadFile;
using testing::processWaitUntil;

const std::string runnerProgram = std::string(TARV_BINARY_DIR) + "/test-programs/tarv_outliving_run";

// Starts the runner program on `arguments` in `directory`, with `extra`
// laid over this process's environment; its own output goes to /dev/null.
pid_t startRunner(const std::vector<std::string>& arguments, const std::string& directory,
                  const std::map<std::string, std::string>& extra = {}) {
    std::vector<std::string> strings{runnerProgram};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (!extra.contains(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [key, value] : extra) variables.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& s : variables) envp.push_back(s.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, runnerProgram.c_str(), &actions, nullptr, argv.data(), envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << runnerProgram;
    return pid;
}

void killRunner(pid_t runner) {
    ::kill(runner, SIGKILL);
    int status = 0;
    ::waitpid(runner, &status, 0);
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

// The pid a script wrote into `file`, once it is there.
pid_t announcedPid(const std::string& file) {
    EXPECT_TRUE(processWaitUntil([&] { return exists(file); })) << file;
    return static_cast<pid_t>(std::atoi(processReadFile(file).c_str()));
}

struct DeathCase {
    const char* name;
    long inputBytes;
    // Run once "go" exists (the runner is dead by then); its last act
    // writes "done".
    const char* afterRunnerDied;
    const char* expectedCopy;  // what "copy" must hold; empty: not checked
};

void PrintTo(const DeathCase& c, std::ostream* out) { *out << c.name; }

class ChildOfDeadRunner : public ::testing::TestWithParam<DeathCase> {};

TEST_P(ChildOfDeadRunner, RunsToItsEnd) {
    const DeathCase& c = GetParam();
    testing::ProcessTempDir dir;
    const std::string script = std::string("echo $$ > pid.tmp && mv pid.tmp pid; "
                                           "while [ ! -e go ]; do sleep 0.01; done; ") +
                               c.afterRunnerDied + "; echo ok > done";
    const pid_t runner = startRunner({std::to_string(c.inputBytes), "/bin/sh", "-c", script}, dir.path());
    const pid_t child = announcedPid(dir.file("pid"));
    killRunner(runner);
    testing::processWriteFile(dir.file("go"), "");

    ASSERT_TRUE(processWaitUntil([&] { return processIsGone(child); }));
    EXPECT_TRUE(exists(dir.file("done"))) << "the child died with the program that started it";
    if (*c.expectedCopy) {
        const std::string copy = processReadFile(dir.file("copy"));
        EXPECT_EQ(copy.size(), std::string_view(c.expectedCopy).size());
        EXPECT_TRUE(copy == c.expectedCopy);
    }
}

std::string digits(std::size_t count) {
    std::string text(count, '0');
    for (std::size_t i = 0; i < count; ++i) text[i] = static_cast<char>('0' + i % 10);
    return text;
}

const std::string wholeInput = digits(300000);

INSTANTIATE_TEST_SUITE_P(
    Streams, ChildOfDeadRunner,
    ::testing::Values(
        DeathCase{"WritesItsOutput", 0,
                  "i=0; while [ $i -lt 2000 ]; do echo \"line $i\"; echo \"err $i\" >&2; i=$((i+1)); done", ""},
        // More than a pipe holds: a runner that fed it through a pipe died
        // with most of it still unwritten.
        DeathCase{"ReadsAllOfItsInput", 300000, "cat > copy", wholeInput.c_str()}),
    [](const auto& info) { return std::string(info.param.name); });

// The reported loss: the program killed while git rebased many commits.
TEST(ChildOfDeadRunner, RebaseOfManyCommitsCompletes) {
    constexpr int picks = 300;
    testing::TempGitRepo repo;
    repo.writeFile("base.txt", "base\n");
    repo.commitAll("base");
    std::string stream;
    for (int i = 0; i < picks; ++i) {
        const std::string n = std::to_string(i);
        stream += "commit refs/heads/topic\ncommitter T <t@example.com> " + std::to_string(1700000000 + i) +
                  " +0000\ndata " + std::to_string(n.size()) + "\n" + n + "\n";
        if (i == 0) stream += "from refs/heads/main^0\n";
        stream += "M 100644 inline file-" + n + ".txt\ndata " + std::to_string(n.size() + 1) + "\n" + n + "\n\n";
    }
    ASSERT_EQ(repo.run({"fast-import", "--quiet"}, std::nullopt, stream).exitCode, 0);
    repo.writeFile("other.txt", "other\n");
    repo.commitAll("other");
    repo.git({"switch", "-q", "topic"});

    const std::string gitFolder = repo.path() + "/.git";
    const pid_t runner = startRunner({"0", "/bin/sh", "-c", "echo $$ > ../pid.tmp && mv ../pid.tmp ../pid; exec git rebase main"},
                                     repo.path(), repo.environment());
    const pid_t git = announcedPid(repo.root() + "/pid");
    ASSERT_TRUE(processWaitUntil([&] { return exists(gitFolder + "/rebase-merge/done") || processIsGone(git); }));
    killRunner(runner);

    ASSERT_TRUE(processWaitUntil([&] { return processIsGone(git); }));
    EXPECT_FALSE(exists(gitFolder + "/rebase-merge")) << "the rebase stopped half-way";
    EXPECT_EQ(repo.git({"rev-list", "--count", "main..topic"}), std::to_string(picks) + "\n");
    EXPECT_EQ(repo.git({"symbolic-ref", "HEAD"}), "refs/heads/topic\n");
}

// The parent of `pid`; 0 when it is gone.
pid_t parentOf(pid_t pid) {
    const std::string stat = processReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto name = stat.rfind(')');
    return name == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(stat.c_str() + name + 4));
}

// The processes that have `path` open, in the order of their ids.
std::vector<pid_t> holdersOf(const std::string& path) {
    std::vector<pid_t> holders;
    std::error_code error;
    for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = process.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::error_code listing;
        for (const auto& fd : std::filesystem::directory_iterator(process.path() / "fd", listing)) {
            std::error_code unread;
            if (std::filesystem::read_symlink(fd.path(), unread) == path) {
                holders.push_back(std::atoi(name.c_str()));
                break;
            }
        }
    }
    return holders;
}

// A kept git (its keeper holding a file, as a write's keeper holds the
// write turn) whose hook prints far more than a pipe holds once the program
// that started it is dead: git is never blocked, its commit lands, and the
// held file is let go once git has ended, while nothing that reads the
// hook's words for nobody holds it.
TEST(ChildOfDeadRunner, AKeptCommitWhoseHookPrintsALotLands) {
    testing::TempGitRepo repo;
    repo.writeFile("base.txt", "base\n");
    repo.commitAll("base");
    const std::string hookPid = repo.root() + "/hook";
    const std::string go = repo.root() + "/go";
    repo.writeFile(".git/hooks/pre-commit",
                   "#!/bin/sh\necho $$ > " + hookPid + ".tmp && mv " + hookPid + ".tmp " + hookPid +
                       "\nwhile [ ! -e " + go + " ]; do sleep 0.01; done\n"
                       "head -c 4000000 /dev/zero | tr '\\0' o\nhead -c 4000000 /dev/zero | tr '\\0' e >&2\n");
    ASSERT_EQ(::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755), 0);
    repo.writeFile("a.txt", "a\n");
    repo.git({"add", "a.txt"});
    const std::string turn = repo.path() + "/.git/turn";

    const pid_t runner =
        startRunner({"--hold", turn, "0", "git", "commit", "-q", "-m", "kept"}, repo.path(), repo.environment());
    const pid_t hook = announcedPid(hookPid);
    const pid_t git = parentOf(hook);
    killRunner(runner);
    testing::processWriteFile(go, "");

    ASSERT_TRUE(processWaitUntil([&] { return processIsGone(git); }));
    EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), "kept\n");
    EXPECT_TRUE(processWaitUntil([&] { return holdersOf(turn).empty(); })) << "the held file was never let go";
}

// The programs the runner program starts on `arguments` in `directory` (with
// `extra` over this environment), itself first, each named by its
// executable's file name in the order they were started, through the whole
// tree of processes until every one has ended; empty when this process may
// not trace its children.
std::vector<std::string> programsStarted(const std::vector<std::string>& arguments, const std::string& directory,
                                         std::map<std::string, std::string> extra) {
    // The leak check at exit traces the process itself, which one traced
    // already cannot.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    extra["ASAN_OPTIONS"] = std::string(sanitizer ? sanitizer : "") + ":detect_leaks=0";
    std::vector<std::string> words{runnerProgram};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text(*entry);
        if (!extra.contains(text.substr(0, text.find('=')))) variables.push_back(text);
    }
    for (const auto& [key, value] : extra) variables.push_back(key + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    const pid_t traced = ::fork();
    if (traced == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(90);
        ::raise(SIGSTOP);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        if (::chdir(directory.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
        ::_exit(91);
    }
    int status = 0;
    ::waitpid(traced, &status, 0);
    if (!WIFSTOPPED(status)) return {};
    ::ptrace(PTRACE_SETOPTIONS, traced, nullptr,
             PTRACE_O_TRACEFORK | PTRACE_O_TRACEVFORK | PTRACE_O_TRACECLONE | PTRACE_O_TRACEEXEC | PTRACE_O_EXITKILL);
    ::ptrace(PTRACE_CONT, traced, nullptr, nullptr);
    std::vector<std::string> programs;
    std::set<pid_t> running{traced};
    while (!running.empty()) {
        const pid_t pid = ::waitpid(-1, &status, __WALL);
        if (pid < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            running.erase(pid);
            continue;
        }
        running.insert(pid);
        long deliver = 0;
        const int event = status >> 16;
        if (event == PTRACE_EVENT_EXEC) {
            std::error_code error;
            programs.push_back(
                std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error).filename().string());
        } else if (event == 0 && WSTOPSIG(status) != SIGSTOP) {
            deliver = WSTOPSIG(status);  // the process's own signal, passed on
        }
        ::ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(deliver));
    }
    return programs;
}

// A git that writes costs one program beside it, its keeper, whose forks
// hold the turn and read git's output once the program is gone: no shell
// and no other reader is started.
TEST(KeptGit, StartsTheKeeperAndGitAndNothingElse) {
    testing::TempGitRepo repo;
    repo.writeFile("base.txt", "base\n");
    repo.commitAll("base");
    const auto programs = programsStarted(
        {"--hold", repo.path() + "/.git/turn", "0", "git", "update-ref", "refs/heads/kept", "HEAD"}, repo.path(),
        repo.environment());
    if (programs.empty()) GTEST_SKIP() << "this process may not trace its children";
    EXPECT_EQ(programs, (std::vector<std::string>{"tarv_outliving_run", "tarv-keeper", "git"}));
    EXPECT_EQ(repo.git({"rev-parse", "kept"}), repo.git({"rev-parse", "HEAD"}));
}

}  // namespace
}  // namespace tarv::system

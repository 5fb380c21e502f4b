// A child that writes the repository must run to its end when the program
// that started it dies half-way: these tests start one through a small
// runner program (as the program runs a git that writes), kill that runner
// while the child runs, and look at what the child did.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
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

}  // namespace
}  // namespace tarv::system

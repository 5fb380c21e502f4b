// What this program keeps of a child's output stays bounded however much
// the child prints: while it runs, once it has ended, and after this
// program is gone while the child still runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"
#include "TarvSystem/Process/ProcessMessageBuffer.hpp"

extern char** environ;

namespace tarv::system {
namespace {

using core::Bytes;
using testing::processIsGone;
using testing::processReadFile;
using testing::processWaitUntil;

constexpr std::size_t kSixtyFourMiB = std::size_t{64} << 20;
constexpr std::size_t kMostKept =
    ProcessMessageBuffer::defaultHeadLimit + ProcessMessageBuffer::gap.size() + ProcessMessageBuffer::defaultTailLimit;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// A script line printing `bytes` bytes ('m', no line feed) to its standard output.
std::string printMany(std::size_t bytes) {
    return "head -c " + std::to_string(bytes) + " /dev/zero | tr '\\0' m";
}

// A commit whose hook prints 64 MiB (git hands a hook's output on as its
// own standard error) keeps the first and last of it, whether the hook lets
// the commit through or refuses it; what git prints itself after the hook
// comes through at the end.
TEST(ChildOutputBound, ACommitWhoseHookPrintsALotKeepsItsFirstAndLastWords) {
    for (const int hookExit : {0, 1}) {
        SCOPED_TRACE("hook exits " + std::to_string(hookExit));
        testing::TempGitRepo repo;
        repo.writeFile("base.txt", "base\n");
        repo.commitAll("base");
        repo.writeFile(".git/hooks/pre-commit", "#!/bin/sh\necho hook starts\n" + printMany(kSixtyFourMiB) +
                                                     "\necho; echo hook ends\nexit " + std::to_string(hookExit) +
                                                     "\n");
        ASSERT_EQ(::chmod((repo.path() + "/.git/hooks/pre-commit").c_str(), 0755), 0);
        repo.writeFile("a.txt", "a\n");
        repo.git({"add", "a.txt"});

        core::ProcessSpec spec;
        spec.executable = "git";
        spec.arguments = {"commit", "-q", "-m", "with a loud hook"};
        spec.environment = repo.environment();
        spec.currentDirectory = repo.path();
        spec.outlivesCaller = true;
        const core::ProcessResult result = PosixProcessRunner().run(spec, {});

        EXPECT_EQ(result.exitCode, hookExit);
        EXPECT_LE(result.stderr.size(), kMostKept);
        const std::string said = text(result.stderr);
        EXPECT_TRUE(said.starts_with("hook starts\nmmm")) << said.substr(0, 40);
        EXPECT_NE(said.find(ProcessMessageBuffer::gap), std::string::npos);
        EXPECT_TRUE(said.ends_with("mmm\nhook ends\n"))
            << said.substr(said.size() - std::min<std::size_t>(said.size(), 40));
        EXPECT_EQ(repo.git({"log", "-1", "--format=%s"}), hookExit == 0 ? "with a loud hook\n" : "base\n");
    }
}

// Standard output is what the program parses: it stays whole, whatever is
// left out of standard error beside it.
TEST(ChildOutputBound, StandardOutputStaysWholeBesideALoudStandardError) {
    for (const bool outlives : {false, true}) {
        core::ProcessSpec spec;
        spec.executable = "/bin/sh";
        spec.arguments = {"-c", "echo first >&2; (" + printMany(kSixtyFourMiB) + ") >&2; echo last >&2; " +
                                    printMany(std::size_t{8} << 20) + "; echo end"};
        spec.outlivesCaller = outlives;
        const core::ProcessResult result = PosixProcessRunner().run(spec, {});
        SCOPED_TRACE(outlives ? "outlives the caller" : "on pipes");
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_TRUE(text(result.stdout) == std::string(std::size_t{8} << 20, 'm') + "end\n")
            << result.stdout.size() << " bytes";
        EXPECT_EQ(result.stderr.size(), kMostKept);
        const std::string said = text(result.stderr);
        EXPECT_TRUE(said.starts_with("first\nmmm"));
        EXPECT_TRUE(said.ends_with("mmmlast\n"));
    }
}

// ---- After the program is gone --------------------------------------------

const std::string runnerProgram = std::string(TARV_BINARY_DIR) + "/test-programs/tarv_outliving_run";

pid_t startRunner(const std::vector<std::string>& arguments, const std::string& directory) {
    std::vector<std::string> strings{runnerProgram};
    strings.insert(strings.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
    pid_t pid = 0;
    const int error = ::posix_spawn(&pid, runnerProgram.c_str(), &actions, nullptr, argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    EXPECT_EQ(error, 0) << runnerProgram;
    return pid;
}

// The parent of `pid`; 0 when it is gone.
pid_t parentOf(pid_t pid) {
    const std::string stat = processReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto name = stat.rfind(')');
    return name == std::string::npos ? 0 : static_cast<pid_t>(std::atoi(stat.c_str() + name + 4));
}

// The most memory `pid` has held at once, in KiB (VmHWM); -1 unknown.
long peakKiB(pid_t pid) {
    std::istringstream status(processReadFile("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("VmHWM:")) return std::atol(line.c_str() + 6);
    }
    return -1;
}

// A writing child outlives the program that started it and then prints
// 64 MiB on each stream. It is never blocked (nobody reads for the dead
// program), and nothing keeps what it prints: its streams are pipes whose
// one reader is its keeper's drain, which grows by no more than a few
// pages however much goes through it, and it holds no memory file that
// could grow. Once it ends, so does the drain.
TEST(ChildOutputBound, AChildOfADeadProgramPrintsOnAndNothingKeepsIt) {
    testing::ProcessTempDir dir;
    const std::string script = "echo $$ > pid.tmp && mv pid.tmp pid; while [ ! -e go ]; do sleep 0.01; done; " +
                               printMany(kSixtyFourMiB) + "; (" + printMany(kSixtyFourMiB) +
                               ") >&2; touch printed; while [ ! -e end ]; do sleep 0.01; done";
    const pid_t runner = startRunner({"0", "/bin/sh", "-c", script}, dir.path());
    ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(dir.file("pid")); }));
    const pid_t child = std::atoi(processReadFile(dir.file("pid")).c_str());
    std::vector<std::string> streams;
    for (const char* fd : {"1", "2"}) {
        streams.push_back(testing::processDescriptorTarget(child, fd));
        EXPECT_TRUE(streams.back().starts_with("pipe:")) << fd << ": " << streams.back();
    }
    const pid_t keeper = parentOf(child);
    ::kill(runner, SIGKILL);
    ::waitpid(runner, nullptr, 0);
    // The runner's ends are gone with it, and the keeper hands its own to
    // the drain: what reads now is the drain alone.
    std::vector<pid_t> drain;
    ASSERT_TRUE(processWaitUntil([&] {
        drain = testing::processesReading(streams[0]);
        return drain.size() == 1 && drain[0] != keeper && testing::processesReading(streams[1]) == drain;
    })) << drain.size() << " readers";
    const long before = peakKiB(drain[0]);
    testing::processWriteFile(dir.file("go"), "");

    // A child blocked on a full pipe never gets here: the test's own timeout says so.
    ASSERT_TRUE(processWaitUntil([&] { return std::filesystem::exists(dir.file("printed")); }));
    std::error_code error;
    EXPECT_EQ(std::filesystem::read_symlink("/proc/" + std::to_string(drain[0]) + "/exe", error).filename(),
              "tarv-keeper")
        << "the drain is the keeper's own, no other program";
    const long peak = peakKiB(drain[0]);
    EXPECT_GT(before, 0);
    EXPECT_LT(peak - before, 4 * 1024) << "the drain kept what went through it";
    const std::string base = "/proc/" + std::to_string(child) + "/fd/";
    for (const auto& entry : std::filesystem::directory_iterator(base))
        EXPECT_FALSE(testing::processDescriptorTarget(child, entry.path().filename()).starts_with("/memfd:"))
            << entry.path();

    testing::processWriteFile(dir.file("end"), "");
    EXPECT_TRUE(processWaitUntil([&] { return processIsGone(child); }));
    EXPECT_TRUE(processWaitUntil([&] { return processIsGone(drain[0]); })) << drain[0];
}

}  // namespace
}  // namespace tarv::system

#include "TarvSystem/Process/PosixProcessRunner.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <unistd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/Process/ChildProcess.hpp"
#include "TarvSystem/Process/ExitStatus.hpp"
#include "TarvSystem/Process/ProcessMessageBuffer.hpp"

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using core::Bytes;
using core::ProcessError;
using core::ProcessResult;
using core::ProcessSpec;
using Clock = std::chrono::steady_clock;

ProcessSpec shell(std::string script) {
    ProcessSpec spec;
    spec.executable = "/bin/sh";
    spec.arguments = {"-c", std::move(script)};
    return spec;
}

ProcessSpec program(std::string executable) {
    ProcessSpec spec;
    spec.executable = std::move(executable);
    return spec;
}

ProcessSpec withStdin(ProcessSpec spec, Bytes input) {
    spec.stdin = std::move(input);
    return spec;
}

ProcessSpec withTimeout(ProcessSpec spec, std::chrono::milliseconds limit) {
    spec.timeout = limit;
    return spec;
}

ProcessResult run(const ProcessSpec& spec, std::stop_token stop = {}) { return PosixProcessRunner().run(spec, stop); }

// Runs `spec`, expecting a ProcessError; also reports how long the run took.
ProcessError runFailing(const ProcessSpec& spec, std::stop_token stop = {}, Clock::duration* took = nullptr) {
    const auto start = Clock::now();
    try {
        const ProcessResult result = run(spec, stop);
        ADD_FAILURE() << "expected an error, got exit code " << result.exitCode;
    } catch (const ProcessError& error) {
        if (took) *took = Clock::now() - start;
        return error;
    }
    return ProcessError::spawnFailed(-1);
}

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Requests stop on `source` from another thread once `file` exists: a
// script creates it once it has got as far as the stop is meant to find it.
std::jthread stopOnceExists(std::stop_source& source, std::string file) {
    return std::jthread([&source, file = std::move(file)](std::stop_token abandoned) {
        while (!std::filesystem::exists(file) && !abandoned.stop_requested())
            std::this_thread::sleep_for(2ms);
        source.request_stop();
    });
}

// A script line that announces the pid of the program it just put in the
// background in `file`, whole: it is renamed into place.
std::string announceBackground(const std::string& file) { return "echo $! > " + file + ".new; mv " + file + ".new " + file; }

// Longer than any test may run: a child sleeping this long ends early only
// through what is under test, and a hang is the test's own timeout to catch.
constexpr const char* kForever = "sleep 3600";

// No child of this process is left unreaped.
bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(ExitStatusTest, DecodesStatusWords) {
    struct Case {
        int status;
        std::int32_t expected;
    };
    const Case cases[] = {
        {W_EXITCODE(0, 0), 0},           {W_EXITCODE(3, 0), 3},
        {W_EXITCODE(255, 0), 255},       {W_EXITCODE(0, SIGKILL), 137},
        {W_EXITCODE(0, SIGTERM), 143},   {W_EXITCODE(0, SIGSEGV) | WCOREFLAG, 139},  // core dumped
    };
    for (const auto& c : cases) EXPECT_EQ(decodeExitStatus(c.status), c.expected) << "status " << c.status;
}

TEST(PosixProcessRunnerTest, ReturnsEveryExitCodeAsAResult) {
    struct Case {
        const char* script;
        std::int32_t expected;
    };
    const Case cases[] = {
        {"exit 0", 0}, {"exit 3", 3}, {"exit 255", 255},
        {"kill -TERM $$", 143}, {"kill -KILL $$", 137}, {"kill -INT $$", 130},
    };
    for (const auto& c : cases) EXPECT_EQ(run(shell(c.script)).exitCode, c.expected) << c.script;
}

TEST(PosixProcessRunnerTest, KeepsBothOutputStreamsApartAndByteExact) {
    const ProcessResult result = run(shell("printf 'a\\000b\\n  '; printf 'err\\377' >&2; exit 1"));
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.stdout, (Bytes{'a', 0, 'b', '\n', ' ', ' '}));
    EXPECT_EQ(result.stderr, (Bytes{'e', 'r', 'r', 0xFF}));
}

TEST(PosixProcessRunnerTest, StandardInput) {
    struct Case {
        const char* name;
        std::optional<Bytes> input;
        const char* script;
        const char* expected;
    };
    const Case cases[] = {
        {"none is /dev/null", std::nullopt, "readlink /proc/$$/fd/0; cat", "/dev/null\n"},
        {"empty is a pipe at its end", Bytes{}, "cat; readlink /proc/$$/fd/0 | cut -d: -f1", "pipe\n"},
        {"bytes are fed", core::toBytes("one\ntwo"), "cat", "one\ntwo"},
    };
    for (const auto& c : cases) {
        ProcessSpec spec = shell(c.script);
        spec.stdin = c.input;
        EXPECT_EQ(text(run(spec).stdout), c.expected) << c.name;
    }
}

// The child writes a lot to standard error before it reads anything, then
// echoes its large input, then writes to standard error again: a runner that
// served one pipe at a time would deadlock. Of standard error only the first
// and last bytes are kept.
TEST(PosixProcessRunnerTest, ServesAllThreePipesAtOnce) {
    const Bytes input = testing::processPatternBytes(6u << 20);
    const ProcessResult result = run(withStdin(
        shell("head -c 3000000 /dev/zero >&2 && cat && head -c 2000000 /dev/zero | tr '\\0' e >&2"), input));
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.stdout == input) << "stdout has " << result.stdout.size() << " bytes";
    Bytes kept(ProcessMessageBuffer::defaultHeadLimit, 0);
    kept.insert(kept.end(), ProcessMessageBuffer::gap.begin(), ProcessMessageBuffer::gap.end());
    kept.insert(kept.end(), ProcessMessageBuffer::defaultTailLimit, 'e');
    EXPECT_TRUE(result.stderr == kept) << "stderr has " << result.stderr.size() << " bytes";
}

// SIGPIPE stays at its default here, as in a program that forgot to ignore
// it: feeding a child that never reads (or stops early) must not kill us.
TEST(PosixProcessRunnerTest, ChildThatStopsReadingDoesNotRaiseSigpipe) {
    testing::ProcessSignalDisposition defaultPipe(SIGPIPE, SIG_DFL);
    const Bytes input = testing::processPatternBytes(16u << 20);
    for (const char* script : {"exit 0", "head -c 10 >/dev/null", "exec <&-; sleep 0.2"}) {
        EXPECT_EQ(run(withStdin(shell(script), input)).exitCode, 0) << script;
    }
    sigset_t pending;
    ::sigpending(&pending);
    EXPECT_FALSE(::sigismember(&pending, SIGPIPE));
    sigset_t blocked;
    ::pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    EXPECT_FALSE(::sigismember(&blocked, SIGPIPE)) << "the thread's signal mask was not restored";
}

TEST(PosixProcessRunnerTest, Environment) {
    struct Case {
        const char* name;
        bool inherit;
        std::map<std::string, std::string> variables;
        std::string executable;
        std::vector<std::string> arguments;
        const char* expected;
    };
    const Case cases[] = {
        {"inherited, with overrides", true, {{"HOME", "/nowhere"}, {"TARV_PROCESS_TEST", "x y"}}, "/bin/sh",
         {"-c", "printf '%s|%s|%s' \"$HOME\" \"$TARV_PROCESS_TEST\" \"${PATH:+path}\""}, "/nowhere|x y|path"},
        {"not inherited, empty", false, {}, "env", {}, ""},
        {"not inherited, given", false, {{"B", "two words"}, {"A", "1"}}, "env", {}, "A=1\nB=two words\n"},
    };
    for (const auto& c : cases) {
        ProcessSpec spec;
        spec.executable = c.executable;
        spec.arguments = c.arguments;
        spec.environment = c.variables;
        spec.inheritEnvironment = c.inherit;
        EXPECT_EQ(text(run(spec).stdout), c.expected) << c.name;
    }
}

TEST(PosixProcessRunnerTest, FindsTheProgramAndSetsTheWorkingDirectory) {
    testing::ProcessTempDir dir;
    testing::processWriteFile(dir.file("tool"), "#!/bin/sh\necho tool \"$@\"\n", true);
    const std::string canonical = std::filesystem::canonical(dir.path()).string();
    struct Case {
        const char* name;
        std::string executable;
        std::vector<std::string> arguments;
        std::optional<std::string> directory;
        std::string expected;
    };
    const Case cases[] = {
        {"bare name, looked up on PATH", "echo", {"hi"}, std::nullopt, "hi\n"},
        {"absolute path", "/bin/echo", {"hi"}, std::nullopt, "hi\n"},
        {"relative path, from the working directory", "./tool", {"a b"}, dir.path(), "tool a b\n"},
        {"working directory", "pwd", {"-P"}, dir.path(), canonical + "\n"},
    };
    for (const auto& c : cases) {
        ProcessSpec spec;
        spec.executable = c.executable;
        spec.arguments = c.arguments;
        spec.currentDirectory = c.directory;
        EXPECT_EQ(text(run(spec).stdout), c.expected) << c.name;
    }
}

TEST(PosixProcessRunnerTest, SpawnFailuresLeaveNothingBehind) {
    testing::ProcessTempDir dir;
    testing::processWriteFile(dir.file("not-executable"), "#!/bin/sh\n", false);
    struct Case {
        const char* name;
        ProcessSpec spec;
        int error;
    };
    ProcessSpec missingDirectory = shell("exit 0");
    missingDirectory.currentDirectory = dir.file("no-such-folder");
    ProcessSpec nulInArgument = shell(std::string("echo a\0b", 8));
    ProcessSpec withInput = withStdin(program("/no/such/program"), Bytes(100, 'x'));
    const Case cases[] = {
        {"missing path", program("/no/such/program"), ENOENT},
        {"missing path, with input", withInput, ENOENT},
        {"missing bare name", program("tarv-no-such-program-on-path"), ENOENT},
        {"not executable", program(dir.file("not-executable")), EACCES},
        {"missing working directory", missingDirectory, ENOENT},
        {"NUL in an argument", nulInArgument, EINVAL},
    };
    for (const auto& c : cases) {
        const auto before = testing::processOpenDescriptors();
        EXPECT_EQ(runFailing(c.spec), ProcessError::spawnFailed(c.error)) << c.name;
        EXPECT_EQ(testing::processOpenDescriptors(), before) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
    }
}

TEST(PosixProcessRunnerTest, TimeLimitBoundsTheWholeRun) {
    struct Case {
        const char* name;
        const char* script;
    };
    const Case cases[] = {
        {"busy until killed", ""},
        {"pipes closed, still running", "exec >/dev/null 2>&1; "},
        {"ignores SIGTERM", "trap '' TERM; "},
    };
    for (const auto& c : cases) {
        Clock::duration took{};
        EXPECT_EQ(runFailing(withTimeout(shell(c.script + std::string(kForever)), 300ms), {}, &took),
                  ProcessError::timedOut())
            << c.name;
        EXPECT_GE(took, 300ms) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
    }
}

TEST(PosixProcessRunnerTest, TimeLimitKillsTheWholeProcessGroup) {
    testing::ProcessTempDir dir;
    const std::string pidFile = dir.file("pid");
    // A loaded machine may reach the limit before the shell has announced
    // its background program; then again, with a longer limit.
    for (auto limit = 500ms; !std::filesystem::exists(pidFile); limit *= 2) {
        EXPECT_EQ(runFailing(withTimeout(shell(std::string(kForever) + " & " + announceBackground(pidFile) + "; wait"),
                                         limit)),
                  ProcessError::timedOut());
    }
    const pid_t grandchild = std::stoi(testing::processReadFile(pidFile));
    EXPECT_TRUE(testing::processWaitUntil([&] { return testing::processIsGone(grandchild); }));
}

TEST(PosixProcessRunnerTest, ARunWithinItsTimeLimitIsUnaffected) {
    const ProcessResult result = run(withTimeout(shell("echo done; exit 4"), 30s));
    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(text(result.stdout), "done\n");
}

// A program the child started in the background (a forking clipboard tool, a
// credential daemon) keeps the output pipes open after the child has ended.
// The run ends shortly after the child; the program is left running.
TEST(PosixProcessRunnerTest, ProgramLeftHoldingThePipesDoesNotHoldTheRun) {
    for (const auto& limit : {std::optional<std::chrono::milliseconds>{}, std::optional{std::chrono::milliseconds(1h)}}) {
        testing::ProcessTempDir dir;
        const testing::ProcessKilledAtScopeEnd left(dir.file("pid"));
        ProcessSpec spec =
            shell(std::string(kForever) + " & " + announceBackground(dir.file("pid")) + "; echo $!; echo gone >&2");
        spec.timeout = limit;
        const ProcessResult result = run(spec);
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(text(result.stderr), "gone\n");
        const pid_t background = std::stoi(text(result.stdout));
        EXPECT_FALSE(testing::processIsGone(background));
        ::kill(background, SIGKILL);
    }
}

TEST(PosixProcessRunnerTest, StopRequestEndsTheRun) {
    struct Case {
        const char* name;
        const char* script;
        std::chrono::milliseconds atLeast;
    };
    const Case cases[] = {
        {"running", "", 0ms},
        {"pipes closed, still running", "exec >/dev/null 2>&1; ", 0ms},
        // SIGTERM is ignored: SIGKILL follows after the grace.
        {"ignores SIGTERM", "trap '' TERM; ", 1900ms},
    };
    testing::ProcessTempDir dir;
    for (const auto& c : cases) {
        const std::string started = dir.file(std::string("started ") + c.name);
        std::stop_source source;
        auto stopper = stopOnceExists(source, started);
        Clock::duration took{};
        EXPECT_EQ(runFailing(shell(c.script + ("touch '" + started + "'; ") + kForever), source.get_token(), &took),
                  ProcessError::cancelled())
            << c.name;
        EXPECT_GE(took, c.atLeast) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
    }
}

TEST(PosixProcessRunnerTest, StopRequestReachesTheWholeGroupAndWinsOverTheTimeLimit) {
    testing::ProcessTempDir dir;
    const std::string pidFile = dir.file("pid");
    {
        // Stopped before the run: nothing is started, so nothing the command
        // would have done can happen on a busy machine after all.
        std::stop_source source;
        source.request_stop();
        const std::string marker = dir.file("ran");
        EXPECT_EQ(runFailing(withTimeout(shell("touch " + marker + "; " + kForever), 0ms), source.get_token()),
                  ProcessError::cancelled());
        EXPECT_FALSE(std::filesystem::exists(marker));
    }
    {
        // SIGTERM goes to the group, so the background sleep ends as well;
        // the group ignoring SIGTERM would outlast the test.
        std::stop_source source;
        auto stopper = stopOnceExists(source, pidFile);
        EXPECT_EQ(runFailing(shell(std::string(kForever) + " & " + announceBackground(pidFile) + "; wait"),
                             source.get_token()),
                  ProcessError::cancelled());
        const pid_t grandchild = std::stoi(testing::processReadFile(pidFile));
        EXPECT_TRUE(testing::processWaitUntil([&] { return testing::processIsGone(grandchild); }));
    }
    // The time limit passes while the stopped group takes its grace. A
    // loaded machine may reach the limit before the stop; then again, with
    // a longer limit, until the stop came first.
    for (auto limit = 400ms;; limit *= 2) {
        std::filesystem::remove(pidFile);
        std::stop_source source;
        const auto start = Clock::now();
        std::optional<Clock::time_point> stoppedAt;
        std::jthread stopper([&](std::stop_token abandoned) {
            while (!std::filesystem::exists(pidFile) && !abandoned.stop_requested()) std::this_thread::sleep_for(2ms);
            if (abandoned.stop_requested()) return;
            stoppedAt = Clock::now();
            source.request_stop();
        });
        const auto script = "trap '' TERM; " + std::string(kForever) + " & " + announceBackground(pidFile) + "; wait";
        const ProcessError error = runFailing(withTimeout(shell(script), limit), source.get_token());
        stopper.request_stop();
        stopper.join();
        if (std::filesystem::exists(pidFile)) {
            const pid_t grandchild = std::stoi(testing::processReadFile(pidFile));
            EXPECT_TRUE(testing::processWaitUntil([&] { return testing::processIsGone(grandchild); }));
        }
        // The run's own clock starts after `start`: a stop before
        // `start + limit` came before its time limit.
        if (!stoppedAt || *stoppedAt - start >= limit) continue;
        EXPECT_EQ(error, ProcessError::cancelled());
        break;
    }
}

TEST(PosixProcessRunnerTest, ChildStartsInItsOwnSessionWithOnlyTheStandardDescriptors) {
    // A descriptor this process leaks (not close-on-exec) must not reach it.
    const int leaked = ::dup(2);
    ASSERT_GE(leaked, 3);
    const ProcessResult result =
        run(shell("set -- $(cat /proc/$$/stat); echo $$ $5 $6 $7; ls /proc/$$/fd"));
    ::close(leaked);
    const std::string out = text(result.stdout);
    const auto newline = out.find('\n');
    ASSERT_NE(newline, std::string::npos) << out;
    std::istringstream ids(out.substr(0, newline));
    std::string pid, group, session, terminal;
    ids >> pid >> group >> session >> terminal;
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, pid);
    EXPECT_EQ(terminal, "0") << "the child must have no controlling terminal";
    // Listed by `ls` alone: in a pipeline the shell would still hold the
    // pipe's ends for a moment, and `ls` could list them.
    EXPECT_EQ(out.substr(newline + 1), "0\n1\n2\n");
}

// Everything `fd` still receives until its every writer is gone; closes it.
std::string drain(int fd) {
    std::string received;
    char buffer[64];
    for (ssize_t count; (count = ::read(fd, buffer, sizeof buffer)) > 0;) received.append(buffer, count);
    ::close(fd);
    return received;
}

// A pipe (close-on-exec) whose write end is the descriptor `at` of this
// process when given (whatever held that number is kept aside and put back
// when the pipe goes), else wherever the system puts it.
struct HandedPipe {
    int read = -1;
    int write = -1;
    int at = -1;
    int saved = -1;
    explicit HandedPipe(std::optional<int> where = std::nullopt) {
        int ends[2];
        EXPECT_EQ(::pipe2(ends, O_CLOEXEC), 0);
        read = ends[0];
        write = ends[1];
        if (!where) return;
        at = *where;
        saved = ::fcntl(at, F_DUPFD_CLOEXEC, 10);
        EXPECT_EQ(::dup3(write, at, O_CLOEXEC), at);
        ::close(write);
        write = at;
    }
    void closeWrite() {
        if (write >= 0 && write != at) ::close(write);
        if (at >= 0) {
            if (saved >= 0) {
                ::dup3(saved, at, O_CLOEXEC);
                ::close(saved);
            } else {
                ::close(at);
            }
        }
        write = -1;
        at = -1;
    }
};

// Descriptors handed on (close-on-exec here, as every descriptor of this
// program is) are the child's 3, 4, ... in their order, and only they are
// added, wherever they are in this process (already at 3 or 4 among them);
// they stay open in what the child starts, which outlives it.
TEST(PosixProcessRunnerTest, HandedOnDescriptorsAreTheChildsThreeAndFourInOrder) {
    struct Case {
        const char* name;
        std::optional<int> firstAt;
        std::optional<int> secondAt;
    };
    const Case cases[] = {
        {"above the range", std::nullopt, std::nullopt},
        {"the one handed first already at 3", std::nullopt, 3},
        {"each at the other's place", 3, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HandedPipe first(c.firstAt);
        HandedPipe second(c.secondAt);
        ProcessSpec spec =
            shell("ls /proc/$$/fd; (sleep 0.2; echo late >&3; echo late >&4) & echo now >&3; echo four >&4");
        // The second pipe goes first: the child's 3 is its write end.
        spec.inheritedDescriptors = {second.write, first.write};
        const ProcessResult result = run(spec);
        second.closeWrite();
        first.closeWrite();
        EXPECT_EQ(text(result.stdout), "0\n1\n2\n3\n4\n");
        // Each pipe reaches its end once the background child, the last
        // holder, is gone: both lines arrive.
        EXPECT_EQ(drain(second.read), "now\nlate\n");
        EXPECT_EQ(drain(first.read), "four\nlate\n");
    }
}

ProcessSpec kept(ProcessSpec spec, std::vector<int> descriptors) {
    spec.inheritedDescriptors = std::move(descriptors);
    spec.keeperHoldsDescriptors = true;
    return spec;
}

// With a keeper, the descriptors handed on are its 3, 4, ... and never the
// program's: the program and what it leaves running have none beyond the
// standard three, and a pipe handed on reaches its end as the program ends
// although what it left in the background runs on.
TEST(PosixProcessRunnerTest, AKeeperHoldsTheHandedDescriptorsForTheProgramAlone) {
    testing::ProcessTempDir dir;
    const testing::ProcessKilledAtScopeEnd left(dir.file("pid"));
    HandedPipe turn;
    struct stat pipe {};
    ASSERT_EQ(::fstat(turn.write, &pipe), 0);
    const ProcessResult result = run(kept(
        shell(std::string(kForever) + " & " + announceBackground(dir.file("pid")) +
              "; ls /proc/$$/fd; for f in /proc/$PPID/fd/*; do readlink $f; done | grep -cF 'pipe:[" +
              std::to_string(pipe.st_ino) + "]'; tr '\\0' ' ' < /proc/$PPID/cmdline; exit 7"),
        {turn.write}));
    turn.closeWrite();
    EXPECT_EQ(result.exitCode, 7);
    std::istringstream out(text(result.stdout));
    std::vector<std::string> lines;
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u) << text(result.stdout);
    EXPECT_EQ(lines[0] + lines[1] + lines[2], "012") << "the program has no descriptor of the keeper's";
    EXPECT_EQ(lines[3], "1") << "the program's parent keeps the pipe";
    EXPECT_NE(lines[4].find("tarv-keeper 1 /bin/sh -c "), std::string::npos) << lines[4];
    EXPECT_EQ(drain(turn.read), "") << "the pipe ends while the background job runs";
    EXPECT_FALSE(testing::processIsGone(std::stoi(testing::processReadFile(dir.file("pid")))));
}

// The program's end is the keeper's: its exit code or signal, a time limit
// and a stop reach the program, and its output is the program's.
TEST(PosixProcessRunnerTest, AKeptProgramEndsAsOneWithoutAKeeper) {
    HandedPipe turn;
    struct Case {
        const char* name;
        ProcessSpec spec;
        std::optional<std::int32_t> exitCode;
        std::optional<ProcessError> error;
    };
    const Case cases[] = {
        {"exit code and output", withStdin(shell("cat; echo err >&2; exit 3"), core::toBytes("in\n")), 3, {}},
        {"ended by a signal", shell("kill -TERM $$"), 143, {}},
        {"git's usage code", shell("exit 129"), 129, {}},
        {"a time limit", withTimeout(shell(kForever), 100ms), {}, ProcessError::timedOut()},
        {"a program that is missing", program("/nonexistent/program"), {}, ProcessError::spawnFailed(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ProcessSpec spec = kept(c.spec, {turn.write});
        if (c.error) {
            EXPECT_EQ(runFailing(spec), *c.error);
            continue;
        }
        const ProcessResult result = run(spec);
        EXPECT_EQ(result.exitCode, *c.exitCode);
        if (c.spec.stdin) {
            EXPECT_EQ(text(result.stdout), "in\n");
            EXPECT_EQ(text(result.stderr), "err\n");
        }
    }
    turn.closeWrite();
    EXPECT_EQ(drain(turn.read), "") << "no program of the runs holds the pipe any more";
}

TEST(PosixProcessRunnerTest, EveryEndingLeavesTheDescriptorsAsTheyWere) {
    testing::ProcessTempDir dir;
    const testing::ProcessKilledAtScopeEnd left(dir.file("pid"));
    const auto before = testing::processOpenDescriptors();
    run(withStdin(shell("cat; echo x >&2"), Bytes(200000, 'y')));
    runFailing(withTimeout(shell(kForever), 100ms));
    const std::string started = dir.file("started");
    std::stop_source source;
    auto stopper = stopOnceExists(source, started);
    runFailing(withStdin(shell("touch " + started + "; " + kForever), Bytes(10, 'y')), source.get_token());
    const pid_t background = std::stoi(
        text(run(shell(std::string(kForever) + " & " + announceBackground(dir.file("pid")) + "; echo $!")).stdout));
    ::kill(background, SIGKILL);
    EXPECT_EQ(testing::processOpenDescriptors(), before);
}

TEST(PosixProcessRunnerTest, WorksWhenThisProcessHasNoStandardInput) {
    const int saved = ::fcntl(0, F_DUPFD_CLOEXEC, 10);
    ASSERT_GE(saved, 0);
    ::close(0);
    const ProcessResult fed = run(withStdin(shell("cat; echo err >&2"), core::toBytes("abc")));
    const ProcessResult unfed = run(shell("cat; echo out"));
    ::dup2(saved, 0);
    ::close(saved);
    EXPECT_EQ(text(fed.stdout), "abc");
    EXPECT_EQ(text(fed.stderr), "err\n");
    EXPECT_EQ(text(unfed.stdout), "out\n");
}

// Spawns on several threads at once: each child has its own pipes and none
// of another's (a stray write end would keep a pipe from reaching its end).
// The shell's descriptors are listed from a subshell, so that neither a
// pipeline's ends nor a redirection's saved copy is among them.
TEST(PosixProcessRunnerTest, ConcurrentRunsKeepTheirOwnStreams) {
    PosixProcessRunner runner;
    std::atomic<int> mismatches{0};
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < 6; ++t) {
            threads.emplace_back([&, t] {
                for (int i = 0; i < 8; ++i) {
                    const std::string tag = std::to_string(t) + ":" + std::to_string(i);
                    const Bytes input = testing::processPatternBytes(70000 + std::size_t(t * 1000 + i), t * 100 + i);
                    const ProcessResult result = runner.run(
                        withStdin(shell("(ls /proc/$$/fd) >&2; cat; printf %s " + tag + " >&2"), input),
                        {});
                    if (result.stdout != input || text(result.stderr) != "0\n1\n2\n" + tag) ++mismatches;
                }
            });
        }
    }
    EXPECT_EQ(mismatches.load(), 0);
}

// ---- A child that outlives the caller -----------------------------------

ProcessSpec outliving(ProcessSpec spec) {
    spec.outlivesCaller = true;
    return spec;
}

TEST(PosixProcessRunnerTest, AChildThatOutlivesTheCallerGivesTheSameResultAsOneOnPipes) {
    struct Case {
        const char* name;
        ProcessSpec spec;
    };
    const Case cases[] = {
        {"exit code and both streams, byte-exact", shell("printf 'a\\000b\\n  '; printf 'err\\377' >&2; exit 3")},
        {"large input and outputs at once",
         withStdin(shell("head -c 3000000 /dev/zero >&2 && cat && echo end >&2"), testing::processPatternBytes(3u << 20))},
        {"no input", shell("cat; echo out")},
        {"empty input", withStdin(shell("cat; echo out"), Bytes{})},
        {"ended by a signal", shell("echo before; kill -TERM $$")},
    };
    for (const auto& c : cases) {
        const ProcessResult piped = run(c.spec);
        const ProcessResult kept = run(outliving(c.spec));
        EXPECT_EQ(kept.exitCode, piped.exitCode) << c.name;
        EXPECT_TRUE(kept.stdout == piped.stdout) << c.name << ": " << kept.stdout.size() << " bytes";
        EXPECT_TRUE(kept.stderr == piped.stderr) << c.name << ": " << kept.stderr.size() << " bytes";
    }
    EXPECT_TRUE(noChildLeft());
}

// Its input is a file in memory and its output goes into pipes that this
// process no longer holds once the run is over (its keeper's drain reads
// them then): nothing the caller's death closes can end it. A program it
// leaves behind does not hold the run.
TEST(PosixProcessRunnerTest, AChildThatOutlivesTheCallerHoldsNoPipeOfIt) {
    testing::ProcessTempDir dir;
    const testing::ProcessKilledAtScopeEnd left(dir.file("pid"));
    const auto before = testing::processOpenDescriptors();
    const ProcessResult result =
        run(outliving(withStdin(shell("readlink /proc/$$/fd/0 | cut -d' ' -f1 >&2; readlink /proc/$$/fd/1; readlink /proc/$$/fd/2; "
                                      "sleep 3600 & " + announceBackground(dir.file("pid")) + "; echo $!"),
                                core::toBytes("x"))));
    std::istringstream lines(text(result.stdout));
    std::string out, err, background;
    lines >> out >> err >> background;
    ::kill(std::stoi(background), SIGKILL);
    EXPECT_EQ(text(result.stderr), "/memfd:stdin\n");
    for (const auto& stream : {out, err}) {
        EXPECT_TRUE(stream.starts_with("pipe:")) << stream;
        for (const int fd : testing::processOpenDescriptors()) {
            std::error_code error;
            EXPECT_NE(std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), error).string(), stream);
        }
    }
    EXPECT_EQ(testing::processOpenDescriptors(), before);
}

TEST(PosixProcessRunnerTest, OnlyAStopOrATimeLimitEndsAChildThatOutlivesTheCaller) {
    testing::ProcessTempDir dir;
    const std::string started = dir.file("started");
    std::stop_source source;
    auto stopper = stopOnceExists(source, started);
    EXPECT_EQ(runFailing(outliving(shell("touch " + started + "; " + kForever)), source.get_token()),
              ProcessError::cancelled());
    EXPECT_EQ(runFailing(outliving(withTimeout(shell(kForever), 100ms))), ProcessError::timedOut());
    EXPECT_TRUE(noChildLeft());
}

// ---- A keeper that ends before its program ------------------------------

// Longer than any of these waits takes on a loaded machine; a wait that
// passes it fails, naming the rule it checks, instead of hanging.
constexpr std::chrono::seconds kLongWait{60};

// Whether `condition` came to hold within the long wait; a failure names
// `rule` otherwise.
bool until(const std::function<bool()>& condition, const char* rule) {
    if (testing::processWaitUntil(condition, kLongWait)) return true;
    ADD_FAILURE() << "waited in vain: " << rule;
    return false;
}

// The state letter and parent of `pid`, from /proc/PID/stat.
std::pair<char, pid_t> stateOf(pid_t pid) {
    const std::string stat = testing::processReadFile("/proc/" + std::to_string(pid) + "/stat");
    if (stat.rfind(')') == std::string::npos) return {0, 0};
    std::istringstream rest(stat.substr(stat.rfind(')') + 2));
    char state = 0;
    pid_t parent = 0;
    rest >> state >> parent;
    return {state, parent};
}

// Whether this process holds a process descriptor of `pid`: a wait for its
// end is under way.
bool waitsFor(pid_t pid) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fdinfo", error)) {
        if (testing::processReadFile(entry.path()).find("Pid:\t" + std::to_string(pid) + "\n") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// Whether the write end of the pipe `read` is still held somewhere (the
// keeper's turn is still held).
bool stillHeld(int read) {
    pollfd end{read, POLLIN, 0};
    return ::poll(&end, 1, 0) == 0;
}

// A script that writes its pid into `file` whole, then does `then`.
std::string announcing(const std::string& file, const std::string& then) {
    return "echo $$ > " + file + ".new; mv " + file + ".new " + file + "; " + then;
}

// A kept run on its own thread: whether it returned, and its result or error.
struct KeptRun {
    std::atomic<bool> returned = false;
    std::optional<ProcessResult> result;
    std::optional<ProcessError> error;
    std::jthread thread;

    KeptRun(const ProcessSpec& spec, std::stop_token stop)
        : thread([this, spec, stop] {
              try {
                  result = run(spec, stop);
              } catch (const ProcessError& failure) {
                  error = failure;
              }
              returned = true;
          }) {}
};

// However a keeper is signalled, its program and what the program started
// are stopped with it, and the run is over only once the program has
// ended: a SIGTERM to the keeper alone or to its group reaches the
// program's whole group (forwarded: the program runs in a group of its
// own) while the keeper, still holding the descriptors, waits; a keeper
// killed outright leaves its program SIGTERM and the descriptors held
// until the program and its group have ended. The program here takes its
// time over SIGTERM, as a git removing its locks does, and then ends by
// it, as git does.
TEST(PosixProcessRunnerTest, ARunIsOverOnlyOnceTheKeptProgramHasEndedHoweverItsKeeperIsSignalled) {
    struct Case {
        const char* name;
        bool killKeeper;
        bool wholeGroup;
    };
    const Case cases[] = {{"the keeper killed", true, false},
                          {"the keeper's group asked to end", false, true},
                          {"the keeper alone asked to end", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ProcessTempDir dir;
        const std::string started = dir.file("started");
        const std::string heard = dir.file("heard");
        const std::string go = dir.file("go");
        HandedPipe turn;
        const ProcessSpec spec = outliving(kept(
            shell("trap 'touch " + heard + "' TERM; " +
                  announcing(started, "until [ -e " + go + " ]; do sleep 0.01; done; trap - TERM; kill -TERM $$")),
            {turn.write}));
        KeptRun running(spec, {});
        ASSERT_TRUE(until([&] { return std::filesystem::exists(started); }, "the program starts"));
        const pid_t program = std::stoi(testing::processReadFile(started));
        const pid_t keeper = stateOf(program).second;
        ::kill(c.wholeGroup ? -keeper : keeper, c.killKeeper ? SIGKILL : SIGTERM);
        ASSERT_TRUE(until([&] { return std::filesystem::exists(heard); }, "the program gets SIGTERM"));
        if (c.killKeeper) {
            ASSERT_TRUE(until([&] { return waitsFor(program); }, "the run waits for the program without its keeper"));
        } else {
            EXPECT_NE(stateOf(keeper).first, 'Z') << "the keeper ended before its program";
        }
        turn.closeWrite();
        EXPECT_TRUE(stillHeld(turn.read)) << "the descriptor was let go while the program ran";
        EXPECT_FALSE(running.returned) << "the run was over while its program ran";
        std::ofstream(go).put('\n');
        ASSERT_TRUE(until([&] { return running.returned.load(); }, "the run ends once its program has ended"));
        ASSERT_TRUE(running.result) << running.error->description();
        EXPECT_EQ(running.result->exitCode, 128 + SIGTERM) << "the signal the program got, never the keeper's";
        EXPECT_TRUE(testing::processIsGone(program));
        EXPECT_TRUE(until([&] { return !stillHeld(turn.read); }, "the descriptor is let go once all has ended"));
    }
}

// A helper whose main thread ends (pthread_exit) while its other thread,
// ignoring SIGTERM, appends to the file it is given for ever.
const std::string threadOutlivesMain = std::string(TARV_BINARY_DIR) + "/test-programs/tarv_thread_outlives_main";

// What the program started ends with it, or holds the descriptors until it
// has ended, whichever way the keeper went: killed, or asked to end. Each
// ignores SIGTERM and gets SIGKILL after the grace. The hook would write
// once `go` exists: nothing is written after the descriptors are let go.
// The helper a hook left in the background has ended its main thread (a
// zombie to a look at that thread alone) while its other thread writes: it
// runs, and holds the descriptors until it is gone.
TEST(PosixProcessRunnerTest, WhatTheKeptProgramStartedEndsBeforeTheDescriptorsAreLetGo) {
    struct Case {
        const char* name;
        bool killKeeper;
        bool mainThreadEnded;
    };
    const Case cases[] = {
        {"a hook, the keeper killed", true, false},
        {"a hook, the keeper asked to end", false, false},
        {"a helper whose main thread ended, the keeper killed", true, true},
        {"a helper whose main thread ended, the keeper asked to end", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::ProcessTempDir dir;
        const std::string started = dir.file("started");
        const std::string go = dir.file("go");
        const std::string written = dir.file("written");
        const testing::ProcessKilledAtScopeEnd left(started);
        HandedPipe turn;
        const std::string hook = "trap '' TERM; " + announcing(started, "until [ -e " + go +
                                                                             " ]; do sleep 0.01; done; touch " +
                                                                             written);
        testing::processWriteFile(dir.file("hook.sh"), hook);
        const std::string script = c.mainThreadEnded ? threadOutlivesMain + " " + written + " & " +
                                                           announceBackground(started) + "; exec " + kForever
                                                     : "sh " + dir.file("hook.sh") + "; exit 3";
        KeptRun running(outliving(kept(shell(script), {turn.write})), {});
        ASSERT_TRUE(until([&] { return std::filesystem::exists(started); }, "what the program started runs"));
        const pid_t startedPid = std::stoi(testing::processReadFile(started));
        if (c.mainThreadEnded) {
            ASSERT_TRUE(until([&] { return stateOf(startedPid).first == 'Z'; }, "the helper's main thread ends"));
        }
        const pid_t program = stateOf(startedPid).second;
        const pid_t keeper = stateOf(program).second;
        ASSERT_GT(keeper, 1);
        ASSERT_NE(keeper, ::getpid());
        ::kill(keeper, c.killKeeper ? SIGKILL : SIGTERM);
        turn.closeWrite();
        ASSERT_TRUE(until([&] { return !stillHeld(turn.read); }, "the descriptor is let go once all has ended"));
        EXPECT_TRUE(testing::processIsGone(startedPid)) << "the descriptor was let go while it ran";
        std::ofstream(go).put('\n');
        ASSERT_TRUE(until([&] { return running.returned.load(); }, "the run ends"));
        if (!c.mainThreadEnded) {
            EXPECT_FALSE(std::filesystem::exists(written)) << "the hook wrote after the descriptor was let go";
        }
    }
}

// A program that ignores SIGTERM after its keeper died is ended all the
// same: SIGKILL once the grace has passed, whether or not a stop asked for
// it, and the run says so (cancelled on a stop, else ended by SIGKILL).
TEST(PosixProcessRunnerTest, AProgramThatIgnoresSigtermAfterItsKeeperDiedGetsSigkill) {
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "a stop" : "no stop");
        testing::ProcessTempDir dir;
        const std::string started = dir.file("started");
        const testing::ProcessKilledAtScopeEnd left(started);
        HandedPipe turn;
        std::stop_source source;
        KeptRun running(outliving(kept(shell("trap '' TERM; " + announcing(started, std::string(kForever))),
                                       {turn.write})),
                        source.get_token());
        ASSERT_TRUE(until([&] { return std::filesystem::exists(started); }, "the program starts"));
        const pid_t program = std::stoi(testing::processReadFile(started));
        ::kill(stateOf(program).second, SIGKILL);
        ASSERT_TRUE(until([&] { return waitsFor(program); }, "the run waits for the program without its keeper"));
        if (stopped) source.request_stop();
        ASSERT_TRUE(until([&] { return running.returned.load(); }, "the stop escalates to SIGKILL without the keeper"));
        EXPECT_TRUE(testing::processIsGone(program));
        if (stopped) {
            EXPECT_EQ(running.error, ProcessError::cancelled());
        } else {
            ASSERT_TRUE(running.result);
            EXPECT_EQ(running.result->exitCode, 128 + SIGKILL);
        }
        turn.closeWrite();
        EXPECT_TRUE(until([&] { return !stillHeld(turn.read); }, "the descriptor is let go once all has ended"));
    }
}

// A process `pid` started that has ended unreaped in the group `group`;
// 0 when there is none.
pid_t zombieChildIn(pid_t pid, pid_t group) {
    std::istringstream listed(testing::processReadFile("/proc/" + std::to_string(pid) + "/task/" +
                                                       std::to_string(pid) + "/children"));
    for (pid_t child = 0; listed >> child;) {
        if (stateOf(child).first == 'Z' && ::getpgid(child) == group) return child;
    }
    return 0;
}

// A hook's helper that starts a child which ends at once, then leaves git's
// group and never reaps that child, leaves a zombie in git's group for as
// long as it runs (and for good where process 1 does not reap orphans). A
// zombie holds nothing and cannot be ended: whether the keeper is asked to
// end or killed, the descriptors are let go once the program has ended,
// while the helper runs on.
TEST(PosixProcessRunnerTest, AZombieLeftInTheProgramsGroupHoldsNothing) {
    for (const bool killKeeper : {false, true}) {
        SCOPED_TRACE(killKeeper ? "the keeper killed" : "the keeper asked to end");
        testing::ProcessTempDir dir;
        const std::string started = dir.file("started");
        const std::string helper = dir.file("helper");
        const testing::ProcessKilledAtScopeEnd left(helper);
        HandedPipe turn;
        // setsid leaves the group in place (the subshell leads no group, and
        // keeps its id: the program announces it before anything else), and
        // the sleep it becomes never reaps the child started before, which
        // ends once told (a shell would reap what ended before).
        const std::string end = dir.file("end");
        const std::string leaving =
            "((until [ -e " + end + " ]; do sleep 0.01; done) & exec setsid sh -c 'exec sleep 3600')";
        KeptRun running(outliving(kept(shell(leaving + " & " + announceBackground(helper) + "; " +
                                             announcing(started, "exec sleep 3600")),
                                       {turn.write})),
                        {});
        ASSERT_TRUE(until([&] { return std::filesystem::exists(started); }, "the program starts"));
        const pid_t program = std::stoi(testing::processReadFile(started));
        const pid_t helperPid = std::stoi(testing::processReadFile(helper));
        ASSERT_TRUE(until([&] { return testing::processReadFile("/proc/" + std::to_string(helperPid) + "/cmdline")
                                           .starts_with("sleep"); },
                          "the helper becomes a program that never reaps"));
        std::ofstream(end).put('\n');
        ASSERT_TRUE(until([&] { return zombieChildIn(helperPid, program) != 0; },
                          "the helper's child ends unreaped in the program's group"));
        const pid_t zombie = zombieChildIn(helperPid, program);
        ::kill(stateOf(program).second, killKeeper ? SIGKILL : SIGTERM);
        turn.closeWrite();
        ASSERT_TRUE(until([&] { return !stillHeld(turn.read); }, "the descriptor is let go beside the zombie"));
        ASSERT_TRUE(until([&] { return running.returned.load(); }, "the run ends"));
        EXPECT_EQ(stateOf(zombie).first, 'Z') << "the zombie was still there";
        EXPECT_FALSE(testing::processIsGone(helperPid)) << "the helper, out of the group, is left alone";
    }
}

// The keeper ends its guard once the program has ended and been reaped,
// before its finishing step runs: the guard never signals the program's
// group once that may be gone (its id another group's by then). Here the
// program ends by itself, leaving a job in its group (announced by the
// program, so that it is known before the program ends, and so before the
// test can); the keeper is killed while its step runs, and nothing signals
// that job.
TEST(PosixProcessRunnerTest, TheGuardEndsBeforeTheFinishingStep) {
    testing::ProcessTempDir dir;
    const std::string job = dir.file("job");
    const std::string listening = dir.file("listening");
    const std::string heard = dir.file("heard");
    const std::string step = dir.file("step");
    const std::string go = dir.file("go");
    const testing::ProcessKilledAtScopeEnd left(job);
    ProcessSpec spec = program(child::keeperPath());
    spec.arguments = {"--afterward",
                      "3",
                      "/bin/sh",
                      "-c",
                      announcing(step, "until [ -e " + go + " ]; do sleep 0.01; done"),
                      "0",
                      "/bin/sh",
                      "-c",
                      "sh -c 'trap \"touch " + heard + "\" TERM; touch " + listening +
                          "; while :; do sleep 0.05; done' >/dev/null 2>&1 & " + announceBackground(job) + "; exit 0"};
    KeptRun running(spec, {});
    ASSERT_TRUE(until([&] { return std::filesystem::exists(step); }, "the finishing step starts"));
    ASSERT_TRUE(std::filesystem::exists(job)) << "the program announces its job before it ends";
    ASSERT_TRUE(until([&] { return std::filesystem::exists(listening); }, "the job listens for SIGTERM"));
    const pid_t stepPid = std::stoi(testing::processReadFile(step));
    const pid_t keeper = stateOf(stepPid).second;
    // The guard is ended before the step runs (at most a zombie until its
    // keeper reaps it), which it never would be if it waited for the step.
    ASSERT_TRUE(until(
        [&] {
            std::istringstream listed(testing::processReadFile("/proc/" + std::to_string(keeper) + "/task/" +
                                                               std::to_string(keeper) + "/children"));
            for (pid_t child = 0; listed >> child;) {
                if (child != stepPid && stateOf(child).first != 'Z') return false;
            }
            return true;
        },
        "the guard ends before the step does"));
    ::kill(keeper, SIGKILL);
    std::ofstream(go).put('\n');
    ASSERT_TRUE(until([&] { return running.returned.load(); }, "the run ends"));
    ASSERT_TRUE(until([&] { return testing::processIsGone(stepPid); }, "the step ends"));
    EXPECT_FALSE(std::filesystem::exists(heard)) << "the program's group was signalled after its end";
}

// The guard of the keeper `keeper` of `program`: its other child (a fork of
// the keeper); 0 while there is none.
pid_t guardOf(pid_t keeper, pid_t program) {
    std::istringstream listed(testing::processReadFile("/proc/" + std::to_string(keeper) + "/task/" +
                                                       std::to_string(keeper) + "/children"));
    for (pid_t child = 0; listed >> child;) {
        if (child != program) return child;
    }
    return 0;
}

// Sends SIGCONT, when the scope ends, to a process stopped on purpose,
// through its process descriptor (never to another that took its id): a
// test that fails leaves nothing stopped behind, and nothing waiting on it.
struct ContinuedAtScopeEnd {
    Descriptor process;
    explicit ContinuedAtScopeEnd(pid_t pid) : process(child::openPidfd(pid)) {}
    ~ContinuedAtScopeEnd() {
        if (process) ::syscall(SYS_pidfd_send_signal, process.get(), SIGCONT, nullptr, 0);
    }
};

// A guard that was stopped (SIGSTOP) never holds a finished write back: the
// keeper ends it once the program has ended, whether the program ends by
// itself or a stop ends it, and the run ends.
TEST(PosixProcessRunnerTest, AStoppedGuardNeverHoldsTheRunBack) {
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "a stop" : "the program ends by itself");
        testing::ProcessTempDir dir;
        const std::string started = dir.file("started");
        const std::string go = dir.file("go");
        HandedPipe turn;
        std::stop_source source;
        KeptRun running(kept(shell(announcing(started, "until [ -e " + go + " ]; do sleep 0.01; done")), {turn.write}),
                        source.get_token());
        ASSERT_TRUE(until([&] { return std::filesystem::exists(started); }, "the program starts"));
        const pid_t program = std::stoi(testing::processReadFile(started));
        const pid_t keeper = stateOf(program).second;
        ASSERT_TRUE(until([&] { return guardOf(keeper, program) != 0; }, "the guard runs"));
        const pid_t guard = guardOf(keeper, program);
        const ContinuedAtScopeEnd continued(guard);
        ::kill(guard, SIGSTOP);
        ASSERT_TRUE(until([&] { return stateOf(guard).first == 'T'; }, "the guard is stopped"));
        if (stopped) {
            source.request_stop();
        } else {
            std::ofstream(go).put('\n');
        }
        ASSERT_TRUE(until([&] { return running.returned.load(); }, "the run ends beside a stopped guard"));
        if (stopped) {
            EXPECT_EQ(running.error, ProcessError::cancelled());
        } else {
            ASSERT_TRUE(running.result);
            EXPECT_EQ(running.result->exitCode, 0);
        }
        EXPECT_TRUE(testing::processIsGone(keeper));
        turn.closeWrite();
        EXPECT_TRUE(until([&] { return !stillHeld(turn.read); }, "the descriptor is let go"));
    }
}

// A stop of the run once the program has ended (its SIGTERM to the
// keeper's group, and the SIGKILL after the grace) never cuts the keeper's
// finishing step short: it runs in a group of its own, to its end.
TEST(PosixProcessRunnerTest, AStopNeverCutsTheFinishingStepShort) {
    testing::ProcessTempDir dir;
    const std::string step = dir.file("step");
    const std::string go = dir.file("go");
    const std::string done = dir.file("done");
    ProcessSpec spec = program(child::keeperPath());
    spec.arguments = {"--afterward", "3", "/bin/sh", "-c",
                      announcing(step, "until [ -e " + go + " ]; do sleep 0.01; done; touch " + done), "0",
                      "/bin/true"};
    std::stop_source source;
    KeptRun running(spec, source.get_token());
    ASSERT_TRUE(until([&] { return std::filesystem::exists(step); }, "the finishing step starts"));
    source.request_stop();
    ASSERT_TRUE(until([&] { return running.returned.load(); }, "the stopped run ends"));
    std::ofstream(go).put('\n');
    EXPECT_TRUE(until([&] { return std::filesystem::exists(done); }, "the step runs to its end"));
}

// A job the kept program left running, which writes more than a pipe holds
// once the run is over, is never blocked: the keeper's drain reads it for
// nobody, holding none of the keeper's descriptors, and the run neither
// waits for it nor keeps the descriptors held for it (as for any job a
// program leaves behind); the drain ends with the job.
TEST(PosixProcessRunnerTest, AJobTheKeptProgramLeftRunningIsReadForNobodyOnceTheRunIsOver) {
    testing::ProcessTempDir dir;
    const std::string over = dir.file("over");
    const std::string printed = dir.file("printed");
    const testing::ProcessKilledAtScopeEnd left(dir.file("pid"));
    HandedPipe turn;
    const ProcessResult result = run(outliving(kept(
        shell("(until [ -e " + over + " ]; do sleep 0.01; done; head -c 4000000 /dev/zero; touch " + printed +
              "; exec " + kForever + ") & " + announceBackground(dir.file("pid")) + "; echo started"),
        {turn.write})));
    EXPECT_EQ(text(result.stdout), "started\n");
    turn.closeWrite();
    EXPECT_FALSE(stillHeld(turn.read)) << "the descriptor is held for the job";
    const pid_t job = std::stoi(testing::processReadFile(dir.file("pid")));
    const std::string stream = testing::processDescriptorTarget(job, "1");
    std::ofstream(over).put('\n');
    ASSERT_TRUE(until([&] { return std::filesystem::exists(printed); }, "the job prints on"));
    const auto drain = testing::processesReading(stream);
    ASSERT_EQ(drain.size(), 1u);
    ::kill(job, SIGKILL);
    EXPECT_TRUE(until([&] { return testing::processIsGone(drain[0]); }, "the drain ends with the job"));
}

}  // namespace
}  // namespace tarv::system

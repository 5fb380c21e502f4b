#include "TarvSystem/Process/PosixProcessStream.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iomanip>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using core::ProcessError;
using core::ProcessSpec;

ProcessSpec shell(std::string script, std::optional<std::chrono::milliseconds> limit = std::nullopt) {
    ProcessSpec spec;
    spec.executable = "/bin/sh";
    spec.arguments = {"-c", std::move(script)};
    spec.timeout = limit;
    return spec;
}

std::unique_ptr<core::ProcessStream> start(const ProcessSpec& spec) { return PosixProcessRunner().start(spec); }

std::stop_token stopped() {
    std::stop_source source;
    source.request_stop();
    return source.get_token();
}

// Reads `size` bytes (fewer at the end of the output).
std::string readBytes(core::ProcessStream& stream, std::size_t size, std::stop_token stop = {}) {
    std::string out;
    std::uint8_t chunk[4096];
    while (out.size() < size) {
        const std::size_t n =
            stream.read(std::span<std::uint8_t>(chunk, std::min(sizeof chunk, size - out.size())), stop);
        if (n == 0) break;
        out.append(reinterpret_cast<const char*>(chunk), n);
    }
    return out;
}

std::string readToEnd(core::ProcessStream& stream) { return readBytes(stream, std::string::npos); }

ProcessError failure(const std::function<void()>& call) {
    try {
        call();
        ADD_FAILURE() << "no error";
    } catch (const ProcessError& error) {
        return error;
    }
    return ProcessError::spawnFailed(-1);
}

// The scheduler state of a process ('R' running, 'S' sleeping, ...).
char state(pid_t pid) {
    const std::string stat = testing::processReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

bool noChildLeft() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(PosixProcessStreamTest, ReadsTheOutputPieceByPieceThenTheEnding) {
    auto stream = start(shell("printf 'first\\0second'; echo warning >&2; exit 3"));
    EXPECT_EQ(readBytes(*stream, 3), "fir");
    EXPECT_EQ(readToEnd(*stream), std::string("st\0second", 9));
    EXPECT_EQ(readToEnd(*stream), "");  // stays at the end
    const core::ProcessResult ending = stream->finish({});
    EXPECT_EQ(ending.exitCode, 3);
    EXPECT_TRUE(ending.stdout.empty());
    EXPECT_EQ(std::string(ending.stderr.begin(), ending.stderr.end()), "warning\n");
    stream.reset();
    EXPECT_TRUE(noChildLeft());
}

// Nobody reads between two reads: the child fills the pipe and waits there,
// and the next read goes on exactly where the last one stopped.
TEST(PosixProcessStreamTest, ChildWaitsOnItsFullPipeBetweenReads) {
    PosixProcessStream stream(shell("i=0; while :; do printf '%07d\\n' $i; i=$((i+1)); done"));
    EXPECT_EQ(readBytes(stream, 16), "0000000\n0000001\n");
    EXPECT_TRUE(testing::processWaitUntil([&] { return state(stream.pid()) == 'S'; }));
    const std::string next = readBytes(stream, 200 * 8);
    for (int line = 0; line < 200; ++line)
        ASSERT_EQ(next.substr(std::size_t(line) * 8, 8), (std::ostringstream() << std::setw(7) << std::setfill('0')
                                                                             << line + 2 << '\n')
                                                                                .str());
}

TEST(PosixProcessStreamTest, StopRequestEndsTheWaitButNotTheChild) {
    testing::ProcessTempDir dir;
    const std::string fifo = dir.file("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PosixProcessStream stream(shell("echo one; read line < " + fifo + "; echo \"$line\""));
    EXPECT_EQ(readBytes(stream, 4), "one\n");

    // Stopped before and while waiting.
    EXPECT_EQ(failure([&] { readBytes(stream, 1, stopped()); }), ProcessError::cancelled());
    // Stopped once this thread sleeps in its wait (the child only writes
    // again once the test feeds it: without the stop the read never ends).
    std::stop_source source;
    const pid_t reader = ::gettid();
    std::jthread stopper([&] {
        testing::processWaitUntil([&] { return state(reader) == 'S'; });
        source.request_stop();
    });
    EXPECT_EQ(failure([&] { readBytes(stream, 1, source.get_token()); }), ProcessError::cancelled());

    // The child is still there and the stream goes on.
    EXPECT_FALSE(testing::processIsGone(stream.pid()));
    testing::processWriteFile(fifo, "two\n");
    EXPECT_EQ(readToEnd(stream), "two\n");
    EXPECT_EQ(stream.finish({}).exitCode, 0);
}

// How one try of the test below went: a loaded machine may take longer than
// the limit to answer a read; the try is then made again with a longer one.
enum class Try { passed, tooSlow };

Try boundEachWait(std::chrono::milliseconds limit) {
    testing::ProcessTempDir dir;
    const std::string fifo = dir.file("fifo");
    const std::string pidFile = dir.file("pid");
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The background program is announced before the line that the test
    // waits for, so its pid is there once the line is.
    PosixProcessStream stream(shell("echo one; read line < " + fifo + "; sleep 3600 & echo $! > " + pidFile +
                                        "; echo \"$line\"; wait",
                                    limit));
    const auto answer = [&](std::size_t size) -> std::optional<std::string> {
        try {
            return readBytes(stream, size);
        } catch (const ProcessError& error) {
            if (!(error == ProcessError::timedOut())) throw;  // the group is gone with it
            return std::nullopt;
        }
    };
    const auto one = answer(4);
    if (!one) return Try::tooSlow;
    EXPECT_EQ(*one, "one\n");
    // Longer than the limit without reading: nothing happens to the child.
    std::this_thread::sleep_for(2 * limit);
    EXPECT_FALSE(testing::processIsGone(stream.pid()));
    testing::processWriteFile(fifo, "two\n");
    const auto two = answer(4);
    if (!two) return Try::tooSlow;
    EXPECT_EQ(*two, "two\n");

    // Waiting longer than the limit kills the whole group.
    EXPECT_EQ(failure([&] { readBytes(stream, 1); }), ProcessError::timedOut());
    const pid_t grandchild = std::stoi(testing::processReadFile(pidFile));
    EXPECT_TRUE(testing::processWaitUntil([&] { return testing::processIsGone(grandchild); }));
    EXPECT_EQ(stream.pid(), 0);
    EXPECT_EQ(readToEnd(stream), "");
    EXPECT_TRUE(noChildLeft());
    return Try::passed;
}

TEST(PosixProcessStreamTest, TimeLimitBoundsEachWaitNotTheTimeBetweenReads) {
    for (auto limit = 300ms; boundEachWait(limit) == Try::tooSlow; limit *= 2) {
    }
}

TEST(PosixProcessStreamTest, DestroyingEndsAndReapsTheChildWhereverItIs) {
    struct Case {
        const char* name;
        std::string script;
    };
    const Case cases[] = {
        {"waiting on its full pipe", "yes"},
        {"running, not writing", "echo ready; sleep 3600"},
        {"ignores SIGTERM", "trap '' TERM; echo ready; sleep 3600"},
        {"already ended", "echo ready"},
    };
    for (const auto& c : cases) {
        const auto before = testing::processOpenDescriptors();
        auto stream = std::make_unique<PosixProcessStream>(shell(c.script));
        const pid_t pid = stream->pid();
        const std::string first = readBytes(*stream, 2);
        EXPECT_FALSE(first.empty()) << c.name;
        stream.reset();
        EXPECT_TRUE(testing::processIsGone(pid)) << c.name;
        EXPECT_TRUE(noChildLeft()) << c.name;
        EXPECT_EQ(testing::processOpenDescriptors(), before) << c.name;
    }
}

// A child that has ended with its output still in the pipe is reaped at
// the next read, not once the stream is read to its end or dropped: a
// stream kept between pages (a history) never keeps a zombie. What it
// wrote and its exit code stay.
TEST(PosixProcessStreamTest, AChildThatEndedIsReapedAtTheNextRead) {
    PosixProcessStream stream(shell("echo first; echo second; echo oops >&2; exit 3"));
    const pid_t pid = stream.pid();
    ASSERT_TRUE(testing::processWaitUntil([&] { return state(pid) == 'Z'; }));
    EXPECT_EQ(readBytes(stream, 6), "first\n");
    EXPECT_TRUE(noChildLeft()) << "the ended child was left unreaped";
    EXPECT_EQ(readToEnd(stream), "second\n");
    const core::ProcessResult ended = stream.finish({});
    EXPECT_EQ(ended.exitCode, 3);
    EXPECT_EQ(std::string(ended.stderr.begin(), ended.stderr.end()), "oops\n");
}

TEST(PosixProcessStreamTest, BackgroundProgramOfTheGroupEndsWithTheStream) {
    auto stream = std::make_unique<PosixProcessStream>(shell("sleep 3600 & echo $!; wait"));
    std::string line;
    while (line.find('\n') == std::string::npos) line += readBytes(*stream, 1);
    const pid_t background = std::stoi(line);
    stream.reset();
    EXPECT_TRUE(testing::processWaitUntil([&] { return testing::processIsGone(background); }));
}

TEST(PosixProcessStreamTest, StandardErrorNeverBlocksTheChildAndIsKeptBounded) {
    PosixProcessStream stream(shell("head -c 1000000 /dev/zero | tr '\\0' e >&2; echo out; exit 1"));
    EXPECT_EQ(readToEnd(stream), "out\n");
    const core::ProcessResult ending = stream.finish({});
    EXPECT_EQ(ending.exitCode, 1);
    EXPECT_EQ(ending.stderr.size(), PosixProcessStream::stderrLimit);
}

TEST(PosixProcessStreamTest, StartsLikeEveryChildOfTheRunner) {
    // A descriptor this process leaks (not close-on-exec) must not reach it.
    const int leaked = ::dup(2);
    ASSERT_GE(leaked, 3);
    const auto inheritable = testing::processInheritableDescriptors();
    PosixProcessStream stream(shell("set -- $(cat /proc/$$/stat); echo $$ $5 $6; ls /proc/$$/fd; "
                                    "cat; echo \"[$X]\"",
                                    std::nullopt));
    EXPECT_EQ(testing::processInheritableDescriptors(), inheritable) << "the stream's own pipes are close-on-exec";
    ::close(leaked);
    const std::string out = readToEnd(stream);
    std::istringstream lines(out);
    std::string pid, group, session;
    lines >> pid >> group >> session;
    EXPECT_EQ(group, pid);
    EXPECT_EQ(session, pid);
    // Only the standard three (listed by `ls` alone: in a pipeline the shell
    // would still hold the pipe's ends for a moment); input is /dev/null.
    EXPECT_NE(out.find("\n0\n1\n2\n[]\n"), std::string::npos) << out;
}

TEST(PosixProcessStreamTest, StartFailures) {
    const auto before = testing::processOpenDescriptors();
    ProcessSpec missing;
    missing.executable = "/nonexistent/program";
    EXPECT_EQ(failure([&] { start(missing); }), ProcessError::spawnFailed(ENOENT));
    EXPECT_EQ(testing::processOpenDescriptors(), before);
    EXPECT_TRUE(noChildLeft());
}

// Input given with the request is read whole by the child, from a file in
// memory: a child that writes before it reads, more than a pipe holds,
// never waits for its reader to feed it.
TEST(PosixProcessStreamTest, ReadsTheInputGivenWhole) {
    const auto before = testing::processOpenDescriptors();
    {
        ProcessSpec fed = shell("head -c 200000 /dev/zero | tr '\\0' y; echo; wc -c; readlink /proc/self/fd/0");
        fed.stdin = core::Bytes(100000, 'x');
        PosixProcessStream stream(fed);
        const std::string out = readToEnd(stream);
        EXPECT_EQ(out.substr(0, 200000), std::string(200000, 'y'));
        EXPECT_NE(out.find("\n100000\n/memfd:stdin"), std::string::npos) << out.substr(200000);
        EXPECT_EQ(stream.finish({}).exitCode, 0);
    }
    EXPECT_EQ(testing::processOpenDescriptors(), before);
    EXPECT_TRUE(noChildLeft());
}

}  // namespace
}  // namespace tarv::system

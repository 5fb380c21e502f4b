// Child-process costs of the process runner, each against a baseline timed in
// the same run (the machines are shared and noisy, so ratios are what count):
//
// - BM_SpawnAndReapTrue: 1,000 runs of /bin/true through the runner against a
//   plain posix_spawn + waitpid loop, interleaved in blocks of 100.
// - BM_Read256MiB: a child writing 256 MiB to its standard output, collected
//   by the runner, against `cat FILE > /dev/null` (the same child with nothing
//   to collect) and against `cat FILE | cat > /dev/null` (the same bytes
//   through one pipe to a reader that keeps nothing). Also the peak memory of
//   the run above the output size, measured through VmHWM (reset before each
//   run with /proc/self/clear_refs).
// - BM_KeptWrite: 200 runs of a trivial write ("git update-ref") as the
//   program runs a git that writes (under a keeper that holds a descriptor,
//   outliving its caller) against git's own command (posix_spawn + waitpid,
//   output to /dev/null) and against the same git through the runner
//   without a keeper, interleaved one by one.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TarvCore/Models/ProcessSpec.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

// The process environment, passed to every posix_spawn here; setenv calls made later in
// WriteScratch show up in it, so children spawned after that point inherit them.
extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
using tarv::system::PosixProcessRunner;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Retries waitpid only when a signal interrupts it; any other error ends the loop, and the exit
// status is discarded.
void waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
}

// The baseline: one spawn of /bin/true and one reap per run, with no file actions; a failed spawn
// aborts, while the child's exit status goes unchecked.
double plainSpawnAndReap(int count) {
    char* argv[] = {const_cast<char*>("/bin/true"), nullptr};
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        pid_t pid = 0;
        if (::posix_spawn(&pid, "/bin/true", nullptr, nullptr, argv, environ) != 0) std::abort();
        waitFor(pid);
    }
    return secondsSince(start);
}

// The same /bin/true runs through the runner, with no arguments and an empty second argument; any
// non-zero exit code aborts.
double runnerSpawnAndReap(PosixProcessRunner& runner, int count) {
    tarv::core::ProcessSpec spec;
    spec.executable = "/bin/true";
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        if (runner.run(spec, {}).exitCode != 0) std::abort();
    }
    return secondsSince(start);
}

// Each iteration runs 10 blocks, each block 100 plain runs and then 100 runner runs, so every
// round is 1,000 runs of each kind. Only the runner's time is reported as the iteration time.
void BM_SpawnAndReapTrue(benchmark::State& state) {
    PosixProcessRunner runner;
    double plain = 0;
    double through = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        double iteration = 0;
        for (int block = 0; block < 10; ++block) {
            plain += plainSpawnAndReap(100);
            const double t = runnerSpawnAndReap(runner, 100);
            through += t;
            iteration += t;
        }
        state.SetIterationTime(iteration);
        ++rounds;
    }
    // Dividing by the rounds gives the time for 1,000 runs; for example, 3 rounds with 1.5 s in
    // total give 0.5 s, reported as 500 ms.
    state.counters["runner_ms_per_1000"] = through / double(rounds) * 1e3;
    state.counters["plain_ms_per_1000"] = plain / double(rounds) * 1e3;
    // Both totals cover the same number of runs, so the ratio of the sums equals the ratio of the
    // means.
    state.counters["ratio"] = through / plain;
}
BENCHMARK(BM_SpawnAndReapTrue)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------

constexpr std::size_t kOutputSize = std::size_t{256} << 20;

// The file the children read, made once per run and removed at exit.
class BigFile {
public:
    // Uses TMPDIR unless it is unset or empty, and mkdtemp fills in the XXXXXX of dir_ in place.
    // Each byte of the 1 MiB block is the top 8 bits of a 32-bit state advanced by a wrapping
    // multiply-add. The block is then written 256 times, which is exactly kOutputSize because that
    // size is a whole number of blocks.
    BigFile() {
        const char* base = ::getenv("TMPDIR");
        dir_ = std::string(base && *base ? base : "/tmp") + "/tarv-process-bench-XXXXXX";
        if (::mkdtemp(dir_.data()) == nullptr) std::abort();
        path_ = dir_ + "/big.bin";
        std::vector<char> block(std::size_t{1} << 20);
        std::uint32_t x = 12345;
        for (auto& c : block) {
            x = x * 1103515245u + 12345u;
            c = static_cast<char>(x >> 24);
        }
        std::ofstream out(path_, std::ios::binary);
        for (std::size_t written = 0; written < kOutputSize; written += block.size()) out.write(block.data(), block.size());
    }
    // Removes the folder with its file and ignores any error.
    ~BigFile() {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    const std::string& path() const { return path_; }

private:
    std::string dir_;
    std::string path_;
};

// As a function-local static, the file is made on the first call only and removed at program exit.
const std::string& bigFile() {
    static const BigFile file;
    return file.path();
}

// Only stdout is redirected, to /dev/null, and posix_spawnp looks up cat on PATH. The time covers
// the spawn through to the reap.
double catToDevNull(const std::string& file) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* argv[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawnp(&pid, "cat", &actions, nullptr, argv, environ) != 0) std::abort();
    waitFor(pid);
    const double t = secondsSince(start);
    ::posix_spawn_file_actions_destroy(&actions);
    return t;
}

// Timing starts before the pipe exists. Because of O_CLOEXEC, the original pipe ends close in each
// child at exec, and only the dup2 copies stay open there. The parent closes both ends after
// spawning, so the reader sees end of file once the writer exits; if the parent kept its write end
// open, the reader would never finish.
double catThroughPipe(const std::string& file) {
    const auto start = Clock::now();
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) std::abort();
    posix_spawn_file_actions_t writer, reader;
    ::posix_spawn_file_actions_init(&writer);
    ::posix_spawn_file_actions_adddup2(&writer, fds[1], 1);
    ::posix_spawn_file_actions_init(&reader);
    ::posix_spawn_file_actions_adddup2(&reader, fds[0], 0);
    ::posix_spawn_file_actions_addopen(&reader, 1, "/dev/null", O_WRONLY, 0);
    char* writerArgv[] = {const_cast<char*>("cat"), const_cast<char*>(file.c_str()), nullptr};
    char* readerArgv[] = {const_cast<char*>("cat"), nullptr};
    pid_t first = 0, second = 0;
    if (::posix_spawnp(&first, "cat", &writer, nullptr, writerArgv, environ) != 0) std::abort();
    if (::posix_spawnp(&second, "cat", &reader, nullptr, readerArgv, environ) != 0) std::abort();
    ::close(fds[0]);
    ::close(fds[1]);
    waitFor(first);
    waitFor(second);
    const double t = secondsSince(start);
    ::posix_spawn_file_actions_destroy(&writer);
    ::posix_spawn_file_actions_destroy(&reader);
    return t;
}

// Matches a line only when it is the exact name followed by ':'. atol skips the spaces before the
// number and stops at " kB", so "VmRSS:   1234 kB" gives 1,263,616 bytes. A missing field gives
// -1.
long statusField(const char* name) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(name);
    while (std::getline(in, line)) {
        if (line.compare(0, length, name) == 0 && line.size() > length && line[length] == ':')
            return std::atol(line.c_str() + length + 1) * 1024;  // kB
    }
    return -1;
}

// On Linux, writing "5" to clear_refs resets the process's peak resident size, so the next VmHWM
// reading covers only the work done after the reset.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The untimed first cat brings the file into the page cache. In each iteration, both baselines run
// before the measured runner run, and only the runner's time is reported.
void BM_Read256MiB(benchmark::State& state) {
    const std::string& file = bigFile();
    catToDevNull(file);  // into the page cache
    PosixProcessRunner runner;
    tarv::core::ProcessSpec spec;
    spec.executable = "cat";
    spec.arguments = {file};

    double cat = 0, pipe = 0, through = 0;
    double worstPeakOver = 0;
    std::int64_t rounds = 0;
    for (auto _ : state) {
        cat += catToDevNull(file);
        pipe += catThroughPipe(file);

        resetPeakMemory();
        const long before = statusField("VmRSS");
        const auto start = Clock::now();
        tarv::core::ProcessResult result = runner.run(spec, {});
        const double t = secondsSince(start);
        const long peak = statusField("VmHWM");
        if (result.stdout.size() != kOutputSize) state.SkipWithError("wrong output size");
        // This is the peak growth beyond the collected bytes themselves. For example, starting at
        // 20 MiB and peaking at 300 MiB gives 300 − 20 − 256 = 24 MiB.
        worstPeakOver = std::max(worstPeakOver, double(peak - before - long(kOutputSize)));
        benchmark::DoNotOptimize(result);
        through += t;
        state.SetIterationTime(t);
        ++rounds;
    }
    const double n = double(rounds);
    state.counters["runner_ms"] = through / n * 1e3;
    state.counters["cat_devnull_ms"] = cat / n * 1e3;
    state.counters["cat_pipe_cat_ms"] = pipe / n * 1e3;
    state.counters["ratio_vs_devnull"] = through / cat;
    state.counters["ratio_vs_pipe"] = through / pipe;
    state.counters["peak_over_output_MiB"] = worstPeakOver / double(1 << 20);
}
BENCHMARK(BM_Read256MiB)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------

// A repository with one commit in a temporary folder, and a private git
// home for everything this benchmark runs; removed at exit.
class WriteScratch {
public:
    // Setting HOME, GIT_CONFIG_NOSYSTEM and GIT_CONFIG_GLOBAL in this process keeps system and
    // global git configuration away from the git that std::system and gitDirectly start. The empty
    // commit gives the repository a HEAD for update-ref to point at. The turn file is opened
    // inside .git with O_CLOEXEC.
    WriteScratch() {
        const char* base = ::getenv("TMPDIR");
        root_ = std::string(base && *base ? base : "/tmp") + "/tarv-kept-bench-XXXXXX";
        if (::mkdtemp(root_.data()) == nullptr) std::abort();
        repository_ = root_ + "/repo";
        ::setenv("HOME", root_.c_str(), 1);
        ::setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
        ::setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
        // Each path sits inside single quotes so that the shell takes it as one word.
        const std::string made = "git init -q '" + repository_ + "' && git -C '" + repository_ +
                                 "' -c user.name=b -c user.email=b@example.com commit -q --allow-empty -m base";
        if (std::system(made.c_str()) != 0) std::abort();
        turn_ = ::open((repository_ + "/.git/bench-turn").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (turn_ < 0) std::abort();
    }
    ~WriteScratch() {
        ::close(turn_);
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& repository() const { return repository_; }
    int turn() const { return turn_; }

private:
    std::string root_;
    std::string repository_;
    int turn_ = -1;
};

// Every run points the same branch at the same commit, so repeated runs rewrite one ref to an
// unchanged value.
const std::vector<std::string> kWrite = {"update-ref", "refs/heads/bench", "HEAD"};

// The first executable "git" on PATH, found once: the program runs git by
// its path.
const std::string& gitPath() {
    // Splits PATH on ':'. When find returns npos, the min turns it into the end of the string, and
    // the <= in the loop condition lets the last entry be tried too. For example, "/a:/b" tries
    // "/a/git" and then "/b/git". An unset PATH is read as "/usr/bin:/bin".
    static const std::string path = [] {
        const char* list = ::getenv("PATH");
        std::string folders = list ? list : "/usr/bin:/bin";
        for (std::size_t start = 0; start <= folders.size();) {
            const std::size_t end = std::min(folders.find(':', start), folders.size());
            const std::string candidate = folders.substr(start, end - start) + "/git";
            if (::access(candidate.c_str(), X_OK) == 0 && std::filesystem::is_regular_file(candidate)) return candidate;
            start = end + 1;
        }
        return std::string("/usr/bin/git");
    }();
    return path;
}

// All three standard streams go to /dev/null, and the child starts in the repository through the
// glibc addchdir_np action. The argv pointers point into words, which stays alive until the spawn.
// Setup time falls outside what is measured.
double gitDirectly(const WriteScratch& scratch) {
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ::posix_spawn_file_actions_addchdir_np(&actions, scratch.repository().c_str());
    std::vector<std::string> words{gitPath()};
    words.insert(words.end(), kWrite.begin(), kWrite.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    pid_t pid = 0;
    if (::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
    waitFor(pid);
    const double t = secondsSince(start);
    ::posix_spawn_file_actions_destroy(&actions);
    return t;
}

// In kept mode, the spec also passes the turn descriptor, marks it as held by a keeper, and marks
// the run as outliving its caller. Any non-zero exit code aborts.
double gitThroughRunner(PosixProcessRunner& runner, const WriteScratch& scratch, bool kept) {
    tarv::core::ProcessSpec spec;
    spec.executable = gitPath();
    spec.arguments = kWrite;
    spec.currentDirectory = scratch.repository();
    if (kept) {
        spec.inheritedDescriptors = {scratch.turn()};
        spec.keeperHoldsDescriptors = true;
        spec.outlivesCaller = true;
    }
    const auto start = Clock::now();
    if (runner.run(spec, {}).exitCode != 0) std::abort();
    return secondsSince(start);
}

// Because scratch is a static, it is made on the first call, and its environment changes take
// effect before any git runs here. The first kept run is untimed. After it, the three kinds
// alternate one by one, and only the kept runs set the iteration time.
void BM_KeptWrite(benchmark::State& state) {
    static const WriteScratch scratch;
    PosixProcessRunner runner;
    constexpr int kRuns = 200;
    double direct = 0, plain = 0, kept = 0;
    gitThroughRunner(runner, scratch, true);
    for (auto _ : state) {
        double iteration = 0;
        for (int i = 0; i < kRuns; ++i) {
            direct += gitDirectly(scratch);
            plain += gitThroughRunner(runner, scratch, false);
            const double t = gitThroughRunner(runner, scratch, true);
            kept += t;
            iteration += t;
        }
        state.SetIterationTime(iteration);
    }
    // The means are taken over every single run: iterations times 200.
    const double runs = double(state.iterations()) * kRuns;
    state.counters["kept_ms"] = kept / runs * 1e3;
    state.counters["git_ms"] = direct / runs * 1e3;
    state.counters["runner_ms"] = plain / runs * 1e3;
    state.counters["ratio_vs_git"] = kept / direct;
    state.counters["ratio_vs_runner"] = kept / plain;
}
BENCHMARK(BM_KeptWrite)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

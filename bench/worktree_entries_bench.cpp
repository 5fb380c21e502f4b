// What one event under a git folder's "worktrees" costs the file watcher,
// against the same event in a repository without made-up entries, in one
// run: the cost must not grow with the number of entries there (anyone who
// can write the git folder can make any number of them).
//
// The fixture: a repository whose .git/worktrees holds <entries> made-up
// entries, each with a "gitdir" naming a folder that is not there (git lists
// none of them), kept between runs under $TARV_BENCH_DATA (default
// /tmp/tarv-bench-data). The plain repository has none.
//
// One iteration, on each repository in turn: an entry (its folder with a
// "gitdir" naming a worktree that is there, made beside the git folder)
// moved into .git/worktrees, then moved out again; each move one event,
// waited for until the watcher reports it.
//
// BM_WorktreeEntryEvent/<entries>. Counters (per event): `ms` (from the
// move to the watcher's report) and `cpu_ms` (the watcher thread's CPU) on
// the fixture, `plain_ms` and `plain_cpu_ms` on the plain repository,
// `x_time` (ms over plain_ms).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "TarvSystem/FileWatching/InotifyWatcher.hpp"

namespace {

using namespace tarv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

// $TARV_BENCH_DATA, default /tmp/tarv-bench-data.
std::string dataFolder() {
    const char* set = std::getenv("TARV_BENCH_DATA");
    const std::string folder = set != nullptr && *set != '\0' ? set : "/tmp/tarv-bench-data";
    fs::create_directories(folder);
    return folder;
}

std::set<std::string> tasks() {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) names.insert(entry.path().filename());
    return names;
}

// The CPU time thread `task` of this process has used.
std::chrono::nanoseconds cpuOf(const std::string& task) {
    std::ifstream file("/proc/self/task/" + task + "/schedstat");
    long long onCpu = 0;
    file >> onCpu;
    return std::chrono::nanoseconds(onCpu);
}

// A repository with `entries` made-up entries under .git/worktrees, and a
// working tree "target" beside it that the probing entry names.
std::string repository(int entries) {
    const std::string path = dataFolder() + "/worktree-entries-" + std::to_string(entries);
    const std::string done = path + ".made";
    if (fs::exists(done)) return path;
    fs::remove_all(path);
    // Only the folders the watcher looks at: no git runs here.
    fs::create_directories(path + "/.git/refs/heads");
    std::ofstream(path + "/.git/HEAD") << "ref: refs/heads/main\n";
    std::ofstream(path + "/file.txt") << "one\n";
    const std::string worktrees = path + "/.git/worktrees/";
    fs::create_directories(worktrees);
    for (int i = 0; i < entries; ++i) {
        const std::string entry = worktrees + "made-up-" + std::to_string(i);
        fs::create_directory(entry);
        std::ofstream(entry + "/gitdir") << path << "/missing-" << i << "/.git\n";
    }
    fs::create_directories(path + "/target");
    std::ofstream(path + "/target/.git") << "gitdir: " << worktrees << "probe\n";
    std::ofstream(done) << "made\n";
    return path;
}

// A watch of one repository and its thread, with the probing entry kept
// outside the git folder between the moves.
class Probe {
public:
    explicit Probe(std::string path) : path_(std::move(path)) {
        aside_ = path_ + "/.git/probe-aside";
        inside_ = path_ + "/.git/worktrees/probe";
        fs::remove_all(aside_);
        fs::remove_all(inside_);
        fs::create_directory(aside_);
        std::ofstream(aside_ + "/gitdir") << path_ << "/target/.git\n";
        std::ofstream(aside_ + "/HEAD") << "ref: refs/heads/main\n";
        const auto before = tasks();
        stream_ = system::InotifyWatcher(system::InotifyWatcher::Options{std::chrono::milliseconds(1), std::nullopt})
                      .changes(path_);
        for (const auto& name : tasks()) {
            if (!before.count(name)) thread_ = name;
        }
        if (thread_.empty()) throw std::runtime_error("no watching thread");
    }
    ~Probe() {
        stop_.request_stop();
        stream_.reset();
        fs::remove_all(aside_);
        fs::remove_all(inside_);
    }

    struct Cost {
        Clock::duration wall{};
        std::chrono::nanoseconds cpu{};
    };

    // Moves the entry in, then out, each time until the watcher reports it.
    Cost inAndOut() {
        Cost cost;
        for (const auto& [from, to] : {std::pair{aside_, inside_}, std::pair{inside_, aside_}}) {
            const auto cpu = cpuOf(thread_);
            const auto start = Clock::now();
            fs::rename(from, to);
            if (!stream_->next(stop_.get_token())) throw std::runtime_error("the watch ended");
            cost.wall += Clock::now() - start;
            cost.cpu += cpuOf(thread_) - cpu;
        }
        return cost;
    }

private:
    std::string path_;
    std::string aside_;
    std::string inside_;
    std::shared_ptr<core::FileWatching::ChangeStream> stream_;
    std::string thread_;
    std::stop_source stop_;
};

void BM_WorktreeEntryEvent(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    Probe fixture(repository(entries));
    Probe plain(repository(0));
    Probe::Cost fixtureCost;
    Probe::Cost plainCost;
    for (auto _ : state) {
        const auto one = fixture.inAndOut();
        const auto other = plain.inAndOut();
        fixtureCost.wall += one.wall;
        fixtureCost.cpu += one.cpu;
        plainCost.wall += other.wall;
        plainCost.cpu += other.cpu;
    }
    const double events = 2.0 * static_cast<double>(state.iterations());
    const auto ms = [events](auto duration) {
        return std::chrono::duration<double, std::milli>(duration).count() / events;
    };
    state.counters["ms"] = ms(fixtureCost.wall);
    state.counters["cpu_ms"] = ms(fixtureCost.cpu);
    state.counters["plain_ms"] = ms(plainCost.wall);
    state.counters["plain_cpu_ms"] = ms(plainCost.cpu);
    state.counters["x_time"] = ms(fixtureCost.wall) / std::max(ms(plainCost.wall), 1e-6);
}
BENCHMARK(BM_WorktreeEntryEvent)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

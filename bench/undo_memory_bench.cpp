// The program's peak memory while it undoes the discard of one large
// untracked file: the snapshot's blob goes from git to the file a piece at
// a time, so the growth does not follow the file's size.
//
// Each round writes an untracked file of SIZE MiB and one of 1 MiB (the
// baseline, in the same run), keeps each in a snapshot and discards it
// (untimed), then undoes each discard in this process and reads how far its
// peak resident size (VmHWM, reset to the resident size just before) rose.
//
// Counters: file_MB, the growth for the large file and for the baseline
// (large_growth_MB, baseline_growth_MB), and x_file, the large file's
// growth beyond the baseline's as a part of its size (near 1 when a file
// is held whole, near 0 when it streams).
// Arguments: SIZE (64 and 300 MiB). The repository lives in a temporary
// folder removed at exit.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "WriteBenchSupport.hpp"

namespace {

using tarv::engine::GitExecutor;
using tarv::engine::SnapshotCommands;
using tarv::bench::Scratch;

Scratch& scratch() {
    static Scratch instance("tarv-undo-memory-bench");
    return instance;
}

const GitExecutor& executor() {
    static const GitExecutor instance = tarv::bench::isolatedExecutor(scratch());
    return instance;
}

void git(const std::string& repository, const std::vector<std::string>& arguments) {
    GitExecutor::Options options{.readOnly = false, .timeout = std::chrono::minutes(30)};
    executor().run(arguments, repository, options, std::stop_token{});
}

// A field of /proc/self/status, in kilobytes.
long statusKilobytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.rfind(prefix, 0) == 0) return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}

// Sets this process's peak resident size back to its resident size.
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A file of `mebibytes` MiB of numbered lines.
void writeLargeFile(const std::string& path, long mebibytes) {
    std::string block;
    for (int line = 0; block.size() < (1u << 20); ++line) block += "line " + std::to_string(line) + " of a large file\n";
    block.resize(1u << 20);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    for (long i = 0; i < mebibytes; ++i) out << block;
}

const std::string& repository() {
    static const std::string path = [] {
        const std::string made = scratch().root + "/repository";
        std::filesystem::create_directories(made);
        git(made, {"init", "-q", "-b", "main"});
        std::ofstream(made + "/kept.txt") << "kept\n";
        git(made, {"add", "kept.txt"});
        git(made, {"commit", "-q", "-m", "base"});
        return made;
    }();
    return path;
}

// Makes the file, discards it behind a snapshot, then undoes the discard;
// the growth of the peak resident size during the undo, in bytes.
double undoGrowth(const SnapshotCommands& snapshots, const std::string& name, long mebibytes, std::int64_t now) {
    writeLargeFile(repository() + "/" + name, mebibytes);
    const std::vector<std::string> paths{name};
    const std::string reference = snapshots.create(repository(), paths, now, std::stop_token{});
    const std::vector<tarv::core::FileChange> changes{{name, std::nullopt, tarv::core::ChangeKind::untracked}};
    snapshots.discard(repository(), changes, std::stop_token{});
    resetPeak();
    const long start = statusKilobytes("VmRSS");
    snapshots.restore(repository(), reference, paths, std::stop_token{});
    const double growth = static_cast<double>(statusKilobytes("VmHWM") - start) * 1024;
    if (std::filesystem::file_size(repository() + "/" + name) != static_cast<std::uintmax_t>(mebibytes) << 20) {
        throw std::runtime_error("the undo did not give the file back whole");
    }
    std::filesystem::remove(repository() + "/" + name);
    snapshots.drop(repository(), reference, std::stop_token{});
    return growth;
}

void BM_UndoOfALargeFile(benchmark::State& state) {
    const long mebibytes = state.range(0);
    const SnapshotCommands snapshots{executor(), std::make_shared<tarv::system::LocalFileStore>()};
    std::int64_t now = 1700000000;
    double large = 0, baseline = 0;
    for (auto _ : state) {
        baseline = std::max(baseline, undoGrowth(snapshots, "small.txt", 1, ++now));
        large = std::max(large, undoGrowth(snapshots, "large.txt", mebibytes, ++now));
    }
    const double file = static_cast<double>(mebibytes) * (1 << 20);
    state.counters["file_MB"] = file / (1 << 20);
    state.counters["large_growth_MB"] = large / (1 << 20);
    state.counters["baseline_growth_MB"] = baseline / (1 << 20);
    state.counters["x_file"] = (large - baseline) / file;
}
BENCHMARK(BM_UndoOfALargeFile)->Arg(64)->Arg(300)->Iterations(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

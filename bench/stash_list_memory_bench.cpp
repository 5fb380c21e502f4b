// Memory of reading the stash list as the stash dialog and the watcher's
// re-read do, in a repository whose stash log was padded by hand to
// hundreds of megabytes of valid entries (one real stash, every entry
// naming its commit), against the same read of the whole list in one run.
//
// The repository holds one commit and one stash; its .git/logs/refs/stash
// is then rewritten as `size` MB of entries older than the real one, all
// naming the stash's commit, and the real entry last (the newest). The
// repositories are kept under $TARV_BENCH_DATA (default
// /tmp/tarv-bench-data) between runs.
//
// BM_StashListPage/<MB> reads the first page (StashPage::read on the live
// repository client: git asked for one entry more than a page). Each read
// runs in a fresh forked child, which resets its peak resident size first,
// so it sees only its own peak.
// BM_StashListWhole/<MB> reads the whole list through the same client, as
// the list was read before it was paged.
//
// Counters: `log_MB` (the stash log's size), `entries` (the entries it
// holds), `listed` (the entries read), `peak_MB` (growth of the reading
// process's peak resident size over its size at the start), `git_peak_MB`
// (git's own peak resident size, its memory for walking the log) and `ms`.
//
// BM_StashListPages/<count> reads, in a list of `count` stashes with their
// own commits, the first page as the dialog opens with it and the last page
// as the dialog reads it on demand (StashPage::readAfter from the entry
// before it), each in a fresh child. Counters: `first_peak_MB`,
// `last_peak_MB` (peak growth of each read), `last_over_first` (their
// ratio: the dialog's memory per page stays flat however far down it
// reads), `first_listed`, `last_listed`, `first_ms`, `last_ms`.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "BenchGit.hpp"
#include "ChildMeasure.hpp"
#include "LiveApp.hpp"
#include "TarvFeatures/Overlay/StashPickerState.hpp"
#include "TarvFeatures/Stash/StashPage.hpp"

namespace {

using namespace tarv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

const engine::GitEnvironment::Isolation& home() {
    static const auto isolation = bench::configuredHome("stash-list-memory-home");
    return isolation;
}

int git(const std::vector<std::string>& arguments, const std::string& directory) {
    return bench::runGitDirectly(arguments, directory, bench::authoredGitEnvironment());
}

struct Padded {
    std::string path;
    double logBytes = 0;
    double entries = 0;
};

// The repository with its stash log padded to about `megabytes` MB, made
// once and kept.
Padded paddedRepository(std::int64_t megabytes) {
    Padded padded;
    padded.path = bench::dataFolder() + "/stash-list-" + std::to_string(megabytes) + "mb";
    const std::string log = padded.path + "/.git/logs/refs/stash";
    const std::string done = padded.path + ".done";
    if (!fs::exists(done)) {
        fs::remove_all(padded.path);
        fs::create_directories(padded.path);
        git({"init", "-q", "-b", "main"}, padded.path);
        std::ofstream(padded.path + "/a.txt") << "a\n";
        git({"add", "a.txt"}, padded.path);
        git({"commit", "-q", "-m", "start"}, padded.path);
        std::ofstream(padded.path + "/a.txt") << "changed\n";
        if (git({"stash", "push", "-q", "-m", "real"}, padded.path) != 0) throw std::runtime_error("no stash");
        std::string newest;
        {
            std::ifstream in(log);
            std::getline(in, newest);
        }
        const std::string commit = newest.substr(41, 40);
        const std::string line = commit + " " + commit + " Bench <bench@example.com> 1600000000 +0000\tOn main: pad\n";
        const std::size_t perBlock = (1 << 20) / line.size();
        std::string block;
        for (std::size_t i = 0; i < perBlock; ++i) block += line;
        const auto wanted = static_cast<std::uintmax_t>(megabytes) << 20;
        std::ofstream out(log, std::ios::binary | std::ios::trunc);
        for (std::uintmax_t written = 0; written < wanted; written += block.size()) out << block;
        out << newest << "\n";
        out.close();
        std::ofstream(done) << megabytes << "\n";
    }
    padded.logBytes = static_cast<double>(fs::file_size(log));
    // Every line is as long as the padding's, the newest but a little.
    const double lineBytes = 40 + 1 + 40 + std::string(" Bench <bench@example.com> 1600000000 +0000\tOn main: pad\n").size();
    padded.entries = std::round(padded.logBytes / lineBytes);
    return padded;
}

struct Measure {
    double peakBytes = 0;
    double gitPeakBytes = 0;
    double milliseconds = 0;
    double listed = 0;
};

// Reads the list in a fresh child: `whole` the whole list, else its first
// page as the dialog does.
Measure readInChild(const std::string& path, bool whole) {
    return bench::inChild<Measure>([&] {
        const std::string stateFolder = bench::dataFolder() + "/stash-list-state";
        fs::create_directories(stateFolder);
        auto app = bench::liveApp(home(), stateFolder);
        bench::resetPeak();
        const long start = bench::statusKilobytes("VmRSS");
        const auto began = Clock::now();
        Measure measure;
        if (whole) {
            measure.listed = static_cast<double>(app.client->stashes(path, 2'000'000'000, {}).size());
        } else {
            measure.listed = static_cast<double>(features::StashPage::read(*app.client, path, {}).entries.size());
        }
        measure.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        measure.peakBytes = static_cast<double>((bench::statusKilobytes("VmHWM") - start) * 1024);
        rusage children{};
        getrusage(RUSAGE_CHILDREN, &children);
        measure.gitPeakBytes = static_cast<double>(children.ru_maxrss) * 1024;
        return measure;
    });
}

void measureRead(benchmark::State& state, bool whole) {
    // Made before the loop, so outside what is timed.
    const Padded padded = paddedRepository(state.range(0));
    Measure worst;
    double milliseconds = 0;
    for (auto _ : state) {
        const Measure read = readInChild(padded.path, whole);
        worst.peakBytes = std::max(worst.peakBytes, read.peakBytes);
        worst.gitPeakBytes = std::max(worst.gitPeakBytes, read.gitPeakBytes);
        worst.listed = read.listed;
        milliseconds += read.milliseconds;
    }
    const double mebibyte = 1 << 20;
    state.counters["log_MB"] = padded.logBytes / mebibyte;
    state.counters["entries"] = padded.entries;
    state.counters["listed"] = worst.listed;
    state.counters["peak_MB"] = worst.peakBytes / mebibyte;
    state.counters["git_peak_MB"] = worst.gitPeakBytes / mebibyte;
    state.counters["ms"] = milliseconds / static_cast<double>(state.iterations());
}

// A repository whose stash log lists `count` stashes, each its own commit
// (made by one git fast-import), made once and kept. Returns its path.
std::string manyStashes(std::int64_t count) {
    const std::string path = bench::dataFolder() + "/stash-list-" + std::to_string(count) + "-stashes";
    const std::string done = path + ".done";
    if (fs::exists(done)) return path;
    fs::remove_all(path);
    fs::create_directories(path);
    git({"init", "-q", "-b", "main"}, path);
    const std::string stream = path + ".stream";
    {
        std::ofstream out(stream);
        for (std::int64_t i = 0; i < count; ++i) {
            const std::string message = "stash " + std::to_string(i) + "\n";
            out << "commit refs/heads/made\nmark :" << i + 1 << "\ncommitter Bench <bench@example.com> "
                << 1600000000 + i << " +0000\ndata " << message.size() << "\n" << message;
            out << "M 644 inline a.txt\ndata " << message.size() << "\n" << message << "\n";
        }
    }
    const std::string command = "cd '" + path + "' && '" + bench::gitPath() + "' fast-import --quiet < '" + stream + "'";
    if (std::system(command.c_str()) != 0) throw std::runtime_error("fast-import failed");
    fs::remove(stream);
    // The commits, oldest first, become the stash log's entries.
    const std::string ids = path + ".ids";
    const std::string list =
        "cd '" + path + "' && '" + bench::gitPath() + "' rev-list --reverse refs/heads/made > '" + ids + "'";
    if (std::system(list.c_str()) != 0) throw std::runtime_error("rev-list failed");
    {
        std::ifstream in(ids);
        std::ofstream log(path + "/.git/logs/refs/stash");
        std::string previous(40, '0');
        std::string id;
        for (std::int64_t i = 0; std::getline(in, id); ++i) {
            log << previous << ' ' << id << " Bench <bench@example.com> " << 1600000000 + i
                << " +0000\tOn main: stash " << i << '\n';
            previous = id;
        }
        std::ofstream(path + "/.git/refs/stash") << previous << '\n';
    }
    fs::remove(ids);
    std::ofstream(done) << count << "\n";
    return path;
}

// Reads one page of the list in a fresh child: the first (`skip` 0), or the
// one after the first `skip` entries as the dialog reads it on demand.
Measure readPageInChild(const std::string& path, std::int64_t skip, const std::string& boundary) {
    return bench::inChild<Measure>([&] {
        const std::string stateFolder = bench::dataFolder() + "/stash-list-state";
        fs::create_directories(stateFolder);
        auto app = bench::liveApp(home(), stateFolder);
        bench::resetPeak();
        const long start = bench::statusKilobytes("VmRSS");
        const auto began = Clock::now();
        const auto page = skip == 0 ? features::StashPage::read(*app.client, path, {})
                                    : features::StashPage::readAfter(*app.client, path, skip, boundary, {});
        Measure measure;
        measure.listed = page.skip == skip ? static_cast<double>(page.entries.size()) : -1;
        measure.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - began).count();
        measure.peakBytes = static_cast<double>((bench::statusKilobytes("VmHWM") - start) * 1024);
        return measure;
    });
}

void BM_StashListPages(benchmark::State& state) {
    const std::int64_t count = state.range(0);
    const std::string path = manyStashes(count);
    constexpr std::int64_t page = features::StashPickerState::pageSize;
    const std::int64_t lastSkip = (count - 1) / page * page;
    // The entry before the last page, as the dialog holds it.
    std::string boundary;
    {
        auto app = bench::liveApp(home(), bench::dataFolder() + "/stash-list-state");
        boundary = app.client->stashPage(path, lastSkip - 1, 1, {}).at(0).commit;
    }
    Measure first;
    Measure last;
    double firstMs = 0;
    double lastMs = 0;
    for (auto _ : state) {
        const Measure a = readPageInChild(path, 0, {});
        const Measure b = readPageInChild(path, lastSkip, boundary);
        first.peakBytes = std::max(first.peakBytes, a.peakBytes);
        last.peakBytes = std::max(last.peakBytes, b.peakBytes);
        first.listed = a.listed;
        last.listed = b.listed;
        firstMs += a.milliseconds;
        lastMs += b.milliseconds;
    }
    const double mebibyte = 1 << 20;
    const auto runs = static_cast<double>(state.iterations());
    state.counters["entries"] = static_cast<double>(count);
    state.counters["first_listed"] = first.listed;
    state.counters["last_listed"] = last.listed;
    state.counters["first_peak_MB"] = first.peakBytes / mebibyte;
    state.counters["last_peak_MB"] = last.peakBytes / mebibyte;
    state.counters["last_over_first"] = first.peakBytes > 0 ? last.peakBytes / first.peakBytes : 0;
    state.counters["first_ms"] = firstMs / runs;
    state.counters["last_ms"] = lastMs / runs;
}

void BM_StashListPage(benchmark::State& state) { measureRead(state, false); }
void BM_StashListWhole(benchmark::State& state) { measureRead(state, true); }

BENCHMARK(BM_StashListPage)->Arg(100)->Arg(300)->Arg(600)->Iterations(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StashListWhole)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StashListPages)->Arg(2000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

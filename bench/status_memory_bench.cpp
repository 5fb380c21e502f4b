// Memory of holding a large status: a repository with $TARV_BENCH_UNTRACKED
// untracked files (default 500,000) opened through the store with the live
// adapters, as the program opens it, then its status read again five times
// (as the file watcher asks for it), each read merged into the Changes tab by
// the application reducer.
//
// The baseline, measured in the same run: git's own
// `status --porcelain=v2 -z --untracked-files=all` in the same repository,
// its peak resident size read from wait4.
//
// The loop is the program's: its allocator settings, the actions reduced,
// then the replaced listing's memory handed back (ListingMemory).
//
// The measure runs in a fresh child process (fork) that resets its peak
// resident size first (/proc/self/clear_refs), so it sees only its own peak.
// The peak is read after the first status is in; it is reset again before
// the first and the fifth reload and read after each, so that a listing
// kept beside the new one longer than the merge, or memory growing from
// reload to reload, shows there. A reload's peak holds the old listing and
// the new one while they are merged, the opening's only the new one.
//
// Counters: `git_peak_MB`, `first_peak_MB` (the opening, to its first status
// merged), `reload1_peak_MB` and `reload5_peak_MB` (the first and the fifth
// reload), `rss_after_MB` (resident size after the fifth reload),
// `x_git_first`, `x_git_reload1` and `x_git_reload5` (those peaks over
// git's). The repository lives under $TARV_BENCH_DATA (default
// /tmp/tarv-bench-data) and is made once.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "BenchGit.hpp"
#include "ChildMeasure.hpp"
#include "LiveApp.hpp"
#include "TarvApp/Runtime/AllocatorSettings.hpp"
#include "TarvApp/Runtime/BackgroundTrim.hpp"
#include "TarvApp/Runtime/ListingMemory.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"
#include "TarvFeatures/Architecture/Store.hpp"

namespace {

using namespace tarv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

long untrackedCount() {
    const char* configured = std::getenv("TARV_BENCH_UNTRACKED");
    const long count = configured && *configured ? std::atol(configured) : 500'000;
    return count > 0 ? count : 500'000;
}

std::string repository() {
    const std::string count = std::to_string(untrackedCount());
    return bench::generatedRepository("status-memory-" + count, "-c 1 -f 100 -u " + count);
}

const engine::GitEnvironment::Isolation& home() {
    static const auto isolation = bench::configuredHome("status-memory-home");
    return isolation;
}

// The application reducer, counting the statuses it merged.
struct Counting {
    using State = features::AppState;
    using Action = features::AppAction;
    features::AppReducer reducer;
    std::shared_ptr<int> statuses;

    features::AppEffect reduce(State& state, Action action) const {
        using WA = features::WorkspaceAction;
        if (const auto* workspace = std::get_if<WA>(&action.value)) {
            *statuses += std::holds_alternative<WA::StatusLoaded>(workspace->value) ? 1 : 0;
        }
        return reducer.reduce(state, std::move(action));
    }
};

struct Measure {
    double firstPeakKilobytes = 0;
    double firstReloadPeakKilobytes = 0;
    double reloadPeakKilobytes = 0;
    double residentKilobytes = 0;
    double files = 0;
};

// Opens `path`, waits for its first status, then has it read five times.
Measure openAndReload(const std::string& path) {
    const std::string stateFolder = bench::dataFolder() + "/status-memory-state";
    fs::create_directories(stateFolder);
    auto [client, dependencies] = bench::liveApp(home(), stateFolder);
    auto queue = std::make_shared<core::MainQueue>();
    auto executor = std::make_shared<features::LiveEffectExecutor>(queue);
    auto statuses = std::make_shared<int>(0);
    // As the program does, off this thread; the resident size is read once
    // the trims asked for have ended.
    app::BackgroundTrim trim;
    std::uint64_t trimsAsked = 0;
    app::ListingMemory listingMemory([&] {
        ++trimsAsked;
        trim.request();
    });
    features::Store<Counting> store(features::AppState(),
                                    Counting{features::AppReducer(dependencies), statuses}, executor);

    // Runs the main loop until `wanted` statuses are merged and none is
    // being read.
    auto waitForStatuses = [&](int wanted) {
        const auto deadline = Clock::now() + std::chrono::minutes(5);
        while (*statuses < wanted || !store.state().workspace || store.state().workspace->isRefreshing) {
            if (Clock::now() > deadline) throw std::runtime_error("status " + std::to_string(wanted) + " did not come in");
            pollfd descriptor{queue->wakeFd(), POLLIN, 0};
            ::poll(&descriptor, 1, 100);
            queue->drain();
            listingMemory.afterReduce(store.state());
        }
    };

    Measure measure;
    store.send(features::AppAction::Launch{path});
    waitForStatuses(1);
    measure.firstPeakKilobytes = static_cast<double>(bench::statusKilobytes("VmHWM"));
    for (int reload = 1; reload <= 5; ++reload) {
        if (reload == 1 || reload == 5) bench::resetPeak();
        store.send(features::AppAction{features::WorkspaceAction::FilesChanged{}});
        waitForStatuses(*statuses + 1);
        if (reload == 1) measure.firstReloadPeakKilobytes = static_cast<double>(bench::statusKilobytes("VmHWM"));
    }
    while (trim.completed() < trimsAsked) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    measure.reloadPeakKilobytes = static_cast<double>(bench::statusKilobytes("VmHWM"));
    measure.residentKilobytes = static_cast<double>(bench::statusKilobytes("VmRSS"));
    measure.files = static_cast<double>(store.state().workspace->status.files.size());

    store.cancelEffects();
    client->closeHistoryStreams();
    executor->waitForIdle(std::chrono::seconds(60));
    queue->drain();
    return measure;
}

Measure measureInChild(const std::string& path) {
    return bench::inChild<Measure>([&] {
        // The allocator as the program sets it.
        app::AllocatorSettings::retainFreedMemory();
        bench::resetPeak();
        return openAndReload(path);
    });
}

void BM_StatusMemory(benchmark::State& state) {
    const std::string path = repository();
    double gitPeak = 0;
    Measure worst;
    for (auto _ : state) {
        const bench::GitRun run = bench::runGit({"status", "--porcelain=v2", "-z", "--untracked-files=all"}, path,
                                                bench::authoredGitEnvironment());
        if (run.exitCode != 0) throw std::runtime_error("git status failed");
        gitPeak = std::max(gitPeak, static_cast<double>(run.peakKilobytes));
        const Measure measure = measureInChild(path);
        worst.firstPeakKilobytes = std::max(worst.firstPeakKilobytes, measure.firstPeakKilobytes);
        worst.firstReloadPeakKilobytes = std::max(worst.firstReloadPeakKilobytes, measure.firstReloadPeakKilobytes);
        worst.reloadPeakKilobytes = std::max(worst.reloadPeakKilobytes, measure.reloadPeakKilobytes);
        worst.residentKilobytes = std::max(worst.residentKilobytes, measure.residentKilobytes);
        worst.files = measure.files;
    }
    state.counters["files"] = worst.files;
    state.counters["git_peak_MB"] = gitPeak / 1024;
    state.counters["first_peak_MB"] = worst.firstPeakKilobytes / 1024;
    state.counters["reload1_peak_MB"] = worst.firstReloadPeakKilobytes / 1024;
    state.counters["reload5_peak_MB"] = worst.reloadPeakKilobytes / 1024;
    state.counters["rss_after_MB"] = worst.residentKilobytes / 1024;
    state.counters["x_git_first"] = worst.firstPeakKilobytes / gitPeak;
    state.counters["x_git_reload1"] = worst.firstReloadPeakKilobytes / gitPeak;
    state.counters["x_git_reload5"] = worst.reloadPeakKilobytes / gitPeak;
}

BENCHMARK(BM_StatusMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Memory and time of opening a repository whose git folder and working tree
// hold files far larger than anything the program shows from them, against
// the same repository without them, in one run.
//
// The repository: two commits on each of two branches and a merge stopped on
// a conflict in "c.txt" (git's MERGE_MSG prepared). The fixtures, made afresh
// for every measure:
//   0 none: the repository as it is
//   1 replace refs: twenty sparse files of 64 MiB under .git/refs/replace/
//   2 merge message: .git/MERGE_MSG a sparse file of 64 MiB less one byte
//   3 conflicted file: "c.txt" a sparse file of 3 GiB
//   4 all three together
//   5 huge subject: the tip of main a commit whose subject is one line of
//     300 MiB (its object compressed, so small on the disk)
//   6 included configuration: .git/config includes a file of 300 MB (one
//     comment line), which every git of the opening reads
//
// A measure opens the repository through the store with the live adapters
// (fresh for every measure, as a new start of the program has them) and runs
// until the first screen is in: the status, the first history page, the
// merge message and the conflicted file's read, all reduced. Each measure
// runs in a fresh child process (fork), which resets its peak resident size
// first, so it sees only its own peak.
//
// BM_OpenWithLargeFiles/<fixture> runs the fixture and the plain repository
// alternately. Counters: `peak_MB` and `ms` (the fixture), `plain_peak_MB`
// and `plain_ms` (the plain repository), `x_time` (ms over plain_ms),
// `subject_KB` (the longest subject of the first history page as held).
// Repositories live under $TARV_BENCH_DATA (default /tmp/tarv-bench-data).
#include <benchmark/benchmark.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "BenchGit.hpp"
#include "ChildMeasure.hpp"
#include "LiveApp.hpp"
#include "TarvCore/Concurrency/MainQueue.hpp"
#include "TarvCore/Ports/AccountStore.hpp"
#include "TarvEngine/Service/GitClientLive.hpp"
#include "TarvEngine/Service/GitExecutorProvider.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvFeatures/App/AppReducer.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/Architecture/LiveEffectExecutor.hpp"
#include "TarvFeatures/Architecture/Store.hpp"
#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"
#include "TarvSystem/Clock/SystemClock.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileWatching/InotifyWatcher.hpp"
#include "TarvSystem/IPC/NullCredentialBroker.hpp"

namespace {

using namespace tarv;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

enum Fixture { none, replaceRefs, mergeMessage, conflictedFile, all, hugeSubject, includedConfig };

// git's exit code does not matter for the merge, which stops on the conflict.
int git(const std::vector<std::string>& arguments, const std::string& directory) {
    return bench::runGitDirectly(arguments, directory, bench::authoredGitEnvironment());
}

void sparse(const std::string& path, std::uintmax_t size) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "x";
    fs::resize_file(path, size);
}

// Writes `head`, then `size` bytes of one letter and `tail` to `path`, a
// megabyte at a time.
void longLine(const std::string& path, const std::string& head, std::uintmax_t size, const std::string& tail) {
    std::ofstream out(path, std::ios::binary);
    out << head;
    const std::string block(1 << 20, 's');
    for (std::uintmax_t left = size; left > 0; left -= std::min<std::uintmax_t>(left, block.size())) {
        out.write(block.data(), static_cast<std::streamsize>(std::min<std::uintmax_t>(left, block.size())));
    }
    out << tail;
}

// The output of `git <arguments>` in `directory`, its last line break cut.
std::string gitOutput(const std::vector<std::string>& arguments, const std::string& directory) {
    std::string command = "cd '" + directory + "' && GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null git";
    for (const auto& argument : arguments) command += " '" + argument + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// A commit on top of main whose subject is one line of `size` bytes.
void hugeSubjectCommit(const std::string& path, std::uintmax_t size) {
    const std::string object = path + "/.git/huge-commit";
    longLine(object,
             "tree " + gitOutput({"rev-parse", "HEAD^{tree}"}, path) + "\nparent " + gitOutput({"rev-parse", "HEAD"}, path) +
                 "\nauthor A <a@example.com> 1600000000 +0000\ncommitter C <c@example.com> 1600000000 +0000\n\n",
             size, "\n");
    const std::string commit = gitOutput({"hash-object", "-t", "commit", "-w", object}, path);
    fs::remove(object);
    // The merge in progress stays: MERGE_HEAD is what it merges.
    git({"update-ref", "refs/heads/main", commit}, path);
}

// The repository with a merge stopped on "c.txt", and `fixture` put in place.
std::string repository(Fixture fixture) {
    const std::string path = bench::dataFolder() + "/git-folder-memory-" + std::to_string(fixture);
    fs::remove_all(path);
    fs::create_directories(path);
    git({"init", "-q", "-b", "main"}, path);
    std::ofstream(path + "/c.txt") << "one\ntwo\nthree\n";
    git({"add", "c.txt"}, path);
    git({"commit", "-q", "-m", "start"}, path);
    git({"switch", "-q", "-c", "topic"}, path);
    std::ofstream(path + "/c.txt") << "one\ntopic\nthree\n";
    git({"commit", "-q", "-am", "topic"}, path);
    git({"switch", "-q", "main"}, path);
    std::ofstream(path + "/c.txt") << "one\nmain\nthree\n";
    git({"commit", "-q", "-am", "main"}, path);
    git({"merge", "-q", "topic"}, path);
    if (!fs::exists(path + "/.git/MERGE_HEAD")) throw std::runtime_error("the merge did not stop");
    const std::uintmax_t mebibyte = 1 << 20;
    if (fixture == replaceRefs || fixture == all) {
        for (int i = 10; i < 30; ++i) {
            sparse(path + "/.git/refs/replace/" + std::string(38, 'a') + std::to_string(i), 64 * mebibyte);
        }
    }
    if (fixture == mergeMessage || fixture == all) {
        fs::remove(path + "/.git/MERGE_MSG");
        sparse(path + "/.git/MERGE_MSG", 64 * mebibyte - 1);
    }
    if (fixture == conflictedFile || fixture == all) {
        fs::remove(path + "/c.txt");
        sparse(path + "/c.txt", 3072 * mebibyte);
    }
    if (fixture == hugeSubject) hugeSubjectCommit(path, 300 * mebibyte);
    if (fixture == includedConfig) {
        longLine(path + "/.git/included", "# ", 300'000'000, "\n");
        git({"config", "include.path", path + "/.git/included"}, path);
    }
    return path;
}

const engine::GitEnvironment::Isolation& home() {
    static const auto isolation = bench::configuredHome("git-folder-memory-home");
    return isolation;
}

// The application reducer, noting what of the first screen has come in.
struct Watching {
    using State = features::AppState;
    using Action = features::AppAction;
    struct Seen {
        bool status = false;
        bool history = false;
        bool mergeMessage = false;
        bool conflict = false;
        bool all() const { return status && history && mergeMessage && conflict; }
    };
    features::AppReducer reducer;
    std::shared_ptr<Seen> seen;

    features::AppEffect reduce(State& state, Action action) const {
        using WA = features::WorkspaceAction;
        if (const auto* workspace = std::get_if<WA>(&action.value)) {
            const auto& value = workspace->value;
            seen->status |= std::holds_alternative<WA::StatusLoaded>(value);
            seen->history |= std::holds_alternative<WA::HistoryLoaded>(value) ||
                             std::holds_alternative<WA::HistoryFailed>(value);
            seen->mergeMessage |= std::holds_alternative<WA::MergeMessageLoaded>(value);
            seen->conflict |= std::holds_alternative<WA::ConflictLoaded>(value);
        }
        return reducer.reduce(state, std::move(action));
    }
};

struct Measure {
    double peakBytes = 0;
    double milliseconds = 0;
    // The longest subject of the first history page, in bytes, as held.
    double subjectBytes = 0;
};

// Opens `path` as the program does and waits for the first screen: its time
// in milliseconds and the longest subject held.
Measure openToFirstScreen(const std::string& path) {
    const std::string stateFolder = bench::dataFolder() + "/git-folder-memory-state";
    fs::create_directories(stateFolder);
    auto [client, dependencies] = bench::liveApp(home(), stateFolder);
    auto queue = std::make_shared<core::MainQueue>();
    auto executor = std::make_shared<features::LiveEffectExecutor>(queue);
    auto seen = std::make_shared<Watching::Seen>();
    features::Store<Watching> store(features::AppState(), Watching{features::AppReducer(dependencies), seen},
                                    executor);

    const auto start = Clock::now();
    const auto deadline = start + std::chrono::seconds(60);
    store.send(features::AppAction::Launch{path});
    while (!seen->all()) {
        if (Clock::now() > deadline) {
            throw std::runtime_error(std::string("the first screen did not come in: status ") +
                                     (seen->status ? "in" : "missing") + ", history " +
                                     (seen->history ? "in" : "missing") + ", merge message " +
                                     (seen->mergeMessage ? "in" : "missing") + ", conflict " +
                                     (seen->conflict ? "in" : "missing"));
        }
        pollfd descriptor{queue->wakeFd(), POLLIN, 0};
        ::poll(&descriptor, 1, 100);
        queue->drain();
    }
    Measure measure;
    measure.milliseconds = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (store.state().workspace) {
        for (const auto& commit : store.state().workspace->history.commits) {
            measure.subjectBytes = std::max(measure.subjectBytes, static_cast<double>(commit.summary.size()));
        }
    }
    store.cancelEffects();
    client->closeHistoryStreams();
    executor->waitForIdle(std::chrono::seconds(60));
    queue->drain();
    return measure;
}

// Opens `path` in a fresh child: the growth of its peak resident size over
// its size at the start, and the time to the first screen.
Measure measureInChild(const std::string& path) {
    return bench::inChild<Measure>([&] {
        bench::resetPeak();
        const long start = bench::statusKilobytes("VmRSS");
        Measure measure = openToFirstScreen(path);
        measure.peakBytes = static_cast<double>((bench::statusKilobytes("VmHWM") - start) * 1024);
        return measure;
    });
}

void BM_OpenWithLargeFiles(benchmark::State& state) {
    const auto fixture = static_cast<Fixture>(state.range(0));
    Measure total;
    Measure plain;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string plainPath = repository(none);
        const std::string path = repository(fixture);
        state.ResumeTiming();
        const Measure withFiles = measureInChild(path);
        const Measure without = measureInChild(plainPath);
        total.peakBytes = std::max(total.peakBytes, withFiles.peakBytes);
        total.milliseconds += withFiles.milliseconds;
        total.subjectBytes = std::max(total.subjectBytes, withFiles.subjectBytes);
        plain.peakBytes = std::max(plain.peakBytes, without.peakBytes);
        plain.milliseconds += without.milliseconds;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["peak_MB"] = total.peakBytes / (1 << 20);
    state.counters["ms"] = total.milliseconds / iterations;
    state.counters["plain_peak_MB"] = plain.peakBytes / (1 << 20);
    state.counters["plain_ms"] = plain.milliseconds / iterations;
    state.counters["x_time"] = total.milliseconds / plain.milliseconds;
    state.counters["subject_KB"] = total.subjectBytes / 1024;
}

BENCHMARK(BM_OpenWithLargeFiles)
    ->DenseRange(replaceRefs, includedConfig)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

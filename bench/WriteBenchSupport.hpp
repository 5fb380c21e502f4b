#pragma once

// What the engine's write benchmarks share: a temporary folder for the whole
// run (with a private git home), git located once and run with that home
// (by an executor, by the live repository client), elapsed milliseconds,
// and another copy of the program that takes a repository's write turn and
// lets it go.

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "TarvEngine/Environment/GitEnvironment.hpp"
#include "TarvEngine/Locator/GitLocator.hpp"
#include "TarvEngine/Safety/WriteTurn.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvEngine/Service/GitExecutorProvider.hpp"
#include "TarvEngine/Service/GitRepositoryClientLive.hpp"
#include "TarvSystem/Clock/SystemClock.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileSystem/LocalFileSystem.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"

namespace tarv::bench {

inline double millisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// A temporary folder for the whole run, removed at exit.
struct Scratch {
    std::string root;
    explicit Scratch(const std::string& name) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        root = pattern;
        std::filesystem::create_directories(root + "/home");
        std::ofstream(root + "/home/gitconfig") << "[user]\n\tname = Bench\n\temail = bench@example.com\n"
                                                   "[commit]\n\tgpgsign = false\n[gc]\n\tauto = 0\n";
    }
    ~Scratch() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// The scratch folder's private home.
inline engine::GitEnvironment::Isolation isolation(const Scratch& scratch) {
    const std::string home = scratch.root + "/home";
    return engine::GitEnvironment::Isolation{home, home + "/gitconfig"};
}

// git, located once, run with the scratch folder's private home.
inline engine::GitExecutor isolatedExecutor(const Scratch& scratch) {
    auto runner = std::make_shared<system::PosixProcessRunner>();
    auto locator = engine::GitLocator::fromEnvironment(runner, std::make_shared<system::LocalFileSystem>());
    return engine::GitExecutor{runner, locator.locate(std::stop_token{}), isolation(scratch)};
}

// A process runner that counts what it starts: every process, those a
// keeper starts (ProcessSpec::keeperHoldsDescriptors with descriptors to
// hold), and of these the ones that only read.
class CountingRunner final : public core::ProcessRunning {
public:
    struct Counts {
        long started = 0;
        long kept = 0;
        long keptReads = 0;
    };

    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        started_.fetch_add(1);
        if (spec.keeperHoldsDescriptors && !spec.inheritedDescriptors.empty()) {
            kept_.fetch_add(1);
            if (!spec.outlivesCaller) keptReads_.fetch_add(1);
        }
        const auto start = std::chrono::steady_clock::now();
        auto result = runner_.run(spec, stop);
        if (std::getenv("TARV_BENCH_TRACE") != nullptr) {
            std::string line = spec.outlivesCaller ? "git(w)" : "git(r)";
            for (const auto& argument : spec.arguments) line += " " + argument.substr(0, 60);
            std::fprintf(stderr, "%7.1f ms %s\n", millisecondsSince(start), line.c_str());
        }
        // A git that writes outlives its caller: the end of the last one.
        if (spec.outlivesCaller) lastWriteEnd_.store(std::chrono::steady_clock::now().time_since_epoch().count());
        return result;
    }

    Counts counts() const { return {started_.load(), kept_.load(), keptReads_.load()}; }

    // When the last git that writes ended.
    std::chrono::steady_clock::time_point lastWriteEnd() const {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(lastWriteEnd_.load()));
    }

private:
    system::PosixProcessRunner runner_;
    std::atomic<long> started_{0};
    std::atomic<long> kept_{0};
    std::atomic<long> keptReads_{0};
    std::atomic<std::chrono::steady_clock::rep> lastWriteEnd_{0};
};

// The live repository client the program makes, its gits run with the
// scratch folder's private home through `runner`: a write takes the
// repository's turn and hands it to a keeper of each of its gits.
inline std::shared_ptr<engine::GitRepositoryClientLive> isolatedClient(
    const Scratch& scratch,
    std::shared_ptr<core::ProcessRunning> runner = std::make_shared<system::PosixProcessRunner>()) {
    auto locator = engine::GitLocator::fromEnvironment(runner, std::make_shared<system::LocalFileSystem>());
    auto provider = std::make_shared<engine::GitExecutorProvider>(locator, runner, isolation(scratch), std::nullopt);
    return std::make_shared<engine::GitRepositoryClientLive>(provider, std::make_shared<system::LocalFileStore>(),
                                                             std::make_shared<system::SystemClock>());
}

// The argument with which the benchmark runs as another copy of the program
// that takes the write turn of a git folder and ends (anotherCopyWrites).
inline constexpr std::string_view anotherCopyArgument = "--take-write-turn-of=";

// When started as another copy (anotherCopyArgument), takes the turn the
// way the program does, waiting while it is held, and returns the exit
// code; its end lets the turn go. Otherwise none.
inline std::optional<int> runAsAnotherCopy(int argc, char** argv) {
    if (argc != 2 || !std::string_view(argv[1]).starts_with(anotherCopyArgument)) return std::nullopt;
    const std::string gitDirectory(std::string_view(argv[1]).substr(anotherCopyArgument.size()));
    const engine::WriteTurn turn = engine::WriteTurn::take(gitDirectory, std::stop_token{}, {});
    return turn.descriptors().empty() ? 1 : 0;
}

// Another copy of the program (this benchmark, started again) takes the
// write turn of `gitDirectory` and ends; returns once it has ended, so
// that the turn was just let go.
inline void anotherCopyWrites(const std::string& gitDirectory) {
    std::string self = "/proc/self/exe";
    std::string argument = std::string(anotherCopyArgument) + gitDirectory;
    char* argv[] = {self.data(), argument.data(), nullptr};
    char* envp[] = {nullptr};
    pid_t pid = 0;
    if (::posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, envp) != 0) {
        throw std::runtime_error("could not start another copy");
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("lost another copy");
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("another copy took no turn");
}

}  // namespace tarv::bench

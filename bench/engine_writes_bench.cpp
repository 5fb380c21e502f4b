// Benchmarks of the engine's writes, each against the plain git commands
// that do the same work, measured in the same run and reported as a ratio
// (the machines are shared and noisy, so absolute times mean little):
//
//   BM_CommitWholeFiles: a commit of 5,000 changed files chosen whole:
//                   the engine's commit (index from HEAD, one "add" reading
//                   the paths from its input, "commit -F -") / one "add"
//                   with all 5,000 paths as arguments + "commit -F -"
//   BM_CommitChosenLines: a commit of 200 chosen lines across 20 files (10 per
//                   file, each file with 20 changed places):
//                   the engine's commit (index from HEAD, one "apply" of
//                   the 20 patches it builds, "commit") / one "apply" of
//                   the same patches + "commit"
//   BM_DiscardWithSnapshot: the discard of 5,000 modified files, safety snapshot
//                   included: the engine's snapshot + discard / the same
//                   snapshot made by hand (temporary index, one "add" of all
//                   paths, write-tree, commit-tree, update-ref) + one
//                   "restore" of all paths, paths as arguments
//   BM_CommitEverything/N: a commit of N new (untracked) files, every change
//                   chosen, in a repository whose index is refreshed first:
//                   the engine's commit (private index, one whole-tree
//                   "add -A", "commit", the user's index updated) / "add -A" +
//                   "commit -F -" on an identical copy, also refreshed first
//   BM_OneFileCommit/A: a commit of one changed file in a repository of
//                   20,000 files, through the live repository client (the
//                   write queue, the write turn, a keeper per git): the
//                   client's commit / git's own "commit -m <the same
//                   message> -- <file>" on an identical copy
//   BM_OneFileDiscard/A: the discard of one modified file in the same
//                   repository, through the live client (status, safety
//                   snapshot, record, discard): the client's discard /
//                   "checkout -- <file>" on the identical copy
//                   In both, A=1: another copy of the program (this
//                   benchmark started again) takes the repository's write
//                   turn and ends right before each write, as when another
//                   copy's write just ended; A=0: nobody else took it.
//                   turn_ms: the write turn alone, taken and given back
//                   (after another copy's, with A=1); gits: the processes
//                   the client starts per write, kept: those a keeper
//                   starts, kept_reads: those of them that only read
//   BM_LargeDiscard/N, BM_LargeUndoDiscard/N, BM_LargeCommit/N,
//   BM_LargeStash/N, BM_LargeMergeAbort/N, BM_LargeUndoCommit/N,
//   BM_LargeNewBranch/N, BM_LargeSwitch/N: one-file writes through the live
//                   client on a generated repository of N files
//                   (bench/make-large-repo.sh, kept between runs) against
//                   git's own command on an identical copy: "checkout --
//                   <file>"; "restore --source=<commit> --worktree -- <file>"
//                   (the commit made by "stash create" before the discard);
//                   "add <file>" + "commit"; "stash push -- <file>" (the
//                   client's stash saves every change, here that file);
//                   "merge --abort" of a merge stopped on a conflict;
//                   "reset --soft HEAD~" of a one-file commit; "switch -c"
//                   of a new branch; "switch" to the branch "other".
//   BM_LargeDeleteBranch/N, BM_LargeDeleteTag/N, BM_LargeCreateTag/N: ref
//                   writes through the live client on the same repositories
//                   (their size should not matter): the deletion of a
//                   branch made at HEAD, forced (/N/1) and not (/N/0, git's
//                   "branch -d" then), against "branch -D"; the deletion of
//                   an annotated tag against "tag -d"; an annotated tag
//                   made at HEAD against "tag -a".
//                   gits: the processes the client starts per write;
//                   held_ms: from the end of the client's last writing git
//                   to the return of its call (the turn is let go just
//                   before)
//   BM_KeeperCost:  one git run as a write's ("rev-parse HEAD", not read-only)
//                   whose write turn a keeper holds / the same git run as a
//                   read, without one (every git that writes runs under a
//                   keeper, turn or none); keeper_ms is what the keeper adds
//                   to each git of a write that writes
//
// Path lists: the engine hands them to git on standard input (the commit's
// "add" as pathspecs, the snapshot's and the discard's update-index and
// checkout-index as plain paths), so no command line grows with them. The
// plain baselines pass all 5,000 short paths as arguments (about 80 KB).
// bench/discard_undo_bench.cpp measures discard and undo of whole large
// working trees.
//
// The repositories are made in a temporary folder and removed at exit.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "TarvEngine/Commands/GitReadCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Locator/GitLocator.hpp"
#include "TarvEngine/Patch/PatchBuilder.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"
#include "TarvEngine/Execution/GitExecutor.hpp"
#include "TarvSystem/FileSystem/LocalFileStore.hpp"
#include "TarvSystem/FileSystem/LocalFileSystem.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"
#include "BenchGit.hpp"
#include "WriteBenchSupport.hpp"

namespace {

namespace fs = std::filesystem;
using tarv::core::ChangeKind;
using tarv::core::CommitMessage;
using tarv::core::CommitSelection;
using tarv::core::FileChange;
using tarv::core::PartialSelection;
using tarv::core::ShownHead;
using tarv::engine::GitExecutor;
using tarv::engine::GitReadCommands;
using tarv::engine::GitWriteCommands;
using tarv::engine::PatchBuilder;
using tarv::engine::SnapshotCommands;
using Clock = std::chrono::steady_clock;

constexpr int wholeFiles = 5000;
constexpr int partialFiles = 20;
constexpr int linesPerFile = 400;
constexpr int changedPlaces = 20;  // per partial file, every 20th line
constexpr int chosenPlaces = 5;    // per partial file: 5 removals + 5 additions

using tarv::bench::millisecondsSince;
using tarv::bench::Scratch;

Scratch& scratch() {
    static Scratch instance("tarv-writes-bench");
    return instance;
}

const GitExecutor& executor() {
    static const GitExecutor instance = tarv::bench::isolatedExecutor(scratch());
    return instance;
}

GitExecutor::Options writing(std::optional<std::string> input = std::nullopt,
                             std::map<std::string, std::string> environment = {}) {
    GitExecutor::Options options{.readOnly = false, .environment = std::move(environment)};
    if (input) options.stdin = tarv::core::toBytes(*input);
    return options;
}

std::string git(const std::string& repository, const std::vector<std::string>& arguments,
                const GitExecutor::Options& options = writing()) {
    auto result = executor().run(arguments, repository, options, std::stop_token{});
    std::string out = result.stdoutString();
    while (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// A repository with `count` files of `lines` lines each, committed; returns
// the paths (relative) in their order.
std::vector<std::string> makeRepository(const std::string& repository, int count, int lines) {
    fs::create_directories(repository);
    git(repository, {"init", "-q", "-b", "main"});
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string dir = "d" + std::to_string(i / 100);
        fs::create_directories(repository + "/" + dir);
        paths.push_back(dir + "/f" + std::to_string(i) + ".txt");
        std::string text;
        for (int line = 0; line < lines; ++line) text += "line " + std::to_string(line) + " of " + paths.back() + "\n";
        writeFile(repository + "/" + paths.back(), text);
    }
    git(repository, {"add", "-A"});
    git(repository, {"commit", "-q", "-m", "base"});
    return paths;
}

// Changes every file (one line each) so that all of them differ from HEAD.
void touchAll(const std::string& repository, const std::vector<std::string>& paths, const std::string& tag) {
    for (const auto& path : paths) writeFile(repository + "/" + path, "changed " + tag + " " + path + "\n");
}

// Changes every 20th line of each partial file.
void editLines(const std::string& repository, const std::vector<std::string>& paths, const std::string& tag) {
    for (const auto& path : paths) {
        std::string text;
        for (int line = 0; line < linesPerFile; ++line) {
            if (line % (linesPerFile / changedPlaces) == 10) {
                text += "edited " + tag + " " + std::to_string(line) + "\n";
            } else {
                text += "line " + std::to_string(line) + " of " + path + "\n";
            }
        }
        writeFile(repository + "/" + path, text);
    }
}

// The partial selections: in each file, the removal and the addition of the
// first five changed places.
std::vector<PartialSelection> chooseLines(const std::string& repository, const std::vector<std::string>& paths) {
    GitReadCommands reads{executor()};
    std::vector<PartialSelection> partials;
    for (const auto& path : paths) {
        PartialSelection partial{path, false, reads.diff(repository, FileChange{path}, std::stop_token{}), {}};
        for (const auto& ref : partial.diff.changeLines()) {
            if (ref.hunk < chosenPlaces) partial.lines.insert(ref);
        }
        partials.push_back(std::move(partial));
    }
    return partials;
}

void report(benchmark::State& state, double engine, double plain) {
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine_ms"] = engine / iterations;
    state.counters["git_ms"] = plain / iterations;
    state.counters["ratio"] = engine / plain;
}

void BM_CommitWholeFiles(benchmark::State& state) {
    const std::string repository = scratch().root + "/whole";
    static const std::vector<std::string> paths = makeRepository(repository, wholeFiles, 3);
    GitWriteCommands writes{executor()};
    double engine = 0, plain = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        touchAll(repository, paths, "engine " + std::to_string(round));
        auto start = Clock::now();
        writes.commit(repository, CommitMessage{"Engine"}, CommitSelection{paths}, false, std::stop_token{});
        const double ours = millisecondsSince(start);
        engine += ours;

        touchAll(repository, paths, "git " + std::to_string(round));
        start = Clock::now();
        std::vector<std::string> add{"add", "-A", "-f", "--"};
        add.insert(add.end(), paths.begin(), paths.end());
        git(repository, add, writing(std::nullopt, tarv::engine::GitEnvironment::literalPathspecs()));
        git(repository, {"commit", "-q", "-F", "-"}, writing("Plain"));
        plain += millisecondsSince(start);
        state.SetIterationTime(ours / 1000);
    }
    report(state, engine, plain);
    state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_CommitWholeFiles)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CommitChosenLines(benchmark::State& state) {
    const std::string repository = scratch().root + "/lines";
    static const std::vector<std::string> paths = makeRepository(repository, partialFiles, linesPerFile);
    GitWriteCommands writes{executor()};
    double engine = 0, plain = 0;
    std::size_t chosen = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        editLines(repository, paths, "engine " + std::to_string(round));
        auto partials = chooseLines(repository, paths);
        chosen = 0;
        for (const auto& partial : partials) chosen += partial.lines.size();
        auto start = Clock::now();
        writes.commit(repository, CommitMessage{"Engine"}, CommitSelection{{}, partials}, false, std::stop_token{});
        const double ours = millisecondsSince(start);
        engine += ours;

        editLines(repository, paths, "git " + std::to_string(round));
        partials = chooseLines(repository, paths);
        std::string patch;
        for (const auto& partial : partials) {
            patch += *PatchBuilder::patch(partial.path, false, partial.diff, partial.lines);
        }
        start = Clock::now();
        git(repository, {"apply", "--cached", "--recount", "--whitespace=nowarn", "-"}, writing(patch));
        git(repository, {"commit", "-q", "-F", "-"}, writing("Plain"));
        plain += millisecondsSince(start);
        state.SetIterationTime(ours / 1000);
    }
    report(state, engine, plain);
    state.counters["lines"] = static_cast<double>(chosen);
}
BENCHMARK(BM_CommitChosenLines)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_DiscardWithSnapshot(benchmark::State& state) {
    const std::string repository = scratch().root + "/discard";
    static const std::vector<std::string> paths = makeRepository(repository, wholeFiles, 3);
    std::vector<FileChange> changes;
    for (const auto& path : paths) changes.push_back(FileChange{path, std::nullopt, ChangeKind::modified});
    SnapshotCommands snapshots{executor(), std::make_shared<tarv::system::LocalFileStore>()};
    const auto& literal = tarv::engine::GitEnvironment::literalPathspecs();
    double engine = 0, plain = 0;
    std::int64_t now = 1700000000;
    for (auto _ : state) {
        touchAll(repository, paths, "engine " + std::to_string(now));
        auto start = Clock::now();
        snapshots.create(repository, paths, ++now, std::stop_token{});
        snapshots.discard(repository, changes, std::stop_token{});
        const double ours = millisecondsSince(start);
        engine += ours;

        touchAll(repository, paths, "git " + std::to_string(now));
        start = Clock::now();
        const std::string index = repository + "/.git/plain-snapshot-index";
        std::map<std::string, std::string> environment{{"GIT_INDEX_FILE", index}};
        git(repository, {"read-tree", "HEAD"}, writing(std::nullopt, environment));
        std::vector<std::string> add{"add", "-A", "-f", "--"};
        add.insert(add.end(), paths.begin(), paths.end());
        environment.insert(literal.begin(), literal.end());
        git(repository, add, writing(std::nullopt, environment));
        const std::string tree = git(repository, {"write-tree"}, writing(std::nullopt, environment));
        const std::string commit =
            git(repository, {"commit-tree", tree, "-p", "HEAD", "-m", "plain"}, writing(std::nullopt, environment));
        git(repository, {"update-ref", "refs/plain/" + std::to_string(now), commit});
        fs::remove(index);
        std::vector<std::string> restore{"restore", "--source=HEAD", "--staged", "--worktree", "--"};
        restore.insert(restore.end(), paths.begin(), paths.end());
        git(repository, restore, writing(std::nullopt, literal));
        plain += millisecondsSince(start);
        state.SetIterationTime(ours / 1000);
    }
    report(state, engine, plain);
    state.counters["files"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_DiscardWithSnapshot)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// A repository with one committed file and `count` untracked files in
// folders of 1,000; returns the untracked paths.
std::vector<std::string> makeUntracked(const std::string& repository, int count) {
    fs::create_directories(repository);
    git(repository, {"init", "-q", "-b", "main"});
    writeFile(repository + "/README", "base\n");
    git(repository, {"add", "-A"});
    git(repository, {"commit", "-q", "-m", "base"});
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        const std::string dir = "u" + std::to_string(i / 1000);
        if (i % 1000 == 0) fs::create_directories(repository + "/" + dir);
        paths.push_back(dir + "/n" + std::to_string(i) + ".txt");
        writeFile(repository + "/" + paths.back(), "new " + std::to_string(i) + "\n");
    }
    git(repository, {"update-index", "-q", "--refresh"});
    return paths;
}

void BM_CommitEverything(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    GitWriteCommands writes{executor()};
    double engine = 0, plain = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string ours = scratch().root + "/everything-" + std::to_string(count) + "-" + std::to_string(round);
        const std::string copy = ours + "-git";
        ++round;
        const std::vector<std::string> paths = makeUntracked(ours, count);
        makeUntracked(copy, count);
        state.ResumeTiming();

        auto start = Clock::now();
        writes.commit(ours, CommitMessage{"Engine"}, CommitSelection{paths}, false, std::stop_token{});
        const double engineMs = millisecondsSince(start);
        engine += engineMs;

        start = Clock::now();
        git(copy, {"add", "-A"});
        git(copy, {"commit", "-q", "-F", "-"}, writing("Plain"));
        plain += millisecondsSince(start);
        state.SetIterationTime(engineMs / 1000);

        if (git(ours, {"rev-parse", "HEAD^{tree}"}) != git(copy, {"rev-parse", "HEAD^{tree}"}) ||
            !git(ours, {"status", "--porcelain"}).empty()) {
            state.SkipWithError("the commits differ");
        }
        std::error_code ignored;
        fs::remove_all(ours, ignored);
        fs::remove_all(copy, ignored);
    }
    report(state, engine, plain);
    state.counters["files"] = count;
}
BENCHMARK(BM_CommitEverything)->Arg(20000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

constexpr int oneFileRepositoryFiles = 20000;

// A repository of 20,000 files and an identical copy for git's own
// commands, both clean between iterations, and the file each write changes.
struct OneFileRepositories {
    std::string ours;
    std::string copy;
    std::string gitDirectory;  // of `ours`
    std::string path;
};

const OneFileRepositories& oneFileRepositories() {
    static const OneFileRepositories made = [] {
        OneFileRepositories repositories{scratch().root + "/one-file", scratch().root + "/one-file-git", {}, {}};
        const std::vector<std::string> paths = makeRepository(repositories.ours, oneFileRepositoryFiles, 3);
        fs::copy(repositories.ours, repositories.copy, fs::copy_options::recursive);
        repositories.gitDirectory = repositories.ours + "/.git";
        repositories.path = paths[paths.size() / 2];
        return repositories;
    }();
    return made;
}

// What the client starts, counted.
const std::shared_ptr<tarv::bench::CountingRunner>& clientRunner() {
    static const auto runner = std::make_shared<tarv::bench::CountingRunner>();
    return runner;
}

tarv::engine::GitRepositoryClientLive& client() {
    static const auto instance = tarv::bench::isolatedClient(scratch(), clientRunner());
    return *instance;
}

// git's own command, started directly with the variables a write of the
// client gets.
void runGitWrite(const std::vector<std::string>& arguments, const std::string& repository) {
    static const auto environment =
        tarv::engine::GitEnvironment::variables(false, std::nullopt, tarv::bench::isolation(scratch()));
    if (tarv::bench::runGitDirectly(arguments, repository, environment) != 0) {
        throw std::runtime_error("git " + arguments.front() + " failed");
    }
}

// The write turn of `gitDirectory` taken and given back, in milliseconds.
double turnAlone(const std::string& gitDirectory) {
    const auto start = Clock::now();
    { const auto turn = tarv::engine::WriteTurn::take(gitDirectory, std::stop_token{}, {}); }
    return millisecondsSince(start);
}

// One write of the client and git's own command doing the same, per
// iteration, each on its repository after the same change to the file;
// with state.range(0) another copy takes and gives back the turn before
// each write of the client (and before the turn is timed alone).
void compareOneFileWrites(benchmark::State& state, const std::function<void(const std::string&, int)>& ours,
                          const std::function<std::vector<std::string>(int)>& gits) {
    const OneFileRepositories& repositories = oneFileRepositories();
    const bool afterAnotherCopy = state.range(0) != 0;
    double tarvMs = 0, gitMs = 0, turnMs = 0;
    int round = 0;
    const auto change = [&] {
        const std::string text = "round " + std::to_string(++round) + "\n";
        writeFile(repositories.ours + "/" + repositories.path, text);
        writeFile(repositories.copy + "/" + repositories.path, text);
    };
    // One untimed round: git is located, the caches are warm.
    change();
    ours(repositories.path, round);
    runGitWrite(gits(round), repositories.copy);
    const auto before = clientRunner()->counts();
    for (auto _ : state) {
        change();
        if (afterAnotherCopy) tarv::bench::anotherCopyWrites(repositories.gitDirectory);
        auto start = Clock::now();
        ours(repositories.path, round);
        const double tarv = millisecondsSince(start);
        tarvMs += tarv;

        start = Clock::now();
        runGitWrite(gits(round), repositories.copy);
        gitMs += millisecondsSince(start);

        if (afterAnotherCopy) tarv::bench::anotherCopyWrites(repositories.gitDirectory);
        turnMs += turnAlone(repositories.gitDirectory);
        state.SetIterationTime(tarv / 1000);
    }
    if (git(repositories.ours, {"rev-parse", "HEAD^{tree}"}) != git(repositories.copy, {"rev-parse", "HEAD^{tree}"}) ||
        !git(repositories.ours, {"status", "--porcelain"}).empty() ||
        !git(repositories.copy, {"status", "--porcelain"}).empty()) {
        state.SkipWithError("the repositories differ");
    }
    report(state, tarvMs, gitMs);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["turn_ms"] = turnMs / iterations;
    const auto after = clientRunner()->counts();
    state.counters["gits"] = static_cast<double>(after.started - before.started) / iterations;
    state.counters["kept"] = static_cast<double>(after.kept - before.kept) / iterations;
    state.counters["kept_reads"] = static_cast<double>(after.keptReads - before.keptReads) / iterations;
    state.counters["files"] = oneFileRepositoryFiles;
}

std::string oneFileMessage(int round) { return "Change the file, round " + std::to_string(round); }

void BM_OneFileCommit(benchmark::State& state) {
    compareOneFileWrites(
        state,
        [](const std::string& path, int round) {
            client().commit(oneFileRepositories().ours, CommitMessage{oneFileMessage(round)}, CommitSelection{{path}},
                            std::stop_token{});
        },
        [](int round) {
            return std::vector<std::string>{"commit", "-q", "-m", oneFileMessage(round), "--",
                                            oneFileRepositories().path};
        });
}
BENCHMARK(BM_OneFileCommit)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OneFileDiscard(benchmark::State& state) {
    compareOneFileWrites(
        state,
        [](const std::string& path, int) {
            client().discard(oneFileRepositories().ours, {FileChange{path, std::nullopt, ChangeKind::modified}},
                             std::stop_token{});
        },
        [](int) { return std::vector<std::string>{"checkout", "--", oneFileRepositories().path}; });
}
BENCHMARK(BM_OneFileDiscard)->Arg(0)->Arg(1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// --- One-file writes on large repositories -------------------------------

// A generated repository of `files` files (bench/make-large-repo.sh, kept
// between runs under $TARV_BENCH_DATA) with a branch "other" whose change to
// history/h00.txt conflicts with main's, copied twice into the scratch
// folder: the client writes one copy, git's own commands the other.
struct LargePair {
    std::string ours;
    std::string copy;
    std::string gitDirectory;  // of `ours`
    std::string path;          // the file each write changes
};

const LargePair& largePair(int files) {
    static std::map<int, LargePair> made;
    if (const auto found = made.find(files); found != made.end()) return found->second;
    const std::string pristine = tarv::bench::generatedRepository(
        "writes-files-" + std::to_string(files), "-c 2 -f " + std::to_string(files),
        "A=\"-c user.name=B -c user.email=b@example.com\"; git switch -q -c other && echo theirs > history/h00.txt"
        " && git $A commit -q -am other && git switch -q main && echo ours > history/h00.txt"
        " && git $A commit -q -am ours");
    LargePair pair{scratch().root + "/large-" + std::to_string(files),
                   scratch().root + "/large-" + std::to_string(files) + "-git", {}, {}};
    for (const auto& target : {pair.ours, pair.copy}) {
        if (std::system(("cp -a '" + pristine + "' '" + target + "'").c_str()) != 0) {
            throw std::runtime_error("could not copy " + pristine);
        }
    }
    pair.gitDirectory = pair.ours + "/.git";
    char name[32];
    std::snprintf(name, sizeof name, "d%03d/f%06d.txt", files / 2 / 1000, files / 2);
    pair.path = name;
    return made.emplace(files, pair).first->second;
}

// git's own command in `repository`, as runGitWrite, allowing `allowed`.
void runGitAllowing(const std::vector<std::string>& arguments, const std::string& repository,
                    std::initializer_list<int> allowed) {
    static const auto environment =
        tarv::engine::GitEnvironment::variables(false, std::nullopt, tarv::bench::isolation(scratch()));
    const int code = tarv::bench::runGitDirectly(arguments, repository, environment);
    for (int ok : allowed) {
        if (code == ok) return;
    }
    throw std::runtime_error("git " + arguments.front() + " failed");
}

// One write on a large repository, per iteration: `prepare` brings both
// copies to the moment before it (untimed), `ours` runs the client's write
// on one, `theirs` git's own commands on the other, and `settle` brings
// both back (untimed). Reports the ratio, the gits the client started per
// write, and how long after its last writing git the client's call
// returned (the turn is let go just before: held_ms).
struct LargeWrite {
    std::function<void(const LargePair&, int)> prepare;
    std::function<void(const LargePair&, int)> ours;
    std::function<void(const LargePair&, int)> theirs;
    std::function<void(const LargePair&, int)> settle;
};

void compareLargeWrites(benchmark::State& state, const LargeWrite& write) {
    const LargePair& pair = largePair(static_cast<int>(state.range(0)));
    double tarvMs = 0, gitMs = 0, heldMs = 0;
    long gits = 0;
    // Rounds count on across benchmarks: no round writes what an earlier
    // one committed.
    static int round = 0;
    // One untimed round: git is located, the caches are warm.
    write.prepare(pair, ++round);
    write.ours(pair, round);
    write.theirs(pair, round);
    write.settle(pair, round);
    for (auto _ : state) {
        write.prepare(pair, ++round);
        const auto before = clientRunner()->counts();
        auto start = Clock::now();
        write.ours(pair, round);
        const auto end = Clock::now();
        const double tarv = std::chrono::duration<double, std::milli>(end - start).count();
        tarvMs += tarv;
        gits += clientRunner()->counts().started - before.started;
        heldMs += std::chrono::duration<double, std::milli>(end - clientRunner()->lastWriteEnd()).count();

        start = Clock::now();
        write.theirs(pair, round);
        gitMs += millisecondsSince(start);
        write.settle(pair, round);
        state.SetIterationTime(tarv / 1000);
    }
    if (!git(pair.ours, {"status", "--porcelain"}).empty() || !git(pair.copy, {"status", "--porcelain"}).empty()) {
        state.SkipWithError("a repository was left changed");
    }
    report(state, tarvMs, gitMs);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["gits"] = static_cast<double>(gits) / iterations;
    state.counters["held_ms"] = heldMs / iterations;
    state.counters["files"] = static_cast<double>(state.range(0));
}

void changeBoth(const LargePair& pair, int round) {
    const std::string text = "round " + std::to_string(round) + "\n";
    writeFile(pair.ours + "/" + pair.path, text);
    writeFile(pair.copy + "/" + pair.path, text);
}

void checkoutBoth(const LargePair& pair, int) {
    runGitWrite({"checkout", "--", pair.path}, pair.ours);
    runGitWrite({"checkout", "--", pair.path}, pair.copy);
}

FileChange changedFile(const LargePair& pair) { return FileChange{pair.path, std::nullopt, ChangeKind::modified}; }

void BM_LargeDiscard(benchmark::State& state) {
    compareLargeWrites(state, {changeBoth,
                               [](const LargePair& pair, int) { client().discard(pair.ours, {changedFile(pair)}, {}); },
                               [](const LargePair& pair, int) { runGitWrite({"checkout", "--", pair.path}, pair.copy); },
                               [](const LargePair&, int) {}});
}

// The undo of a discard; git's own: a restore from a commit holding the
// change (made with "stash create" before git's own discard).
void BM_LargeUndoDiscard(benchmark::State& state) {
    static std::string reference, commit;
    compareLargeWrites(
        state, {[](const LargePair& pair, int round) {
                    changeBoth(pair, round);
                    reference = client().discard(pair.ours, {changedFile(pair)}, {});
                    commit = git(pair.copy, {"stash", "create"});
                    runGitWrite({"checkout", "--", pair.path}, pair.copy);
                },
                [](const LargePair& pair, int) { client().restoreSnapshot(pair.ours, reference, {pair.path}, {}); },
                [](const LargePair& pair, int) {
                    runGitWrite({"restore", "--source=" + commit, "--worktree", "--", pair.path}, pair.copy);
                },
                checkoutBoth});
}

void BM_LargeCommit(benchmark::State& state) {
    compareLargeWrites(state, {changeBoth,
                               [](const LargePair& pair, int round) {
                                   client().commit(pair.ours, CommitMessage{oneFileMessage(round)},
                                                   CommitSelection{{pair.path}}, {});
                               },
                               [](const LargePair& pair, int round) {
                                   runGitWrite({"add", "--", pair.path}, pair.copy);
                                   runGitWrite({"commit", "-q", "-m", oneFileMessage(round)}, pair.copy);
                               },
                               [](const LargePair&, int) {}});
}

// The client's stash saves every change (here the one file, untracked
// files included); git's own: "stash push" of the file.
void BM_LargeStash(benchmark::State& state) {
    compareLargeWrites(state, {changeBoth,
                               [](const LargePair& pair, int) { client().stash(pair.ours, "bench", {}); },
                               [](const LargePair& pair, int) {
                                   runGitWrite({"stash", "push", "-q", "-m", "bench", "--", pair.path}, pair.copy);
                               },
                               [](const LargePair& pair, int) {
                                   runGitWrite({"stash", "drop", "-q"}, pair.ours);
                                   runGitWrite({"stash", "drop", "-q"}, pair.copy);
                               }});
}

// The abort of a merge stopped on a conflict (main and "other" change
// history/h00.txt apart).
void BM_LargeMergeAbort(benchmark::State& state) {
    compareLargeWrites(state, {[](const LargePair& pair, int) {
                                   runGitAllowing({"merge", "-q", "--no-edit", "other"}, pair.ours, {1});
                                   runGitAllowing({"merge", "-q", "--no-edit", "other"}, pair.copy, {1});
                               },
                               [](const LargePair& pair, int) { client().abortOperation(pair.ours, {}); },
                               [](const LargePair& pair, int) { runGitWrite({"merge", "--abort"}, pair.copy); },
                               [](const LargePair&, int) {}});
}

// The undo of a one-file commit; git's own: "reset --soft HEAD~". Both
// copies commit the change first (untimed) and drop it after.
void BM_LargeUndoCommit(benchmark::State& state) {
    compareLargeWrites(
        state, {[](const LargePair& pair, int round) {
                    changeBoth(pair, round);
                    for (const auto& repository : {pair.ours, pair.copy}) {
                        runGitWrite({"commit", "-q", "-m", oneFileMessage(round), "--", pair.path}, repository);
                    }
                },
                [](const LargePair& pair, int) {
                    client().undoLastCommit(pair.ours, ShownHead{"main", git(pair.ours, {"rev-parse", "HEAD"})}, {});
                },
                [](const LargePair& pair, int) { runGitWrite({"reset", "-q", "--soft", "HEAD~"}, pair.copy); },
                [](const LargePair& pair, int) {
                    for (const auto& repository : {pair.ours, pair.copy}) {
                        runGitWrite({"reset", "-q", "--", pair.path}, repository);
                        runGitWrite({"checkout", "--", pair.path}, repository);
                    }
                }});
}

std::string benchBranch(int round) { return "topic-" + std::to_string(round); }

void backToMain(const LargePair& pair, int round) {
    for (const auto& repository : {pair.ours, pair.copy}) {
        runGitWrite({"switch", "-q", "main"}, repository);
        runGitWrite({"branch", "-q", "-D", benchBranch(round)}, repository);
    }
}

// A new branch from HEAD, switched to; git's own: "switch -c".
void BM_LargeNewBranch(benchmark::State& state) {
    compareLargeWrites(state, {[](const LargePair&, int) {},
                               [](const LargePair& pair, int round) {
                                   client().createBranch(pair.ours, benchBranch(round), std::nullopt, {});
                               },
                               [](const LargePair& pair, int round) {
                                   runGitWrite({"switch", "-q", "-c", benchBranch(round)}, pair.copy);
                               },
                               backToMain});
}

// A switch to a branch at another commit ("other"); git's own: "switch".
void BM_LargeSwitch(benchmark::State& state) {
    compareLargeWrites(state, {[](const LargePair&, int) {},
                               [](const LargePair& pair, int) { client().switchBranch(pair.ours, "other", {}); },
                               [](const LargePair& pair, int) { runGitWrite({"switch", "-q", "other"}, pair.copy); },
                               [](const LargePair& pair, int) {
                                   runGitWrite({"switch", "-q", "main"}, pair.ours);
                                   runGitWrite({"switch", "-q", "main"}, pair.copy);
                               }});
}

// Ref writes: a new name each round, so that no round meets another's.
std::string roundName(const char* kind, int round) { return std::string(kind) + "-" + std::to_string(round); }

void BM_LargeDeleteBranch(benchmark::State& state) {
    static bool force = false;
    force = state.range(1) != 0;
    compareLargeWrites(state, {[](const LargePair& pair, int round) {
                                   runGitWrite({"branch", roundName("gone", round)}, pair.ours);
                                   runGitWrite({"branch", roundName("gone", round)}, pair.copy);
                               },
                               [](const LargePair& pair, int round) {
                                   client().deleteBranch(pair.ours, roundName("gone", round), force, {});
                               },
                               [](const LargePair& pair, int round) {
                                   runGitWrite({"branch", force ? "-D" : "-d", roundName("gone", round)}, pair.copy);
                               },
                               [](const LargePair&, int) {}});
}
BENCHMARK(BM_LargeDeleteBranch)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_LargeDeleteTag(benchmark::State& state) {
    compareLargeWrites(state, {[](const LargePair& pair, int round) {
                                   for (const auto& repository : {pair.ours, pair.copy}) {
                                       runGitWrite({"tag", "-a", "-m", "t", roundName("gone", round)}, repository);
                                   }
                               },
                               [](const LargePair& pair, int round) {
                                   client().deleteTag(pair.ours, roundName("gone", round), {});
                               },
                               [](const LargePair& pair, int round) {
                                   runGitWrite({"tag", "-d", roundName("gone", round)}, pair.copy);
                               },
                               [](const LargePair&, int) {}});
}

void BM_LargeCreateTag(benchmark::State& state) {
    compareLargeWrites(state, {[](const LargePair&, int) {},
                               [](const LargePair& pair, int round) {
                                   client().createTag(pair.ours, roundName("made", round), "HEAD", {});
                               },
                               [](const LargePair& pair, int round) {
                                   const std::string name = roundName("made", round);
                                   runGitWrite({"tag", "-a", name, "-m", name, "HEAD"}, pair.copy);
                               },
                               [](const LargePair&, int) {}});
}
BENCHMARK(BM_LargeDeleteTag)->Arg(100000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargeCreateTag)->Arg(100000)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

#define LARGE_WRITE(name) BENCHMARK(name)->Arg(20000)->Arg(100000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond)
LARGE_WRITE(BM_LargeDiscard);
LARGE_WRITE(BM_LargeUndoDiscard);
LARGE_WRITE(BM_LargeCommit);
LARGE_WRITE(BM_LargeStash);
LARGE_WRITE(BM_LargeMergeAbort);
LARGE_WRITE(BM_LargeUndoCommit);
LARGE_WRITE(BM_LargeNewBranch);
LARGE_WRITE(BM_LargeSwitch);
#undef LARGE_WRITE

void BM_KeeperCost(benchmark::State& state) {
    const std::string repository = scratch().root + "/keeper";
    static const std::vector<std::string> paths = makeRepository(repository, 1, 1);
    const auto turn = tarv::engine::WriteTurn::take(repository + "/.git", std::stop_token{}, {});
    GitExecutor kept = executor();
    for (const int fd : turn.descriptors()) kept.heldDescriptors.push_back(fd);
    double keptMs = 0, plainMs = 0;
    // Kept: as a write's git, which alone is kept; plain: as a read.
    const auto timed = [&](bool keptRun) {
        const auto start = Clock::now();
        (keptRun ? kept : executor())
            .run({"rev-parse", "HEAD"}, repository, GitExecutor::Options{.readOnly = !keptRun}, std::stop_token{});
        return millisecondsSince(start);
    };
    timed(true);
    timed(false);
    bool keptFirst = true;
    for (auto _ : state) {
        double withKeeper = 0;
        if (keptFirst) {
            withKeeper = timed(true);
            plainMs += timed(false);
        } else {
            plainMs += timed(false);
            withKeeper = timed(true);
        }
        keptMs += withKeeper;
        keptFirst = !keptFirst;
        state.SetIterationTime(withKeeper / 1000);
    }
    report(state, keptMs, plainMs);
    state.counters["keeper_ms"] = (keptMs - plainMs) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_KeeperCost)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (const auto code = tarv::bench::runAsAnotherCopy(argc, argv)) return *code;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

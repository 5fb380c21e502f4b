#include "TarvSystem/FileWatching/InotifyWatcher.hpp"

#include "Support/TempGitRepo.hpp"
#include "TarvSystem/FileWatching/GitFolders.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <stdexcept>
#include <stop_token>
#include <thread>
#include <utility>
#include <vector>

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testing::ScratchFolder;

// How long any wait for the watcher may take before the test fails by its
// own name: far beyond what a loaded machine needs, far below CI's limit.
constexpr auto eventWait = 30s;

// The stream's next element, or none when none comes within `eventWait`
// (the stream then ends: the test has failed).
std::optional<InotifyWatcher::Change> nextWithin(core::FileWatching::ChangeStream& stream) {
    std::stop_source deadline;
    std::mutex mutex;
    std::condition_variable taken;
    bool done = false;
    std::thread timer([&] {
        std::unique_lock lock(mutex);
        if (!taken.wait_for(lock, eventWait, [&] { return done; })) deadline.request_stop();
    });
    auto change = stream.next(deadline.get_token());
    {
        std::lock_guard lock(mutex);
        done = true;
    }
    taken.notify_all();
    timer.join();
    return change;
}

TEST(InotifyWatcherRelevance, OnlyHeadIndexReferencesAndConfigurationCountInsideTheGitDirectory) {
    struct Case {
        const char* path;
        bool relevant;
    };
    const Case cases[] = {
        {"/repo/src/main.c", true},
        {"/repo/.gitignore", true},
        {"/repo/.github/workflows/ci.yml", true},
        {"/repo", true},
        {"/repo/.git/HEAD", true},
        {"/repo/.git/index", true},
        {"/repo/.git/refs/heads/main", true},
        {"/repo/.git/refs/remotes/origin/feature/x", true},
        {"/repo/.git/index.lock", false},
        {"/repo/.git/HEAD.lock", false},
        {"/repo/.git/refs/heads/main.lock", false},
        {"/repo/.git/objects/ab/cdef", false},
        {"/repo/.git/logs/HEAD", false},
        {"/repo/.git/ORIG_HEAD", false},
        {"/repo/.git/FETCH_HEAD", false},
        {"/repo/.git/packed-refs", true},
        {"/repo/.git/config", true},
        {"/repo/.git/config.lock", false},
        {"/repo/.git/packed-refs.lock", false},
        {"/repo/.git/refs", false},
        {"/repo/.git", false},
        // The repository's own exclude file, as a .gitignore; nothing else
        // of info/.
        {"/repo/.git/info/exclude", true},
        {"/repo/.git/info", true},
        {"/repo/.git/info/exclude.lock", false},
        {"/repo/.git/info/attributes", false},
        {"/repo/vendor/lib/.git/HEAD", true},  // the first git directory on the path decides
        // A submodule's git directory: a commit made in it, as git status
        // shows it in the superproject; names may hold slashes.
        {"/repo/.git/modules/sub/HEAD", true},
        {"/repo/.git/modules/sub/index", true},
        {"/repo/.git/modules/vendor/lib/refs/heads/main", true},
        {"/repo/.git/modules/sub/modules/inner/HEAD", true},
        {"/repo/.git/modules/sub/refs/heads/main.lock", false},
        {"/repo/.git/modules/sub/index.lock", false},
        {"/repo/.git/modules/sub/ORIG_HEAD", false},
        {"/repo/.git/modules/sub/logs/refs/heads/main", false},
        {"/repo/.git/modules/sub/objects/ab/cdef", false},
        {"/repo/.git/modules/sub/config", false},
        // What lists stashes and worktrees: a stash dropped from the middle,
        // a worktree added or removed (not what runs inside it).
        {"/repo/.git/logs/refs/stash", true},
        {"/repo/.git/logs/refs/heads/main", false},
        {"/repo/.git/logs/refs/stash.lock", false},
        {"/repo/.git/worktrees", true},
        {"/repo/.git/worktrees/x", true},
        // A branch switched in another worktree, a worktree moved, locked or
        // unlocked; not what runs inside it.
        {"/repo/.git/worktrees/x/HEAD", true},
        {"/repo/.git/worktrees/x/gitdir", true},
        {"/repo/.git/worktrees/x/locked", true},
        {"/repo/.git/worktrees/x/HEAD.lock", false},
        {"/repo/.git/worktrees/x/index", false},
        {"/repo/.git/worktrees/x/logs/HEAD", false},
        {"/repo/.git/worktrees/x/refs/bisect/bad", false},
    };
    for (const Case& c : cases) EXPECT_EQ(InotifyWatcher::isRelevant(c.path), c.relevant) << c.path;
}

// Only the branches, tags and remote-tracking refs (loose or packed) and the
// configuration of the watched repository change the lists read from them;
// an embedded repository's or a submodule's do not.
TEST(InotifyWatcherRelevance, RefsAndConfigurationOfTheRepositoryAreToldApart) {
    struct Case {
        const char* path;
        bool refs;
    };
    const Case cases[] = {
        {"/repo/.git/refs/heads/topic", true},
        {"/repo/.git/refs/heads/feature/x", true},
        {"/repo/.git/refs/tags/v1", true},
        {"/repo/.git/refs/tags", true},
        {"/repo/.git/refs/tagsx", false},
        {"/repo/.git/refs/remotes/origin/main", true},
        {"/repo/.git/packed-refs", true},
        {"/repo/.git/config", true},
        {"/repo/.git/refs/heads/topic.lock", false},
        {"/repo/.git/config.lock", false},
        {"/repo/.git/refs/stash", false},
        {"/repo/.git/refs/tarv/snapshots/1", false},
        {"/repo/.git/HEAD", false},
        {"/repo/.git/index", false},
        {"/repo/src/config", false},
        {"/repo/vendor/lib/.git/refs/heads/main", false},
        {"/repo/.git/modules/sub/refs/heads/main", false},
        {"/repo2/.git/config", false},
        {"/repo", false},
    };
    for (const Case& c : cases) EXPECT_EQ(InotifyWatcher::changesRefs(c.path, "/repo"), c.refs) << c.path;
}

// Folders whose events can never be relevant are not watched at all; the
// folders of the other worktrees are not part of the tree.
TEST(InotifyWatcherRelevance, OnlyFoldersThatCanHoldRelevantPathsAreWatched) {
    struct Case {
        const char* path;
        bool watched;
    };
    const Case cases[] = {
        {"/repo", true},           {"/repo/src", true},           {"/repo/.git", true},
        {"/repo/.git/refs", true}, {"/repo/.git/refs/heads", true}, {"/repo/.git/objects", false},
        {"/repo/.git/objects/ab", false}, {"/repo/.git/logs", true}, {"/repo/.git/refsx", false},
        {"/repo/.git/logs/refs", true}, {"/repo/.git/logs/refs/heads", false},
        {"/repo/.git/worktrees", true}, {"/repo/.git/worktrees/x", false},  // watched singly
        {"/repo/.git/worktrees/x/logs", false}, {"/repo/.git/worktrees/x/refs", false},
        {"/repo/.git/hooks", false}, {"/repo/.git/info", true},
        {"/repo/.git/modules", true}, {"/repo/.git/modules/vendor/lib", true},
        {"/repo/.git/modules/sub/refs/heads", true}, {"/repo/.git/modules/sub/objects", false},
        {"/repo/.git/modules/sub/objects/ab", false}, {"/repo/.git/modules/sub/logs", false},
    };
    for (const Case& c : cases) EXPECT_EQ(InotifyWatcher::isWorthWatching(c.path), c.watched) << c.path;
}

// Consumes a change stream on its own thread and notes when each element
// arrived and when it says its changes were seen.
class Recorder {
public:
    explicit Recorder(std::shared_ptr<core::FileWatching::ChangeStream> stream) : stream_(std::move(stream)) {
        thread_ = std::thread([this] {
            while (const auto change = stream_->next(stop_.get_token())) {
                std::lock_guard lock(mutex_);
                arrivals_.push_back(Steady::now());
                seen_.push_back(change->seenAt);
                changed_.notify_all();
            }
        });
    }
    ~Recorder() { stop(); }

    // Waits until `count` elements have arrived; false when they have not
    // within `eventWait`.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, eventWait, [&] { return arrivals_.size() >= count; });
    }

    std::vector<Steady::time_point> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }

    std::vector<std::optional<Steady::time_point>> seen() {
        std::lock_guard lock(mutex_);
        return seen_;
    }

    // Cancels the consumer; returns once the stream has ended.
    void stop() {
        stop_.request_stop();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::shared_ptr<core::FileWatching::ChangeStream> stream_;
    std::stop_source stop_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Steady::time_point> arrivals_;
    std::vector<std::optional<Steady::time_point>> seen_;
    std::thread thread_;
};

std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// What a test sees of the watch that `start` begins: its thread and its
// inotify descriptors (the tree's, and the files followed outside it when
// there are any), found as what appeared in this process meanwhile. Once
// nothing is left to read on them and the thread is back in its
// poll without a time limit, it has handled every change made before, and
// sent every report (one held back for the latency included): nothing more
// comes until something changes.
class WatchProbe {
public:
    template <class Start>
    explicit WatchProbe(Start start) {
        const auto threadsBefore = entriesOf("/proc/self/task");
        const auto inotifyBefore = inotifyDescriptors();
        stream = start();
        for (const auto& name : entriesOf("/proc/self/task")) {
            if (!threadsBefore.count(name)) thread_ = name;
        }
        for (const int descriptor : inotifyDescriptors()) {
            if (!inotifyBefore.count(descriptor)) inotify_.push_back(descriptor);
        }
    }

    // Waits until the watch has caught up; false when it has not within
    // `eventWait`.
    [[nodiscard]] bool waitUntilIdle() const {
        const auto deadline = Steady::now() + eventWait;
        while (!idle()) {
            if (Steady::now() >= deadline) return false;
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // How many watches the descriptors hold: the fdinfo of each has one
    // "inotify wd:" line for each.
    std::size_t watchCount() const {
        std::size_t count = 0;
        for (const int descriptor : inotify_) {
            std::ifstream info("/proc/self/fdinfo/" + std::to_string(descriptor));
            for (std::string line; std::getline(info, line);) {
                if (line.rfind("inotify wd:", 0) == 0) ++count;
            }
        }
        return count;
    }

    std::shared_ptr<core::FileWatching::ChangeStream> stream;

private:
    bool idle() const {
        if (thread_.empty() || inotify_.empty()) return false;
        for (const int descriptor : inotify_) {
            int queued = 0;
            if (::ioctl(descriptor, FIONREAD, &queued) != 0 || queued != 0) return false;
        }
        // "<number> <arguments...>": poll(fds, count, -1) (the int -1 shown
        // with or without its sign extended), or ppoll without a time.
        std::ifstream file("/proc/self/task/" + thread_ + "/syscall");
        long number = -1;
        std::string fds, count, limit;
        if (!(file >> number >> fds >> count >> limit)) return false;
        // A poll a signal interrupted is taken up again as restart_syscall,
        // which still shows the poll's arguments.
        const bool noLimit = limit == "0xffffffff" || limit == "0xffffffffffffffff";
#ifdef SYS_poll
        if (number == SYS_poll && noLimit) return true;
#endif
        if (number == SYS_restart_syscall && noLimit) return true;
        return number == SYS_ppoll && limit == "0x0";
    }

    static std::set<int> inotifyDescriptors() {
        std::set<int> found;
        for (const auto& name : entriesOf("/proc/self/fd")) {
            std::error_code error;
            if (std::filesystem::read_symlink("/proc/self/fd/" + name, error).string() == "anon_inode:inotify") {
                found.insert(std::atoi(name.c_str()));
            }
        }
        return found;
    }

    std::string thread_;
    std::vector<int> inotify_;
};

std::size_t openDescriptorCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

TEST(InotifyWatcher, AWriteIsReportedAndNewFoldersAreWatchedAsTheyAppear) {
    ScratchFolder scratch;
    scratch.write("existing/deep/file", "x");
    Recorder recorder(InotifyWatcher().changes(scratch.path()));

    scratch.write("existing/deep/file", "changed");
    ASSERT_TRUE(recorder.waitFor(1));

    // A folder made after the start (with folders inside it at once) is
    // watched, and so is a folder moved in from elsewhere.
    std::filesystem::create_directories(scratch / "made/later/inside");
    ASSERT_TRUE(recorder.waitFor(2));
    scratch.write("made/later/inside/file", "x");
    ASSERT_TRUE(recorder.waitFor(3));

    ScratchFolder elsewhere;
    elsewhere.write("moved/sub/file", "x");
    std::filesystem::rename(elsewhere / "moved", scratch / "moved");
    ASSERT_TRUE(recorder.waitFor(4));
    scratch.write("moved/sub/file", "changed");
    EXPECT_TRUE(recorder.waitFor(5));
}

TEST(InotifyWatcher, ChangesOnlyInsideTheObjectDatabaseReportNothing) {
    ScratchFolder scratch;
    scratch.write(".git/objects/ab/existing", "x");
    scratch.write(".git/HEAD", "ref: refs/heads/main\n");
    const WatchProbe probe([&] { return InotifyWatcher().changes(scratch.path()); });
    Recorder recorder(probe.stream);

    scratch.write(".git/objects/ab/cdef", "object");
    scratch.write(".git/objects/cd/new", "object");
    scratch.write(".git/logs/HEAD", "log");
    scratch.write(".git/index.lock", "lock");
    scratch.write(".git/ORIG_HEAD", "x");
    ASSERT_TRUE(probe.waitUntilIdle());
    const auto relevantWrite = Steady::now();
    scratch.write("tracked.txt", "x");
    ASSERT_TRUE(recorder.waitFor(1));
    for (const auto arrival : recorder.arrivals()) EXPECT_GE(arrival, relevantWrite);
}

TEST(InotifyWatcher, TheWatchedFolderMayBeGivenThroughALink) {
    ScratchFolder scratch;
    ScratchFolder links;
    std::filesystem::create_directory_symlink(scratch.path(), links / "repository");
    Recorder recorder(InotifyWatcher().changes(links / "repository"));
    scratch.write("file", "x");
    EXPECT_TRUE(recorder.waitFor(1));
}

TEST(InotifyWatcher, SymbolicLinksAreNotFollowed) {
    ScratchFolder scratch;
    ScratchFolder outside;
    outside.write("file", "x");
    std::filesystem::create_directory_symlink(outside.path(), scratch / "link");
    const WatchProbe probe([&] { return InotifyWatcher().changes(scratch.path()); });
    Recorder recorder(probe.stream);

    outside.write("file", "changed");
    outside.write("new", "x");
    ASSERT_TRUE(probe.waitUntilIdle());
    const auto relevantWrite = Steady::now();
    scratch.write("inside", "x");
    ASSERT_TRUE(recorder.waitFor(1));
    for (const auto arrival : recorder.arrivals()) EXPECT_GE(arrival, relevantWrite);
}

// The first change after a quiet period comes at once (with a latency
// beyond the test's own timeout, a first change held for it would never
// come); changes right after it are merged into one element that comes when
// the latency has passed. Each element is dated when its newest change was
// seen: never before that change, nor after the element came (a merged one
// held back is no newer than its changes).
TEST(InotifyWatcher, TheFirstChangeComesAtOnceAndLaterOnesAreMerged) {
    {
        ScratchFolder scratch;
        Recorder recorder(InotifyWatcher(InotifyWatcher::Options{std::chrono::hours(1), std::nullopt})
                              .changes(scratch.path()));
        scratch.write("a", "1");
        ASSERT_TRUE(recorder.waitFor(1));
    }
    ScratchFolder scratch;
    const auto latency = 1500ms;
    Recorder recorder(InotifyWatcher(InotifyWatcher::Options{latency, std::nullopt}).changes(scratch.path()));

    // The merged element comes no sooner than the latency after the first,
    // which came after this.
    const auto firstWrite = Steady::now();
    scratch.write("a", "1");
    ASSERT_TRUE(recorder.waitFor(1));

    auto lastWrite = Steady::now();
    for (int i = 0; i < 20; ++i) {
        lastWrite = Steady::now();
        scratch.write("b" + std::to_string(i), "x");
    }
    // A machine loaded enough to spread the writes over more than the
    // latency rightly gets more than one merged element: only writes that
    // all fell inside it must come as one.
    const bool writtenWithinTheLatency = Steady::now() - firstWrite < latency;
    ASSERT_TRUE(recorder.waitFor(2));
    const auto arrivals = recorder.arrivals();
    EXPECT_GE(arrivals[1] - firstWrite, latency);
    const auto seen = recorder.seen();
    ASSERT_TRUE(seen[0] && seen[1]) << "an element of the watcher is not dated";
    EXPECT_GE(*seen[0], firstWrite);
    EXPECT_LE(*seen[0], arrivals[0]);
    if (writtenWithinTheLatency) {
        EXPECT_GE(*seen[1], lastWrite);
    }
    EXPECT_LE(*seen[1], arrivals[1]);
    std::this_thread::sleep_for(300ms);
    if (writtenWithinTheLatency) {
        EXPECT_EQ(recorder.arrivals().size(), 2u);
    }
}

// The consumer comes only once the watcher has handled every change and
// sent every report: one element is left, and no other.
TEST(InotifyWatcher, ManyChangesWithASlowConsumerLeaveOneElement) {
    ScratchFolder scratch;
    const WatchProbe probe([&] { return InotifyWatcher().changes(scratch.path()); });
    for (int i = 0; i < 1000; ++i) scratch.write("file" + std::to_string(i % 10), std::to_string(i));
    ASSERT_TRUE(probe.waitUntilIdle());

    EXPECT_TRUE(nextWithin(*probe.stream).has_value());
    // A stop requested already takes what is buffered, if anything, at once.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(probe.stream->next(stop.get_token()).has_value());
}

TEST(InotifyWatcher, CancellingTheConsumerEndsTheStreamAndClosesItsDescriptors) {
    ScratchFolder scratch;
    scratch.write("sub/file", "x");
    const std::size_t before = openDescriptorCount();
    auto stream = InotifyWatcher().changes(scratch.path());
    EXPECT_GT(openDescriptorCount(), before);

    std::stop_source stop;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        stop.request_stop();
    });
    EXPECT_FALSE(stream->next(stop.get_token()).has_value());
    canceller.join();
    EXPECT_EQ(openDescriptorCount(), before);
    EXPECT_TRUE(stream->isTerminated());
    scratch.write("sub/file", "after");
    EXPECT_FALSE(stream->next(std::stop_token()).has_value());

    // Dropping a stream without cancelling it ends its watch as well.
    InotifyWatcher().changes(scratch.path()).reset();
    EXPECT_EQ(openDescriptorCount(), before);
}

TEST(InotifyWatcher, AFolderThatCannotBeWatchedGivesASilentStream) {
    ScratchFolder scratch;
    const std::size_t before = openDescriptorCount();
    Recorder recorder(InotifyWatcher().changes(scratch / "missing"));
    scratch.write("missing", "a file where the folder was expected");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(recorder.arrivals().empty());
    recorder.stop();
    EXPECT_EQ(openDescriptorCount(), before);
}

// At the watch limit the rest of the tree goes unwatched, quietly: what is
// watched still reports.
TEST(InotifyWatcher, TheWatchLimitDegradesQuietly) {
    ScratchFolder scratch;
    for (int i = 0; i < 5; ++i) scratch.write("folder" + std::to_string(i) + "/file", "x");
    Recorder recorder(InotifyWatcher(InotifyWatcher::Options{150ms, 2}).changes(scratch.path()));
    scratch.write("top-level", "x");
    EXPECT_TRUE(recorder.waitFor(1));
}

// A batch tells whether refs or the configuration changed in it, also when
// a later change merges into a batch not taken yet; a commit in a
// submodule's git folder is a change of the working tree.
TEST(InotifyWatcher, ABatchSaysWhetherRefsOrTheConfigurationChanged) {
    ScratchFolder scratch;
    scratch.write(".git/HEAD", "ref: refs/heads/main\n");
    scratch.write(".git/refs/heads/main", "1");
    scratch.write(".git/modules/sub/refs/heads/main", "1");
    const WatchProbe probe([&] { return InotifyWatcher().changes(scratch.path()); });
    struct Case {
        const char* name;
        std::vector<std::string> written;
        bool refs;
    };
    const Case cases[] = {
        {"a branch made", {".git/refs/heads/topic"}, true},
        {"refs packed", {".git/packed-refs"}, true},
        {"a remote added", {".git/config"}, true},
        {"a file", {"file.txt"}, false},
        {"a commit in a submodule", {".git/modules/sub/refs/heads/main"}, false},
        {"a tag, then a file, in one batch", {".git/refs/tags/v1", "other.txt"}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& path : c.written) {
            scratch.write(path, c.name);
            ASSERT_TRUE(probe.waitUntilIdle());
        }
        const auto change = nextWithin(*probe.stream);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->refsChanged, c.refs);
    }
}

TEST(InotifyWatcher, ACommitIsReportedAndReadsAreNot) {
    tarv::testing::TempGitRepo repo;
    repo.writeFile("file.txt", "one\n");
    repo.commitAll("first");
    repo.writeFile("file.txt", "two\n");
    repo.git({"add", "file.txt"});
    const WatchProbe probe([&] { return InotifyWatcher().changes(repo.path()); });
    Recorder recorder(probe.stream);

    // Reading the repository as the status refresh does must not feed back.
    auto environment = repo.environment();
    environment["GIT_OPTIONAL_LOCKS"] = "0";
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {"status", "--porcelain=v2", "-z"}, {"log", "-5"}, {"diff", "HEAD"}, {"branch", "-a"}}) {
        EXPECT_EQ(tarv::testing::runProgram("git", arguments, repo.path(), environment).exitCode, 0);
    }
    ASSERT_TRUE(probe.waitUntilIdle());
    EXPECT_TRUE(recorder.arrivals().empty());

    repo.commit("second");
    EXPECT_TRUE(recorder.waitFor(1));
}

// A ".git" file is followed only as git writes it: a regular file, no
// larger than a path, holding one "gitdir: " line that names a folder; a
// link, a FIFO (never waited on) or anything else names nothing.
TEST(GitFolders, OnlyARegularGitFileNamingAFolderIsFollowed) {
    ScratchFolder scratch;
    scratch.write("store/linked/commondir", "../shared\n");
    scratch.write("store/shared/HEAD", "ref: refs/heads/main\n");
    scratch.write("store/plain/HEAD", "ref: refs/heads/main\n");
    scratch.write("store/stuck/HEAD", "ref: refs/heads/main\n");
    ASSERT_EQ(::mkfifo((scratch / "store/stuck/commondir").c_str(), 0600), 0);
    const auto real = [&](const std::string& relative) {
        return std::filesystem::canonical(scratch / relative).string();
    };
    const GitFolders linked{real("store/linked"), real("store/shared")};
    const GitFolders plain{real("store/plain"), real("store/plain")};
    const GitFolders stuck{real("store/stuck"), real("store/stuck")};
    struct Case {
        const char* name;
        std::function<void(const std::string& dotGit)> make;
        std::optional<GitFolders> named;
    };
    const auto pointer = [](std::string text) {
        return [text](const std::string& dotGit) { std::ofstream(dotGit, std::ios::binary) << text; };
    };
    const Case cases[] = {
        {"a linked worktree", pointer("gitdir: " + scratch / "store/linked" + "\n"), linked},
        {"relative, without a line end", pointer("gitdir: ../store/plain"), plain},
        {"a commondir that is a FIFO", pointer("gitdir: ../store/stuck\n"), stuck},
        {"a missing folder", pointer("gitdir: ../store/missing\n"), std::nullopt},
        {"no gitdir line", pointer("../store/plain\n"), std::nullopt},
        {"larger than a path", pointer("gitdir: ../store/plain\n" + std::string(8192, ' ')), std::nullopt},
        {"a link to a gitdir file",
         [&](const std::string& dotGit) {
             scratch.write("pointer", "gitdir: " + scratch / "store/plain" + "\n");
             std::filesystem::create_symlink(scratch / "pointer", dotGit);
         },
         std::nullopt},
        {"a FIFO", [](const std::string& dotGit) { ASSERT_EQ(::mkfifo(dotGit.c_str(), 0600), 0); }, std::nullopt},
        {"a folder", [](const std::string& dotGit) { std::filesystem::create_directory(dotGit); }, std::nullopt},
        {"nothing", [](const std::string&) {}, std::nullopt},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string tree = scratch / ("tree" + std::to_string(index++));
        std::filesystem::create_directory(tree);
        c.make(tree + "/.git");
        EXPECT_EQ(GitFolders::named(tree), c.named);
    }
}

// A linked worktree's HEAD and index live in the main repository's git
// folder, its branches in the folder the worktrees share: staging and a
// commit made there from outside are seen, the commit as a change of refs;
// staging in the main worktree is not this worktree's.
TEST(InotifyWatcher, ALinkedWorktreeFollowsStagingAndCommitsMadeInIt) {
    tarv::testing::TempGitRepo repo;
    repo.writeFile("file.txt", "one\n");
    repo.commitAll("first");
    const std::string worktree = repo.root() + "/linked";
    repo.git({"worktree", "add", "-b", "topic", worktree});
    std::ofstream(worktree + "/new.txt") << "new\n";
    repo.writeFile("main-only.txt", "x\n");
    EXPECT_EQ(GitFolders::named(worktree),
              (GitFolders{std::filesystem::canonical(repo.path() + "/.git/worktrees/linked").string(),
                          std::filesystem::canonical(repo.path() + "/.git").string()}));
    const WatchProbe probe([&] { return InotifyWatcher().changes(worktree); });

    struct Step {
        const char* name;
        std::vector<std::string> arguments;
        bool refs;
    };
    const Step steps[] = {
        {"an outside git add", {"add", "new.txt"}, false},
        {"an outside commit", {"commit", "-m", "second"}, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        repo.git(step.arguments, worktree);
        ASSERT_TRUE(probe.waitUntilIdle());
        const auto change = nextWithin(*probe.stream);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->refsChanged, step.refs);
    }

    repo.git({"add", "main-only.txt"});
    ASSERT_TRUE(probe.waitUntilIdle());
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(probe.stream->next(stop.get_token()).has_value());
}

// What only the stash and worktree lists show is seen too: a stash dropped
// from the middle (only the stash's log changes) and a worktree added or
// removed without a branch (only its folder under .git/worktrees). Each
// case starts from a repository of its own.
TEST(InotifyWatcher, StashAndWorktreeListChangesAreSeen) {
    struct Case {
        const char* name;
        std::vector<std::vector<std::string>> before;
        std::vector<std::string> change;
    };
    const Case cases[] = {
        {"a stash dropped from the middle", {}, {"stash", "drop", "stash@{1}"}},
        {"the first worktree added", {}, {"worktree", "add", "--detach", "../detached"}},
        {"a worktree removed", {{"worktree", "add", "--detach", "../detached"}}, {"worktree", "remove", "../detached"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        repo.writeFile("file.txt", "one\n");
        repo.commitAll("first");
        for (const char* text : {"two\n", "three\n"}) {
            repo.writeFile("file.txt", text);
            repo.git({"stash"});
        }
        for (const auto& arguments : c.before) repo.git(arguments);
        const WatchProbe probe([&] { return InotifyWatcher().changes(repo.path()); });
        repo.git(c.change);
        ASSERT_TRUE(probe.waitUntilIdle());
        EXPECT_TRUE(nextWithin(*probe.stream).has_value());
    }
}

// A repository with two stashes, a branch "other", a linked worktree
// "linked" on "topic" and a detached one "by-hand".
struct WorktreeScene {
    tarv::testing::TempGitRepo repo;
    std::string linked = repo.root() + "/linked";
    std::string byHand = repo.root() + "/by-hand";

    WorktreeScene() {
        repo.writeFile("file.txt", "one\n");
        repo.commitAll("first");
        for (const char* text : {"two\n", "three\n"}) {
            repo.writeFile("file.txt", text);
            repo.git({"stash"});
        }
        repo.git({"branch", "other"});
        repo.git({"worktree", "add", "-b", "topic", linked});
        repo.git({"worktree", "add", "--detach", byHand});
    }
};

// The worktrees' list follows every change of it: from the main worktree, a
// worktree moved by git, a branch switched inside another worktree (only its
// HEAD in the git folder changes) and a worktree folder removed by hand
// (nothing in the git folders changes); from a linked worktree, a worktree
// added from the main one, a stash dropped from the middle there (only the
// shared stash log changes) and another worktree's folder removed by hand.
// None of them moves a branch, tag or remote. Each case starts from a
// scene of its own, so none leans on what an earlier one made the watch do.
TEST(InotifyWatcher, EveryWorktreeSeesTheWorktreesAndStashesChangeWhereverItHappens) {
    struct Case {
        const char* name;
        bool fromLinked;
        std::function<void(WorktreeScene&)> change;
    };
    const Case cases[] = {
        {"main: a branch switched in a linked worktree", false,
         [](WorktreeScene& s) { s.repo.git({"switch", "other"}, s.linked); }},
        {"main: a worktree moved by git", false,
         [](WorktreeScene& s) { s.repo.git({"worktree", "move", s.linked, s.repo.root() + "/moved"}); }},
        {"main: a worktree folder removed by hand", false,
         [](WorktreeScene& s) { std::filesystem::remove_all(s.byHand); }},
        {"linked: a worktree added in the main one", true,
         [](WorktreeScene& s) { s.repo.git({"worktree", "add", "--detach", s.repo.root() + "/added"}); }},
        {"linked: a stash dropped in the main one", true,
         [](WorktreeScene& s) { s.repo.git({"stash", "drop", "stash@{1}"}); }},
        {"linked: another worktree's folder removed by hand", true,
         [](WorktreeScene& s) { std::filesystem::remove_all(s.byHand); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorktreeScene scene;
        const std::string watched = c.fromLinked ? scene.linked : scene.repo.path();
        const WatchProbe probe([&] { return InotifyWatcher().changes(watched); });
        c.change(scene);
        ASSERT_TRUE(probe.waitUntilIdle());
        const auto change = nextWithin(*probe.stream);
        ASSERT_TRUE(change);
        EXPECT_FALSE(change->refsChanged);
    }
}

// The repository's own exclude file is followed as a .gitignore is: from
// the main worktree, from a linked one (git reads the file in the shared
// git folder), and when its folder is made afresh. Each case starts from a
// scene of its own.
TEST(InotifyWatcher, AnEditOfTheRepositorysExcludeFileIsSeen) {
    struct Case {
        const char* name;
        bool fromLinked;
        bool folderMadeAfresh;
    };
    const Case cases[] = {
        {"from the main worktree", false, false},
        {"from a linked worktree", true, false},
        {"its folder made afresh", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorktreeScene scene;
        const std::string info = scene.repo.path() + "/.git/info";
        if (c.folderMadeAfresh) std::filesystem::remove_all(info);
        const std::string watched = c.fromLinked ? scene.linked : scene.repo.path();
        const WatchProbe probe([&] { return InotifyWatcher().changes(watched); });
        std::filesystem::create_directories(info);
        std::ofstream(info + "/exclude", std::ios::app) << "file.txt\n";
        ASSERT_TRUE(probe.waitUntilIdle());
        const auto change = nextWithin(*probe.stream);
        ASSERT_TRUE(change);
        EXPECT_FALSE(change->refsChanged);
    }
}

// Answers where the user's own excludes file is as the test last said (as
// git would once the test changed its configuration), and counts the
// questions. Told to hold the next answer, it waits for its stop.
class ScriptedExcludes final : public core::UserExcludesReading {
public:
    void answer(core::UserExcludes next) {
        std::lock_guard lock(mutex_);
        answer_ = std::move(next);
    }
    void holdNextAnswer() {
        std::lock_guard lock(mutex_);
        hold_ = true;
    }
    int asked() const {
        std::lock_guard lock(mutex_);
        return asked_;
    }
    // Waits until a held question is waiting.
    bool waitUntilHolding() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, eventWait, [&] { return holding_; });
    }

    core::UserExcludes userExcludes(const std::string&, std::stop_token stop) override {
        std::unique_lock lock(mutex_);
        ++asked_;
        if (std::exchange(hold_, false)) {
            holding_ = true;
            changed_.notify_all();
            changed_.wait(lock, stop, [] { return false; });
            throw std::runtime_error("stopped");
        }
        return answer_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable_any changed_;
    core::UserExcludes answer_;
    int asked_ = 0;
    bool hold_ = false;
    bool holding_ = false;
};

// A repository and, outside it, a home folder holding the user's own files.
struct ExcludesScene {
    ScratchFolder home;
    tarv::testing::TempGitRepo repo;
    std::shared_ptr<ScriptedExcludes> source = std::make_shared<ScriptedExcludes>();

    std::shared_ptr<core::FileWatching::ChangeStream> watch() const {
        return InotifyWatcher(InotifyWatcher::Options{.userExcludes = source}).changes(repo.path());
    }
    void append(const std::string& file, const std::string& line) const {
        std::ofstream(home / file, std::ios::app) << line << "\n";
    }
    void link(const std::string& target, const std::string& at) const {
        std::filesystem::create_symlink(target, home / at);
    }
};

// Whether the watch reports a change for what was done before it went
// idle; nothing buffered means no change.
bool reportsAChange(const WatchProbe& probe) {
    if (!probe.waitUntilIdle()) return false;
    std::stop_source stop;
    stop.request_stop();
    return probe.stream->next(stop.get_token()).has_value();
}

// The user's own excludes file is followed wherever it is and however it
// changes: edited, made later (its folders too), saved by a rename over it,
// a link (dotfiles) whose target is edited or that is pointed elsewhere;
// another file beside it is no change. Each case starts from a scene of
// its own.
TEST(InotifyWatcher, TheUsersExcludesFileIsFollowedWhereverItIs) {
    struct Case {
        const char* name;
        std::function<std::string(ExcludesScene&)> prepare;  // gives the file's path
        std::function<void(ExcludesScene&)> change;
        bool seen;
    };
    const auto plainFile = [](ExcludesScene& s) { return s.home.write("ignore", "*.log\n"); };
    const auto linkedFile = [](ExcludesScene& s) {
        s.home.write("dotfiles/ignore", "*.log\n");
        s.home.write("dotfiles/other", "*.tmp\n");
        s.link("dotfiles/ignore", ".gitignore_global");
        return s.home / ".gitignore_global";
    };
    const Case cases[] = {
        {"edited in place", plainFile, [](ExcludesScene& s) { s.append("ignore", "*.tmp"); }, true},
        {"made later, with its folders", [](ExcludesScene& s) { return s.home / ".config/git/ignore"; },
         [](ExcludesScene& s) { s.home.write(".config/git/ignore", "*.tmp\n"); }, true},
        {"saved by a rename over it", plainFile,
         [](ExcludesScene& s) {
             s.home.write("ignore.new", "*.tmp\n");
             std::filesystem::rename(s.home / "ignore.new", s.home / "ignore");
         },
         true},
        {"a link whose target is edited", linkedFile,
         [](ExcludesScene& s) { s.append("dotfiles/ignore", "*.tmp"); }, true},
        {"a link pointed elsewhere", linkedFile,
         [](ExcludesScene& s) {
             s.link("dotfiles/other", "link.new");
             std::filesystem::rename(s.home / "link.new", s.home / ".gitignore_global");
         },
         true},
        {"another file beside it", plainFile, [](ExcludesScene& s) { s.home.write("notes", "x\n"); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExcludesScene scene;
        scene.source->answer(core::UserExcludes{c.prepare(scene), {}});
        const WatchProbe probe([&] { return scene.watch(); });
        c.change(scene);
        EXPECT_EQ(reportsAChange(probe), c.seen);
    }
}

// When a configuration file that may name the excludes file changes (a
// global one followed outside the tree, or the repository's own), where git
// reads it is asked again: the new file is followed from then on, the old
// one no longer.
TEST(InotifyWatcher, AChangedKeyIsFollowedToItsNewFile) {
    struct Case {
        const char* name;
        std::function<void(ExcludesScene&)> changeKey;
    };
    const Case cases[] = {
        {"in the global configuration",
         [](ExcludesScene& s) { s.append("gitconfig", "[core] excludesFile = second"); }},
        {"in the repository's configuration",
         [](ExcludesScene& s) { s.repo.setConfig("core.excludesFile", s.home / "second"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ExcludesScene scene;
        const std::string config = scene.home.write("gitconfig", "");
        scene.source->answer(core::UserExcludes{scene.home.write("first", ""), {config}});
        const WatchProbe probe([&] { return scene.watch(); });
        const int askedAtStart = scene.source->asked();
        ASSERT_GE(askedAtStart, 1);

        scene.source->answer(core::UserExcludes{scene.home.write("second", ""), {config}});
        c.changeKey(scene);
        EXPECT_TRUE(reportsAChange(probe));
        EXPECT_GT(scene.source->asked(), askedAtStart);
        scene.append("second", "*.tmp");
        EXPECT_TRUE(reportsAChange(probe)) << "the new file";
        scene.append("first", "*.tmp");
        EXPECT_FALSE(reportsAChange(probe)) << "the old file";
    }
}

// A question about the excludes file that git is slow to answer ends with
// the watch: stopping the consumer does not wait for it.
TEST(InotifyWatcher, AQuestionStillAskedEndsWithTheWatch) {
    ExcludesScene scene;
    const std::string config = scene.home.write("gitconfig", "");
    scene.source->answer(core::UserExcludes{std::nullopt, {config}});
    auto probe = std::make_unique<WatchProbe>([&] { return scene.watch(); });
    const int askedAtStart = scene.source->asked();
    scene.source->holdNextAnswer();
    scene.append("gitconfig", "[core] excludesFile = x");
    ASSERT_TRUE(scene.source->waitUntilHolding());
    probe.reset();  // returns once the watching thread has ended
    EXPECT_EQ(scene.source->asked(), askedAtStart + 1);
}

// A git folder may hold any number of entries under "worktrees" (made by
// anyone who can write there); they cost a bounded number of watches,
// however many there are and whatever their "gitdir" names, and the
// worktrees git lists are still watched singly first: a branch switched in
// the real one is seen, and so is a worktree added beside them all.
TEST(InotifyWatcher, ManyWorktreeEntriesCostABoundedNumberOfWatches) {
    struct Case {
        const char* name;
        // What each made-up entry's "gitdir" holds; none: no such file.
        std::function<std::optional<std::string>(const std::string& decoy)> gitdir;
    };
    const Case cases[] = {
        {"entries without a gitdir", [](const std::string&) { return std::nullopt; }},
        {"entries naming a missing folder",
         [](const std::string& decoy) { return std::optional(decoy + "/missing/.git\n"); }},
        {"entries all naming one folder that is there",
         [](const std::string& decoy) { return std::optional(decoy + "/.git\n"); }},
    };
    constexpr int entries = 2000;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WorktreeScene scene;
        const std::size_t plain = [&] {
            const WatchProbe probe([&] { return InotifyWatcher().changes(scene.repo.path()); });
            return probe.watchCount();
        }();
        const std::string decoy = scene.repo.makeFolder("decoy");
        const std::string worktrees = scene.repo.path() + "/.git/worktrees/";
        for (int i = 0; i < entries; ++i) {
            const std::string entry = worktrees + "made-up-" + std::to_string(i);
            std::filesystem::create_directory(entry);
            if (const auto text = c.gitdir(decoy)) std::ofstream(entry + "/gitdir") << *text;
        }
        const WatchProbe probe([&] { return InotifyWatcher().changes(scene.repo.path()); });
        EXPECT_LE(probe.watchCount(), plain + 2 * InotifyWatcher::worktreesWatchedSingly);

        const bool decoysListed = c.gitdir(decoy) == decoy + "/.git\n";
        if (!decoysListed) {
            scene.repo.git({"switch", "other"}, scene.linked);
            ASSERT_TRUE(probe.waitUntilIdle());
            EXPECT_TRUE(nextWithin(*probe.stream).has_value()) << "a branch switched in a listed worktree";
        }
        scene.repo.git({"worktree", "add", "--detach", scene.repo.root() + "/added"});
        ASSERT_TRUE(probe.waitUntilIdle());
        EXPECT_TRUE(nextWithin(*probe.stream).has_value()) << "a worktree added";
        EXPECT_LE(probe.watchCount(), plain + 2 * InotifyWatcher::worktreesWatchedSingly);
        // The worktree added takes the place of an entry git does not list.
        if (!decoysListed) {
            scene.repo.git({"switch", "-c", "on-added"}, scene.repo.root() + "/added");
            ASSERT_TRUE(probe.waitUntilIdle());
            EXPECT_TRUE(nextWithin(*probe.stream).has_value()) << "a branch switched in the worktree added";
            EXPECT_LE(probe.watchCount(), plain + 2 * InotifyWatcher::worktreesWatchedSingly);
        }
    }
}

// With more worktrees than are watched singly, the places of those removed
// go to those left out: once no more are left than the budget holds, a
// branch switched in any of them is seen, however the folder orders them.
TEST(InotifyWatcher, PlacesLetGoAreTakenByWorktreesLeftOut) {
    tarv::testing::TempGitRepo repo;
    repo.writeFile("file.txt", "one\n");
    repo.commitAll("first");
    const int count = static_cast<int>(InotifyWatcher::worktreesWatchedSingly) + 8;
    for (int i = 0; i < count; ++i) {
        repo.git({"worktree", "add", "-q", "-b", "b" + std::to_string(i), repo.root() + "/w" + std::to_string(i)});
    }
    // In the folder's own order, which decides who is watched first.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(repo.path() + "/.git/worktrees")) {
        names.push_back(entry.path().filename());
    }
    ASSERT_EQ(names.size(), static_cast<std::size_t>(count));
    const WatchProbe probe([&] { return InotifyWatcher().changes(repo.path()); });
    const std::size_t removed = 20;
    for (std::size_t i = 0; i < removed; ++i) repo.git({"worktree", "remove", repo.root() + "/" + names[i]});
    ASSERT_TRUE(probe.waitUntilIdle());
    ASSERT_TRUE(nextWithin(*probe.stream).has_value());
    for (std::size_t i = removed; i < names.size(); ++i) {
        SCOPED_TRACE(names[i]);
        repo.git({"switch", "-q", "--detach"}, repo.root() + "/" + names[i]);
        ASSERT_TRUE(probe.waitUntilIdle());
        EXPECT_TRUE(nextWithin(*probe.stream).has_value());
    }
}

// The worktrees a shared git folder lists, as "gitdir" names them (absolute
// or relative to the worktree's own folder); a malformed entry is left out.
TEST(GitFolders, TheLinkedWorktreesAreReadFromTheSharedFolder) {
    ScratchFolder scratch;
    scratch.write("git/worktrees/a/gitdir", "/work/a/.git\n");
    scratch.write("git/worktrees/b/gitdir", "../../../b/.git\n");
    scratch.write("git/worktrees/c/gitdir", "/work/c\n");
    scratch.write("git/worktrees/d/HEAD", "x\n");
    auto linked = GitFolders::linkedIn(scratch / "git");
    std::sort(linked.begin(), linked.end(), [](const auto& x, const auto& y) { return x.own < y.own; });
    const std::string own = scratch / "git/worktrees";
    EXPECT_EQ(linked, (std::vector<GitFolders::Linked>{{own + "/a", "/work/a"},
                                                       {own + "/b", own + "/b/../../../b"}}));
    EXPECT_TRUE(GitFolders::linkedIn(scratch / "missing").empty());

    // Every entry is visited, one naming no working tree (being made) with
    // none, until the visitor has enough.
    std::map<std::string, std::optional<std::string>> visited;
    GitFolders::visitEntries(scratch / "git", [&](const std::string& entry, const std::optional<std::string>& tree) {
        visited[entry.substr(own.size() + 1)] = tree;
        return true;
    });
    EXPECT_EQ(visited, (std::map<std::string, std::optional<std::string>>{
                           {"a", "/work/a"}, {"b", own + "/b/../../../b"}, {"c", std::nullopt}, {"d", std::nullopt}}));
    int seen = 0;
    GitFolders::visitEntries(scratch / "git", [&](const std::string&, const std::optional<std::string>&) {
        return ++seen < 2;
    });
    EXPECT_EQ(seen, 2);
}

}  // namespace
}  // namespace tarv::system

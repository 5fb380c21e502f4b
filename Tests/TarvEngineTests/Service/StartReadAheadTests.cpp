// The start folder's root and status read ahead: which requests they
// answer, waiting for a read that still runs, and how the reads end.
#include "TarvEngine/Service/StartReadAhead.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Concurrency/CancellationError.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using namespace std::chrono_literals;
using Clock = StartReadAhead::Clock;
using tarv::testing::Gate;
// A default-constructed stop_token, which can never be stopped; passed wherever a request is not
// meant to be cancelled.
const std::stop_token none;

// A status with one untracked file at `path`. Tests compare against it to tell which read produced
// a status.
core::WorkingTreeStatus statusWith(const std::string& path) {
    core::WorkingTreeStatus status;
    status.files.push_back(core::FileChange{path, std::nullopt, core::ChangeKind::untracked, false, true});
    return status;
}

// Readers that record what they were asked for and answer as told.
struct Reads {
    // Default root reader: any folder reports "/repo" as its repository root.
    std::function<std::optional<std::string>(const std::string&)> root = [](const std::string&) {
        return std::optional<std::string>("/repo");
    };
    // Default status reader: every repository answers with the same one-file status.
    std::function<core::WorkingTreeStatus(const std::string&)> status = [](const std::string&) {
        return statusWith("ahead.txt");
    };
    // Holds the status reads of `gatedRepository` (of every repository when
    // empty).
    Gate* statusGate = nullptr;
    std::string gatedRepository;
    // Whether the start folder holds a repository of its own.
    bool holdsRepository = false;

    // Guards rootsRead, statusesRead and now. The read-ahead's reads and the clock callback may
    // use them from another thread while the test reads or advances them.
    std::mutex mutex;
    std::vector<std::string> rootsRead;
    std::vector<std::string> statusesRead;
    // The fake clock starts at the clock's epoch and moves only through advance.
    Clock::time_point now{};

    // Wires a StartReadAhead on `directory` to these readers. Each reader logs its argument under
    // the mutex before answering. The status reader waits at the gate when the repository matches.
    // The third callback reports holdsRepository, and the clock callback returns `now`. The tests
    // use 1000ms as the longest age a status may have when it is taken: 1000ms passes and 1001ms
    // does not.
    std::unique_ptr<StartReadAhead> start(const std::string& directory) {
        return std::make_unique<StartReadAhead>(
            directory,
            [this](const std::string& path, std::stop_token) {
                {
                    std::lock_guard lock(mutex);
                    rootsRead.push_back(path);
                }
                return root(path);
            },
            [this](const std::string& repository, std::stop_token stop) {
                {
                    std::lock_guard lock(mutex);
                    statusesRead.push_back(repository);
                }
                // The read's own stop token goes to the gate, so stopping the read ends the wait;
                // tests check this through gate.stopped().
                if (statusGate && (gatedRepository.empty() || repository == gatedRepository)) statusGate->pass(stop);
                return status(repository);
            },
            [this](const std::string&) { return holdsRepository; }, 1000ms, [this] {
                std::lock_guard lock(mutex);
                return now;
            });
    }
    // Locked because the clock callback may read `now` from the reading thread at the same moment.
    void advance(std::chrono::milliseconds by) {
        std::lock_guard lock(mutex);
        now += by;
    }
};

TEST(StartReadAhead, TheFirstRootAndStatusRequestsTakeOneReadEach) {
    Reads reads;
    auto ahead = reads.start("/repo/sub");
    EXPECT_EQ(ahead->takeRoot("/repo/sub", none), std::optional<std::optional<std::string>>("/repo"));
    EXPECT_EQ(ahead->takeStatus("/repo", none), statusWith("ahead.txt"));
    // Destroying the read-ahead first ends its reads, so the logs are complete before they are
    // compared.
    ahead.reset();
    EXPECT_EQ(reads.rootsRead, std::vector<std::string>{"/repo/sub"});
    EXPECT_EQ(reads.statusesRead, std::vector<std::string>{"/repo"});
}

// The status read ahead is dated by when its read began, not by the later
// request that takes it: a change seen between the two may be missing from
// it, and must not count as shown.
TEST(StartReadAhead, TheStatusTakenIsDatedByWhenItsReadBegan) {
    Gate gate;
    Reads reads;
    reads.statusGate = &gate;
    reads.advance(100ms);
    auto ahead = reads.start("/repo");
    // Waits until the status read has reached the gate, so the clock moves only after the read
    // began.
    ASSERT_TRUE(gate.awaitArrival());
    // The clock reaches 400ms while the read is held, yet readFrom must stay at 100ms, the time
    // the read started.
    reads.advance(300ms);
    gate.open();
    const auto dated = ahead->takeDatedStatus("/repo", none);
    ASSERT_TRUE(dated.has_value());
    EXPECT_EQ(dated->status, statusWith("ahead.txt"));
    EXPECT_EQ(dated->readFrom, Clock::time_point{} + 100ms);
}

TEST(StartReadAhead, AFolderHoldingItsRepositoryHasItsStatusReadBesideItsRoot) {
    Gate gate;
    // Opened at once, so the status read passes straight through; the gate serves only to tell the
    // root reader that the status read has arrived.
    gate.open();
    Reads reads;
    reads.holdsRepository = true;
    reads.statusGate = &gate;
    // The root answers only once the status is being read.
    reads.root = [&gate](const std::string&) {
        return gate.awaitArrival() ? std::optional<std::string>("/repo") : std::nullopt;
    };
    auto ahead = reads.start("/repo");
    EXPECT_EQ(ahead->takeRoot("/repo", none), std::optional<std::optional<std::string>>("/repo"));
    EXPECT_EQ(ahead->takeStatus("/repo", none), statusWith("ahead.txt"));
    ahead.reset();
    EXPECT_EQ(reads.statusesRead, std::vector<std::string>{"/repo"});
}

TEST(StartReadAhead, AFolderInsideItsRepositoryHasItsGuessStoppedAndTheRootsStatusRead) {
    Gate gate;  // never opened: the folder's own status runs until stopped
    Reads reads;
    reads.holdsRepository = true;
    reads.statusGate = &gate;
    reads.gatedRepository = "/repo/sub";
    reads.root = [&gate](const std::string&) {
        return gate.awaitArrival() ? std::optional<std::string>("/repo") : std::nullopt;
    };
    // The status echoes its repository, so the result shows whether the guessed "/repo/sub" read
    // or the "/repo" read answered.
    reads.status = [](const std::string& repository) { return statusWith(repository); };
    auto ahead = reads.start("/repo/sub");
    EXPECT_EQ(ahead->takeStatus("/repo", none), statusWith("/repo"));
    ahead.reset();
    // The "/repo/sub" read never got past the unopened gate; stopped() shows it was ended rather
    // than left hanging.
    EXPECT_TRUE(gate.stopped());
    EXPECT_EQ(reads.statusesRead, (std::vector<std::string>{"/repo/sub", "/repo"}));
}

TEST(StartReadAhead, AFolderOutsideAnyRepositoryIsAnsweredAndNoStatusIsRead) {
    Reads reads;
    reads.root = [](const std::string&) { return std::optional<std::string>(); };
    auto ahead = reads.start("/elsewhere");
    // An engaged outer optional holding an empty inner one means "known: outside any repository".
    // An empty outer optional would mean the request is left to the caller.
    EXPECT_EQ(ahead->takeRoot("/elsewhere", none), std::make_optional(std::optional<std::string>()));
    EXPECT_EQ(ahead->takeStatus("/elsewhere", none), std::nullopt);
    ahead.reset();
    EXPECT_TRUE(reads.statusesRead.empty());
}

// Requests the read-ahead leaves to the caller, who then reads as usual.
TEST(StartReadAhead, LeavesOtherRequestsToTheCaller) {
    // Every case must report false: the read-ahead has nothing to give, and the caller reads for
    // itself.
    struct Case {
        const char* name;
        std::function<void(Reads&)> setUp;
        // Runs earlier requests, then returns whether the last one was
        // answered from the read-ahead.
        std::function<bool(StartReadAhead&, Reads&)> requests;
    };
    // A root reader that throws the GitError a failed git command raises.
    const auto failing = [](Reads& reads) {
        reads.root = [](const std::string&) -> std::optional<std::string> {
            throw core::GitError::commandFailed("git rev-parse --show-toplevel", 1, "broken");
        };
    };
    const std::vector<Case> cases{
        {"the root of another folder", {},
         [](StartReadAhead& ahead, Reads&) { return ahead.takeRoot("/other", none).has_value(); }},
        {"the root asked again", {},
         [](StartReadAhead& ahead, Reads&) {
             (void)ahead.takeRoot("/repo/sub", none);
             // The first request took the read; a second for the same folder is not answered
             // again.
             return ahead.takeRoot("/repo/sub", none).has_value();
         }},
        {"the status of another repository", {},
         [](StartReadAhead& ahead, Reads&) { return ahead.takeStatus("/repo/sub", none).has_value(); }},
        {"the status asked again", {},
         [](StartReadAhead& ahead, Reads&) {
             (void)ahead.takeStatus("/repo", none);
             // Same for status: each read-ahead result is handed out at most once.
             return ahead.takeStatus("/repo", none).has_value();
         }},
        {"a status asked for too long after its read began", {},
         [](StartReadAhead& ahead, Reads& reads) {
             (void)ahead.takeRoot("/repo/sub", none);
             // The read began at time 0, so 1001ms is one past the 1000ms limit set in
             // Reads::start.
             reads.advance(1001ms);
             return ahead.takeStatus("/repo", none).has_value();
         }},
        {"the root of a failed read", failing,
         [](StartReadAhead& ahead, Reads&) { return ahead.takeRoot("/repo/sub", none).has_value(); }},
        {"the status after the root's read failed", failing,
         [](StartReadAhead& ahead, Reads&) { return ahead.takeStatus("/repo", none).has_value(); }},
        {"the status of a failed read",
         [](Reads& reads) {
             reads.status = [](const std::string&) -> core::WorkingTreeStatus {
                 throw core::GitError::commandFailed("git status", 128, "index locked");
             };
         },
         [](StartReadAhead& ahead, Reads&) { return ahead.takeStatus("/repo", none).has_value(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Reads reads;
        if (c.setUp) c.setUp(reads);
        // Each case gets fresh readers and a read-ahead started in "/repo/sub", whose root reads
        // as "/repo".
        auto ahead = reads.start("/repo/sub");
        EXPECT_FALSE(c.requests(*ahead, reads));
    }
}

TEST(StartReadAhead, AStatusOfAnotherRepositoryLeavesTheReadForTheRightOne) {
    Reads reads;
    auto ahead = reads.start("/repo");
    // A request for another repository gets nullopt without using up the read kept for "/repo".
    EXPECT_EQ(ahead->takeStatus("/other", none), std::nullopt);
    EXPECT_EQ(ahead->takeStatus("/repo", none), statusWith("ahead.txt"));
}

TEST(StartReadAhead, AStatusAskedJustInTimeIsTaken) {
    Reads reads;
    auto ahead = reads.start("/repo");
    (void)ahead->takeRoot("/repo", none);
    // The read began at 0, so this is exactly at the 1000ms limit; the test shows the limit itself
    // still counts as in time.
    reads.advance(1000ms);
    EXPECT_EQ(ahead->takeStatus("/repo", none), statusWith("ahead.txt"));
}

TEST(StartReadAhead, ARequestWaitsForTheReadStillRunning) {
    Gate gate;
    Reads reads;
    reads.statusGate = &gate;
    auto ahead = reads.start("/repo");
    // Ensures the status read is held at the gate before the request is made.
    gate.awaitArrival();
    auto taken = std::async(std::launch::async, [&] { return ahead->takeStatus("/repo", none); });
    // Still blocked after 50ms: the request waits on the running read instead of giving up or
    // reading again.
    EXPECT_EQ(taken.wait_for(50ms), std::future_status::timeout);
    gate.open();
    EXPECT_EQ(taken.get(), statusWith("ahead.txt"));
}

TEST(StartReadAhead, ARequestCancelledWhileItWaitsThrowsAndStopsTheRead) {
    Gate gate;
    Reads reads;
    reads.statusGate = &gate;
    auto ahead = reads.start("/repo");
    gate.awaitArrival();
    std::stop_source cancel;
    auto taken = std::async(std::launch::async, [&] { return ahead->takeStatus("/repo", cancel.get_token()); });
    EXPECT_EQ(taken.wait_for(20ms), std::future_status::timeout);
    // Stopping the request's own token while it waits must make takeStatus throw.
    cancel.request_stop();
    EXPECT_THROW(taken.get(), core::CancellationError);
    ahead.reset();  // joins the reading thread
    // The read itself was stopped, not just abandoned by the cancelled request.
    EXPECT_TRUE(gate.stopped());
}

TEST(StartReadAhead, StoppingOrDestroyingEndsARunningRead) {
    // Each pass checks one way of ending: an explicit stop() followed by destruction, or
    // destruction alone.
    for (const bool explicitStop : {true, false}) {
        SCOPED_TRACE(explicitStop ? "stop" : "destruction");
        Gate gate;
        Reads reads;
        reads.statusGate = &gate;
        auto ahead = reads.start("/repo");
        gate.awaitArrival();
        if (explicitStop) {
            ahead->stop();
            // The request that comes afterwards reads for itself.
            EXPECT_EQ(ahead->takeStatus("/repo", none), std::nullopt);
        }
        ahead.reset();
        // In both passes the status read held at the gate was stopped.
        EXPECT_TRUE(gate.stopped());
    }
}

// The live runner, counting the status commands it runs.
class StatusCountingRunner final : public core::ProcessRunning {
public:
    // Counts every call with "status" among its arguments, then runs the command for real.
    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token stop) override {
        if (std::find(spec.arguments.begin(), spec.arguments.end(), "status") != spec.arguments.end()) ++statuses;
        return real_.run(spec, stop);
    }
    // Atomic because the read-ahead may run commands on its own thread while the test reads the
    // count.
    std::atomic<int> statuses{0};

private:
    system::PosixProcessRunner real_;
};

TEST(StartReadAhead, TheLiveClientAnswersTheStartFolderWithOneStatusLikeAPlainRead) {
    tarv::testing::TempGitRepo repo;
    repo.writeFile("sub/tracked.txt", "one\n");
    repo.commitAll("First");
    repo.writeFile("sub/tracked.txt", "two\n");
    repo.writeFile("sub/new file.txt", "new\n");
    // A client with no read-ahead gives the reference status that both starts must match.
    const auto plain = testing::liveClient(repo)->status(repo.path(), none);

    // Started at the root (whose status is read beside the root) and in a
    // folder below it.
    for (const std::string& start : {repo.path(), repo.path() + "/sub"}) {
        SCOPED_TRACE(start);
        auto runner = std::make_shared<StatusCountingRunner>();
        auto client = testing::liveClient(repo, runner);
        // Begins the read-ahead for `start` before any request is made.
        client->readAhead(start);
        EXPECT_EQ(client->repositoryRoot(start, none), repo.path());
        EXPECT_EQ(client->status(repo.path(), none), plain);
        // One status command so far: the request was answered by the read-ahead's status, not by a
        // second read.
        EXPECT_EQ(runner->statuses.load(), 1);
        // Later reads are the client's own again.
        EXPECT_EQ(client->status(repo.path(), none), plain);
        // The read-ahead's result is used up, so this status runs a command of its own.
        EXPECT_EQ(runner->statuses.load(), 2);
    }
}

}  // namespace
}  // namespace tarv::engine

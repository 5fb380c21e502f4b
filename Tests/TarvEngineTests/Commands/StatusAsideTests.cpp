// The working files a discard or an undo set aside, as a status read shows
// them: a running write's names are not changes, a stopped one's are copies
// of where they stood, and git never reads a generated name for the screen.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Support/GitScriptedRunner.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Commands/StatusAside.hpp"
#include "TarvEngineTests/Commands/RealGit.hpp"

namespace tarv::engine {
namespace {

using core::ChangeKind;
using core::FileChange;
using Recorded = RestoreJournal::Recorded;

const std::string asideA = ".tarv-aside-4242-0123456789abcdef";
const std::string asideC = "dir/.tarv-aside-4242-fedcba9876543210";
const std::string older = "old/.tarv-aside-17-00112233445566ff";

// One file of a status: its path, its kind, whether it is a copy and the
// path a record says it came from ("" for none).
struct Row {
    Row(std::string path, ChangeKind kind = ChangeKind::untracked, bool copy = false, std::string origin = {})
        : path(std::move(path)), kind(kind), copy(copy), origin(std::move(origin)) {}

    std::string path;
    ChangeKind kind;
    bool copy;
    std::string origin;

    bool operator==(const Row&) const = default;
};

std::vector<Row> rowsOf(const core::WorkingTreeStatus& status) {
    std::vector<Row> rows;
    for (const auto& file : status.files) {
        const auto origin = status.asideOrigins.find(file.path);
        rows.push_back({file.path, file.kind, file.isAsideCopy,
                        origin == status.asideOrigins.end() ? "" : origin->second});
    }
    return rows;
}

void PrintTo(const Row& row, std::ostream* out) {
    *out << "{" << row.path << " kind " << static_cast<int>(row.kind) << (row.copy ? " copy" : "")
         << (row.origin.empty() ? "" : " of " + row.origin) << "}";
}

TEST(StatusAside, SortsWhatTheRecordsNameFromTheChanges) {
    const auto file = [](std::string path, ChangeKind kind = ChangeKind::untracked) {
        return FileChange{std::move(path), std::nullopt, kind};
    };
    const Recorded runningA{{{"a.txt", asideA}}, true};
    const Recorded stoppedA{{{"a.txt", asideA}}, false};
    const Recorded stoppedFolder{{{"dir/sub", asideC}}, false};
    const Recorded runningFolder{{{"dir/sub", asideC}}, true};
    struct Case {
        const char* name;
        std::vector<FileChange> files;
        std::vector<Recorded> records;
        std::set<std::string> standing;
        std::vector<Row> expected;
    };
    const std::vector<Case> cases = {
        {"no record: a generated name is a copy of unknown origin, anywhere in a path",
         {file("a.txt", ChangeKind::modified), file(asideA), file(older + "/inner.txt"),
          file(".tarv-aside-4242-0123"), file("x.tarv-aside-4242-0123456789abcdef")},
         {},
         {},
         {{"a.txt", ChangeKind::modified}, {asideA, ChangeKind::untracked, true}, {older + "/inner.txt", ChangeKind::untracked, true},
          {".tarv-aside-4242-0123"}, {"x.tarv-aside-4242-0123456789abcdef"}}},
        {"running: its name is left out, its path too while gone and its copy stands",
         {file("a.txt", ChangeKind::deleted), file(asideA), file("b.txt", ChangeKind::modified)},
         {runningA},
         {asideA},
         {{"b.txt", ChangeKind::modified}}},
        {"running: a path whose copy went back is shown as it is",
         {file("a.txt", ChangeKind::modified)},
         {runningA},
         {"a.txt"},
         {{"a.txt", ChangeKind::modified}}},
        {"running: a folder taken aside whole, what is inside both names is left out",
         {file(asideC + "/x.txt"), file("dir/sub/y.txt", ChangeKind::deleted), file("dir/subway.txt")},
         {runningFolder},
         {asideC},
         {{"dir/subway.txt"}}},
        {"stopped: each copy names the path it came from, inside a folder too",
         {file("a.txt", ChangeKind::deleted), file(asideA), file(asideC + "/x/y.txt")},
         {stoppedA, stoppedFolder},
         {asideA},
         {{"a.txt", ChangeKind::deleted}, {asideA, ChangeKind::untracked, true, "a.txt"},
          {asideC + "/x/y.txt", ChangeKind::untracked, true, "dir/sub/x/y.txt"}}},
        {"a write seen running by one look and stopped by the other is running",
         {file(asideA)},
         {stoppedA, runningA},
         {asideA},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        core::WorkingTreeStatus status{.files = c.files};
        StatusAside::apply(status, c.records, [&](const std::string& path) { return c.standing.contains(path); });
        EXPECT_EQ(rowsOf(status), c.expected);
    }
}

struct StatusAsideRealTest : ::testing::Test {
    tarv::testing::TempGitRepo repo;
    GitReadCommands reads{testing::realExecutor(repo)};
    testing::DiskFiles files;
    std::string gitDirectory = repo.path() + "/.git";

    void SetUp() override {
        repo.writeFile("a.txt", "a\n");
        repo.writeFile("b.txt", "b\n");
        repo.writeFile("dir/c.txt", "c\n");
        repo.commitAll("base");
        repo.writeFile("b.txt", "b changed\n");
        repo.writeFile(older, "left by an older program\n");
    }

    // A discard of a.txt and dir/c.txt that recorded both names and moved
    // a.txt aside so far.
    void beginDiscard(RestoreJournal& journal) {
        journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/1-abcdef0", {"a.txt", "dir/c.txt"}});
        journal.recordSetAside({{"a.txt", asideA}, {"dir/c.txt", asideC}});
        ASSERT_EQ(::rename((repo.path() + "/a.txt").c_str(), (repo.path() + "/" + asideA).c_str()), 0);
    }
};

TEST_F(StatusAsideRealTest, ARunningWritesNamesAreNoChanges) {
    RestoreJournal journal{gitDirectory};
    beginDiscard(journal);
    EXPECT_EQ(rowsOf(reads.status(repo.path(), files, {})),
              (std::vector<Row>{{"b.txt", ChangeKind::modified}, {older, ChangeKind::untracked, true}}));
    journal.end();
}

TEST_F(StatusAsideRealTest, AStoppedWritesCopiesShowWhereTheyCameFrom) {
    {
        RestoreJournal journal{gitDirectory};
        beginDiscard(journal);
        journal.leave();
    }
    EXPECT_EQ(rowsOf(reads.status(repo.path(), files, {})),
              (std::vector<Row>{{asideA, ChangeKind::untracked, true, "a.txt"},
                                {"a.txt", ChangeKind::deleted},
                                {"b.txt", ChangeKind::modified},
                                {older, ChangeKind::untracked, true}}));
}

// A program that began the discard of StatusAsideRealTest (in a process of
// its own), set a.txt aside and was then killed there (SIGKILL); with
// `leaving`, a process it started (as its git) goes on holding the
// record's mark until `letGo`.
class KilledWriter {
public:
    KilledWriter(const std::string& repository, bool leaving) {
        int ready[2];
        EXPECT_EQ(::pipe2(ready, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(gate_, O_CLOEXEC), 0);
        const pid_t writer = ::fork();
        if (writer == 0) {
            ::close(ready[0]);
            pid_t left = 0;
            try {
                RestoreJournal journal{repository + "/.git"};
                journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/1-abcdef0",
                               {"a.txt", "dir/c.txt"}});
                journal.recordSetAside({{"a.txt", asideA}, {"dir/c.txt", asideC}});
                if (::rename((repository + "/a.txt").c_str(), (repository + "/" + asideA).c_str()) != 0) ::_exit(1);
                if (leaving && (left = ::fork()) == 0) {
                    // Holds the mark (inherited) until the gate closes.
                    ::close(gate_[1]);
                    char byte = 0;
                    [[maybe_unused]] const auto got = ::read(gate_[0], &byte, 1);
                    ::_exit(0);
                }
            } catch (...) {
                ::_exit(1);
            }
            [[maybe_unused]] const auto told = ::write(ready[1], &left, sizeof left);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        ::close(gate_[0]);
        EXPECT_EQ(::read(ready[0], &left_, sizeof left_), static_cast<ssize_t>(sizeof left_));
        ::close(ready[0]);
        EXPECT_EQ(::kill(writer, SIGKILL), 0);
        int status = 0;
        EXPECT_EQ(::waitpid(writer, &status, 0), writer);
        EXPECT_TRUE(WIFSIGNALED(status));
        if (left_ > 0) ended_ = static_cast<int>(::syscall(SYS_pidfd_open, left_, 0));
    }
    ~KilledWriter() { letGo(); }

    // Lets the process left go, and waits for it to end (a minute at most).
    void letGo() {
        if (gate_[1] >= 0) ::close(gate_[1]);
        gate_[1] = -1;
        if (ended_ < 0) return;
        pollfd end{ended_, POLLIN, 0};
        EXPECT_EQ(::poll(&end, 1, 60'000), 1) << "the process left did not end";
        ::close(ended_);
        ended_ = -1;
    }

private:
    int gate_[2] = {-1, -1};
    pid_t left_ = 0;
    int ended_ = -1;
};

// After a kill, the copies the stopped write left stay listed, each with
// the path it came from, whoever holds the record's mark now: nobody, a
// git the killed program left running, or a start settling the record.
TEST_F(StatusAsideRealTest, AKilledWritesCopiesStayListedWhoeverHoldsItsMark) {
    const std::vector<Row> listed = {{asideA, ChangeKind::untracked, true, "a.txt"},
                                     {"a.txt", ChangeKind::deleted},
                                     {"b.txt", ChangeKind::modified},
                                     {older, ChangeKind::untracked, true}};
    {
        SCOPED_TRACE("a git it left holds the mark");
        KilledWriter writer(repo.path(), true);
        EXPECT_FALSE(RestoreJournal::recorded(gitDirectory).running);
        EXPECT_EQ(rowsOf(reads.status(repo.path(), files, {})), listed);
        writer.letGo();
    }
    SCOPED_TRACE("nobody holds the mark");
    EXPECT_EQ(rowsOf(reads.status(repo.path(), files, {})), listed);
    SCOPED_TRACE("a start settles the record");
    std::vector<Row> whileSettled;
    const auto offered = RestoreJournal{gitDirectory}.left([&](core::UnfinishedRestore&) {
        whileSettled = rowsOf(reads.status(repo.path(), files, {}));
        return false;
    });
    EXPECT_EQ(offered, std::nullopt);
    EXPECT_EQ(whileSettled, listed);
}

// Whatever stands at a generated name (a FIFO that git would wait on, a
// link to anywhere), the diff of it is refused before any git runs.
TEST(StatusAsideDiff, NoGitRunsOnAGeneratedName) {
    auto runner = std::make_shared<tarv::testing::GitScriptedRunner>();
    const GitReadCommands reads{GitExecutor{runner, GitInstallation{"/opt/git", core::GitVersion{2, 39, 5}}}};
    const std::vector<FileChange> copies = {
        {asideA, std::nullopt, ChangeKind::untracked},
        {older + "/inner.txt", std::nullopt, ChangeKind::untracked},
        {"plain.txt", std::nullopt, ChangeKind::untracked, false, true, false, false, true},
        {"moved.txt", asideA, ChangeKind::renamed, true, false},
    };
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.path);
        try {
            reads.diff("/repo", copy, {});
            ADD_FAILURE() << "read";
        } catch (const core::GitError& error) {
            // Said as a sentence in both languages, naming the copy.
            const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
            ASSERT_NE(refused, nullptr) << error.description();
            EXPECT_EQ(refused->englishMessage,
                      "It is a copy that an interrupted discard or undo kept aside; git does not read it: " + copy.path);
            EXPECT_EQ(refused->message,
                      "Es una copia que guardó aparte un descarte o un deshacer interrumpido; git no la lee: " +
                          copy.path);
        }
    }
    EXPECT_TRUE(runner->specs().empty());
    reads.diff("/repo", {"plain.txt", std::nullopt, ChangeKind::untracked}, {});
    EXPECT_EQ(runner->specs().size(), 1u);
}

}  // namespace
}  // namespace tarv::engine

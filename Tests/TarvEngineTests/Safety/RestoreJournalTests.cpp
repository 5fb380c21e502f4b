// The record of a discard or undo in progress: found again only when nobody
// holds its owner mark any more, and only when it is a record of ours.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Safety/MarkHolders.hpp"
#include "TarvEngine/Safety/OwnerMark.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {
namespace {

namespace fs = std::filesystem;

// A program that began `restore` in `gitDirectory` and still runs (a child
// process, holding the owner mark the way the program would), until
// `finish` ends it the way a kill would: nothing of it is undone.
class RunningProgram {
public:
    RunningProgram(const std::string& gitDirectory, const core::UnfinishedRestore& restore) {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(hold_) != 0) throw std::runtime_error("pipe");
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(hold_[1]);
            RestoreJournal journal{gitDirectory};
            try {
                journal.begin(restore);
            } catch (...) {
                ::_exit(1);
            }
            char byte = 'r';
            [[maybe_unused]] const auto told = ::write(ready[1], &byte, 1);
            // Runs until the test lets it end; ends without unwinding.
            [[maybe_unused]] const auto got = ::read(hold_[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(hold_[0]);
        char byte = 0;
        began_ = ::read(ready[0], &byte, 1) == 1;
        ::close(ready[0]);
    }
    ~RunningProgram() { finish(); }

    bool began() const { return began_; }
    void finish() {
        if (pid_ <= 0) return;
        ::close(hold_[1]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    int hold_[2] = {-1, -1};
    bool began_ = false;
};

TEST(RestoreJournal, IsFoundOnlyWhenItsProgramIsGoneAndItIsARecord) {
    const core::UnfinishedRestore restore{core::UnfinishedRestore::Step::undo, "refs/tarv/snapshots/1-abcdef0",
                                          {"a.txt", "dir/b c.txt"}};
    struct Case {
        const char* name;
        std::function<void(const std::string& record)> after;
        bool found;
    };
    const Case cases[] = {
        {"its journal gone without an end", [](const std::string&) {}, true},
        {"ended", [](const std::string& record) { fs::remove(record); }, false},
        {"a link to a record", [](const std::string& record) {
             fs::rename(record, record + ".real");
             fs::create_symlink(record + ".real", record);
         }, false},
        {"a FIFO in its place (never waited on)", [](const std::string& record) {
             fs::remove(record);
             ASSERT_EQ(::mkfifo(record.c_str(), 0600), 0);
         }, false},
        {"a record past the bound", [](const std::string& record) {
             std::ofstream(record, std::ios::app) << std::string(RestoreJournal::maximumBytes, 'a');
         }, false},
        {"not a record", [](const std::string& record) { std::ofstream(record, std::ios::trunc) << "anything\n"; },
         false},
        // As root a file given to another uid stands for a group member's
        // record planted in a shared repository; it is left as it is.
        {"another user's", [](const std::string& record) {
             if (::geteuid() == 0) {
                 ASSERT_EQ(::chown(record.c_str(), 54321, 54321), 0);
             } else {
                 fs::remove(record);
             }
         }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        const std::string record = repo.path() + "/.git/" + std::string(RestoreJournal::fileName);
        {
            RestoreJournal journal{repo.path() + "/.git"};
            journal.begin(restore);
            EXPECT_EQ(fs::status(record).permissions() & fs::perms::all,
                      fs::perms::owner_read | fs::perms::owner_write);
            EXPECT_EQ(RestoreJournal{repo.path() + "/.git"}.left(), std::nullopt) << "while it runs";
        }
        c.after(record);
        const auto found = RestoreJournal{repo.path() + "/.git"}.left();
        if (c.found) {
            EXPECT_EQ(found, restore);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

// Another program's record is not one left behind while that program runs,
// nor can a discard or undo begin over it then; once the program is gone
// (killed: its mark stays, held by nobody) it is found, and a new one may
// begin.
TEST(RestoreJournal, AnotherProgramsRecordIsFoundOnceItsProgramIsGone) {
    const core::UnfinishedRestore restore{core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/2-abcdef0",
                                          {"a.txt"}};
    tarv::testing::TempGitRepo repo;
    const std::string gitDirectory = repo.path() + "/.git";
    RunningProgram other(gitDirectory, restore);
    ASSERT_TRUE(other.began());
    EXPECT_EQ(RestoreJournal{gitDirectory}.left(), std::nullopt);
    RestoreJournal mine{gitDirectory};
    EXPECT_THROW(mine.begin(restore), core::GitError);

    other.finish();
    EXPECT_TRUE(fs::exists(gitDirectory + "/" + std::string(RestoreJournal::ownerName)));
    EXPECT_EQ(RestoreJournal{gitDirectory}.left(), restore);
    mine.begin(restore);
    mine.end();
    EXPECT_EQ(RestoreJournal{gitDirectory}.left(), std::nullopt);
}

// A program killed between creating the record's owner mark and writing it
// (or whose disk was full then) leaves it empty beside a record. While its
// maker is there the mark is one being made: nothing takes it over. Once
// its maker is gone it holds nothing: the record's copies are no running
// write's, the record is found and settled, and the next discard begins.
TEST(RestoreJournal, AnEmptyMarkItsMakerLeftHoldsNothing) {
    tarv::testing::TempGitRepo repo;
    const std::string gitDirectory = repo.path() + "/.git";
    const std::string mark = gitDirectory + "/" + std::string(RestoreJournal::ownerName);
    const core::UnfinishedRestore restore{core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/3-abcdef0",
                                          {"a.txt"}};
    const core::AsideCopy copy{"a.txt", ".tarv-aside-12-0123456789abcdef"};
    {
        RestoreJournal journal{gitDirectory};
        journal.begin(restore);
        journal.recordSetAside({copy});
        journal.leave();
    }
    ASSERT_FALSE(fs::exists(mark));
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    const pid_t maker = ::fork();
    if (maker == 0) {
        if (::open(mark.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW, 0666) < 0) ::_exit(1);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(gate[0], &byte, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    // The mark is there once its maker has it open.
    pid_t seen = 0;
    for (const auto& holder : MarkHolders::of(mark)) seen = holder.pid;
    while (seen != maker) {
        int status = 0;
        ASSERT_EQ(::waitpid(maker, &status, WNOHANG), 0) << "the maker ended before it made the mark";
        std::this_thread::yield();
        for (const auto& holder : MarkHolders::of(mark)) seen = holder.pid;
    }
    EXPECT_FALSE(OwnerMark::takeOver(mark).has_value()) << "a mark being made";
    EXPECT_EQ(RestoreJournal{gitDirectory}.left(), std::nullopt) << "a mark being made";

    ASSERT_EQ(::kill(maker, SIGKILL), 0);
    ::close(gate[1]);
    ASSERT_EQ(::waitpid(maker, nullptr, 0), maker);
    ASSERT_EQ(fs::file_size(mark), 0u);
    const auto recorded = RestoreJournal::recorded(gitDirectory);
    EXPECT_FALSE(recorded.running);
    EXPECT_EQ(recorded.setAside, std::vector{copy});
    const auto found = RestoreJournal{gitDirectory}.left();
    ASSERT_TRUE(found);
    EXPECT_EQ(found->paths, restore.paths);
    EXPECT_EQ(found->setAside, std::vector{copy});
    RestoreJournal next{gitDirectory};
    EXPECT_NO_THROW(next.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/4-abcdef0", {"b.txt"}}));
    EXPECT_TRUE(RestoreJournal::recorded(gitDirectory).running);
    next.end();
}

// The names files are set aside under are in the record before they move,
// each with its own path; a record written before names were kept is still
// read, and a name that is not of ours in its path's folder is never taken.
TEST(RestoreJournal, KeepsEachSetAsideNameWithItsPath) {
    const std::string ours = ".tarv-aside-12-0123456789abcdef";
    const std::string header = "tarv restore in progress 2\ndiscard\n1\nrefs/tarv/snapshots/1-abcdef0\n";
    const std::string paths = std::string("a.txt\0sub/b.txt\0", 16) + std::string(1, '\0');
    struct Case {
        const char* name;
        std::string bytes;  // what the file holds; empty: written by the journal
        std::vector<std::string> paths;
        std::vector<core::UnfinishedRestore::SetAside> setAside;
    };
    const std::vector<Case> cases = {
        {"recorded by the journal", "", {"a.txt", "sub/b.txt"},
         {{"a.txt", ours}, {"sub/b.txt", "sub/" + ours}}},
        {"of the second form", header + paths + "a.txt" + '\0' + ours + '\0', {"a.txt", "sub/b.txt"},
         {{"a.txt", ours}}},
        {"of the first form, with no names",
         std::string("tarv restore in progress 1\ndiscard\n1\nrefs/tarv/snapshots/1-abcdef0\na.txt\0", 73),
         {"a.txt"}, {}},
        {"a name in another folder than its path", header + paths + "a.txt" + '\0' + "sub/" + ours + '\0',
         {"a.txt", "sub/b.txt"}, {}},
        {"a name not of ours", header + paths + "a.txt" + '\0' + "a.txt.orig" + '\0', {"a.txt", "sub/b.txt"}, {}},
        {"a path without its name", header + paths + "a.txt" + '\0', {"a.txt", "sub/b.txt"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        const std::string gitDirectory = repo.path() + "/.git";
        {
            RestoreJournal journal{gitDirectory};
            journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/1-abcdef0", c.paths});
            if (c.bytes.empty()) {
                journal.recordSetAside({c.setAside.front()});
                journal.recordSetAside({c.setAside.back()});
            }
        }
        if (!c.bytes.empty()) {
            std::ofstream(gitDirectory + "/" + std::string(RestoreJournal::fileName), std::ios::trunc) << c.bytes;
        }
        const auto found = RestoreJournal{gitDirectory}.left();
        ASSERT_TRUE(found);
        EXPECT_EQ(found->paths, c.paths);
        EXPECT_EQ(found->setAside, c.setAside);
    }
}

// The record names the recovery points the write made besides its own as
// each is made; a write that ends with copies left beside their files
// leaves a record naming only those (for the list to show what they are),
// which the next write keeps naming, and which asks nothing of a start.
TEST(RestoreJournal, KeepsThePointsItMadeAndNamesTheCopiesThatStay) {
    tarv::testing::TempGitRepo repo;
    const std::string gitDirectory = repo.path() + "/.git";
    const std::string ours = ".tarv-aside-12-0123456789abcdef";
    const core::AsideCopy copy{"a.txt", ours};
    {
        RestoreJournal journal{gitDirectory};
        journal.begin({core::UnfinishedRestore::Step::discard, "refs/tarv/snapshots/1-abcdef0", {"a.txt"}});
        journal.recordKept("refs/tarv/snapshots/1-1234567");
        journal.recordSetAside({copy});
        const auto running = RestoreJournal::recorded(gitDirectory);
        EXPECT_TRUE(running.running);
        EXPECT_EQ(running.setAside, std::vector{copy});
        journal.end({copy});
    }
    const auto left = RestoreJournal::recorded(gitDirectory);
    EXPECT_FALSE(left.running);
    EXPECT_EQ(left.setAside, std::vector{copy});
    const auto found = RestoreJournal{gitDirectory}.left();
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->onlyCopies);
    EXPECT_EQ(found->kept, std::vector<std::string>{"refs/tarv/snapshots/1-1234567"});

    // A later write that leaves nothing keeps naming the earlier copies.
    {
        RestoreJournal journal{gitDirectory};
        journal.begin({core::UnfinishedRestore::Step::undo, "refs/tarv/snapshots/1-abcdef0", {"b.txt"}});
        journal.end();
    }
    EXPECT_EQ(RestoreJournal::recorded(gitDirectory).setAside, std::vector{copy});
    // A settling that finds none of them left takes the record away.
    RestoreJournal{gitDirectory}.keepCopies(core::UnfinishedRestore{});
    EXPECT_FALSE(fs::exists(gitDirectory + "/" + std::string(RestoreJournal::fileName)));
}

}  // namespace
}  // namespace tarv::engine

// The files a discard or an undo sets aside before it writes: each name is
// in the write's record before the file moves, so that a program killed at
// any step leaves the next start enough to put every file back exactly where
// it stood; what stands at a name is read by the program alone, and only a
// regular file or a link; a folder where HEAD has a file (or the reverse) is
// discarded like any change; and what another program writes meanwhile goes
// into a recovery point of its own, never into the user's.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/RepoClientSync.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngineTests/Service/AsideLooks.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/ScriptedGit.hpp"

namespace tarv::engine {
namespace {

using namespace testing::scripted;
using testing::asideNames;
using testing::heldAt;
using tarv::testing::processEnds;
using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
const std::stop_token none;

// Two tracked files of the same bytes in one folder and an untracked one
// beside them, all changed: a start that matched files by folder and bytes
// put them back as one.
void makeLikeFiles(TempGitRepo& repo) {
    repo.writeFile("sub/a.txt", "a committed\n");
    repo.writeFile("sub/b.txt", "b committed\n");
    repo.commitAll("base");
    repo.writeFile("sub/a.txt", "same\n");
    repo.writeFile("sub/b.txt", "same\n");
    repo.writeFile("sub/u.txt", "same\n");
}

TEST(SetAside, AKilledDiscardIsSettledAtTheNextStartFileByFile) {
    struct Case {
        const char* name;
        std::string when;
        bool afterGit;
        // What the folder holds once the next start settled it.
        std::string a, b;
        std::optional<std::string> u;
    };
    const std::vector<Case> cases = {
        {"killed with every file set aside, before git wrote", setAsideNow, false, "same\n", "same\n", "same\n"},
        // The untracked file's copy goes back where nothing stands: the
        // start cannot tell the discard was done with it.
        {"killed once git wrote HEAD's versions, before the copies went", headWritten, true, "a committed\n",
         "b committed\n", "same\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeLikeFiles(repo);
        const auto client = scriptedClient(repo, c.when, 1, pauseThere(repo), c.afterGit);
        const auto files = client->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 3u);
        killedAtPause(repo, [&] { client->discard(repo.path(), files, none); });
        ASSERT_FALSE(asideNames(repo).empty()) << "the kill came while files were aside";

        const auto found = testing::liveClient(repo)->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->leftAside, std::vector<core::AsideCopy>{});
        EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
        EXPECT_EQ(repo.readFile("sub/a.txt"), c.a);
        EXPECT_EQ(repo.readFile("sub/b.txt"), c.b);
        EXPECT_EQ(repo.exists("sub/u.txt") ? std::optional(repo.readFile("sub/u.txt")) : std::nullopt, c.u);
        // Every change is in the recovery point, whatever was written.
        EXPECT_EQ(heldAt(repo, found->reference, "sub/a.txt"), "same\n");
        EXPECT_EQ(heldAt(repo, found->reference, "sub/u.txt"), "same\n");
    }
}

// A kill while the undo has files aside: the next start puts each back (the
// undo had written nothing yet), and nothing of ours is left to commit.
TEST(SetAside, AKilledUndoIsSettledAtTheNextStart) {
    TempGitRepo repo;
    makeLikeFiles(repo);
    const auto plain = testing::liveClient(repo);
    const std::string reference = plain->discard(repo.path(), plain->status(repo.path(), none).files, none);
    ASSERT_EQ(repo.readFile("sub/a.txt"), "a committed\n");

    const auto client = scriptedClient(repo, undoSetAside, 1, pauseThere(repo));
    killedAtPause(repo, [&] {
        client->restoreSnapshot(repo.path(), reference, {"sub/a.txt", "sub/b.txt", "sub/u.txt"}, none);
    });
    ASSERT_FALSE(asideNames(repo).empty()) << "the kill came while files were aside";

    const auto found = testing::liveClient(repo)->unfinishedRestore(repo.path(), none);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->step, core::UnfinishedRestore::Step::undo);
    EXPECT_EQ(found->leftAside, std::vector<core::AsideCopy>{});
    EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
    EXPECT_EQ(repo.readFile("sub/a.txt"), "a committed\n");
    EXPECT_EQ(repo.readFile("sub/b.txt"), "b committed\n");
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
}

// Whatever another program puts at a name of ours is never read through:
// a FIFO makes nothing wait and stays where it was put, named with its
// file; a link is read as a link (never the file it names) and kept as one.
// Either way the discard goes on: what the user discarded is in its
// recovery point.
TEST(SetAside, WhatIsPutAtANameOfOursIsNeverReadThrough) {
    struct Case {
        const char* name;
        std::string put;  // a shell command run on "$f", the name
        bool stays;       // left standing at the name, and named
    };
    const std::vector<Case> cases = {
        {"a FIFO", "rm \"$f\" && mkfifo \"$f\"", true},
        {"a link to a secret file", "rm \"$f\" && ln -s \"$SECRET\" \"$f\"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "a working\n");
        const std::string secret = repo.home() + "/secret";
        std::ofstream(secret) << "secret bytes\n";
        const std::string secretId = repo.git({"hash-object", "--no-filters", secret});
        const auto client = scriptedClient(
            repo, setAsideNow, 1, "SECRET='" + secret + "'; for f in .tarv-aside-*; do " + c.put + "; done");
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            client->discard(repo.path(), client->status(repo.path(), none).files, none);
        } catch (const core::DiscardMetOtherWrites& said) {
            met = said;
        }
        ASSERT_TRUE(met) << "what stood at the name is said";
        EXPECT_EQ(repo.readFile("a.txt"), "a committed\n");
        EXPECT_NE(repo.run({"cat-file", "-e", secretId.substr(0, secretId.find('\n'))}).exitCode, 0)
            << "the secret's bytes are in no object";
        const auto names = asideNames(repo);
        if (c.stays) {
            ASSERT_EQ(names.size(), 1u) << "left standing";
            EXPECT_EQ(met->leftAside, (std::vector<core::AsideCopy>{{"a.txt", names.front()}}));
        } else {
            EXPECT_EQ(met->kept, std::vector<std::string>{"a.txt"});
            EXPECT_TRUE(names.empty());
        }
    }
}

// A file where HEAD has a folder, and a folder where HEAD has a file, are
// discarded like any change: no word of another program, HEAD's version in
// place, the user's in the recovery point.
TEST(SetAside, AFolderThatBecameAFileAndTheReverseAreDiscarded) {
    TempGitRepo repo;
    repo.writeFile("df/in.txt", "in committed\n");
    repo.writeFile("fd", "fd committed\n");
    repo.writeFile("m.txt", "m committed\n");
    repo.commitAll("base");
    fs::remove_all(repo.path() + "/df");
    repo.writeFile("df", "now a file\n");
    fs::remove(repo.path() + "/fd");
    repo.writeFile("fd/x.txt", "now a folder\n");
    repo.writeFile("m.txt", "m working\n");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;

    std::string reference;
    EXPECT_NO_THROW(reference = client->discard(repo.path(), files, none));
    EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=all"}), "");
    EXPECT_EQ(repo.readFile("df/in.txt"), "in committed\n");
    EXPECT_EQ(repo.readFile("fd"), "fd committed\n");
    EXPECT_EQ(repo.readFile("m.txt"), "m committed\n");
    EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
    EXPECT_EQ(heldAt(repo, reference, "df"), "now a file\n");
    EXPECT_EQ(heldAt(repo, reference, "fd/x.txt"), "now a folder\n");
}

// What another program writes into a folder that gives way to HEAD's file
// while the discard runs was never shown: the folder stays where it is with
// all it holds, and is named.
TEST(SetAside, WhatIsWrittenIntoAFolderThatGivesWayStays) {
    TempGitRepo repo;
    repo.writeFile("fd", "fd committed\n");
    repo.commitAll("base");
    fs::remove(repo.path() + "/fd");
    repo.writeFile("fd/x.txt", "now a folder\n");
    const auto client = scriptedClient(repo, snapshotMade, 1, "echo later > fd/y.txt");
    try {
        client->discard(repo.path(), client->status(repo.path(), none).files, none);
        ADD_FAILURE() << "the other program's file was not said";
    } catch (const core::DiscardMetOtherWrites& met) {
        EXPECT_EQ(met.standing, (std::vector<std::string>{"fd", "fd/x.txt"}));
        EXPECT_EQ(heldAt(repo, met.snapshot, "fd/x.txt"), "now a folder\n");
    }
    EXPECT_EQ(repo.readFile("fd/x.txt"), "now a folder\n");
    EXPECT_EQ(repo.readFile("fd/y.txt"), "later\n");
    EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
}

// The discard holds the index's lock as git does: another program's add
// while it runs is refused (as a second git is), and the discard writes
// HEAD's version; a file that program made again once the discard had taken
// it is left and named, with the recovery point that holds the user's.
TEST(SetAside, AnotherProgramsAddDecidesNothingTheDiscardWrites) {
    struct Case {
        const char* name;
        std::string when;
        std::string action;
        std::string fileAfter;
        std::vector<std::string> replaced;
    };
    const std::vector<Case> cases = {
        {"an add of the working version before the discard takes it", snapshotMade,
         "! \"$G\" add f1 2>/dev/null", "f1 committed\n", {}},
        {"a new file, its add refused, once the discard took it", beforeCheckout,
         "echo outside >> f1 && ! \"$G\" add f1 2>/dev/null", "outside\n", {"f1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("f1", "f1 committed\n");
        repo.commitAll("base");
        repo.writeFile("f1", "f1 working\n");
        const auto client = scriptedClient(repo, c.when, 1, c.action);
        std::vector<std::string> replaced;
        std::string reference;
        try {
            reference = client->discard(repo.path(), client->status(repo.path(), none).files, none);
        } catch (const core::DiscardMetOtherWrites& met) {
            EXPECT_EQ(met.standing, met.replaced) << "what that program wrote stands";
            replaced = met.replaced;
            reference = met.snapshot;
        }
        EXPECT_EQ(repo.readFile("f1"), c.fileAfter);
        EXPECT_EQ(replaced, c.replaced);
        EXPECT_EQ(heldAt(repo, reference, "f1"), "f1 working\n") << "the user's version is kept";
        EXPECT_EQ(repo.run({"diff", "--cached", "--quiet"}).exitCode, 0) << "nothing staged";
        if (c.replaced.empty()) {
            EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
        }
    }
}

}  // namespace
}  // namespace tarv::engine

// How a discard ends, told from what it finds in the index and the files,
// never from the step it reached: the program killed alone while its git's
// keeper finishes the index; another program's write where the discard had
// taken the user's file (its version then only in the recovery point,
// which the words name and `u` brings back); a folder another program makes
// where the discard took a file (never removed unread); a full disk; hard
// links; a SHA-256 repository without a commit; a repository inside this
// one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"
#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvEngineTests/Service/AsideLooks.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"
#include "TarvEngineTests/Service/ScriptedGit.hpp"

namespace tarv::engine {
namespace {

using namespace testing::scripted;
using testing::asideNames;
using testing::heldAt;
using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
const std::stop_token none;
const std::vector<std::string> noPaths;

// The git that writes the user's index from the discard's copy of it, with
// nothing to write in the working tree (its keeper puts the copy in place).
const std::string indexOnlyWrite =
    "case \"$*\" in *\\ update-index\\ -z\\ --index-info) case \"$GIT_INDEX_FILE\" in *tarv-commit-index-*) "
    "true;; *) false;; esac;; *) false;; esac";

// The action that holds the program's git there until the test lets it go
// on; then that git runs as it would have.
std::string holdThere(const TempGitRepo& repo) {
    return "echo $$ > '" + repo.home() + "/paused.new' && mv '" + repo.home() + "/paused.new' '" + repo.home() +
           "/paused' && while [ ! -e '" + repo.home() + "/go' ]; do sleep 0.01; done";
}

// Runs `write` in a program of its own and kills that program alone (as a
// closed terminal does) once its git is held; the git then runs to its end
// under its keeper. Returns once that git has ended; false when the program
// ended without its git coming to the step.
bool killedAloneThere(const TempGitRepo& repo, const std::function<void()>& write) {
    const std::string paused = repo.home() + "/paused";
    fs::remove(paused);
    fs::remove(repo.home() + "/go");
    const pid_t program = ::fork();
    if (program < 0) return false;
    if (program == 0) {
        try {
            write();
        } catch (...) {
        }
        ::_exit(0);
    }
    // Until the git is held there, or the program ended without it.
    while (!fs::exists(paused)) {
        if (::waitpid(program, nullptr, WNOHANG) == program) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    pid_t git = 0;
    std::ifstream(paused) >> git;
    std::ofstream(repo.home() + "/go").put('\n');
    return git > 0 && tarv::testing::processEnds(git);
}

// What `git status --porcelain` says, untracked files each on its own.
std::string statusOf(const TempGitRepo& repo) {
    return repo.git({"status", "--porcelain", "--untracked-files=all"});
}

// Files whose index entries lack their stat data (git's own refresh not
// run): what a plain `git diff-files` lists.
std::string staleInIndex(const TempGitRepo& repo) { return repo.git({"diff-files", "--name-only"}); }

TEST(DiscardEndings, AStartAfterTheProgramAloneWasKilledTellsWhatTheKeeperFinished) {
    struct Case {
        const char* name;
        std::string when;
        // What the next start finds discarded, and as the user left it.
        std::vector<std::string> done;
        std::vector<std::string> untouched;
        std::string statusAfterStart;
    };
    const std::vector<Case> cases = {
        {"a staged new file, killed before git writes the index", indexOnlyWrite, {"n.txt"}, {}, ""},
        {"a staged new file beside an untracked one", indexOnlyWrite, {"n.txt"}, {"u.txt"}, "?? u.txt\n"},
        {"a staged change, killed before git writes HEAD's file", headWritten, {"a.txt"}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("base");
        const std::string before = statusOf(repo);
        if (c.done.front() == "n.txt") {
            repo.writeFile("n.txt", "new\n");
            repo.git({"add", "n.txt"});
        } else {
            repo.writeFile("a.txt", "a staged\n");
            repo.git({"add", "a.txt"});
            repo.writeFile("a.txt", "a working\n");
        }
        if (!c.untouched.empty()) repo.writeFile("u.txt", "untracked\n");
        const std::string changed = statusOf(repo);
        const auto client = scriptedClient(repo, c.when, 1, holdThere(repo));
        const auto files = client->status(repo.path(), none).files;
        ASSERT_TRUE(killedAloneThere(repo, [&] { client->discard(repo.path(), files, none); }))
            << "the program's git came to the step";

        const auto start = testing::liveClient(repo);
        const auto found = start->unfinishedRestore(repo.path(), none);
        ASSERT_TRUE(found);
        EXPECT_EQ(found->done, c.done) << "what the keeper finished counts as done";
        EXPECT_EQ(found->untouched, c.untouched);
        EXPECT_EQ(found->othersStanding, noPaths);
        EXPECT_EQ(found->replaced, noPaths);
        EXPECT_EQ(asideNames(repo), noPaths);
        EXPECT_EQ(statusOf(repo), c.statusAfterStart);
        EXPECT_EQ(staleInIndex(repo), "");

        // `u` undoes that discard: the staged version and the working file
        // come back as they were.
        const auto undone = start->restoreSnapshot(repo.path(), found->reference, found->done, none);
        EXPECT_EQ(undone.standingPaths, noPaths);
        EXPECT_EQ(statusOf(repo), changed);
        EXPECT_EQ(asideNames(repo), noPaths);
    }
}

TEST(DiscardEndings, TheUsersVersionOverwrittenOnceTakenIsNamedAndUndone) {
    struct Case {
        const char* name;
        std::string when;
        std::string act;  // another program's, in the repository
        std::string path;
        std::string theirs;
    };
    const std::vector<Case> cases = {
        {"an append once the file was taken", setAsideNow, "echo outside >> f", "f", "outside\n"},
        {"an editor's save (a new file renamed over it) before git writes", beforeCheckout,
         "printf 'saved\\n' > .f.swp && mv .f.swp f", "f", "saved\n"},
        {"an untracked file made again once taken", setAsideNow, "echo outside > u", "u", "outside\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("f", "f committed\n");
        repo.commitAll("base");
        repo.writeFile("f", "f working\n");
        repo.writeFile("u", "u untracked\n");
        const std::string mine = repo.readFile(c.path);
        const auto client = scriptedClient(repo, c.when, 1, c.act);
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            client->discard(repo.path(), client->status(repo.path(), none).files, none);
        } catch (const core::DiscardMetOtherWrites& said) {
            met = said;
        }
        ASSERT_TRUE(met) << "no plain success";
        EXPECT_EQ(met->replaced, std::vector<std::string>{c.path});
        EXPECT_EQ(met->standing, std::vector<std::string>{c.path}) << "what the other program wrote stands";
        EXPECT_EQ(repo.readFile(c.path), c.theirs) << "what the other program wrote stands";
        EXPECT_EQ(heldAt(repo, met->snapshot, c.path), mine) << "the user's version is in the named point";
        EXPECT_EQ(asideNames(repo), noPaths);

        // `u` brings the user's version back, keeping first what stood.
        const auto undone = testing::liveClient(repo)->restoreSnapshot(repo.path(), met->snapshot, {"f", "u"}, none);
        EXPECT_EQ(repo.readFile(c.path), mine);
        ASSERT_TRUE(undone.keptEdits);
        EXPECT_EQ(heldAt(repo, *undone.keptEdits, c.path), c.theirs);
        EXPECT_EQ(asideNames(repo), noPaths);
    }
}

// A file where HEAD has a folder goes aside; a folder another program makes
// there meanwhile is never read by the discard, so nothing of it goes.
TEST(DiscardEndings, AFolderMadeWhereTheDiscardTookAFileStays) {
    struct Case {
        const char* name;
        bool added;
    };
    const std::vector<Case> cases = {
        {"an untracked file where HEAD has a folder", false},
        {"an added file where HEAD has a folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("d/in.txt", "in committed\n");
        repo.commitAll("base");
        fs::remove_all(repo.path() + "/d");
        repo.writeFile("d", "mine\n");
        if (c.added) {
            repo.git({"rm", "-q", "--cached", "d/in.txt"});
            repo.git({"add", "d"});
        }
        const auto client = scriptedClient(repo, setAsideNow, 1, "mkdir d && echo other > d/x");
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            client->discard(repo.path(), client->status(repo.path(), none).files, none);
        } catch (const core::DiscardMetOtherWrites& said) {
            met = said;
        }
        EXPECT_EQ(repo.readFile("d/x"), "other\n") << "what the other program made is still there";
        EXPECT_EQ(repo.readFile("d/in.txt"), "in committed\n");
        ASSERT_TRUE(met) << "what appeared is named";
        EXPECT_EQ(met->replaced, std::vector<std::string>{"d"});
        EXPECT_EQ(heldAt(repo, met->snapshot, "d"), "mine\n");
        EXPECT_EQ(asideNames(repo), noPaths);
        EXPECT_EQ(repo.run({"diff", "--cached", "--quiet"}).exitCode, 0) << "nothing staged";
    }
}

// An added file whose path became a folder: the discard takes its entry out
// of the index and leaves the folder, whose files are untracked rows of
// their own, unless they are discarded too.
TEST(DiscardEndings, AnAddedFileWhosePathIsNowAFolderLosesItsEntryAlone) {
    struct Case {
        const char* name;
        bool withInside;  // the untracked file inside is discarded too
        std::string statusAfter;
    };
    const std::vector<Case> cases = {
        {"the added file alone", false, "?? d/x\n"},
        {"the added file and what the folder holds", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("base");
        repo.writeFile("d", "added\n");
        repo.git({"add", "d"});
        fs::remove(repo.path() + "/d");
        repo.writeFile("d/x", "inside\n");
        const auto client = testing::liveClient(repo);
        auto files = client->status(repo.path(), none).files;
        if (!c.withInside) {
            std::erase_if(files, [](const core::FileChange& file) { return file.path != "d"; });
        }
        ASSERT_FALSE(files.empty());
        std::string reference;
        EXPECT_NO_THROW(reference = client->discard(repo.path(), files, none));
        EXPECT_EQ(statusOf(repo), c.statusAfter);
        EXPECT_EQ(repo.git({"ls-files", "--", "d"}), "") << "the added entry is gone";
        if (c.withInside) {
            EXPECT_EQ(heldAt(repo, reference, "d/x"), "inside\n");
        } else {
            EXPECT_EQ(repo.readFile("d/x"), "inside\n");
        }
        EXPECT_EQ(asideNames(repo), noPaths);
        EXPECT_EQ(staleInIndex(repo), "");
    }
}

// Two paths of one file (hard links) discarded together: the recovery point
// holds both, so neither name set aside stays.
TEST(DiscardEndings, HardLinkedPathsLeaveNoCopy) {
    struct Case {
        const char* name;
        bool tracked;
    };
    for (const Case c : {Case{"untracked", false}, Case{"tracked and changed", true}}) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("keep", "base\n");
        if (c.tracked) {
            repo.writeFile("a", "a committed\n");
            repo.writeFile("b", "b committed\n");
        }
        repo.commitAll("base");
        fs::remove(repo.path() + "/a");
        fs::remove(repo.path() + "/b");
        repo.writeFile("a", "linked\n");
        fs::create_hard_link(repo.path() + "/a", repo.path() + "/b");
        const auto client = testing::liveClient(repo);
        std::string reference;
        EXPECT_NO_THROW(reference = client->discard(repo.path(), client->status(repo.path(), none).files, none));
        EXPECT_EQ(asideNames(repo), noPaths);
        EXPECT_EQ(statusOf(repo), "");
        EXPECT_EQ(heldAt(repo, reference, "a"), "linked\n");
        EXPECT_EQ(heldAt(repo, reference, "b"), "linked\n");
        client->restoreSnapshot(repo.path(), reference, {"a", "b"}, none);
        EXPECT_EQ(repo.readFile("a"), "linked\n");
        EXPECT_EQ(repo.readFile("b"), "linked\n");
    }
}

// The object format is git's to say: ids and removals of the index take its
// length, a repository without a commit included.
TEST(DiscardEndings, ASha256RepositoryIsDiscardedLikeAnyOther) {
    struct Case {
        const char* name;
        bool committed;
    };
    for (const Case c : {Case{"no commit yet", false}, Case{"with a commit", true}}) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo(TempGitRepo::Start::emptyFolder);
        ASSERT_EQ(repo.run({"init", "-q", "--object-format=sha256", "-b", "main"}).exitCode, 0);
        if (c.committed) {
            repo.writeFile("a.txt", "a committed\n");
            repo.commitAll("base");
            repo.writeFile("a.txt", "a working\n");
        }
        repo.writeFile("n.txt", "new\n");
        repo.git({"add", "n.txt"});
        const std::string changed = statusOf(repo);
        const auto client = testing::liveClient(repo);
        std::string reference;
        EXPECT_NO_THROW(reference = client->discard(repo.path(), client->status(repo.path(), none).files, none));
        EXPECT_EQ(statusOf(repo), "");
        EXPECT_EQ(staleInIndex(repo), "");
        EXPECT_EQ(heldAt(repo, reference, "n.txt"), "new\n");
        const std::vector<std::string> paths =
            c.committed ? std::vector<std::string>{"a.txt", "n.txt"} : std::vector<std::string>{"n.txt"};
        client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(statusOf(repo), changed);
    }
}

// A repository inside this one keeps its changes inside it: its discard is
// refused before anything is kept or changed, in both languages.
TEST(DiscardEndings, ARepositoryInsideThisOneIsRefusedUpFront) {
    TempGitRepo repo;
    repo.writeFile("a.txt", "a committed\n");
    repo.commitAll("base");
    repo.writeFile("a.txt", "a working\n");
    const std::string inner = repo.path() + "/inner";
    fs::create_directories(inner);
    ASSERT_EQ(repo.run({"init", "-q"}, inner).exitCode, 0);
    repo.writeFile("inner/x", "inner work\n");
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    ASSERT_EQ(files.size(), 2u);
    try {
        client->discard(repo.path(), files, none);
        ADD_FAILURE() << "not refused";
    } catch (const core::GitError& error) {
        const auto* refused = std::get_if<core::GitError::InvalidArgument>(&error.value);
        ASSERT_NE(refused, nullptr);
        EXPECT_NE(refused->englishMessage.find("inner/: it is a repository inside this one"), std::string::npos)
            << refused->englishMessage;
        EXPECT_NE(refused->message.find("inner/: es un repositorio dentro de este"), std::string::npos);
    }
    EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
    EXPECT_EQ(repo.readFile("inner/x"), "inner work\n");
    EXPECT_EQ(repo.git({"for-each-ref", "refs/tarv/"}), "") << "no recovery point was made";
}

// A small filesystem of its own at `path` (root only; none where mounting
// is not allowed), unmounted when the value goes.
class SmallDisk {
public:
    SmallDisk(const std::string& path, const std::string& size) : path_(path) {
        mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    }
    ~SmallDisk() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool mounted() const { return mounted_; }

    // Fills the disk until `left` bytes are free, with the file `filler`.
    void fillUntil(const std::string& filler, std::uint64_t left) const {
        const std::uint64_t free = fs::space(path_).available;
        if (free <= left) return;
        std::ofstream(filler, std::ios::binary) << std::string(free - left, '\0');
    }

private:
    std::string path_;
    bool mounted_ = false;
};

std::string randomBytes(std::size_t size, unsigned seed) {
    std::mt19937 generator(seed);
    std::string bytes(size, '\0');
    for (auto& byte : bytes) byte = static_cast<char>(generator());
    return bytes;
}

// With no room left for HEAD's version, git's write stops part-way: the
// words say so (not another program, not a commit), the user's version is
// in the named recovery point, and `u` brings it back once there is room.
TEST(DiscardEndings, AFullDiskStopsTheDiscardPartWayAndUBringsTheFileBack) {
    TempGitRepo repo(TempGitRepo::Start::emptyFolder);
    SmallDisk disk(repo.path(), "2m");
    if (!disk.mounted()) GTEST_SKIP() << "a small filesystem cannot be mounted here (root only)";
    repo.init();
    const std::string committed = randomBytes(400 * 1024, 1);
    const std::string mine = randomBytes(400 * 1024, 2);
    repo.writeFile("big", committed);
    repo.writeFile("small", "small committed\n");
    repo.commitAll("base");
    repo.writeFile("big", mine);
    repo.writeFile("small", "small working\n");
    repo.git({"gc", "-q", "--prune=now"});
    const std::string filler = repo.path() + "/.git/filler";
    disk.fillUntil(filler, 600 * 1024);

    const auto client = testing::liveClient(repo);
    std::optional<core::UnfinishedDiscard> stopped;
    try {
        client->discard(repo.path(), client->status(repo.path(), none).files, none);
        ADD_FAILURE() << "the discard did not stop";
    } catch (const core::UnfinishedDiscard& said) {
        stopped = said;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "other ending: " << other.what();
    }
    ASSERT_TRUE(stopped);
    // git's write stopped part-way: what stands is neither HEAD's version
    // nor the user's, and no other program's.
    EXPECT_EQ(stopped->replaced, (std::vector<std::string>{"big", "small"}));
    EXPECT_EQ(stopped->othersStanding, noPaths);
    EXPECT_EQ(stopped->discarded, noPaths);
    EXPECT_EQ(heldAt(repo, stopped->snapshot, "big"), mine);
    try {
        std::rethrow_exception(stopped->cause);
    } catch (const core::GitError& error) {
        const auto* said = std::get_if<core::GitError::InvalidArgument>(&error.value);
        ASSERT_NE(said, nullptr);
        EXPECT_TRUE(said->englishMessage.starts_with("No space is left on the disk: the discard stopped part-way."))
            << said->englishMessage;
        EXPECT_EQ(said->englishMessage.find("The commit"), std::string::npos) << said->englishMessage;
        EXPECT_TRUE(said->message.starts_with("No queda espacio en el disco: el descarte se detuvo a medias."));
    }
    fs::remove(filler);

    // `u` brings the user's bytes back.
    std::vector<std::string> undoing = stopped->discarded;
    undoing.insert(undoing.end(), stopped->replaced.begin(), stopped->replaced.end());
    client->restoreSnapshot(repo.path(), stopped->snapshot, undoing, none);
    EXPECT_EQ(repo.readFile("big"), mine);
    EXPECT_EQ(repo.readFile("small"), "small working\n");
    EXPECT_EQ(asideNames(repo), noPaths);
}

// HEAD moved by hand (no index lock taken) while the discard runs: the
// index keeps the user's entry there, never the old HEAD's staged against
// the new one. Moved before the files go aside, the user's file stays as it
// is; moved once HEAD's entries were chosen, just before the git that
// writes them, the user's version, gone from the tree, is named and comes
// back with `u`.
TEST(DiscardEndings, HeadMovedByHandKeepsTheUsersEntries) {
    struct Case {
        const char* name;
        std::string when;
        bool fileStays;
    };
    const std::vector<Case> cases = {
        {"before the files go aside", snapshotMade, true},
        {"before the last git", beforeCheckout, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("f", "f committed\n");
        repo.writeFile("g", "g committed\n");
        repo.commitAll("base");
        repo.writeFile("f", "f staged\n");
        repo.git({"add", "f"});
        repo.writeFile("f", "f working\n");
        const std::string staged = repo.run({"rev-parse", ":f"}).out;
        const std::string moveHead =
            "t=$(\"$G\" ls-tree HEAD g | \"$G\" mktree) && c=$(\"$G\" commit-tree \"$t\" -p HEAD -m moved) && "
            "\"$G\" reset -q --soft \"$c\"";
        const auto client = scriptedClient(repo, c.when, 1, moveHead);
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            client->discard(repo.path(), client->status(repo.path(), none).files, none);
        } catch (const core::DiscardMetOtherWrites& said) {
            met = said;
        }
        EXPECT_EQ(repo.run({"rev-parse", ":f"}).out, staged) << "the user's entry stays";
        ASSERT_TRUE(met) << "no plain success";
        EXPECT_EQ(met->standing, std::vector<std::string>{"f"});
        EXPECT_EQ(heldAt(repo, met->snapshot, "f"), "f working\n");
        if (c.fileStays) {
            EXPECT_EQ(repo.readFile("f"), "f working\n");
            EXPECT_EQ(met->replaced, noPaths);
            continue;
        }
        EXPECT_EQ(met->replaced, std::vector<std::string>{"f"});
        testing::liveClient(repo)->restoreSnapshot(repo.path(), met->snapshot, {"f"}, none);
        EXPECT_EQ(repo.readFile("f"), "f working\n");
        EXPECT_EQ(repo.run({"rev-parse", ":f"}).out, staged);
    }
}

// A folder another program put where the user's file stood, before the
// discard read anything: the discard writes HEAD's files into it and names
// the path, for what that program put there stays.
TEST(DiscardEndings, AFolderMadeWhereAFileStoodBeforeTheDiscardIsNamed) {
    TempGitRepo repo;
    repo.writeFile("h/x", "h committed\n");
    repo.commitAll("base");
    fs::remove_all(repo.path() + "/h");
    repo.writeFile("h", "h working\n");
    const auto shown = testing::liveClient(repo)->status(repo.path(), none).files;
    const auto client = scriptedClient(repo, "true", 1, "mv h h.moved && mkdir h && echo other > h/inside");
    std::optional<core::DiscardMetOtherWrites> met;
    std::string said = "discarded";
    try {
        client->discard(repo.path(), shown, none);
    } catch (const core::DiscardMetOtherWrites& found) {
        met = found;
    } catch (const std::exception& other) {
        said = other.what();
    }
    EXPECT_EQ(repo.readFile("h/inside"), "other\n");
    EXPECT_EQ(repo.readFile("h.moved"), "h working\n");
    ASSERT_TRUE(met) << said;
    EXPECT_EQ(met->standing, std::vector<std::string>{"h"});
    EXPECT_EQ(asideNames(repo), noPaths);
}

// A folder stands where HEAD has a file: the discard takes it whole with
// the rows the user was shown inside it, and only those. A file another
// program made in it since the list was read keeps the folder where it is,
// named, with all it holds.
TEST(DiscardEndings, AFolderHoldingAFileNobodyWasShownStays) {
    struct Case {
        const char* name;
        std::string act;
        bool stays;
    };
    const std::vector<Case> cases = {
        {"only what was shown inside: the file comes back", "true", false},
        {"a file made inside since the list was read", "echo other > p/b", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("p", "p committed\n");
        repo.commitAll("base");
        repo.removeFile("p");
        repo.writeFile("p/a", "mine\n");
        const auto shown = testing::liveClient(repo)->status(repo.path(), none).files;
        const auto client = scriptedClient(repo, "true", 1, c.act);
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            client->discard(repo.path(), shown, none);
        } catch (const core::DiscardMetOtherWrites& found) {
            met = found;
        }
        EXPECT_EQ(asideNames(repo), noPaths);
        if (!c.stays) {
            EXPECT_FALSE(met);
            EXPECT_EQ(repo.readFile("p"), "p committed\n");
            continue;
        }
        EXPECT_EQ(repo.readFile("p/a"), "mine\n");
        EXPECT_EQ(repo.readFile("p/b"), "other\n");
        ASSERT_TRUE(met) << "what stays is named";
        EXPECT_TRUE(std::find(met->standing.begin(), met->standing.end(), "p") != met->standing.end());
    }
}

}  // namespace
}  // namespace tarv::engine

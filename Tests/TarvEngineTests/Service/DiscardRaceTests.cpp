// A discard, and the undo of one, beside another program that writes to the
// same files at the worst instants. git is a wrapper script that, once,
// appends a line to a file just before a chosen git command of this program
// runs: before the file is taken (it must be kept) or once it has been taken
// and before git writes HEAD's version (it must be left standing; the
// user's version, which then left the working tree, is named in the
// discard's recovery point and `u` brings it back). Whatever the instant,
// what the other program wrote is in the file or in a recovery point the
// user reaches, and the words never claim a plain success.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/DiscardMetOtherWrites.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngineTests/Service/AsideLooks.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using testing::heldAt;
using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
const std::stop_token none;
const std::string outside = "outside\n";

// A live client whose git, the `nth` time it runs a command that matches
// the shell pattern `pattern` (its arguments from the command's name on,
// joined by spaces, after the options the program puts first), first
// appends `outside` to `path` of the repository. Every other run is plain
// git.
std::shared_ptr<GitRepositoryClientLive> racingClient(const TempGitRepo& repo, const std::string& pattern, int nth,
                                                      const std::string& path) {
    const std::string wrapper = repo.home() + "/racing-git";
    const std::string count = repo.home() + "/racing-count";
    fs::remove(count);
    std::ofstream(wrapper) << "#!/bin/sh\ncase \"$*\" in\n  *\\ " << pattern << ")\n    n=$(cat '" << count
                           << "' 2>/dev/null || echo 0); n=$((n + 1)); echo $n > '" << count << "'\n    if [ $n -eq "
                           << nth << " ]; then printf '" << "outside\\n" << "' >> '" << repo.path() << "/" << path
                           << "'; fi;;\nesac\nexec '" << testing::installedGitPath() << "' \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    return testing::clientWithGit(repo, wrapper);
}

// How many times the wrapper's pattern matched.
int matched(const TempGitRepo& repo) {
    std::ifstream in(repo.home() + "/racing-count");
    int n = 0;
    in >> n;
    return n;
}

// One commit, then a change of every kind a discard handles: a modified
// file at the top and in a sub-folder, a deleted one, an untracked one, an
// added one, a rename, a mode change and a link pointed elsewhere.
void makeEveryKind(TempGitRepo& repo) {
    repo.writeFile("a.txt", "a committed\n");
    repo.writeFile("sub/b.txt", "b committed\n");
    repo.writeFile("d.txt", "d committed\n");
    repo.writeFile("r.txt", "r committed\n");
    repo.writeFile("x.sh", "x committed\n");
    fs::create_symlink("a.txt", repo.path() + "/l");
    repo.commitAll("only commit");
    repo.writeFile("a.txt", "a working\n");
    repo.writeFile("sub/b.txt", "b working\n");
    repo.removeFile("d.txt");
    repo.writeFile("u.txt", "untracked\n");
    repo.writeFile("n.txt", "added\n");
    repo.git({"add", "n.txt"});
    repo.git({"mv", "r.txt", "r2.txt"});
    ::chmod((repo.path() + "/x.sh").c_str(), 0755);
    fs::remove(repo.path() + "/l");
    fs::create_symlink("sub/b.txt", repo.path() + "/l");
}

TEST(DiscardRace, WhatAnotherProgramWritesAtAnyInstantIsKeptOrLeftAndSaid) {
    enum class Ends { kept, standing, replaced, nowhere };
    struct Case {
        const char* name;
        // The git command just before which the other program writes, and
        // which time it runs.
        std::string pattern;
        int nth;
        std::string path;
        Ends ends;
        // What the working file holds after the discard (none: no file).
        std::optional<std::string> fileAfter;
    };
    // The snapshot's ref is its last git: the file is written once the
    // recovery point has read it, before the discard moves it aside.
    const std::string snapshotMade = "update-ref\\ refs/tarv/snapshots/*";
    const std::vector<Case> cases = {
        {"a modified file, before it is taken", snapshotMade, 1, "a.txt", Ends::kept, "a committed\n"},
        {"a modified file in a sub-folder, before it is taken", snapshotMade, 1, "sub/b.txt", Ends::kept,
         "b committed\n"},
        {"a modified file in a sub-folder, once taken and before git writes it", "checkout-index*", 1, "sub/b.txt",
         Ends::replaced, outside},
        {"a deleted file, made before the discard takes the place", snapshotMade, 1, "d.txt", Ends::kept,
         "d committed\n"},
        {"a deleted file, made again before git writes it", "checkout-index*", 1, "d.txt", Ends::standing, outside},
        {"an untracked file, before it is taken", snapshotMade, 1, "u.txt", Ends::kept, std::nullopt},
        {"an untracked file, made again once taken", "ls-tree*refs/tarv/snapshots/*", 1, "u.txt", Ends::replaced,
         outside},
        {"an added file, before it is taken", snapshotMade, 1, "n.txt", Ends::kept, std::nullopt},
        {"the new side of a rename, made again before git writes the index", "checkout-index*", 1,
         "r2.txt", Ends::replaced, outside},
        {"the old side of a rename, made before git writes it", "checkout-index*", 1, "r.txt", Ends::standing,
         outside},
        {"a file whose mode changed, before it is taken", snapshotMade, 1, "x.sh", Ends::kept, "x committed\n"},
        {"nobody writes: a plain discard", "no-such-command", 1, "a.txt", Ends::nowhere, "a committed\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        makeEveryKind(repo);
        const std::string before = repo.exists(c.path) ? repo.readFile(c.path) : std::string();
        const auto client = racingClient(repo, c.pattern, c.nth, c.path);
        const auto files = client->status(repo.path(), none).files;
        ASSERT_EQ(files.size(), 8u);

        std::string reference;
        std::optional<core::DiscardMetOtherWrites> met;
        try {
            reference = client->discard(repo.path(), files, none);
        } catch (const core::DiscardMetOtherWrites& said) {
            met = said;
            reference = said.snapshot;
        }
        ASSERT_FALSE(reference.empty());
        EXPECT_EQ(testing::asideNames(repo), std::vector<std::string>{});
        EXPECT_EQ(repo.exists(c.path) ? std::optional(repo.readFile(c.path)) : std::nullopt, c.fileAfter);
        if (c.ends == Ends::nowhere) {
            EXPECT_EQ(matched(repo), 0);
            EXPECT_FALSE(met) << "a discard nobody met is a plain success";
            EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
            continue;
        }
        EXPECT_GE(matched(repo), c.nth) << "the other program wrote";
        ASSERT_TRUE(met) << "a discard that met another program's write does not claim a plain success";
        EXPECT_EQ(met->snapshot, reference);
        if (c.ends == Ends::kept) {
            EXPECT_EQ(met->kept, std::vector<std::string>{c.path});
            EXPECT_EQ(met->standing, std::vector<std::string>{});
            // The recovery point still holds what the user discarded; what
            // the file held when it was taken is in one of its own, named
            // like any snapshot.
            EXPECT_EQ(heldAt(repo, reference, c.path), before.empty() ? std::nullopt : std::optional(before));
            ASSERT_TRUE(met->keptIn.starts_with("refs/tarv/snapshots/"));
            EXPECT_NE(met->keptIn, reference);
            EXPECT_EQ(heldAt(repo, met->keptIn, c.path), before + outside);
            const std::string commit = repo.git({"rev-parse", met->keptIn});
            EXPECT_TRUE(met->keptIn.ends_with("-" + commit.substr(0, 7))) << "named by its commit";
            if (c.path == "x.sh") {
                EXPECT_EQ(repo.git({"ls-tree", met->keptIn, "x.sh"}).substr(0, 6), "100755");
            }
        } else if (c.ends == Ends::replaced) {
            // The user's version left the working tree: the discard's own
            // recovery point holds it, and the words name it there.
            EXPECT_EQ(met->kept, std::vector<std::string>{});
            EXPECT_EQ(met->standing, std::vector<std::string>{c.path});
            EXPECT_EQ(met->replaced, std::vector<std::string>{c.path});
            EXPECT_EQ(heldAt(repo, reference, c.path), before);
        } else {
            EXPECT_EQ(met->kept, std::vector<std::string>{});
            EXPECT_EQ(met->standing, std::vector<std::string>{c.path});
            EXPECT_EQ(met->replaced, std::vector<std::string>{});
        }
        // The undo brings back what the user discarded; what stood is kept
        // by the undo before it writes.
        std::vector<std::string> undoing = met->kept;
        undoing.insert(undoing.end(), met->replaced.begin(), met->replaced.end());
        if (undoing.empty()) undoing = {"a.txt"};
        const auto undone = testing::liveClient(repo)->restoreSnapshot(repo.path(), reference, undoing, none);
        if (c.ends == Ends::replaced) {
            EXPECT_EQ(repo.readFile(c.path), before) << "the user's version is back";
            ASSERT_TRUE(undone.keptEdits) << "what the other program wrote is kept first";
            EXPECT_EQ(heldAt(repo, *undone.keptEdits, c.path), outside);
        }
        if (c.ends == Ends::kept) {
            EXPECT_EQ(repo.exists(c.path) ? repo.readFile(c.path) : std::string(), before);
            if (c.path == "x.sh") {
                struct stat info {};
                ASSERT_EQ(::stat((repo.path() + "/x.sh").c_str(), &info), 0);
                EXPECT_TRUE(info.st_mode & S_IXUSR);
            }
        }
        EXPECT_EQ(undone.standingPaths, std::vector<std::string>{});
    }
}

// Many files at once: each kind goes through one git however many files,
// and another program's write to one of them is kept without the others
// being said.
TEST(DiscardRace, ManyFilesGoThroughOneGitEachAndOnlyTheWrittenOneIsSaid) {
    TempGitRepo repo;
    for (int i = 0; i < 300; ++i) repo.writeFile("many/f" + std::to_string(i) + ".txt", "committed\n");
    repo.commitAll("many");
    for (int i = 0; i < 300; ++i) repo.writeFile("many/f" + std::to_string(i) + ".txt", "working\n");
    const auto client = racingClient(repo, "update-ref\\ refs/tarv/snapshots/*", 1, "many/f150.txt");
    const auto files = client->status(repo.path(), none).files;
    ASSERT_EQ(files.size(), 300u);
    try {
        client->discard(repo.path(), files, none);
        ADD_FAILURE() << "the write was not said";
    } catch (const core::DiscardMetOtherWrites& met) {
        EXPECT_EQ(met.kept, std::vector<std::string>{"many/f150.txt"});
        EXPECT_EQ(met.standing, std::vector<std::string>{});
        EXPECT_EQ(heldAt(repo, met.snapshot, "many/f150.txt"), "working\n");
        EXPECT_EQ(heldAt(repo, met.keptIn, "many/f150.txt"), "working\n" + outside);
        EXPECT_EQ(heldAt(repo, met.snapshot, "many/f151.txt"), "working\n");
    }
    EXPECT_EQ(repo.git({"status", "--porcelain"}), "");
    EXPECT_EQ(testing::asideNames(repo), std::vector<std::string>{});
}

// The undo of a discard: a file another program writes once the undo has
// judged it is kept before the undo takes it; one it writes again once the
// undo took it stays as it wrote it. Either way the outcome says so.
TEST(DiscardRace, TheUndoKeepsOrLeavesWhatAnotherProgramWritesMeanwhile) {
    struct Case {
        const char* name;
        std::string pattern;  // with REF for the discard's recovery point
        int nth;
        bool kept;
    };
    const std::vector<Case> cases = {
        // The undo lists the recovery point once, before it takes anything.
        {"written once the undo began, before it is taken", "ls-tree*REF*", 1, true},
        {"written again once taken, before the undo writes", "cat-file\\ --batch", 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("only commit");
        repo.writeFile("a.txt", "a working\n");
        const auto plain = testing::liveClient(repo);
        const std::string reference = plain->discard(repo.path(), plain->status(repo.path(), none).files, none);
        ASSERT_EQ(repo.readFile("a.txt"), "a committed\n");

        std::string pattern = c.pattern;
        if (const std::size_t at = pattern.find("REF"); at != std::string::npos) pattern.replace(at, 3, reference);
        const auto client = racingClient(repo, pattern, c.nth, "a.txt");
        const core::SnapshotRestore outcome = client->restoreSnapshot(repo.path(), reference, {"a.txt"}, none);
        EXPECT_GE(matched(repo), c.nth) << "the other program wrote";
        EXPECT_EQ(testing::asideNames(repo), std::vector<std::string>{});
        if (c.kept) {
            ASSERT_TRUE(outcome.keptEdits) << "a write over another program's line says where it is kept";
            EXPECT_EQ(outcome.editedPaths, std::vector<std::string>{"a.txt"});
            EXPECT_EQ(heldAt(repo, *outcome.keptEdits, "a.txt"), "a committed\n" + outside);
            EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
            EXPECT_EQ(outcome.standingPaths, std::vector<std::string>{});
        } else {
            EXPECT_FALSE(outcome.keptEdits) << "HEAD's version, which the undo took, is no edit";
            EXPECT_EQ(outcome.standingPaths, std::vector<std::string>{"a.txt"});
            EXPECT_EQ(repo.readFile("a.txt"), outside);
        }
    }
}

}  // namespace
}  // namespace tarv::engine

// The undo of a discard beside another program, on real git: it holds the
// index's lock before it takes a tracked file aside, removes nothing it did
// not take aside, tells every ending from what it finds (files and index),
// names every path whose edit it kept, and records the stat data of what it
// wrote and of nothing else. git is a wrapper script that acts as another
// program just before a chosen git command of the undo runs, and says
// whether the act took effect.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "TarvEngineTests/Service/AsideLooks.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvEngine/Safety/AsideFiles.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::TempGitRepo;
namespace fs = std::filesystem;
using testing::asideNames;
const std::stop_token none;

// A live client whose git, the first time its arguments (after the options
// the program puts first, joined by spaces) match the shell pattern
// `pattern`, first runs `act` in the repository (a shell command, "$G"
// being git, with the user's own index) and writes "took" or "refused" to
// the file `acted()` names, by the act's exit status. `then`: what that git
// run does afterwards, a shell command ("$@": its arguments); plain git by
// default.
std::shared_ptr<GitRepositoryClientLive> actingClient(const TempGitRepo& repo, const std::string& pattern,
                                                      const std::string& act,
                                                      const std::string& then = "exec \"$G\" \"$@\"") {
    const std::string wrapper = repo.home() + "/acting-git";
    const std::string acted = repo.home() + "/acted";
    fs::remove(acted);
    std::ofstream(wrapper) << "#!/bin/sh\nG='" << testing::installedGitPath() << "'\ncase \"$*\" in\n  *\\ "
                           << pattern << ")\n    if [ ! -e '" << acted << "' ]; then\n      if (unset GIT_INDEX_FILE; cd '"
                           << repo.path() << "' && " << act << ") >/dev/null 2>&1; then echo took > '" << acted
                           << "'; else echo refused > '" << acted << "'; fi\n      " << then
                           << "\n    fi;;\nesac\nexec \"$G\" \"$@\"\n";
    ::chmod(wrapper.c_str(), 0755);
    return testing::clientWithGit(repo, wrapper);
}

// "took", "refused", or "" where the pattern never matched.
std::string acted(const TempGitRepo& repo) {
    std::string said;
    std::ifstream(repo.home() + "/acted") >> said;
    return said;
}

std::set<std::string> lines(const std::string& text) {
    std::set<std::string> found;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        if (end > at) found.insert(text.substr(at, end - at));
        at = end + 1;
    }
    return found;
}

// The paths `git diff-files` lists only for their stat data: listed with
// the user's index, not with a refreshed copy of it.
std::set<std::string> statOnly(const TempGitRepo& repo) {
    const std::map<std::string, std::string> quiet{{"GIT_OPTIONAL_LOCKS", "0"}};
    const std::set<std::string> listed = lines(repo.run({"diff-files", "--name-only"}, std::nullopt, {}, quiet).out);
    const std::string copy = repo.home() + "/refreshed-index";
    fs::copy_file(repo.path() + "/.git/index", copy, fs::copy_options::overwrite_existing);
    const std::map<std::string, std::string> refreshed{{"GIT_INDEX_FILE", copy}};
    repo.run({"update-index", "-q", "--refresh"}, std::nullopt, {}, refreshed);
    std::set<std::string> only = listed;
    for (const auto& path : lines(repo.run({"diff-files", "--name-only"}, std::nullopt, {}, refreshed).out)) {
        only.erase(path);
    }
    return only;
}

// What the ref holds at `path`, or nothing.
std::optional<std::string> heldAt(const TempGitRepo& repo, const std::string& ref, const std::string& path) {
    auto shown = repo.run({"show", ref + ":" + path});
    if (shown.exitCode != 0) return std::nullopt;
    return shown.out;
}

// Discards every change the status lists; returns the recovery point.
std::string discardAll(const TempGitRepo& repo, std::vector<std::string>& paths) {
    const auto client = testing::liveClient(repo);
    const auto files = client->status(repo.path(), none).files;
    for (const auto& file : files) paths.push_back(file.path);
    return client->discard(repo.path(), files, none);
}

// Another program's git that would record a file the undo has taken aside
// as deleted is refused while the undo holds the index's lock, wherever the
// file is aside: the file comes back, nothing of its absence is staged,
// committed or stashed, and the undo says it restored it.
TEST(UndoWhileOthersWrite, NoTrackedFileIsAsideWithoutTheIndexLock) {
    struct Case {
        const char* name;
        std::string pattern;  // the undo's git before which the other program acts
        std::string act;
    };
    // The undo compares the file it took with HEAD's version, then writes
    // the discarded one.
    const std::string compared = "cat-file\\ --filters\\ --path=f*";
    const std::string written = "cat-file\\ --batch";
    const std::vector<Case> cases = {
        {"git add, as the undo compares", compared, "\"$G\" add f"},
        {"git commit -am, as the undo compares", compared, "\"$G\" commit -q -am other"},
        {"git stash push, as the undo compares", compared, "\"$G\" stash push -q"},
        {"git add, before the undo writes", written, "\"$G\" add f"},
        {"git commit -am, before the undo writes", written, "\"$G\" commit -q -am other"},
        {"git stash push, before the undo writes", written, "\"$G\" stash push -q"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("f", "f committed\n");
        repo.writeFile("g", "g committed\n");
        repo.commitAll("base");
        repo.writeFile("f", "f working\n");
        std::vector<std::string> paths;
        const std::string reference = discardAll(repo, paths);
        ASSERT_EQ(repo.readFile("f"), "f committed\n");
        const std::string head = repo.revParse("HEAD");

        const auto outcome = actingClient(repo, c.pattern, c.act)->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(acted(repo), "refused") << "the other program's git met the lock";
        EXPECT_EQ(repo.readFile("f"), "f working\n");
        EXPECT_EQ(repo.revParse("HEAD"), head);
        EXPECT_EQ(repo.git({"stash", "list"}), "");
        EXPECT_EQ(repo.git({"status", "--porcelain"}), " M f\n");
        EXPECT_EQ(outcome.standingPaths, std::vector<std::string>{});
        EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
        EXPECT_EQ(statOnly(repo), std::set<std::string>{});
    }
}

// The undo of a file that had become a folder: a file another program
// writes where the folder goes once the undo took the discard's file aside
// is never removed. It stays as it was written, and the path is named as
// not brought back; what was discarded there is still in the recovery point.
TEST(UndoWhileOthersWrite, RemovesNothingItDidNotSetAside) {
    struct Case {
        const char* name;
        std::string act;
        std::function<bool(const TempGitRepo&)> stands;  // what the other program put there is there
    };
    const std::vector<Case> cases = {
        {"a file", "printf 'other\\n' > d", [](const TempGitRepo& r) { return r.readFile("d") == "other\n"; }},
        {"a link", "ln -s elsewhere d",
         [](const TempGitRepo& r) { return fs::is_symlink(r.path() + "/d") && fs::read_symlink(r.path() + "/d") == "elsewhere"; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("d", "d committed\n");
        repo.commitAll("base");
        repo.removeFile("d");
        repo.writeFile("d/x", "x in the folder\n");
        std::vector<std::string> paths;
        const std::string reference = discardAll(repo, paths);
        ASSERT_EQ(repo.readFile("d"), "d committed\n");
        const std::string entry = repo.git({"ls-files", "-s", "d"});

        const auto client = actingClient(repo, "cat-file\\ --filters\\ --path=d\\ *", c.act);
        const auto outcome = client->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(acted(repo), "took");
        EXPECT_TRUE(c.stands(repo)) << "what the other program wrote is left";
        EXPECT_FALSE(outcome.standingPaths.empty()) << "the path is not called back";
        EXPECT_NE(std::find(outcome.standingPaths.begin(), outcome.standingPaths.end(), "d"),
                  outcome.standingPaths.end());
        EXPECT_EQ(heldAt(repo, reference, "d/x"), "x in the folder\n");
        EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
        EXPECT_EQ(repo.git({"ls-files", "-s", "d"}), entry) << "the index is as the discard left it";
        EXPECT_EQ(statOnly(repo), std::set<std::string>{});
    }
}

// An undo that stops is told from what it finds at its end: one whose git
// failed once it had written the files says what came back (and `u` does
// the rest); one that failed before it wrote says nothing changed, with
// every file where it stood. Either way nothing of ours is left and the
// index holds the stat data of every file it wrote or put back.
TEST(UndoWhileOthersWrite, AnUndoThatStopsIsToldFromWhatItFinds) {
    struct Case {
        const char* name;
        std::string then;  // what the undo's blob-writing git does
        bool wrote;
    };
    const std::vector<Case> cases = {
        {"git fails once it wrote every file", "\"$G\" \"$@\"; exit 1", true},
        {"git fails before it writes", "exit 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.commitAll("base");
        repo.writeFile("a.txt", "a working\n");
        repo.writeFile("u.txt", "untracked\n");
        std::vector<std::string> paths;
        const std::string reference = discardAll(repo, paths);
        ASSERT_FALSE(repo.exists("u.txt"));

        const auto client = actingClient(repo, "cat-file\\ --batch", "true", c.then);
        std::optional<core::RestoreKeptEdits> partly;
        bool notStarted = false;
        try {
            client->restoreSnapshot(repo.path(), reference, paths, none);
            ADD_FAILURE() << "the failure was not said";
        } catch (const core::RestoreKeptEdits& said) {
            partly = said;
        } catch (const core::RestoreNotStarted&) {
            notStarted = true;
        }
        EXPECT_EQ(acted(repo), "took");
        EXPECT_EQ(notStarted, !c.wrote);
        if (c.wrote) {
            ASSERT_TRUE(partly);
            EXPECT_EQ(partly->restored, (std::vector<std::string>{"a.txt", "u.txt"}));
            EXPECT_EQ(repo.readFile("u.txt"), "untracked\n");
            EXPECT_EQ(repo.readFile("a.txt"), "a working\n");
        } else {
            EXPECT_FALSE(repo.exists("u.txt"));
            EXPECT_EQ(repo.readFile("a.txt"), "a committed\n");
        }
        EXPECT_EQ(asideNames(repo), std::vector<std::string>{});
        EXPECT_EQ(statOnly(repo), std::set<std::string>{});
    }
}

// What the undo keeps first of what stood in its way is named path by
// path, a link or a file that stood where a discarded folder goes
// included.
TEST(UndoWhileOthersWrite, NamesEveryPathWhoseEditItKept) {
    struct Case {
        const char* name;
        std::function<void(TempGitRepo&)> since;
    };
    const std::vector<Case> cases = {
        {"a link where the folder was", [](TempGitRepo& r) { fs::create_symlink("elsewhere", r.path() + "/d"); }},
        {"a file where the folder was", [](TempGitRepo& r) { r.writeFile("d", "a file now\n"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("kept.txt", "kept\n");
        repo.commitAll("base");
        repo.writeFile("d/a.txt", "a\n");
        std::vector<std::string> paths;
        const std::string reference = discardAll(repo, paths);
        ASSERT_EQ(paths, std::vector<std::string>{"d/a.txt"});
        c.since(repo);

        const auto outcome = testing::liveClient(repo)->restoreSnapshot(repo.path(), reference, paths, none);
        ASSERT_TRUE(outcome.keptEdits);
        EXPECT_EQ(outcome.editedPaths, std::vector<std::string>{"d"});
        EXPECT_EQ(repo.readFile("d/a.txt"), "a\n");
    }
}

// The undo records the stat data of the files it wrote, as git's own
// checkout does, and touches no other entry of the index: a file whose stat
// data the index has not caught up with stays so until git itself looks.
TEST(UndoWhileOthersWrite, RecordsTheStatDataOfWhatItWroteAlone) {
    struct Case {
        const char* name;
        std::function<void(TempGitRepo&)> change;
    };
    const std::vector<Case> cases = {
        {"an edit", [](TempGitRepo& r) { r.writeFile("a.txt", "a working\n"); }},
        {"a staged version and an edit",
         [](TempGitRepo& r) {
             r.writeFile("a.txt", "a staged\n");
             r.git({"add", "a.txt"});
             r.writeFile("a.txt", "a working\n");
         }},
        {"an untracked file", [](TempGitRepo& r) { r.writeFile("u.txt", "untracked\n"); }},
        {"a deleted file", [](TempGitRepo& r) { r.removeFile("a.txt"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempGitRepo repo;
        repo.writeFile("a.txt", "a committed\n");
        repo.writeFile("b.txt", "b committed\n");
        repo.commitAll("base");
        c.change(repo);
        const std::string status = repo.git({"status", "--porcelain"});
        std::vector<std::string> paths;
        const std::string reference = discardAll(repo, paths);
        // b.txt untouched in its bytes, its stat data no longer the index's.
        fs::last_write_time(repo.path() + "/b.txt", fs::last_write_time(repo.path() + "/b.txt") - std::chrono::hours(1));
        ASSERT_EQ(statOnly(repo), std::set<std::string>{"b.txt"});

        const auto outcome = testing::liveClient(repo)->restoreSnapshot(repo.path(), reference, paths, none);
        EXPECT_EQ(outcome, core::SnapshotRestore{});
        EXPECT_EQ(statOnly(repo), std::set<std::string>{"b.txt"});
        EXPECT_EQ(repo.git({"status", "--porcelain"}), status);
    }
}

}  // namespace
}  // namespace tarv::engine

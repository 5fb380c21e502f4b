// The client's frame seen through a runner that starts nothing: refusals
// come before any git process, the exact command lines the client builds
// itself, and a missing git failing before the write queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>
#include <tuple>

#include "Support/RepoClientSync.hpp"
#include "Support/TempGitRepo.hpp"
#include "TarvEngineTests/Service/RepositoryClientFixture.hpp"

namespace tarv::engine {
namespace {

using testing::RecordingClient;
using testing::refusal;
using tarv::testing::GitScriptedRunner;
using Runs = std::vector<std::vector<std::string>>;

// A made-up path that these tests never create: the recording runners answer for it without
// touching the disk, so only the strings built from it and the write-queue entry keyed by it
// matter.
const std::string repo = "/work/repo";

// A recording client whose git names `gitDirectory` as the git folder,
// where a restore keeps its record while it runs, and says HEAD is on main
// (`onMain`, with no commit) in a SHA-1 repository; every other run answers
// nothing.
RecordingClient withGitFolder(const std::string& gitDirectory) {
    // The lambda captures `gitDirectory` by value, so the returned client keeps answering after
    // the caller's string is gone.
    return RecordingClient([gitDirectory](const core::ProcessSpec& spec, std::stop_token) {
        // Matches an argument anywhere in the command line, leading options included, so the
        // answers do not depend on where the client places its flags.
        const auto has = [&](const char* argument) {
            return std::find(spec.arguments.begin(), spec.arguments.end(), argument) != spec.arguments.end();
        };
        // Checked in this order; a run carrying none of the three flags falls through to the empty
        // default result.
        if (has("--absolute-git-dir")) return GitScriptedRunner::result(0, gitDirectory + "\n");
        if (has("symbolic-ref")) return GitScriptedRunner::result(0, "refs/heads/main\n");
        if (has("--show-object-format")) return GitScriptedRunner::result(0, "sha1\n");
        return core::ProcessResult{};
    });
}

// Passed to `reset` as the head the user was shown; in the refusal cases the revision is refused
// before this head is ever compared with anything.
const core::ShownHead onMain{"main", ""};

// A default-constructed stop token can never be stopped, so no call made with it is cancelled.
const std::stop_token none;

// Builds a commit message from a summary alone, the other two parts left empty.
core::CommitMessage message(std::string summary) { return core::CommitMessage{std::move(summary), "", {}}; }

// Each case is a call whose arguments the client must reject by itself, with the exact Spanish
// text it throws.
TEST(RepositoryClientRefusals, EveryRefusalComesBeforeAnyGitProcessAndFreesTheQueue) {
    struct Case {
        const char* name;
        std::function<void(core::GitRepositoryClient&)> call;
        std::string expected;
    };
    // Several cases check which argument is validated first: the rename refuses the new name
    // before the old one, and a push to `HEAD` is refused as having no branch rather than as a bad
    // revision.
    const std::vector<Case> cases = {
        {"commit without files", [](auto& c) { c.commit(repo, message("x"), {}, none); },
         "No hay archivos incluidos en el commit"},
        {"commit whole list empty", [](auto& c) { c.commitIncluding(repo, message("x"), {}, none); },
         "No hay archivos incluidos en el commit"},
        {"commit blank summary", [](auto& c) { c.commit(repo, message(" \n\t"), core::CommitSelection{{"a"}, {}}, none); },
         "El resumen del commit es obligatorio"},
        {"tag name", [](auto& c) { c.createTag(repo, "a..b", "HEAD", none); }, "Nombre de etiqueta inválido: a..b"},
        {"tag revision", [](auto& c) { c.createTag(repo, "v1", "-x", none); }, "Revisión inválida: -x"},
        {"rename checks the new name first", [](auto& c) { c.renameBranch(repo, "-x", "bad..name", none); },
         "Nombre de rama inválido: bad..name"},
        {"rename old name", [](auto& c) { c.renameBranch(repo, "a b", "ok", none); }, "Revisión inválida: a b"},
        {"delete branch", [](auto& c) { c.deleteBranch(repo, "-x", false, none); }, "Revisión inválida: -x"},
        {"delete tag", [](auto& c) { c.deleteTag(repo, "a b", none); }, "Revisión inválida: a b"},
        {"worktree branch", [](auto& c) { c.addWorktree(repo, "/work/wt", "bad..name", none); },
         "Nombre de rama inválido: bad..name"},
        {"merge source", [](auto& c) { c.merge(repo, "x y", none); }, "Nombre de rama inválido: x y"},
        {"revert", [](auto& c) { c.revert(repo, "-x", none); }, "Revisión inválida: -x"},
        {"cherry-pick", [](auto& c) { c.cherryPick(repo, "a b", none); }, "Revisión inválida: a b"},
        {"reset hyphen", [](auto& c) { c.reset(repo, "--hard", core::ResetMode::mixed, onMain, none); },
         "Revisión inválida: --hard"},
        {"reset blank", [](auto& c) { c.reset(repo, "HEAD~1 x", core::ResetMode::soft, onMain, none); },
         "Revisión inválida: HEAD~1 x"},
        {"rebase", [](auto& c) { c.rebase(repo, "", none); }, "Revisión inválida: "},
        {"new branch", [](auto& c) { c.createBranch(repo, "bad..name", std::nullopt, none); },
         "Nombre de rama inválido: bad..name"},
        {"pull request number", [](auto& c) { c.checkoutPullRequest(repo, 0, "feature", false, none); },
         "Número de PR inválido: 0"},
        {"pull request head", [](auto& c) { c.checkoutPullRequest(repo, 3, "x y", false, none); },
         "Nombre de rama inválido: x y"},
        {"remote address option", [](auto& c) { c.addRemote(repo, "origin", "-x", none); }, "Remoto inválido: origin -x"},
        {"remote address empty", [](auto& c) { c.setRemoteURL(repo, "origin", "", none); }, "Remoto inválido: origin "},
        {"remote name", [](auto& c) { c.addRemote(repo, "a..b", "https://h/r.git", none); },
         "Remoto inválido: a..b https://h/r.git"},
        {"upstream branch", [](auto& c) { c.push(repo, "-f", true, none); }, "Revisión inválida: -f"},
        // A detached HEAD: nothing is ever pushed to a branch named HEAD.
        {"publish with no branch", [](auto& c) { c.push(repo, "HEAD", true, none); },
         "No hay ninguna rama activa: no hay nada que subir"},
        {"push with no branch", [](auto& c) { c.push(repo, "HEAD", false, none); },
         "No hay ninguna rama activa: no hay nada que subir"},
    };
    // A fresh recording client for each case, so neither recorded runs nor write-queue entries
    // carry over from one case to the next.
    for (const auto& c : cases) {
        RecordingClient recording;
        // `refusal` runs the call and yields the text of what it threw, which must match the
        // expected message exactly.
        EXPECT_EQ(refusal([&] { c.call(*recording.client); }), c.expected) << c.name;
        // An empty list of git runs shows that the refusal came before any git subcommand for this
        // call.
        EXPECT_EQ(recording.gitRuns(), Runs{}) << c.name;
        // After the refusal the queue holds no entry for the repository, so the next write to it
        // would not wait.
        EXPECT_FALSE(recording.client->writeQueue()->knows(repo)) << c.name;
    }
}

// With no commit, an amend must stop after checking for HEAD and run nothing else.
TEST(RepositoryClientRefusals, AmendWithoutCommitsStopsAfterOneProbe) {
    // Every run exits with status 1, so the HEAD check fails.
    RecordingClient recording([](const core::ProcessSpec&, std::stop_token) { return GitScriptedRunner::result(1); });
    EXPECT_EQ(refusal([&] { recording.client->amend(repo, message("x"), {}, none); }),
              "No hay ningún commit que modificar");
    // Exactly one run: the verification of HEAD, with nothing started after it.
    EXPECT_EQ(recording.gitRuns(), (Runs{{"rev-parse", "--verify", "-q", "HEAD"}}));
}

// The same refusals, checked for both the Spanish and the English text carried by the error.
TEST(RepositoryClientRefusals, EachRefusalHasItsEnglishTwin) {
    // The Spanish text stays the message; the English one goes beside it,
    // with the offending value in the same place.
    struct Case {
        const char* name;
        std::function<void(core::GitRepositoryClient&)> call;
        std::string spanish;
        std::string english;
    };
    // The last two cases are refused only after a look at the refs, so they depend on the scripted
    // runner below rather than on argument checks alone.
    const std::vector<Case> cases = {
        {"commit without files", [](auto& c) { c.commit(repo, message("x"), {}, none); },
         "No hay archivos incluidos en el commit", "No files are included in the commit"},
        {"tag name", [](auto& c) { c.createTag(repo, "a..b", "HEAD", none); }, "Nombre de etiqueta inválido: a..b",
         "Invalid tag name: a..b"},
        {"remote", [](auto& c) { c.addRemote(repo, "origin", "-x", none); }, "Remoto inválido: origin -x",
         "Invalid remote: origin -x"},
        {"pull request head", [](auto& c) { c.checkoutPullRequest(repo, 3, "HEAD", false, none); },
         "Nombre de rama inválido: HEAD",
         "Invalid branch name: HEAD"},
        {"missing branch", [](auto& c) { c.deleteBranch(repo, "gone", false, none); }, "La rama gone no existe",
         "The branch gone does not exist"},
        {"missing tag", [](auto& c) { c.deleteTag(repo, "v9", none); }, "La etiqueta v9 no existe",
         "The tag v9 does not exist"},
    };
    for (const auto& c : cases) {
        // Nothing is there: a listing of refs lists none, every other git
        // fails.
        RecordingClient recording([](const core::ProcessSpec& spec, std::stop_token) {
            // `for-each-ref` runs succeed with empty output, so no branch or tag is found; any
            // other run fails with status 1.
            const bool listing = std::ranges::find(spec.arguments, "for-each-ref") != spec.arguments.end();
            return GitScriptedRunner::result(listing ? 0 : 1);
        });
        // Reaching the line after the call means nothing was thrown, which is itself a failure.
        try {
            c.call(*recording.client);
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const core::GitError& error) {
            // Equality with `invalidArgument` compares both texts, so a wrong English twin fails
            // even when the Spanish one matches.
            EXPECT_EQ(error, core::GitError::invalidArgument(c.spanish, c.english)) << c.name;
        }
    }
}

// Each case lists the git runs a call makes, as subcommand and arguments only, in the order they
// run.
TEST(RepositoryClientCommandLines, CommandsTheClientBuildsItself) {
    struct Case {
        const char* name;
        std::function<void(core::GitRepositoryClient&)> call;
        Runs expected;
    };
    // Creating a branch is followed by `symbolic-ref` to learn the branch git ended on, and the
    // tag message repeats the tag name.
    const std::vector<Case> cases = {
        {"push with upstream", [](auto& c) { c.push(repo, "main", true, none); },
         {{"push", "--recurse-submodules=no", "--follow-tags", "-u", "origin", "main"}}},
        {"push", [](auto& c) { c.push(repo, "main", false, none); },
         {{"push", "--recurse-submodules=no", "--follow-tags"}}},
        // Then the branch git is on, for the screen to name it.
        {"branch at HEAD", [](auto& c) { c.createBranch(repo, "feature", std::nullopt, none); },
         {{"switch", "-c", "feature"}, {"symbolic-ref", "-q", "HEAD"}}},
        {"branch at a commit", [](auto& c) { c.createBranch(repo, "feature", "abc123", none); },
         {{"switch", "-c", "feature", "abc123"}, {"symbolic-ref", "-q", "HEAD"}}},
        {"tag", [](auto& c) { c.createTag(repo, "v1.0", "abc123", none); },
         {{"tag", "-a", "v1.0", "-m", "v1.0", "abc123"}}},
        {"rename", [](auto& c) { c.renameBranch(repo, "old", "new", none); }, {{"branch", "-m", "old", "new"}}},
        // The point's parents and its entries at the paths are read first,
        // then the user's index under its lock (a copy begun empty where
        // the index is not there yet); a point that holds none of the paths
        // leaves nothing to write, and its ending is read from the files,
        // with ids as long as the repository's.
        {"restore snapshot", [](auto& c) { c.restoreSnapshot(repo, "refs/tarv/snapshots/1-abcdef0", {"c", "a", "b"}, none); },
         {{"rev-parse", "--absolute-git-dir"},
          {"show", "-s", "--format=%P%x00%B", "--end-of-options", "refs/tarv/snapshots/1-abcdef0"},
          {"ls-tree", "-r", "-z", "--end-of-options", "refs/tarv/snapshots/1-abcdef0", "--", "c", "a", "b"},
          {"read-tree", "--empty"},
          {"ls-files", "-z", "--", "c", "a", "b"},
          {"rev-parse", "--show-object-format"}}},
        {"revert", [](auto& c) { c.revert(repo, "abc123", none); }, {{"revert", "--no-edit", "abc123"}}},
        {"cherry-pick", [](auto& c) { c.cherryPick(repo, "abc123", none); }, {{"cherry-pick", "abc123"}}},
        {"add remote", [](auto& c) { c.addRemote(repo, "origin", "https://h/r.git", none); },
         {{"remote", "add", "origin", "https://h/r.git"}}},
        {"set remote", [](auto& c) { c.setRemoteURL(repo, "up", "git@h:r.git", none); },
         {{"remote", "set-url", "up", "git@h:r.git"}}},
        {"first history page", [](auto& c) { c.history(repo, 0, 50, none); },
         {{"log", "-z", "--format=%H%x1f%P%x1f%an%x1f%ae%x1f%at%x1f%s", "--max-count=50", "--skip=0"}}},
        {"diff of a commit", [](auto& c) { c.diffOfCommit("abc123", "a[1].txt", repo, none); },
         {{"show", "--no-color", "--no-ext-diff", "--format=", "-U3", "-m", "--first-parent", "abc123", "--",
           "a[1].txt"}}},
        {"branches", [](auto& c) { c.branches(repo, none); },
         {{"for-each-ref", "--sort=-committerdate",
           "--format=%(refname)%1f%(refname:short)%1f%(upstream:short)%1f%(upstream:track)%1f%(committerdate:unix)%1f%("
           "HEAD)",
           "refs/heads", "refs/remotes"}}},
        {"tags", [](auto& c) { c.tags(repo, none); },
         {{"for-each-ref", "--sort=-creatordate", "--format=%(refname:short)%00%(*objectname)%00%(objectname)",
           "refs/tags"}}},
        {"stashes", [](auto& c) { c.stashes(repo, 501, none); },
         {{"stash", "list", "-z", "--max-count=501", "--format=%gd%x1f%H%x1f%ct%x1f%gs"}}},
        {"a further page of stashes", [](auto& c) { c.stashPage(repo, 499, 502, none); },
         {{"stash", "list", "-z", "--skip=499", "--max-count=502", "--format=%gd%x1f%H%x1f%ct%x1f%gs"}}},
        {"worktrees", [](auto& c) { c.worktrees(repo, none); }, {{"worktree", "list", "--porcelain"}}},
    };
    // The git folder, where a restore keeps its record while it runs.
    tarv::testing::TempGitRepo folder;
    // A real `.git` folder, so a restore has a place on disk to keep its record while the scripted
    // runner answers `--absolute-git-dir` with it.
    const std::string gitDirectory = folder.path() + "/.git";
    for (const auto& c : cases) {
        // A fresh client per case keeps each case's runs separate.
        RecordingClient recording = withGitFolder(gitDirectory);
        c.call(*recording.client);
        // A recovery point is named after the clock.
        auto runs = recording.gitRuns();
        for (auto& run : runs) {
            for (auto& argument : run) {
                // `regex_match` needs the whole argument to match, so only a snapshot name ending
                // right after the dash, such as `refs/tarv/snapshots/123-`, is rewritten;
                // `refs/tarv/snapshots/1-abcdef0` from the restore case stays as it is.
                if (std::regex_match(argument, std::regex("refs/tarv/snapshots/[0-9]+-"))) {
                    argument = "refs/tarv/snapshots/<now>-";
                }
            }
        }
        // The comparison covers the order of runs as well as their arguments.
        EXPECT_EQ(runs, c.expected) << c.name;
    }
}

// One write, one read and one clone in that order; the start-up probes are counted only once
// because they come before the first call.
TEST(RepositoryClientCommandLines, WritesRunReadWriteInTheRepositoryAndReadsReadOnly) {
    RecordingClient recording;
    recording.client->createBranch(repo, "feature", std::nullopt, none);
    recording.client->branches(repo, none);
    recording.client->clone("https://h/r.git", "copy", none);
    // Six specs: two start-up probes, then `switch` and `symbolic-ref` for the branch,
    // `for-each-ref` for the listing, and the clone.
    auto specs = recording.runner->specs();
    // --version, rev-parse --local-env-vars, switch, symbolic-ref,
    // for-each-ref, clone
    ASSERT_EQ(specs.size(), 6u);
    // Index 2 is the `switch`, the write, run inside the repository.
    EXPECT_EQ(specs[2].currentDirectory, repo);
    // A write sets no `GIT_OPTIONAL_LOCKS`, so git may take its optional locks.
    EXPECT_FALSE(specs[2].environment.contains("GIT_OPTIONAL_LOCKS"));
    // Index 4 is the `for-each-ref` read, run with `GIT_OPTIONAL_LOCKS=0`, so git takes none of
    // its optional locks for it.
    EXPECT_EQ(specs[4].environment.at("GIT_OPTIONAL_LOCKS"), "0");
    // Clone runs in this process's own folder: a relative destination is
    // relative to it.
    EXPECT_EQ(specs[5].currentDirectory, std::nullopt);
    // The destination is passed on unchanged as the last argument.
    EXPECT_EQ(specs[5].arguments.back(), "copy");
}

// A file named `*.txt` must name that one file, not every text file.
TEST(RepositoryClientCommandLines, NamedFilesAreTakenLiterally) {
    tarv::testing::TempGitRepo folder;
    RecordingClient recording = withGitFolder(folder.path() + "/.git");
    recording.client->diffOfCommit("abc123", "*.txt", repo, none);
    recording.client->restoreSnapshot(repo, "refs/tarv/snapshots/1-abcdef0", {"*.txt"}, none);
    recording.client->resolve(repo, "*.txt", core::ConflictResolution::mine, none);
    // Only the runs that carry `*.txt` as an argument are checked; the others are skipped.
    for (const auto& spec : recording.runner->specs()) {
        const auto& arguments = spec.arguments;
        if (std::find(arguments.begin(), arguments.end(), "*.txt") == arguments.end()) continue;
        // `GIT_LITERAL_PATHSPECS` makes git read every pathspec literally; `arguments[4]` is the
        // subcommand, used here to label a failing run.
        EXPECT_EQ(spec.environment.count("GIT_LITERAL_PATHSPECS"), 1u) << arguments[4];
    }
}

// The snapshot comes first, and what follows the unmerged listing depends on which stages that
// listing shows.
TEST(RepositoryClientCommandLines, ResolveKeepsASnapshotTakesOneSideThenMarksTheFileResolved) {
    // No operation marker exists on disk for this made-up repository, so the
    // outside-a-rebase mapping applies. The unmerged entries have a base (1)
    // and "theirs" (3): "ours" deleted the file.
    using Runs = std::vector<std::vector<std::string>>;
    // Each record is 23 characters, NUL included: mode, object, stage, a tab and the path; the
    // explicit length keeps the trailing NUL that a literal would drop, and stage 2 is absent.
    const std::string unmerged =
        std::string("100644 aaa 1\tsrc/a.txt\0", 23) + std::string("100644 bbb 3\tsrc/a.txt\0", 23);
    // Each tuple holds the side chosen, what the unmerged listing answers and the runs expected
    // after it; an empty listing means a plain checkout of the chosen side followed by an add.
    for (auto [resolution, stages, expected] : {
             std::tuple{core::ConflictResolution::mine, std::string(), Runs{{"checkout", "--ours", "--", "src/a.txt"},
                                                                           {"add", "-f", "--", "src/a.txt"}}},
             std::tuple{core::ConflictResolution::theirs, std::string(),
                        Runs{{"checkout", "--theirs", "--", "src/a.txt"}, {"add", "-f", "--", "src/a.txt"}}},
             std::tuple{core::ConflictResolution::theirs, unmerged,
                        Runs{{"checkout", "--theirs", "--", "src/a.txt"}, {"add", "-f", "--", "src/a.txt"}}},
             std::tuple{core::ConflictResolution::mine, unmerged, Runs{{"rm", "-f", "-q", "--", "src/a.txt"}}},
         }) {
        // `rev-parse` answers with paths of operation markers that do not exist on disk, so no
        // merge, rebase, cherry-pick or revert is detected.
        RecordingClient recording([stages](const core::ProcessSpec& spec, std::stop_token) {
            // Index 4 is where the subcommand sits, after the leading arguments the client always
            // adds.
            if (spec.arguments[4] == "rev-parse")
                return GitScriptedRunner::result(0, ".git/MERGE_HEAD\n.git/rebase-merge\n.git/rebase-apply\n"
                                                    ".git/CHERRY_PICK_HEAD\n.git/REVERT_HEAD\n");
            if (spec.arguments[4] == "ls-files") return GitScriptedRunner::result(0, stages);
            return core::ProcessResult{};
        });
        recording.client->resolve(repo, "src/a.txt", resolution, none);
        auto runs = recording.gitRuns();
        // Finds the first `update-ref` that writes a snapshot ref; with none found this is
        // `runs.end()`, and the later `EXPECT_LT` fails.
        const auto snapshot = std::find_if(runs.begin(), runs.end(), [](const auto& run) {
            return run.size() >= 3 && run[0] == "update-ref" && run[1].starts_with("refs/tarv/snapshots/");
        });
        const auto listing =
            std::find(runs.begin(), runs.end(), std::vector<std::string>{"ls-files", "-u", "-z", "--", "src/a.txt"});
        ASSERT_NE(listing, runs.end());
        // Iterator order within the same vector shows the snapshot ran before the unmerged
        // listing.
        EXPECT_LT(snapshot, listing) << "the file is kept in a snapshot before anything changes it";
        // Everything after the listing must equal the expected runs exactly, with nothing more.
        EXPECT_EQ(Runs(listing + 1, runs.end()), expected);
    }
}

// A timeout thrown by the runner reaches the caller unchanged, while a git run that exits with an
// error on a network command is turned into a `RemoteFailure`.
TEST(RepositoryClientFrame, NetworkTimeOutsStayTheRunnersErrorAndGitFailuresBecomeRemoteFailures) {
    // Every run throws a timeout, the start-up probes included.
    RecordingClient timingOut([](const core::ProcessSpec&, std::stop_token) -> core::ProcessResult {
        throw core::ProcessError::timedOut();
    });
    EXPECT_THROW(timingOut.client->push(repo, "main", true, none), core::ProcessError);
    EXPECT_THROW(timingOut.client->fetch(repo, none), core::ProcessError);

    // Exit status 1 with git's rejection line on the error stream.
    RecordingClient rejecting([](const core::ProcessSpec&, std::stop_token) {
        return GitScriptedRunner::result(1, "", " ! [rejected]        main -> main (fetch first)\n");
    });
    EXPECT_THROW(rejecting.client->push(repo, "main", false, none), core::RemoteFailure);
    // A failed push still gives up its turn in the write queue.
    EXPECT_FALSE(rejecting.client->writeQueue()->knows(repo));
}

// Before anything is made, git is asked whether the nearest existing folder
// is a git folder (where nothing may be made); then the folder is created,
// and git runs there only once it exists.
TEST(RepositoryClientFrame, InitCreatesItsFolderBeforeItWritesAndStopsWhenItCannot) {
    // Only the last three arguments of the probe are compared, so the leading arguments are not
    // pinned down.
    const std::vector<std::string> probe{"rev-parse", "--is-bare-repository", "--is-inside-git-dir"};
    RecordingClient recording;
    tarv::testing::TempGitRepo temp(tarv::testing::TempGitRepo::Start::emptyFolder);
    temp.writeFile("plain-file", "x");
    // The parent of the path is a plain file, so the folder cannot be created and the call must
    // throw.
    EXPECT_ANY_THROW(recording.client->initRepository(temp.path() + "/plain-file/repo", none));
    // Three specs: the two start-up probes and the repository probe, with no `init` after it.
    auto specs = recording.runner->specs();
    // --version, rev-parse --local-env-vars, the probe; no write
    ASSERT_EQ(specs.size(), 3u);
    // The probe runs in the nearest folder that exists, here the temporary folder that holds
    // `plain-file`.
    EXPECT_EQ(specs[2].currentDirectory, temp.path());
    // Comparing from the back checks that the probe's arguments end the spec's arguments.
    EXPECT_TRUE(std::equal(probe.rbegin(), probe.rend(), specs[2].arguments.rbegin()));

    // Two missing levels: both are created before git runs in the new folder.
    recording.client->initRepository(temp.path() + "/a/b", none);
    EXPECT_TRUE(std::filesystem::is_directory(temp.path() + "/a/b"));
    specs = recording.runner->specs();
    // then the probe, the default-branch probe, init
    ASSERT_EQ(specs.size(), 6u);
    // Neither `a` nor `a/b` exists when the probe runs, so it runs in the temporary folder again.
    EXPECT_EQ(specs[3].currentDirectory, temp.path());
    EXPECT_EQ(specs[4].currentDirectory, temp.path() + "/a/b");
    EXPECT_EQ(specs[5].currentDirectory, temp.path() + "/a/b");
}

TEST(RepositoryClientFrame, AMissingGitFailsAtOnceEvenWhileAnotherWriteHoldsTheRepository) {
    // A file system that finds nothing executable, so the locator finds no git.
    struct NothingExecutable final : core::FileSystem {
        bool isExecutableFile(const std::string&) const override { return false; }
    };
    auto runner = std::make_shared<GitScriptedRunner>();
    auto provider = std::make_shared<GitExecutorProvider>(
        GitLocator{runner, std::make_shared<NothingExecutable>(), std::nullopt, std::nullopt}, runner, std::nullopt,
        std::nullopt);
    GitRepositoryClientLive client(provider, std::make_shared<system::LocalFileStore>(),
                                   std::make_shared<system::SystemClock>());
    tarv::testing::Gate hold;
    // Holds the repository's write turn until the gate opens, standing in for a write that never
    // finishes.
    std::jthread holder([&] { client.writeQueue()->serialized(repo, [&] { hold.wait(); }); });
    // Both calls below are made only once the turn is taken.
    ASSERT_TRUE(tarv::testing::eventually([&] { return client.writeQueue()->isBusy(repo); }));

    // Both calls throw `GitError` at once; had they queued behind the held turn, they would block
    // until the gate at the end opens.
    EXPECT_THROW(client.reset(repo, "HEAD", core::ResetMode::soft, onMain, none), core::GitError);
    EXPECT_THROW(client.fetch(repo, none), core::GitError);
    // The gate is still shut, so neither call waited for it.
    EXPECT_FALSE(hold.isOpen());
    // Neither failed call left anything queued for the repository.
    EXPECT_EQ(client.writeQueue()->waiting(repo), 0u);
    // Opening the gate lets the holder finish, so the joining `jthread` destructor does not hang.
    hold.open();
}

TEST(RepositoryClientFrame, RepositoryExistsAsksTheFileStoreOnlyAndAnswersWithoutGit) {
    tarv::testing::TempGitRepo temp;
    struct NothingExecutable final : core::FileSystem {
        bool isExecutableFile(const std::string&) const override { return false; }
    };
    auto runner = std::make_shared<GitScriptedRunner>();
    GitRepositoryClientLive client(
        std::make_shared<GitExecutorProvider>(
            GitLocator{runner, std::make_shared<NothingExecutable>(), std::nullopt, std::nullopt}, runner,
            std::nullopt, std::nullopt),
        std::make_shared<system::LocalFileStore>(), std::make_shared<system::SystemClock>());
    // Answered from the files on disk: the repository's path has a repository, while the folder
    // holding it and a missing path do not.
    EXPECT_TRUE(client.repositoryExists(temp.path(), none));
    EXPECT_FALSE(client.repositoryExists(temp.root(), none));
    EXPECT_FALSE(client.repositoryExists(temp.root() + "/missing", none));
    // Not a single run reached the runner, not even the start-up probes.
    EXPECT_TRUE(runner->specs().empty());
    // A call that needs git still fails, since the stub file system finds no git to run.
    EXPECT_THROW(client.status(temp.path(), none), core::GitError);
}

}  // namespace
}  // namespace tarv::engine

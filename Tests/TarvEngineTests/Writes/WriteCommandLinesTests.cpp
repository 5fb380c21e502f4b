// The write commands' git command lines, checked on a scripted runner: what
// runs, in which order, with which environment, and what runs nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#include "Support/GitScriptedRunner.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvEngine/Commands/GitRemoteCommands.hpp"
#include "TarvEngine/Commands/GitWriteCommands.hpp"
#include "TarvEngine/Execution/PathChunks.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

using tarv::testing::GitScriptedRunner;
using testing::refusal;
using testing::runsOf;
using namespace std::chrono_literals;
using Arguments = std::vector<std::string>;

struct WriteCommandLinesTest : ::testing::Test {
    std::shared_ptr<GitScriptedRunner> runner = std::make_shared<GitScriptedRunner>();
    GitExecutor executor{runner, GitInstallation{"/usr/bin/git", core::GitVersion{2, 39, 5}}};
    GitWriteCommands writes{executor};
    GitRemoteCommands remotes{executor};
    std::stop_token none;

    // The recorded arguments without the base arguments.
    std::vector<Arguments> commands() const {
        std::vector<Arguments> out;
        const auto base = static_cast<std::ptrdiff_t>(GitEnvironment::baseArguments().size());
        for (const auto& arguments : runner->argumentLists())
            out.emplace_back(arguments.begin() + base, arguments.end());
        return out;
    }

    // Answers each command whose arguments start with a key with that result.
    void answer(std::vector<std::pair<Arguments, core::ProcessResult>> answers) {
        runner->setScript([answers = std::move(answers)](const core::ProcessSpec& spec, std::stop_token) {
            const auto base = static_cast<std::ptrdiff_t>(GitEnvironment::baseArguments().size());
            for (const auto& [words, result] : answers) {
                if (spec.arguments.size() >= words.size() + static_cast<std::size_t>(base) &&
                    std::equal(words.begin(), words.end(), spec.arguments.begin() + base)) {
                    return result;
                }
            }
            return core::ProcessResult{};
        });
    }
};

TEST_F(WriteCommandLinesTest, RefusalsRunNothing) {
    const core::CommitSelection some{{"a.txt"}};
    const std::vector<std::pair<std::string, std::function<void()>>> cases{
        {"No hay archivos incluidos en el commit", [&] { writes.commit("/r", {"Fix"}, {}, false, none); }},
        {"El resumen del commit es obligatorio", [&] { writes.commit("/r", {" \n\t\u3000"}, some, false, none); }},
        {"El resumen del commit es obligatorio", [&] { writes.commit("/r", {"\n"}, {}, true, none); }},
        {"Revisión inválida: -x", [&] { writes.deleteBranch("/r", "-x", true, none); }},
        {"Revisión inválida: a b", [&] { writes.deleteTag("/r", "a b", none); }},
        {"Revisión inválida: --force", [&] { writes.switchBranch("/r", "--force", none); }},
        {"Revisión inválida: a\u00a0b", [&] { writes.switchBranch("/r", "a\u00a0b", none); }},
        {"Revisión inválida: --delete", [&] { remotes.push("/r", "--delete", true, none); }},
        {"Revisión inválida: origin/x y", [&] { writes.merge("/r", "origin/x y", none); }},
        {"Nombre de rama inválido: x y", [&] { writes.merge("/r", "x y", none); }},
        {"Revisión inválida: ", [&] { writes.rebase("/r", "", none); }},
        {"Nombre de rama inválido: bad..name", [&] { writes.addWorktree("/r", "/w", "bad..name", none); }},
        {"Revisión inválida: -x",
         [&] { writes.editHistory("/r", core::HistoryEdit::moveUp("-x"), core::ShownHead{"main", "abc"}, testing::DiskFiles{},
                                     none); }},
        {"Número de PR inválido: 0", [&] { remotes.checkoutPullRequest("/r", 0, "b", false, none); }},
        {"Número de PR inválido: -3", [&] { remotes.checkoutPullRequest("/r", -3, "b", true, none); }},
        {"Nombre de rama inválido: a b",
         [&] { remotes.checkoutPullRequest("/r", 4, "a b", false, none); }},
        {"Remoto inválido: origin -x", [&] { remotes.addRemote("/r", "origin", "-x", none); }},
        {"Remoto inválido: origin ", [&] { remotes.setRemoteURL("/r", "origin", "", none); }},
        {"Remoto inválido: a b https://h/x", [&] { remotes.addRemote("/r", "a b", "https://h/x", none); }},
        {"No se puede ignorar una ruta que contiene un salto de línea",
         [&] {
             writes.ignore("/r", {"x\nsecret", std::nullopt, core::ChangeKind::modified}, testing::DiskFiles{}, none);
         }},
    };
    for (const auto& [expected, action] : cases) {
        EXPECT_EQ(refusal(action), expected);
    }
    EXPECT_TRUE(runner->specs().empty());
}

// An answer of git's that a write cannot read is said in both languages,
// with the command it came from, and that nothing was touched.
TEST(WriteSupportTest, AnAnswerThatCannotBeReadIsSaidInBothLanguages) {
    try {
        write::unreadableAnswer("git diff");
        FAIL() << "expected a failure";
    } catch (const core::GitError& error) {
        EXPECT_EQ(error, core::GitError::invalidOutput(
                             "git respondió con un registro que Tarv no sabe leer (git diff); no se ha tocado nada",
                             "git answered with a record Tarv cannot read (git diff); nothing was touched"));
    }
}

// A scripted repository in `folder` for the commit: the merge and HEAD
// probes answer `merge` and `head` (none: unborn), the git directory is
// the folder's .git, and "read-tree" creates the index GIT_INDEX_FILE names,
// as git would.
void scriptCommitRepository(GitScriptedRunner& runner, const tarv::testing::TempGitRepo& folder, bool merge,
                            std::optional<std::string> head) {
    std::filesystem::create_directories(folder.path() + "/.git");
    runner.setScript([&folder, merge, head](const core::ProcessSpec& spec, std::stop_token) {
        const Arguments words(spec.arguments.begin() + static_cast<std::ptrdiff_t>(GitEnvironment::baseArguments().size()),
                              spec.arguments.end());
        if (words == Arguments{"rev-parse", "-q", "--verify", "MERGE_HEAD"}) return GitScriptedRunner::result(merge ? 0 : 1);
        if (words == Arguments{"rev-parse", "--verify", "-q", "HEAD"} ||
            words == Arguments{"rev-parse", "-q", "--verify", "--end-of-options", "HEAD^{commit}"}) {
            return head ? GitScriptedRunner::result(0, *head + "\n") : GitScriptedRunner::result(1);
        }
        if (words == Arguments{"rev-parse", "HEAD^{commit}", "--symbolic-full-name", "HEAD", "--"}) {
            return head ? GitScriptedRunner::result(0, *head + "\nrefs/heads/main\n--\n") : GitScriptedRunner::result(128);
        }
        if (words == Arguments{"symbolic-ref", "-q", "HEAD"}) return GitScriptedRunner::result(0, "refs/heads/main\n");
        if (words == Arguments{"rev-parse", "--absolute-git-dir"}) return GitScriptedRunner::result(0, folder.path() + "/.git\n");
        if (words == Arguments{"hash-object", "-t", "tree", "/dev/null"}) return GitScriptedRunner::result(0, "4b825dc\n");
        // A configuration read answers with the key it set itself, and nothing else set.
        if (words.size() > 2 && words[0] == "-c" && words[2] == "config") {
            return GitScriptedRunner::result(0, std::string("tarv.configread\nyes") + '\0');
        }
        if (words == Arguments{"rev-list", "--parents", "-n", "1", "HEAD", "--"}) {
            return GitScriptedRunner::result(0, head ? "new " + *head + "\n" : "new\n");
        }
        // The user's index differs from HEAD: the private one reads HEAD's tree over its copy.
        if (words.size() > 2 && words[0] == "diff-index" && words[2] == "--quiet") return GitScriptedRunner::result(1);
        if (words.front() == "read-tree") std::ofstream(spec.environment.at("GIT_INDEX_FILE")) << "index";
        return GitScriptedRunner::result(0);
    });
}

TEST_F(WriteCommandLinesTest, CommitBuildsAPrivateIndexAndCommitsFromStandardInput) {
    // The working tree decides between adding a path and recording it gone.
    tarv::testing::TempGitRepo folder(tarv::testing::TempGitRepo::Start::emptyFolder);
    scriptCommitRepository(*runner, folder, false, "abc123");
    core::CommitSelection selection;
    std::string listed;
    for (int i = 0; i < 1000; ++i) {
        selection.wholePaths.push_back("f" + std::to_string(i));
        folder.writeFile(selection.wholePaths.back(), "");
        listed += selection.wholePaths.back() + '\0';
    }
    selection.wholePaths.push_back("gone.txt");
    // Only a context line chosen: nothing to apply for this file.
    selection.partials.push_back(
        {"p.txt", false, core::Diff{false, {{"@@", 1, 1, 1, 1, {{core::DiffLine::Kind::context, "x"}}}}}, {{0, 0}}});
    writes.commit(folder.path(), core::CommitMessage{"Fix", "Body"}, selection, false, none);

    // HEAD is read once the user's index is locked.
    EXPECT_EQ(commands(), (std::vector<Arguments>{
                              {"rev-parse", "-q", "--verify", "MERGE_HEAD"},
                              {"rev-parse", "--absolute-git-dir"},
                              {"rev-parse", "HEAD^{commit}", "--symbolic-full-name", "HEAD", "--"},
                              {"diff-index", "--cached", "--quiet", "abc123", "--"},
                              {"read-tree", "--reset", "abc123"},
                              // No merge began before the lock was taken.
                              {"rev-parse", "-q", "--verify", "MERGE_HEAD"},
                              {"diff", "--cached", "--name-status", "-z", "-M", "--diff-filter=R", "HEAD"},
                              {"rm", "--cached", "-r", "-f", "-q", "--ignore-unmatch", "--pathspec-from-file=-",
                               "--pathspec-file-nul"},
                              {"add", "-A", "-f", "--pathspec-from-file=-", "--pathspec-file-nul"},
                              {"diff-index", "--cached", "-z", "--no-renames", "--raw", "abc123"},
                              // Where the branch's reflog ends, and the tree git is
                              // given, before git commits.
                              {"rev-parse", "--git-path", "logs/refs/heads/main"},
                              {"write-tree"},
                              {"commit", "-q", "-F", "-"},
                              {"rev-list", "--parents", "-n", "1", "HEAD", "--"},
                              // The index it installs gets the repository's sharing mode.
                              {"-c", "tarv.configread=yes", "config", "-z", "--get-regexp",
                               "^(core\\.sharedrepository|tarv\\.configread)$"},
                          }));
    const auto specs = runner->specs();
    const std::string privateIndex = specs[4].environment.at("GIT_INDEX_FILE");
    EXPECT_TRUE(privateIndex.starts_with(folder.path() + "/.git/tarv-commit-index-")) << privateIndex;
    for (std::size_t i : {3, 7, 8, 11, 12}) EXPECT_EQ(specs[i].environment.at("GIT_INDEX_FILE"), privateIndex) << i;
    for (std::size_t i : {5, 6, 9, 10}) EXPECT_EQ(specs[i].environment.count("GIT_INDEX_FILE"), 0u) << i;
    EXPECT_EQ(specs[7].stdin, core::toBytes(std::string("gone.txt", 8) + '\0'));
    EXPECT_EQ(specs[8].stdin, core::toBytes(listed));
    EXPECT_EQ(specs[8].environment.at("GIT_LITERAL_PATHSPECS"), "1");
    EXPECT_EQ(specs[8].environment.count("GIT_OPTIONAL_LOCKS"), 0u);
    EXPECT_EQ(specs[12].stdin, core::toBytes("Fix\n\nBody"));
    // Every git from the lock on that writes holds the owner mark (a read
    // ends with the program, which holds it meanwhile; so does the tree
    // written of the private index, which writes only objects and that
    // index); git's commit (and so its hooks) leaves its upkeep to other
    // commands.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const bool writes = i == 4 || i == 7 || i == 8 || i == 12;
        EXPECT_EQ(specs[i].inheritedDescriptors.size(), writes ? 1u : 0u) << i;
        EXPECT_EQ(specs[i].environment.count("GIT_OPTIONAL_LOCKS"), writes ? 0u : 1u) << i;
        EXPECT_EQ(specs[i].environment.count("GIT_CONFIG_COUNT"), 0u) << i;
    }
    EXPECT_EQ(specs[12].environment.at("GIT_CONFIG_PARAMETERS"), "'maintenance.auto=false' 'gc.auto=0'");
    // The private index became the user's; no lock is left.
    EXPECT_EQ(folder.readFile(".git/index"), "index");
    EXPECT_FALSE(folder.exists(".git/index.lock"));
    EXPECT_FALSE(std::filesystem::exists(privateIndex));
}

TEST_F(WriteCommandLinesTest, AmendOfAnUnbornBranchStartsFromAnEmptyIndex) {
    tarv::testing::TempGitRepo folder(tarv::testing::TempGitRepo::Start::emptyFolder);
    scriptCommitRepository(*runner, folder, false, std::nullopt);
    writes.commit(folder.path(), {"New message"}, {}, true, none);
    EXPECT_EQ(commands(), (std::vector<Arguments>{{"rev-parse", "-q", "--verify", "MERGE_HEAD"},
                                                  {"rev-parse", "--absolute-git-dir"},
                                                  {"rev-parse", "HEAD^{commit}", "--symbolic-full-name", "HEAD", "--"},
                                                  {"symbolic-ref", "-q", "HEAD"},
                                                  {"rev-parse", "-q", "--verify", "--end-of-options", "HEAD^{commit}"},
                                                  {"read-tree", "--empty"},
                                                  {"rev-parse", "-q", "--verify", "MERGE_HEAD"},
                                                  {"hash-object", "-t", "tree", "/dev/null"},
                                                  {"diff-index", "--cached", "-z", "--no-renames", "--raw", "4b825dc"},
                                                  {"rev-parse", "--git-path", "logs/refs/heads/main"},
                                                  {"write-tree"},
                                                  {"commit", "-q", "--amend", "-F", "-"},
                                                  {"rev-list", "--parents", "-n", "1", "HEAD", "--"},
                                                  {"-c", "tarv.configread=yes", "config", "-z", "--get-regexp",
                                                   "^(core\\.sharedrepository|tarv\\.configread)$"}}));
}

// While a merge is in progress the merge's own index is used: no private
// index, nothing read over it; where the branch's reflog ends is read
// before git commits.
TEST_F(WriteCommandLinesTest, AMergeInProgressCommitsTheUsersIndex) {
    tarv::testing::TempGitRepo folder(tarv::testing::TempGitRepo::Start::emptyFolder);
    scriptCommitRepository(*runner, folder, true, "abc123");
    folder.writeFile("c.txt", "resolved\n");
    writes.commit(folder.path(), {"Merge"}, core::CommitSelection{{"c.txt"}}, false, none);
    EXPECT_EQ(commands(), (std::vector<Arguments>{{"rev-parse", "-q", "--verify", "MERGE_HEAD"},
                                                  {"rev-parse", "HEAD^{commit}", "--symbolic-full-name", "HEAD", "--"},
                                                  {"add", "-A", "-f", "--pathspec-from-file=-", "--pathspec-file-nul"},
                                                  {"rev-parse", "--git-path", "logs/refs/heads/main"},
                                                  {"commit", "-q", "-F", "-"}}));
    for (const auto& spec : runner->specs()) EXPECT_EQ(spec.environment.count("GIT_INDEX_FILE"), 0u);
}

TEST_F(WriteCommandLinesTest, PathGroupsStayWithinTheArgumentBudget) {
    std::vector<std::string> longPaths(1000, std::string(2000, 'x'));
    auto groups = PathChunks::split(longPaths);
    std::size_t total = 0;
    for (auto group : groups) {
        std::size_t bytes = 0;
        for (const auto& path : group) bytes += path.size() + 1 + sizeof(char*);
        EXPECT_LE(bytes, PathChunks::maxBytes);
        total += group.size();
    }
    EXPECT_EQ(total, 1000u);
    EXPECT_GT(groups.size(), 3u);

    std::vector<std::string> shortPaths(401, "a");
    EXPECT_EQ(PathChunks::split(shortPaths).size(), 2u);
    EXPECT_EQ(PathChunks::split(std::vector<std::string>(400, "a")).size(), 1u);
    EXPECT_TRUE(PathChunks::split(std::vector<std::string>{}).empty());
    // One path beyond the budget still goes, alone.
    std::vector<std::string> huge{"a", std::string(PathChunks::maxBytes, 'y'), "b"};
    EXPECT_EQ(PathChunks::split(huge).size(), 3u);
}

// A branch deletion reads the branch and the backups beside it in one git
// (and, unforced without an upstream, asks git whether HEAD holds the tip),
// then keeps the tip and deletes the branch in one ref transaction, which
// deletes it only at the tip read; its settings go after it. A transaction
// git refuses is followed by a look at the branch alone.
TEST_F(WriteCommandLinesTest, ABranchDeletionIsOneReadAndOneRefTransaction) {
    const std::string transaction =
        "start\ncreate refs/tarv/backups/deleted/topic abc123\noption no-deref\ndelete refs/heads/topic abc123\n"
        "prepare\ncommit\n";
    const Arguments read{"for-each-ref", "--format=%(refname)%00%(objectname)%00%(HEAD)%00%(worktreepath)%00",
                         "refs/heads/topic", "refs/tarv/backups/deleted/"};
    const Arguments readMerges{"for-each-ref",
                               "--format=%(refname)%00%(objectname)%00%(HEAD)%00%(worktreepath)%00%(upstream)%00"
                               "%(upstream:short)%00%(upstream:trackshort)%00",
                               "refs/heads/topic", "refs/tarv/backups/deleted/"};
    const Arguments merged{"merge-base", "--is-ancestor", "abc123", "HEAD"};
    const Arguments write{"update-ref", "--stdin"};
    const Arguments forget{"config", "--remove-section", "branch.topic"};
    const Arguments look{"rev-parse", "--verify", "-q", "refs/heads/topic"};
    struct Case {
        const char* name;
        bool force;
        std::string upstream;  // the listing's upstream fields, each ending in NUL
        bool refused;
        std::vector<Arguments> commands;
    };
    const std::string none3(3, '\0');
    const std::vector<Case> cases = {
        {"forced", true, "", false, {read, write, forget}},
        {"unforced, no upstream", false, none3, false, {readMerges, merged, write, forget}},
        {"unforced, merged into its upstream", false, std::string("refs/remotes/origin/topic\0origin/topic\0<\0", 41),
         false, {readMerges, write, forget}},
        {"the transaction refused", true, "", true, {read, write, look}},
    };
    tarv::testing::TempGitRepo folder(tarv::testing::TempGitRepo::Start::emptyFolder);
    std::filesystem::create_directories(folder.path() + "/.git");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        runner = std::make_shared<GitScriptedRunner>();
        runner->setScript([&](const core::ProcessSpec& spec, std::stop_token) {
            const auto base = static_cast<std::ptrdiff_t>(GitEnvironment::baseArguments().size());
            const Arguments arguments(spec.arguments.begin() + base, spec.arguments.end());
            if (arguments[0] == "for-each-ref") {
                // The tip, not HEAD (" "), in no worktree (""), then the upstream's fields.
                return GitScriptedRunner::result(0, std::string("refs/heads/topic\0abc123\0 \0\0", 27) + c.upstream + "\n");
            }
            if (arguments == look) return GitScriptedRunner::result(0, "abc123\n");
            if (c.refused && arguments == write) return GitScriptedRunner::result(128, "", "fatal: cannot lock ref");
            return core::ProcessResult{};
        });
        const GitWriteCommands scripted{
            GitExecutor{runner, GitInstallation{"/usr/bin/git", core::GitVersion{2, 39, 5}}}};
        if (c.refused) {
            EXPECT_EQ(testing::commandFailure([&] { scripted.deleteBranch(folder.path(), "topic", c.force, none); })
                          .command,
                      "git update-ref --stdin");
        } else {
            EXPECT_EQ(scripted.deleteBranch(folder.path(), "topic", c.force, none), "refs/tarv/backups/deleted/topic");
        }
        EXPECT_EQ(commands(), c.commands);
        const auto specs = runner->specs();
        const auto written = std::ranges::find_if(specs, [&](const core::ProcessSpec& spec) {
            return spec.arguments.back() == "--stdin";
        });
        ASSERT_NE(written, specs.end());
        EXPECT_EQ(written->stdin, core::toBytes(transaction));
    }
}

// Each command that talks to the remote is bounded by its own time limit
// alone: a server may work silently for minutes (a pre-receive hook) and
// still succeed. Moving the branch and the files is never cut short.
TEST_F(WriteCommandLinesTest, RemoteCommandsAndTheirLimits) {
    remotes.fetch("/r", none);
    remotes.pull("/r", none);
    remotes.push("/r", "main", false, none);
    remotes.push("/r", "feature/x", true, none);
    remotes.clone("-u.example", "/dest", none);
    struct Expected {
        Arguments arguments;
        std::optional<std::chrono::milliseconds> timeout;
    };
    const std::vector<Expected> expected = {
        {{"fetch", "--no-recurse-submodules", "--prune"}, 300s},
        {{"fetch", "--no-recurse-submodules"}, 600s},
        {{"merge", "--ff-only", "@{upstream}"}, std::nullopt},
        {{"push", "--recurse-submodules=no", "--follow-tags"}, 600s},
        {{"push", "--recurse-submodules=no", "--follow-tags", "-u", "origin", "feature/x"}, 600s},
        {{"clone", "--", "-u.example", "/dest"}, 1800s},
    };
    const auto specs = runner->specs();
    ASSERT_EQ(commands().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(commands()[i], expected[i].arguments);
        EXPECT_EQ(specs[i].timeout, expected[i].timeout);
        // Every one of them writes: it runs to its end should the program die.
        EXPECT_TRUE(specs[i].outlivesCaller);
    }
    EXPECT_EQ(specs[5].currentDirectory, std::nullopt);
}

TEST_F(WriteCommandLinesTest, RemoteFailuresAreClassifiedLocalOnesAreNot) {
    answer({{{"fetch"}, GitScriptedRunner::result(128, "", "fatal: Authentication failed for 'https://h/x'")},
            {{"remote"}, GitScriptedRunner::result(3, "", "error: remote origin already exists.")}});
    try {
        remotes.fetch("/r", none);
        ADD_FAILURE() << "no error";
    } catch (const core::RemoteFailure& failure) {
        EXPECT_EQ(failure, core::RemoteFailure::authenticationFailed());
    }
    EXPECT_EQ(testing::commandFailure([&] { remotes.addRemote("/r", "origin", "https://h/x", none); }).exitCode, 3);
}

// The progress git reports before it fails is not what the failure says.
TEST_F(WriteCommandLinesTest, ARemoteFailureIsReadWithoutTheProgressBeforeIt) {
    answer({{{"fetch"}, GitScriptedRunner::result(128, "",
                                                 "remote: Enumerating objects: 5, done.\n"
                                                 "Receiving objects:  50% (1/2)\rfatal: early EOF\n")}});
    try {
        remotes.fetch("/r", none);
        ADD_FAILURE() << "no error";
    } catch (const core::RemoteFailure& failure) {
        EXPECT_EQ(failure, core::RemoteFailure::other("fatal: early EOF"));
    }
}

}  // namespace
}  // namespace tarv::engine

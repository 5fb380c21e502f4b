// Trees built folder by folder, against the tree a temporary index gives.
#include <gtest/gtest.h>

#include <filesystem>

#include "Support/GitScriptedRunner.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"
#include "TarvEngine/Safety/FolderTrees.hpp"
#include "TarvEngineTests/Writes/WriteTestSupport.hpp"

namespace tarv::engine {
namespace {

std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

struct FolderTreesTest : testing::RealRepository {
    std::string head;
    std::string blobOf(const std::string& text) {
        return firstLine(repo.run({"hash-object", "-w", "--stdin"}, std::nullopt, text).out);
    }
    // A tree written as it is, however old or odd its modes: "<mode>
    // <name>" and hex id pairs, in the order given.
    std::string literalTree(const std::vector<std::pair<std::string, std::string>>& entries) {
        std::string bytes;
        for (const auto& [modeAndName, id] : entries) {
            bytes.append(modeAndName).push_back('\0');
            for (std::size_t i = 0; i < id.size(); i += 2) {
                bytes.push_back(static_cast<char>(std::stoi(id.substr(i, 2), nullptr, 16)));
            }
        }
        return firstLine(repo.run({"hash-object", "-t", "tree", "--literally", "-w", "--stdin"}, std::nullopt, bytes).out);
    }
    // Makes `tree` HEAD's tree, in a commit of its own.
    std::string commitTree(const std::string& tree) {
        const std::string commit = firstLine(repo.run({"commit-tree", tree, "-m", "by hand"}).out);
        repo.git({"update-ref", "HEAD", commit});
        return commit;
    }
    // What "read-tree HEAD", the same entries through update-index and
    // "write-tree" give, in an index of their own.
    std::string throughAnIndex(const FolderTrees::Changes& changes) {
        const std::map<std::string, std::string> index{{"GIT_INDEX_FILE", repo.path() + "/.git/other-index"}};
        repo.run({"read-tree", "HEAD"}, std::nullopt, {}, index);
        std::string records;
        for (const auto& [path, entry] : changes) {
            if (entry) {
                const std::string mode = entry->substr(0, entry->find(' '));
                records += mode + " " + entry->substr(entry->rfind(' ') + 1) + "\t" + path + '\0';
            } else {
                records += "0 " + std::string(40, '0') + "\t" + path + '\0';
            }
        }
        repo.run({"update-index", "-z", "--index-info"}, std::nullopt, records, index);
        return firstLine(repo.run({"write-tree"}, std::nullopt, {}, index).out);
    }
};

TEST_F(FolderTreesTest, GivesTheTreeATemporaryIndexGives) {
    repo.writeFile("top.txt", "top\n");
    repo.writeFile("a/b/deep.txt", "deep\n");
    repo.writeFile("a/b/other.txt", "other\n");
    repo.writeFile("a/alone/only.txt", "only\n");
    repo.writeFile("c/x.txt", "x\n");
    head = repo.commitAll("base");
    const std::string changed = "100644 blob " + blobOf("changed\n");
    const std::string runnable = "100755 blob " + blobOf("run\n");
    struct Case {
        const char* name;
        FolderTrees::Changes changes;
    };
    const std::vector<Case> cases = {
        {"nothing", {}},
        {"a file at the top", {{"top.txt", changed}}},
        {"a deep file and its mode", {{"a/b/deep.txt", runnable}}},
        {"a file in folders HEAD lacks", {{"n/e/w.txt", changed}}},
        {"the last file of a folder taken out", {{"a/alone/only.txt", std::nullopt}}},
        {"a path HEAD lacks taken out", {{"a/b/none.txt", std::nullopt}, {"none/x.txt", std::nullopt}}},
        {"several at once", {{"a/b/deep.txt", std::nullopt}, {"a/b/new.txt", changed}, {"c/x.txt", runnable}}},
    };
    const FolderTrees trees{executor, write::addingObjects()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = trees.with(repo.path(), head, {c.changes}, none);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->front(), throughAnIndex(c.changes));
    }
}

// A repository an older git wrote: a folder entry "040000" (git only warns
// about the zero) and a file "100664". The folders written again take the
// modes an index gives; the others stay as they are.
TEST_F(FolderTreesTest, OldModesComeOutAsATemporaryIndexWritesThem) {
    const std::string text = blobOf("text\n");
    const std::string inner = literalTree({{"100664 legacy.txt", text}, {"100644 plain.txt", text}});
    const std::string deep = literalTree({{"100644 deep.txt", text}});
    const std::string middle = literalTree({{"040000 deep", deep}, {"100664 mid.txt", text}});
    head = commitTree(literalTree({{"040000 inner", inner},
                                   {"040000 middle", middle},
                                   {"100664 top.txt", text},
                                   {"100755 run.sh", text}}));
    const std::string changed = "100644 blob " + blobOf("changed\n");
    struct Case {
        const char* name;
        FolderTrees::Changes changes;
    };
    const std::vector<Case> cases = {
        {"a file inside a zero-padded folder", {{"inner/plain.txt", changed}}},
        {"a file beside an old file mode", {{"top.txt", changed}}},
        {"a new file two zero-padded folders deep", {{"middle/deep/new.txt", changed}}},
        {"a path nobody holds taken out", {{"inner/none.txt", std::nullopt}}},
        {"an old mode given", {{"middle/deep/deep.txt", "100664 blob " + text}}},
    };
    const FolderTrees trees{executor, write::addingObjects()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto made = trees.with(repo.path(), head, {c.changes}, none);
        ASSERT_TRUE(made.has_value());
        EXPECT_EQ(made->front(), throughAnIndex(c.changes));
    }
}

// Git orders a folder's entries as if a folder's name ended in "/": a file
// "a.txt" or "a-b" comes before a folder "a" (a plain sort puts it after).
// The trees come from the one git that writes them, with the ids git gives.
TEST_F(FolderTreesTest, FoldersSortAsIfTheirNamesEndedInASlash) {
    repo.writeFile("a/inside.txt", "inside\n");
    repo.writeFile("a.txt", "beside\n");
    repo.writeFile("a-b", "beside\n");
    repo.writeFile("d/e/deep.txt", "deep\n");
    repo.writeFile("d/e.txt", "beside\n");
    repo.writeFile("d/e-f/other.txt", "other\n");
    head = repo.commitAll("base");
    const std::string changed = "100644 blob " + blobOf("changed\n");
    struct Case {
        const char* name;
        FolderTrees::Changes changes;
    };
    const std::vector<Case> cases = {
        {"a file inside the folder", {{"a/inside.txt", changed}}},
        {"the file beside it", {{"a.txt", changed}}},
        {"a new file beside it", {{"a.b", changed}}},
        {"a folder beside files of its name, one deeper", {{"d/e/deep.txt", changed}}},
        {"a new folder before a file of its name", {{"a-b-c/new.txt", changed}}},
    };
    auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
    const FolderTrees trees{testing::recordingExecutor(repo, recorder), write::addingObjects()};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t before = testing::runsOf(*recorder, {"mktree"}).size();
        const auto made = trees.with(repo.path(), head, {c.changes}, none);
        ASSERT_TRUE(made.has_value()) << "git's trees differ from the ids worked out";
        EXPECT_EQ(made->front(), throughAnIndex(c.changes));
        EXPECT_EQ(testing::runsOf(*recorder, {"mktree"}).size(), before + 1);
    }
}

// A file three folders deep, in the working tree's and the index's trees:
// one git reads the folders and one writes every tree.
TEST_F(FolderTreesTest, OneGitReadsAndOneWrites) {
    repo.writeFile("a/b/c/deep.txt", "deep\n");
    repo.writeFile("a/b/c/other.txt", "other\n");
    repo.writeFile("a/side.txt", "side\n");
    head = repo.commitAll("base");
    const FolderTrees::Changes working{{"a/b/c/deep.txt", "100644 blob " + blobOf("working\n")}};
    const FolderTrees::Changes staged{{"a/b/c/deep.txt", "100644 blob " + blobOf("staged\n")}};
    auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
    const FolderTrees trees{testing::recordingExecutor(repo, recorder), write::addingObjects()};
    const auto made = trees.with(repo.path(), head, {working, staged}, none);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->at(0), throughAnIndex(working));
    EXPECT_EQ(made->at(1), throughAnIndex(staged));
    std::vector<std::string> commands;
    const std::size_t base = GitEnvironment::baseArguments().size();
    for (const auto& arguments : recorder->argumentLists()) commands.push_back(arguments.at(base));
    EXPECT_EQ(commands, (std::vector<std::string>{"cat-file", "mktree"}));
}

// A repository of 64-digit ids gets its trees hashed the same way.
TEST_F(FolderTreesTest, LongIdsToo) {
    std::filesystem::remove_all(repo.path() + "/.git");
    ASSERT_EQ(repo.run({"init", "-q", "--object-format=sha256", "-b", "main"}).exitCode, 0);
    repo.writeFile("a/b/deep.txt", "deep\n");
    head = repo.commitAll("base");
    ASSERT_EQ(head.size(), 64u);
    const FolderTrees::Changes changes{{"a/b/deep.txt", "100755 blob " + blobOf("changed\n")},
                                       {"a/new.txt", "100644 blob " + blobOf("new\n")}};
    const auto made = FolderTrees{executor, write::addingObjects()}.with(repo.path(), head, {changes}, none);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ(made->front(), throughAnIndex(changes));
}

// A folder where a path goes, or a file where a folder on its way goes, is
// left to the index.
TEST_F(FolderTreesTest, FoldersInTheWayAreLeftToTheIndex) {
    repo.writeFile("a/b/deep.txt", "deep\n");
    repo.writeFile("file.txt", "file\n");
    head = repo.commitAll("base");
    const FolderTrees trees{executor, write::addingObjects()};
    const std::string entry = "100644 blob " + blobOf("x\n");
    EXPECT_FALSE(trees.with(repo.path(), head, {{{"a/b", entry}}}, none).has_value());
    EXPECT_FALSE(trees.with(repo.path(), head, {{{"file.txt/inside", entry}}}, none).has_value());
}

// What git refuses on the way leaves the trees to the index too: here a
// file entry whose object is gone.
TEST_F(FolderTreesTest, AGitThatFailsLeavesTheTreesToTheIndex) {
    repo.writeFile("a/file.txt", "file\n");
    head = repo.commitAll("base");
    const std::string gone = "100644 blob " + std::string(40, '1');
    const FolderTrees trees{executor, write::addingObjects()};
    EXPECT_FALSE(trees.with(repo.path(), head, {{{"a/file.txt", gone}}}, none).has_value());
    EXPECT_FALSE(trees.with(repo.path(), std::string(40, '2'), {{{"a/file.txt", std::nullopt}}}, none).has_value());
}

// A snapshot whose folder-built trees git refuses is built in the
// temporary index instead, and holds the same.
TEST_F(FolderTreesTest, ASnapshotFallsBackToTheTemporaryIndex) {
    repo.writeFile("a/b/file.txt", "base\n");
    head = repo.commitAll("base");
    repo.writeFile("a/b/file.txt", "edited\n");
    auto recorder = std::make_shared<tarv::testing::GitScriptedRunner>();
    GitExecutor failing = testing::recordingExecutor(repo, recorder);
    recorder->setScript([runner = executor.runner](const core::ProcessSpec& spec, std::stop_token stop) {
        if (std::find(spec.arguments.begin(), spec.arguments.end(), "mktree") != spec.arguments.end()) {
            return tarv::testing::GitScriptedRunner::result(128, "", "fatal: refused");
        }
        return runner->run(spec, stop);
    });
    const auto temporary = std::make_shared<testing::FilesWithTemporaryFolder>(repo.makeFolder("tmp"));
    const std::string reference = SnapshotCommands{failing, temporary}.create(repo.path(), {"a/b/file.txt"}, 5, none);
    EXPECT_EQ(testing::runsOf(*recorder, {"mktree"}).size(), 1u);
    EXPECT_EQ(testing::runsOf(*recorder, {"write-tree"}).size(), 1u);
    EXPECT_EQ(repo.git({"show", reference + ":a/b/file.txt"}), "edited\n");
}

}  // namespace
}  // namespace tarv::engine

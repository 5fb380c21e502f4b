// Trees built folder by folder, against the tree a temporary index gives.
#include <gtest/gtest.h>

#include "TarvEngine/Commands/WriteSupport.hpp"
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

}  // namespace
}  // namespace tarv::engine

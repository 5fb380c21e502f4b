// What a discard removes, as the list shows it: the chosen rows, and the
// rows inside a path the discard gives back its committed file, where a
// folder now stands and goes whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvFeatures/Changes/DiscardReach.hpp"

namespace tarv::features {
namespace {

using core::ChangeKind;
using Paths = std::vector<std::string>;

// Rows default to untracked, a kind that gives back no file, so a row made from a path alone never
// widens the reach by itself.
core::FileChange row(std::string path, ChangeKind kind = ChangeKind::untracked) {
    return core::FileChange{.path = std::move(path), .kind = kind};
}

// The reach of a rename is judged at originalPath: in the case below "old.py/x" is taken while
// "new.py.d/y" is not.
core::FileChange renamed(std::string path, std::string from) {
    core::FileChange file = row(std::move(path), ChangeKind::renamed);
    file.originalPath = std::move(from);
    return file;
}

// Keeping only the paths, in order, lets each expectation check both the order of the result and
// that no row appears in it twice.
Paths pathsOf(const std::vector<core::FileChange>& files) {
    Paths paths;
    for (const auto& file : files) paths.push_back(file.path);
    return paths;
}

// Across the cases the result lists the chosen rows first, in the order chosen, then the rows
// newly reached, in the listed order; a chosen row is not listed a second time.
TEST(DiscardReachTest, RowsInsideAFolderStandingWhereAFileComesBackAreNamed) {
    const core::FileChange deleted = row("src/m.py", ChangeKind::deleted);
    core::FileChange submodule = row("lib", ChangeKind::modified);
    // Though modified, the submodule row reaches nothing below it: "lib/x" stays out.
    submodule.isSubmodule = true;
    struct Case {
        const char* name;
        std::vector<core::FileChange> chosen;
        std::vector<core::FileChange> listed;
        Paths reach;
    };
    // Inside means below a path separator: "src/m.pyc", "src/m.py.bak/x" and "src/other/m.py/x"
    // share text with "src/m.py" yet are not taken.
    const Case cases[] = {
        {"a deleted file where a folder stands: its rows follow it, in the list's order",
         {deleted},
         {row("a.txt", ChangeKind::modified), deleted, row("src/m.py/b"), row("src/m.py/deep/c"), row("src/m.py/a")},
         {"src/m.py", "src/m.py/b", "src/m.py/deep/c", "src/m.py/a"}},
        {"names that only begin like the path are not inside it",
         {deleted},
         {deleted, row("src/m.pyc"), row("src/m.py.bak/x"), row("src/m"), row("src/other/m.py/x")},
         {"src/m.py"}},
        {"a modified or type-changed path has nothing inside it in the list",
         {row("a.txt", ChangeKind::modified), row("l", ChangeKind::typeChanged)},
         {row("a.txt", ChangeKind::modified), row("l", ChangeKind::typeChanged), row("b/x")},
         {"a.txt", "l"}},
        {"a rename gives its original path back: a folder there goes too",
         {renamed("new.py", "old.py")},
         {renamed("new.py", "old.py"), row("old.py/x"), row("new.py.d/y")},
         {"new.py", "old.py/x"}},
        {"an added, copied, untracked or conflicted path gives back no file",
         {row("c", ChangeKind::added), row("d", ChangeKind::copied), row("e"), row("f", ChangeKind::conflicted)},
         {row("c", ChangeKind::added), row("c/x"), row("d/x"), row("e/x"), row("f/x")},
         {"c", "d", "e", "f"}},
        {"a submodule's changes stay inside it", {submodule}, {submodule, row("lib/x")}, {"lib"}},
        {"rows chosen already are not named twice",
         {row("src/m.py/a"), deleted},
         {deleted, row("src/m.py/a"), row("src/m.py/b")},
         {"src/m.py/a", "src/m.py", "src/m.py/b"}},
        {"a row inside the folder, chosen alone, takes nothing else",
         {row("src/m.py/a")},
         {deleted, row("src/m.py/a"), row("src/m.py/b")},
         {"src/m.py/a"}},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE puts the case's name on any failure in this pass of the loop.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pathsOf(DiscardReach::of(c.chosen, c.listed)), c.reach);
    }
}

}  // namespace
}  // namespace tarv::features

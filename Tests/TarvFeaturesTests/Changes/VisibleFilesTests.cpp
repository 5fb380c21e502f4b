/*
 * Checks the rows that ChangesState::visibleFiles builds from a status and from the excluded and
 * partial paths: which files show under a filter, where each sits, whether it is included, and the
 * state of the include-all box. The first test builds the exclusions as the complement of the
 * included set, skipping paths inside submodules, then checks every row's index and inclusion
 * against the case. The second checks that a blank filter hands back references into the status
 * itself.
 */
#include "TarvFeatures/Changes/VisibleFiles.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "TarvFeatures/Changes/ChangesState.hpp"

namespace tarv::features {
namespace {

using Inclusion = VisibleFiles::Inclusion;

// Every row is a modified change that differs from the others only in its path.
core::FileChange file(std::string path) {
    return core::FileChange{std::move(path), std::nullopt, core::ChangeKind::modified, false, true};
}

// The rows, their inclusion and the include-all box: answered from the
// counts of the exceptions without a filter, row by row with one.
TEST(VisibleFiles, RowsAndInclusionFollowTheFilterAndTheIncludedPaths) {
    struct Case {
        const char* name;
        std::string filter;
        std::set<std::string> included;
        std::set<std::string> partial;
        std::vector<std::string> rows;
        Inclusion inclusion;
        std::set<std::string> insideSubmodules = {};
    };
    const std::vector<std::string> all{"src/a.c", "doc/b.md", "src/c.c"};
    const Case cases[] = {
        {"every file included", "", {"src/a.c", "doc/b.md", "src/c.c"}, {}, all, Inclusion::all},
        {"one partly", "", {"src/a.c", "doc/b.md", "src/c.c"}, {"doc/b.md"}, all, Inclusion::some},
        {"one left out", "", {"src/a.c", "src/c.c"}, {}, all, Inclusion::some},
        {"none included", "", {}, {}, all, Inclusion::none},
        {"the others with a submodule never included", "", {"src/a.c", "src/c.c"}, {}, all, Inclusion::all,
         {"doc/b.md"}},
        {"only a submodule never included", "", {}, {}, all, Inclusion::none, {"doc/b.md"}},
        {"filter, its rows included", " SRC ", {"src/a.c", "src/c.c"}, {}, {"src/a.c", "src/c.c"}, Inclusion::all},
        {"filter, another row included", "src", {"doc/b.md"}, {}, {"src/a.c", "src/c.c"}, Inclusion::none},
        {"filter, one row included", "src", {"src/c.c"}, {}, {"src/a.c", "src/c.c"}, Inclusion::some},
        {"filter matching nothing", "xyz", {"src/a.c"}, {}, {}, Inclusion::none},
    };
    for (const Case& c : cases) {
        core::WorkingTreeStatus status;
        for (const std::string& path : all) status.files.push_back(file(path));
        ChangesState changes;
        // The filter is trimmed and matched without regard to case: " SRC " keeps exactly the src
        // rows.
        changes.filter.setText(c.filter);
        changes.insideSubmodules = c.insideSubmodules;
        for (const std::string& path : all) {
            // A path inside a submodule is never put in excluded, yet it never counts as included:
            // with the other files included the box reads all, and alone it reads none.
            if (!c.included.contains(path) && !c.insideSubmodules.contains(path)) changes.excluded.insert(path);
        }
        // An empty partial selection still marks the row as partly included, which turns all into
        // some.
        for (const std::string& path : c.partial) changes.partial[path] = PartialFileSelection{};

        const VisibleFiles rows = changes.visibleFiles(status);
        std::vector<std::string> paths;
        for (std::int64_t i = 0; i < rows.size(); ++i) {
            paths.push_back(rows[i].path);
            EXPECT_EQ(rows.indexOf(rows[i].path), i) << c.name;
            EXPECT_EQ(rows.isIncluded(rows[i].path), c.included.contains(rows[i].path)) << c.name << " " << rows[i].path;
        }
        EXPECT_EQ(paths, c.rows) << c.name;
        EXPECT_EQ(rows.empty(), c.rows.empty()) << c.name;
        // With a filter the box reads only the shown rows: an included file that is hidden leaves
        // it at none.
        EXPECT_EQ(rows.inclusion(), c.inclusion) << c.name;
        EXPECT_EQ(rows.indexOf("gone.c"), std::nullopt) << c.name;
    }
}

// With a blank filter the rows are the status's own files, not copies.
TEST(VisibleFiles, BlankFilterRowsAreTheStatusFiles) {
    core::WorkingTreeStatus status;
    status.files = {file("a"), file("b")};
    const ChangesState changes;
    const VisibleFiles rows = changes.visibleFiles(status);
    ASSERT_EQ(rows.size(), 2);
    // Equal addresses mean the rows point into status.files, so status must outlive them.
    EXPECT_EQ(&rows[0], &status.files[0]);
    EXPECT_EQ(&rows[1], &status.files[1]);
}

}  // namespace
}  // namespace tarv::features

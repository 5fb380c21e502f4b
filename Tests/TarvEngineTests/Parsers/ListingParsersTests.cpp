/*
 * Tests the parsers for git's branch, tag, stash and worktree listings. Each reads the fields of
 * every record into core values. Going by these cases, a record with the wrong number of fields or
 * an unusable key field is skipped, while a bad number in a field that is not a key falls back to
 * 0. fields() builds the records, joining the parts with a separator.
 */
#include <gtest/gtest.h>

#include <string>

#include "TarvEngine/Parsers/RefParser.hpp"
#include "TarvEngine/Parsers/StashParser.hpp"
#include "TarvEngine/Parsers/TagParser.hpp"
#include "TarvEngine/Parsers/WorktreeParser.hpp"

namespace tarv::engine {
namespace {

// Puts the separator only between parts: {"a","b"} gives "a\x1fb", and a single part gives that
// part alone.
std::string fields(std::initializer_list<std::string> parts, char separator = '\x1f') {
    std::string out;
    bool first = true;
    for (const auto& part : parts) {
        if (!first) out += separator;
        out += part;
        first = false;
    }
    return out;
}

TEST(ListingParsers, EmptyOutputGivesEmptyLists) {
    EXPECT_TRUE(RefParser::parse("").empty());
    EXPECT_TRUE(TagParser::parse("").empty());
    EXPECT_TRUE(StashParser::parse("").empty());
    EXPECT_TRUE(WorktreeParser::parse("").empty());
}

TEST(RefParser, ReadsBranches) {
    // Traced against the expected list, "*" marks the current branch. The record named "origin"
    // for the remote HEAD is dropped, as are the five-field and seven-field records and the blank
    // line. A remote branch gets no upstream, the empty date and "17x" give 0, and "-3" is kept as
    // negative.
    std::string output =
        fields({"refs/heads/main", "main", "origin/main", "[ahead 3, behind 5]", "1700000000", "*"}) + "\n" +
        fields({"refs/remotes/origin/HEAD", "origin", "", "", "1700000000", " "}) + "\n" +
        fields({"refs/remotes/origin/main", "origin/main", "", "", "", " "}) + "\n" +
        fields({"refs/heads/five", "five", "", "", "1"}) + "\n" +
        fields({"refs/heads/seven", "seven", "", "", "1", " ", "x"}) + "\n\n" +
        fields({"refs/heads/b", "b", "origin/b", "[behind 2]", "17x", ""}) + "\n" +
        fields({"refs/heads/g", "g", "origin/g", "[gone]", "-3", ""}) + "\n";
    auto branches = RefParser::parse(output);
    EXPECT_EQ(branches, (std::vector<core::Branch>{
                            {"main", false, true, "origin/main", 3, 5, 1700000000},
                            {"origin/main", true, false, std::nullopt, 0, 0, 0},
                            {"b", false, false, "origin/b", 0, 2, 0},
                            {"g", false, false, "origin/g", 0, 0, -3},
                        }));
}

TEST(RefParser, TrackingField) {
    struct Case {
        std::string track;
        std::int64_t ahead, behind;
    };
    // The numbers are read after the words "ahead" and "behind". A count that is not a number
    // gives 0 on that side only, and "ahead,,,7" gives 7, so the brackets are not required.
    std::vector<Case> cases{{"[ahead 3, behind 5]", 3, 5}, {"[ahead 2]", 2, 0}, {"[behind 2]", 0, 2},
                            {"[gone]", 0, 0},             {"", 0, 0},           {"[ahead]", 0, 0},
                            {"[ahead x, behind 1]", 0, 1}, {"ahead,,,7", 7, 0}};
    for (const auto& c : cases) {
        auto branches = RefParser::parse(fields({"refs/heads/x", "x", "", c.track, "0", ""}));
        ASSERT_EQ(branches.size(), 1u) << c.track;
        EXPECT_EQ(branches[0].ahead, c.ahead) << c.track;
        EXPECT_EQ(branches[0].behind, c.behind) << c.track;
    }
}

TEST(RefParser, FormatIsTheDocumentedOne) {
    // The fields are separated by %1f (0x1f) and come in the order RefParser reads them. A change
    // to this format must match the parser.
    EXPECT_EQ(RefParser::format,
              "%(refname)%1f%(refname:short)%1f%(upstream:short)%1f%(upstream:track)%1f%(committerdate:unix)%1f%(HEAD)");
}

TEST(TagParser, ReadsTags) {
    // The fields are separated by NUL and are name, peeled id and object id. A non-empty peeled id
    // is taken over the object id. A record with no name, no ids, or two or four fields is
    // skipped.
    std::string output = fields({"v1", "", "light"}, '\0') + "\n" + fields({"v2", "peeled", "tagobject"}, '\0') +
                         "\n" + fields({"", "a", "b"}, '\0') + "\n" + fields({"v3", "", ""}, '\0') + "\n" +
                         fields({"v4", "a"}, '\0') + "\n" + fields({"v5", "a", "b", "c"}, '\0') + "\n";
    EXPECT_EQ(TagParser::parse(output), (std::vector<core::Tag>{{"v1", "light"}, {"v2", "peeled"}}));
}

TEST(StashParser, SubjectsPrefixesAndTimes) {
    std::string output;
    // A "On <branch>: " or "WIP on <branch>: " prefix gives the branch, and a "tarv: " prefix on
    // the rest is removed. An entry whose time is not a number or is empty is dropped, as is one
    // with three fields. The subject of stash@{7} holds 0x1f and still parses, so the fourth field
    // runs to the end of the record.
    for (auto entry : {fields({"stash@{0}", "c0", "100", "On main: tarv: fix typo"}),
                       fields({"stash@{1}", "c1", "200", "WIP on feature: 1a2b3c4 Add parser"}),
                       fields({"stash@{2}", "c2", "300", "plain subject"}),
                       fields({"stash@{3}", "c3", "400", "On main no colon"}),
                       fields({"stash@{4}", "c4", "x", "On main: dropped"}),
                       fields({"stash@{5}", "c5", "", "dropped"}), fields({"stash@{6}", "c6", "600"}),
                       fields({"stash@{7}", "c7", "700", "On a\x1f" "b: c"}),
                       fields({"stash@{8}", "c8", "800", "tarv: own but no prefix"})}) {
        output += entry + '\0';
    }
    EXPECT_EQ(StashParser::parse(output), (std::vector<core::StashEntry>{
                                              {"stash@{0}", "fix typo", "main", 100, "c0"},
                                              {"stash@{1}", "1a2b3c4 Add parser", "feature", 200, "c1"},
                                              {"stash@{2}", "plain subject", std::nullopt, 300, "c2"},
                                              {"stash@{3}", "On main no colon", std::nullopt, 400, "c3"},
                                              {"stash@{7}", "c", "a\x1f" "b", 700, "c7"},
                                              {"stash@{8}", "own but no prefix", std::nullopt, 800, "c8"},
                                          }));
}

TEST(WorktreeParser, ReadsBlocks) {
    // Expected fields are path, branch without refs/heads/, HEAD, main, prunable and locked. Only
    // the first block is main. "prunable" and "locked" count with or without a reason after them,
    // but "prunables" and "lockedout" do not. A block with no worktree line is skipped, a second
    // worktree line replaces the path, and the last block needs no blank line after it.
    std::string output =
        "worktree /repo\nHEAD aaa\nbranch refs/heads/main\n\n"
        "worktree /repo-feature\nHEAD bbb\nbranch refs/heads/feature/x\nlocked reason\n\n"
        "worktree /detached\nHEAD ccc\ndetached\n\n"
        "HEAD ddd\nbranch refs/heads/no-path\n\n"
        "worktree /gone\nHEAD fff\nbranch refs/heads/gone\nprunable gitdir file points to non-existent location\n\n"
        "worktree /gone-unsaid\nHEAD ggg\ndetached\nprunable\n\n"
        "worktree /prunable-name\nHEAD hhh\nbranch refs/heads/prunable\nprunables\n\n"
        "worktree /locked-unsaid\nHEAD iii\ndetached\nlocked\n\n"
        "worktree /locked-name\nHEAD jjj\nbranch refs/heads/locked\nlockedout\n\n"
        "worktree /old\nworktree /twice\nHEAD eee\n";
    EXPECT_EQ(WorktreeParser::parse(output), (std::vector<core::Worktree>{
                                                 {"/repo", "main", "aaa", true},
                                                 {"/repo-feature", "feature/x", "bbb", false, false, true},
                                                 {"/detached", std::nullopt, "ccc", false},
                                                 {"/gone", "gone", "fff", false, true},
                                                 {"/gone-unsaid", std::nullopt, "ggg", false, true},
                                                 {"/prunable-name", "prunable", "hhh", false, false},
                                                 {"/locked-unsaid", std::nullopt, "iii", false, false, true},
                                                 {"/locked-name", "locked", "jjj", false, false, false},
                                                 {"/twice", std::nullopt, "eee", false},
                                             }));
}

TEST(WorktreeParser, BareMainIsSkippedAndNothingIsMain) {
    // A bare main block is dropped, and the linked worktree after it is not made main in its
    // place.
    std::string output = "worktree /bare.git\nbare\n\nworktree /linked\nHEAD abc\nbranch refs/heads/x\n\n";
    EXPECT_EQ(WorktreeParser::parse(output), (std::vector<core::Worktree>{{"/linked", "x", "abc", false}}));
}

TEST(WorktreeParser, PathsKeepTheirBytes) {
    // The path keeps every byte, a non-UTF-8 byte and a final "\r" included.
    std::string path = "/tmp/caf\xe9 dir\r";
    auto worktrees = WorktreeParser::parse("worktree " + path + "\nHEAD abc\n");
    ASSERT_EQ(worktrees.size(), 1u);
    EXPECT_EQ(worktrees[0].path, path);
}

}  // namespace
}  // namespace tarv::engine

/*
 * Checks StatusParser::parse on NUL-separated git status records in porcelain v2 form: '#' branch
 * headers, '1' ordinary, '2' rename, 'u' unmerged and '?' untracked. The records and ordinary
 * helpers build that output, and parse returns a WorkingTreeStatus holding branch data and a
 * sorted file list. The tests cover how the XY letters map to a kind and to staged and unstaged
 * flags, the submodule state, paths with unusual bytes, skipped records, the sort order, and
 * parsing from a byte buffer handed over by move.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvEngine/Parsers/StatusParser.hpp"

namespace tarv::engine {
namespace {

using core::ChangeKind;
using core::FileChange;
using namespace std::string_literals;

// Ends every part, the last one included, with a NUL, as git's -z output does, so parse sees the
// same terminator after each record.
std::string records(std::initializer_list<std::string> parts) {
    std::string out;
    for (const auto& part : parts) {
        out += part;
        out += '\0';
    }
    return out;
}

// An ordinary '1' record with the sub field N..., fixed modes and short ids, so only XY and the
// path vary. The path is the last field and keeps any blanks it holds.
std::string ordinary(const std::string& xy, const std::string& path) {
    return "1 " + xy + " N... 100644 100644 100644 0123abc 4567def " + path;
}

TEST(StatusParser, EmptyOutputGivesNothing) {
    auto status = StatusParser::parse("");
    EXPECT_EQ(status, core::WorkingTreeStatus{});
}

TEST(StatusParser, BranchHeaders) {
    struct Case {
        std::string name;
        std::vector<std::string> headers;
        core::BranchStatus expected;
    };
    // Expected fields run head, oid, upstream, ahead, behind. 'branch.oid (initial)' leaves the
    // oid empty and a '(detached)' head leaves the head empty. Unreadable ahead/behind counts
    // leave both at zero, while extra blanks and trailing pieces are tolerated. A key with no
    // value and an unknown key change nothing, but 'branch.upstream ' with its blank keeps an
    // empty upstream.
    std::vector<Case> cases{
        {"with upstream",
         {"# branch.oid abc123", "# branch.head main", "# branch.upstream origin/main", "# branch.ab +3 -1"},
         {"main", "abc123", "origin/main", 3, 1}},
        {"no commit yet", {"# branch.oid (initial)", "# branch.head main"}, {"main", std::nullopt, std::nullopt, 0, 0}},
        {"detached", {"# branch.oid abc", "# branch.head (detached)"}, {std::nullopt, "abc", std::nullopt, 0, 0}},
        {"unreadable counts", {"# branch.ab +x -99999999999999999999"}, {}},
        {"extra blanks and pieces", {"# branch.ab  +2  -5 z"}, {std::nullopt, std::nullopt, std::nullopt, 2, 5}},
        {"key without value", {"# branch.head"}, {}},
        {"unknown key", {"# branch.other x"}, {}},
        {"empty value kept", {"# branch.upstream "}, {std::nullopt, std::nullopt, "", 0, 0}},
    };
    for (const auto& c : cases) {
        std::string output;
        // h + '\0' appends a single NUL character to the std::string, ending each header as git's
        // -z output does.
        for (const auto& h : c.headers) output += h + '\0';
        EXPECT_EQ(StatusParser::parse(output).branch, c.expected) << c.name;
    }
}

TEST(StatusParser, KindsAndFlagsFromXY) {
    struct Case {
        std::string xy;
        ChangeKind kind;
        bool staged;
        bool unstaged;
    };
    // A '.' X means not staged and a '.' Y means not unstaged. MD gives deleted and MT gives
    // typeChanged, but AD stays added and CM stays copied. An unknown X letter reads as modified.
    // An empty XY gives modified with neither flag, and a lone 'D' gives a staged delete.
    std::vector<Case> cases{
        {".M", ChangeKind::modified, false, true},   {"M.", ChangeKind::modified, true, false},
        {"MM", ChangeKind::modified, true, true},    {"MD", ChangeKind::deleted, true, true},
        {"MT", ChangeKind::typeChanged, true, true}, {"A.", ChangeKind::added, true, false},
        {"AM", ChangeKind::added, true, true},       {"AD", ChangeKind::added, true, true},
        {".A", ChangeKind::added, false, true},      {"D.", ChangeKind::deleted, true, false},
        {".D", ChangeKind::deleted, false, true},    {"T.", ChangeKind::typeChanged, true, false},
        {".T", ChangeKind::typeChanged, false, true}, {"C.", ChangeKind::copied, true, false},
        {"CM", ChangeKind::copied, true, true},      {"X.", ChangeKind::modified, true, false},
        {"", ChangeKind::modified, false, false},    {"D", ChangeKind::deleted, true, false},
    };
    for (const auto& c : cases) {
        auto status = StatusParser::parse(records({ordinary(c.xy, "f")}));
        ASSERT_EQ(status.files.size(), 1u) << c.xy;
        EXPECT_EQ(status.files[0], (FileChange{"f", std::nullopt, c.kind, c.staged, c.unstaged})) << c.xy;
    }
}

// Records git 2.39 wrote for a submodule: edits inside it leave nothing to
// commit here; a new commit checked out in it, or one staged, does.
TEST(StatusParser, SubmodulesSayWhetherTheirCommitChanged) {
    // The fourth field 'S<c><m><u>' marks a submodule. In these cases C sets
    // submoduleCommitChanged, and changesOnlyInside holds only when there is no C and X is '.'.
    // Staged changes (MM with differing ids) and a plain 'N...' file do not count as inside-only.
    struct Case {
        const char* record;
        bool commitChanged;
        bool onlyInside;
    };
    const Case cases[] = {
        {"1 .M S.M. 160000 160000 160000 15ac 15ac sub", false, true},
        {"1 .M S.MU 160000 160000 160000 15ac 15ac sub", false, true},
        {"1 .M S..U 160000 160000 160000 15ac 15ac sub", false, true},
        {"1 .M SC.. 160000 160000 160000 15ac 15ac sub", true, false},
        {"1 .M SCM. 160000 160000 160000 15ac 15ac sub", true, false},
        {"1 MM S.M. 160000 160000 160000 15ac 7e24 sub", false, false},
        {"1 .M N... 100644 100644 100644 0123 0123 sub", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const auto status = StatusParser::parse(records({c.record}));
        ASSERT_EQ(status.files.size(), 1u);
        EXPECT_EQ(status.files[0].submoduleCommitChanged, c.commitChanged);
        EXPECT_EQ(status.files[0].changesOnlyInside(), c.onlyInside);
    }
}

TEST(StatusParser, PathsKeepBlanksNewlinesAndBytes) {
    std::string latin1 = "caf\xe9 menu.txt";
    // Paths with leading, doubled and trailing blanks, a newline, a byte that is not UTF-8, and a
    // blank inside an unmerged path each come back byte for byte. The list is sorted, so 'con
    // flict' comes before 'line\nbreak'.
    auto status = StatusParser::parse(records({ordinary(".M", " two  blanks "), ordinary("M.", "line\nbreak"),
                                               "? " + latin1, "u UU N... 1 1 1 1 a b c con flict"}));
    std::vector<std::string> paths;
    for (const auto& file : status.files) paths.push_back(file.path);
    EXPECT_EQ(paths, (std::vector<std::string>{" two  blanks ", latin1, "con flict", "line\nbreak"}));
}

TEST(StatusParser, PathsStartingWithACombiningMarkAreKept) {
    // Read as characters, the blank before such a path would merge with the
    // mark into one character and the record would no longer split.
    std::string accent = "\xcc\x81" "accent";
    auto status = StatusParser::parse(records({ordinary(".M", accent), "? " + accent + "2"}));
    std::vector<std::string> paths;
    for (const auto& file : status.files) paths.push_back(file.path);
    EXPECT_EQ(paths, (std::vector<std::string>{accent, accent + "2"}));
}

TEST(StatusParser, RenameTakesTheNextRecordAsOriginal) {
    // A '2' record carries the new path last and the original path as the next NUL-separated
    // record. That next record is consumed as the source and never read as a record of its own.
    auto status = StatusParser::parse(records({"2 R. N... 100644 100644 100644 a b R100 new name", "old name",
                                               "2 RM N... 100644 100644 100644 a b R50 z-last"}));
    ASSERT_EQ(status.files.size(), 2u);
    EXPECT_EQ(status.files[0], (FileChange{"new name", "old name", ChangeKind::renamed, true, false}));
    // A rename record at the very end has no original path.
    EXPECT_EQ(status.files[1], (FileChange{"z-last", std::nullopt, ChangeKind::renamed, true, true}));
}

TEST(StatusParser, ShortRenameRecordIsSkippedAndTheNextOneRead) {
    // The short '2' record lacks its fields, so it is dropped without consuming a source, and '?
    // after' is still read as an untracked record.
    auto status = StatusParser::parse(records({"2 R. N... 100644", "? after"}));
    ASSERT_EQ(status.files.size(), 1u);
    EXPECT_EQ(status.files[0].path, "after");
}

TEST(StatusParser, UnmergedIsConflictedWhateverTheLetters) {
    // Every 'u' record gives conflicted, unstaged and not staged, whatever letters XY holds.
    for (std::string xy : {"UU", "AA", "DU", "UD"}) {
        auto status = StatusParser::parse(records({"u " + xy + " N... 1 2 3 4 a b c path"}));
        ASSERT_EQ(status.files.size(), 1u);
        EXPECT_EQ(status.files[0], (FileChange{"path", std::nullopt, ChangeKind::conflicted, false, true}));
    }
}

TEST(StatusParser, MalformedAndIgnoredRecordsAreSkipped) {
    auto status = StatusParser::parse(
        records({"1 .M N... 100644", "u UU short", "! ignored", "garbage", "?", "? ", "1", ordinary(".M", "kept")}));
    std::vector<std::string> paths;
    for (const auto& file : status.files) paths.push_back(file.path);
    // "? " with nothing after it is a path of its own: empty.
    EXPECT_EQ(paths, (std::vector<std::string>{"", "kept"}));
}

TEST(StatusParser, SortsByLowerCaseThenCase) {
    auto status = StatusParser::parse(records({"? b.txt", "? a.txt", "? A.txt", "? Z", "? \xc3\x89t\xc3\xa9", "? e"}));
    std::vector<std::string> paths;
    for (const auto& file : status.files) paths.push_back(file.path);
    // Paths compare by a lower-cased form first, with the upper-case spelling first on a tie, so
    // 'A.txt' precedes 'a.txt' and 'Z' follows 'e'. The multi-byte path comes after all the ASCII
    // ones.
    EXPECT_EQ(paths, (std::vector<std::string>{"A.txt", "a.txt", "b.txt", "e", "Z", "\xc3\x89t\xc3\xa9"}));
}

TEST(StatusParser, TakingTheOutputReadsAllOfItThenLetsItGo) {
    const std::string output = records({"# branch.head main", "? b.txt", "2 R. N... 100644 100644 100644 a b R100 A.txt",
                                        "old", "? a.txt"});
    core::Bytes taken(output.begin(), output.end());
    // parse takes the buffer by move. The result must equal parsing the same bytes as a string,
    // and the buffer is left with zero capacity afterwards.
    const core::WorkingTreeStatus status = StatusParser::parse(std::move(taken));
    EXPECT_EQ(status, StatusParser::parse(output));
    // The rename sorts first because 'A.txt' lower-cases before 'a.txt' and 'b.txt', and it still
    // carries 'old' as its source.
    EXPECT_EQ(status.files[0], (FileChange{"A.txt", "old", ChangeKind::renamed, true, false}));
    EXPECT_EQ(status.branch.head, "main");
    EXPECT_EQ(taken.capacity(), 0u);
}

TEST(StatusParser, CanonicallyEquivalentPathsKeepTheirOrder) {
    std::string composed = "\xc3\xa9";     // é
    std::string decomposed = "e\xcc\x81";  // e + combining acute
    // Both spellings stay as separate entries, and the decomposed one, given first, is still
    // first.
    auto status = StatusParser::parse(records({"? " + decomposed, "? " + composed}));
    ASSERT_EQ(status.files.size(), 2u);
    EXPECT_EQ(status.files[0].path, decomposed);
    EXPECT_EQ(status.files[1].path, composed);
}

}  // namespace
}  // namespace tarv::engine

// Telling the reflog entry a commit's git wrote from the others written
// after the same mark, by what git was given.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvEngine/Commands/CommitGiven.hpp"

namespace tarv::engine {
namespace {

using Entry = ReflogParser::Entry;
using Facts = CommitGiven::Facts;

// Ids stand for commits: L the loaded commit (parent P), X another
// program's, A this program's git's, H a hook's; T the tree git was given,
// T2 the index's tree as git left it, S another tree.
TEST(CommitGiven, PicksTheEntryItsGitWrote) {
    // Each id maps to its tree and its parents. Every amend here keeps L's own parent P except AL,
    // whose parent is L itself; the case that gives AL expects nothing picked, because an amend's
    // commit must stand where L stood.
    const std::map<std::string, Facts> amends{
        {"L", {"T0", {"P"}}}, {"X", {"T", {"P"}}}, {"XS", {"S", {"P"}}}, {"A", {"T", {"P"}}}, {"A2", {"T2", {"P"}}},
        {"H", {"T", {"P"}}},  {"HS", {"S", {"P"}}}, {"AL", {"T", {"L"}}}};
    // For plain commits B is the branch tip git committed on. C1 follows C0 and D follows C, so
    // they are the second of two commits written after the mark. M has two parents and R has none.
    const std::map<std::string, Facts> commits{{"C0", {"S", {"B"}}}, {"C", {"T", {"B"}}}, {"C1", {"T", {"C0"}}},
                                               {"D", {"T", {"C"}}},  {"M", {"T", {"B", "O"}}}, {"R", {"T", {}}}};
    // One reflog run after the mark. The case gives what git was told, the trees git could have
    // used, and the index of the entry expected to be picked, or nothing.
    struct Case {
        const char* name;
        // Each entry is written as the id before, the id after and the reflog message, in the
        // order git appended them.
        std::vector<Entry> entries;
        bool amend;
        CommitGiven given;
        // The trees an entry's commit may carry to count as git's own: the tree given and, where a
        // hook changed the index, the index's tree afterwards.
        std::vector<std::string> trees;
        std::optional<std::size_t> picked;
    };
    // Tree T with the message "Amended". For "another program amended just before", X also has
    // tree T but its subject is "OUTSIDE AMEND", so only the second entry (index 1) fits. When a
    // hook repeats tree and subject, the first fitting entry (index 0) wins.
    const CommitGiven ours{"T", "Amended"};
    const Case cases[] = {
        {"its amend alone", {{"L", "A", "commit (amend): Amended"}}, true, ours, {"T"}, 0},
        {"another program amended just before, on the same tree",
         {{"L", "X", "commit (amend): OUTSIDE AMEND"}, {"X", "A", "commit (amend): Amended"}}, true, ours, {"T"}, 1},
        {"a hook amends again with the same tree and message",
         {{"L", "A", "commit (amend): Amended"}, {"A", "H", "commit (amend): Amended"}}, true, ours, {"T"}, 0},
        {"a hook amends again with another tree and message",
         {{"L", "A", "commit (amend): Amended"}, {"A", "HS", "commit (amend): Amended by hook"}}, true, ours, {"T"}, 0},
        {"a pre-commit hook changed the tree: the index's tree after git counts",
         {{"L", "X", "commit (amend): OUTSIDE AMEND"}, {"X", "A2", "commit (amend): Amended"}}, true, ours,
         {"T", "T2"}, 1},
        {"another program's amend with nothing of what was given", {{"L", "XS", "commit (amend): other"}}, true, ours,
         {"T"}, std::nullopt},
        {"nothing of what was given is known: the first of git's amends",
         {{"L", "XS", "commit (amend): other"}, {"XS", "A", "commit (amend): Amended"}}, true, {}, {}, 0},
        {"words git's amend never writes", {{"L", "A", "reset: moving to HEAD"}}, true, ours, {"T"}, std::nullopt},
        {"an amend's words on a commit of another shape", {{"L", "AL", "commit (amend): Amended"}}, true, ours, {"T"},
         std::nullopt},
        {"a commit whose object is gone", {{"L", "gone", "commit (amend): Amended"}}, true, ours, {"T"}, std::nullopt},
        {"a commit: another program's just before", {{"B", "C0", "commit: other"}, {"C0", "C1", "commit: Amended"}},
         false, ours, {"T"}, 1},
        {"a commit: a hook commits again", {{"B", "C", "commit: Amended"}, {"C", "D", "commit: by hook"}}, false,
         ours, {"T"}, 0},
        {"a merge commit", {{"B", "M", "commit (merge): Amended"}}, false, ours, {"T"}, 0},
        {"a commit during a cherry-pick", {{"B", "C", "commit (cherry-pick): Amended"}}, false, ours, {"T"}, 0},
        {"a commit during a rebase", {{"B", "C", "commit (rebase): Amended"}}, false, ours, {"T"}, 0},
        {"the first commit", {{"0000", "R", "commit (initial): Amended"}}, false, ours, {"T"}, 0},
        {"an amend's entry is no commit's", {{"B", "C", "commit (amend): Amended"}}, false, ours, {"T"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The facts map is chosen by the same flag that is passed to pick, so an amend's entry is
        // only ever checked against the amend-shaped commits.
        EXPECT_EQ(c.given.pick(c.entries, c.amend ? amends : commits, c.trees, c.amend), c.picked);
    }
}

// subjectOf keeps the first line that is not blank, folds each run of blanks to one space and
// trims the ends. "\n \t\nSummary  with\t\truns  \r\n" gives "Summary with runs".
TEST(CommitGiven, SubjectsAsTheReflogShowsThem) {
    const std::pair<std::string, std::string> messages[] = {
        {"Summary\n\nThe body.\n", "Summary"},
        {"\n \t\nSummary  with\t\truns  \r\n", "Summary with runs"},
        {"  Leading blanks", "Leading blanks"},
        {"", ""},
    };
    for (const auto& [message, subject] : messages) EXPECT_EQ(CommitGiven::subjectOf(message), subject) << message;

    struct Said {
        std::string message;
        bool amend;
        std::optional<std::string_view> subject;
    };
    // entrySubject returns the text after the prefix only when the prefix fits the flag. "commit
    // (amend): " is read only for amends. "commit: " and its bracketed kinds other than amend are
    // read only for commits. A bare "commit:" yields an empty subject.
    const Said entries[] = {
        {"commit (amend): Fix it", true, "Fix it"},     {"commit: Fix it", true, std::nullopt},
        {"commit (amend): Fix it", false, std::nullopt}, {"commit: Fix it", false, "Fix it"},
        {"commit (initial): First", false, "First"},    {"commit (merge): Merge x", false, "Merge x"},
        {"commit:", false, ""},                          {"committed: x", false, std::nullopt},
        {"other: commit: x", false, std::nullopt},
    };
    for (const auto& e : entries) EXPECT_EQ(CommitGiven::entrySubject(e.message, e.amend), e.subject) << e.message;
}

// text() must parse back to an equal value, including an empty tree or an empty subject.
TEST(CommitGiven, KeptAsARecordLine) {
    // Forty hex characters, the length of a full tree id.
    const std::string tree(40, 'c');
    for (const CommitGiven& given : {CommitGiven{tree, "Fix: the thing"}, CommitGiven{"", "no tree"},
                                     CommitGiven{tree, ""}}) {
        EXPECT_EQ(CommitGiven::parse(given.text()), given) << given.text();
    }
    // parse rejects each of these: empty text, a tree with nothing after it, a first word that is
    // not a 40-character tree, and text that runs onto a second line.
    const std::vector<std::string> notGiven{"", tree, "XYZ subject", "abc123 short", tree + " two\nlines"};
    for (const std::string& text : notGiven) {
        EXPECT_EQ(CommitGiven::parse(text), std::nullopt) << text;
    }
}

}  // namespace
}  // namespace tarv::engine

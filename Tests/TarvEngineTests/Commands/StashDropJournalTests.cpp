// The record of a stash drop in progress, and how a later run judges from
// the list as it stands which stash the drop's git removed.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Commands/StashDropJournal.hpp"

namespace tarv::engine {
namespace {

using Record = StashDropJournal::Record;

Record listOf(std::initializer_list<const char*> commits, std::size_t place) {
    Record record;
    for (const char* commit : commits) record.before.push_back({commit, std::string("On main: ") + commit});
    record.place = place;
    return record;
}

// The list before git ran was a, b, c (newest first) unless said; git
// removed the entry at the place of the stash chosen as the list then
// stood; others may have saved stashes (n) or removed some meanwhile.
TEST(StashDropJournal, TheStashGitTookIsToldWhereOnlyOneCouldBeIt) {
    struct Case {
        const char* name;
        Record record;
        std::vector<std::string> listedNow;
        std::optional<std::size_t> taken;
        std::vector<std::size_t> unlisted;
    };
    const Case cases[] = {
        {"git removed the stash chosen", listOf({"a", "b", "c"}, 1), {"a", "c"}, 1, {1}},
        {"git never ran", listOf({"a", "b", "c"}, 1), {"a", "b", "c"}, std::nullopt, {}},
        {"another program removed the one above first, so git took the one below", listOf({"a", "b", "c"}, 1), {"b"},
         2, {0, 2}},
        {"another program saved one first, so git took the one above", listOf({"a", "b", "c"}, 1), {"n", "b", "c"}, 0,
         {0}},
        {"another program removed the stash chosen first: git took the next, or the other way round",
         listOf({"a", "b", "c"}, 1), {"a"}, std::nullopt, {1, 2}},
        {"the newest chosen, and it or the next removed by another program first", listOf({"a", "b", "c"}, 0), {"c"},
         std::nullopt, {0, 1}},
        {"a stash listed twice keeps one listing", listOf({"a", "a", "c"}, 1), {"a", "c"}, 1, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto judgement = StashDropJournal::judge(c.record, c.listedNow);
        EXPECT_EQ(judgement.taken, c.taken);
        EXPECT_EQ(judgement.unlisted, c.unlisted);
    }
}

// Written and read back whole; a file that is no record of the user's own
// (a link, a folder, a file not in its form, a stash named by no full id)
// is left as it is and said to be unreadable; none there is nothing.
TEST(StashDropJournal, ARecordIsReadBackOnlyFromARegularFileInItsForm) {
    tarv::testing::TempGitRepo repo;
    const std::string git = repo.path() + "/.git";
    const StashDropJournal journal{git};
    EXPECT_FALSE(journal.left().record);
    EXPECT_FALSE(journal.left().unreadable);

    const std::string first(40, 'a');
    const std::string second(64, 'b');
    Record record = listOf({first.c_str(), second.c_str()}, 1);
    record.before[1].subject = "On main: tarv: wip \u00B7 with words";
    journal.begin(record);
    EXPECT_EQ(journal.left().record, record);
    struct stat info {};
    ASSERT_EQ(::stat(journal.path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    journal.end();
    EXPECT_FALSE(std::filesystem::exists(journal.path()));

    const std::string elsewhere = repo.home() + "/elsewhere";
    std::ofstream(elsewhere) << "tarv stash drop 1\n0\n" << first << " On main: x\n";
    for (const auto& plant : std::vector<std::function<void()>>{
             [&] { std::filesystem::create_symlink(elsewhere, journal.path()); },
             [&] { std::filesystem::create_directory(journal.path()); },
             [&] { std::ofstream(journal.path()) << "tarv stash drop 1\n5\n" << first << " On main: x\n"; },
             [&] { std::ofstream(journal.path()) << "tarv stash drop 1\n0\n0a1b On main: x\n"; },
             [&] { std::ofstream(journal.path()) << "something else\n"; }}) {
        plant();
        EXPECT_FALSE(journal.left().record);
        EXPECT_TRUE(journal.left().unreadable);
        std::filesystem::remove(journal.path());
    }
}

}  // namespace
}  // namespace tarv::engine

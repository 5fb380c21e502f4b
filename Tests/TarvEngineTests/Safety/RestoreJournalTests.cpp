// The record of a discard or undo in progress: found again only when its
// program is gone (or is this one), and only when it is a record of ours.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "Support/TempGitRepo.hpp"
#include "TarvEngine/Safety/RestoreJournal.hpp"

namespace tarv::engine {
namespace {

namespace fs = std::filesystem;

// "<pid>.<start>" of a process that runs: its start, in clock ticks since
// boot, is the 22nd field of its /proc stat.
std::string stampOf(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::string rest = stat.substr(stat.rfind(')') + 2);
    for (int field = 3; field < 22; ++field) rest = rest.substr(rest.find(' ') + 1);
    return std::to_string(pid) + "." + rest.substr(0, rest.find(' '));
}

// The record with its owner line (the third) replaced by `owner`.
void setOwner(const std::string& path, const std::string& owner) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t start = text.find('\n', text.find('\n') + 1) + 1;
    text.replace(start, text.find('\n', start) - start, owner);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

TEST(RestoreJournal, IsFoundOnlyWhenItsProgramIsGoneAndItIsARecord) {
    const core::UnfinishedRestore restore{core::UnfinishedRestore::Step::undo, "refs/tarv/snapshots/1-abcdef0",
                                          {"a.txt", "dir/b c.txt"}};
    struct Case {
        const char* name;
        std::function<void(const std::string& record)> after;
        bool found;
    };
    const Case cases[] = {
        {"this program's", [](const std::string&) {}, true},
        {"a program that is gone", [](const std::string& record) { setOwner(record, "999999999.1"); }, true},
        {"a program that still runs", [](const std::string& record) { setOwner(record, stampOf(::getppid())); },
         false},
        {"ended", [](const std::string& record) { fs::remove(record); }, false},
        {"a link to a record", [](const std::string& record) {
             fs::rename(record, record + ".real");
             fs::create_symlink(record + ".real", record);
         }, false},
        {"not a record", [](const std::string& record) { std::ofstream(record, std::ios::trunc) << "anything\n"; },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tarv::testing::TempGitRepo repo;
        const RestoreJournal journal{repo.path() + "/.git"};
        const std::string record = repo.path() + "/.git/" + std::string(RestoreJournal::fileName);
        journal.begin(restore);
        EXPECT_EQ(fs::status(record).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
        c.after(record);
        const auto found = journal.left();
        if (c.found) {
            EXPECT_EQ(found, restore);
        } else {
            EXPECT_EQ(found, std::nullopt);
        }
    }
}

}  // namespace
}  // namespace tarv::engine

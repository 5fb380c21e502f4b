#include "TarvStorage/Stores/JSONRepositoryRegistry.hpp"

#include "Support/FileLockHolder.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/SettingsEntries.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"
#include "TarvCore/Errors/RegistryLockError.hpp"
#include "TarvCore/Errors/RegistryUnreadable.hpp"
#include "Support/FakePorts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <new>
#include <system_error>
#include <optional>
#include <stop_token>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tarv::storage {
namespace {

using testing::ScratchFolder;
using Entries = std::vector<core::RepositoryEntry>;
using Record = core::RegistryChange::Record;
using Remove = core::RegistryChange::Remove;

const core::RepositoryEntry mine{"/work/mine", "mine", std::nullopt, 9, std::nullopt};
const Record recordMine{"/work/mine", "mine", std::nullopt, 9};

// The entries of the folder but the lock file beside the registry.
std::vector<std::string> names(const std::string& folder) {
    std::vector<std::string> found;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name != "repositories.json.lock") found.push_back(name);
    }
    std::sort(found.begin(), found.end());
    return found;
}

TEST(JSONRepositoryRegistry, WritesPrettySortedAndLoadsTheSameEntriesInOrder) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path());
    EXPECT_EQ(registry.load({}), Entries{});

    const Entries entries{
        {"/work/zeta", "zeta", "git@github.com:me/zeta.git", 1700000000, true},
        {"/work/alpha", "alpha", std::nullopt, 0, std::nullopt},
        {"/work/ñandú \"q\"", "ñandú", "https://github.com/me/x", 5, false},
        // A folder named with bytes that are not UTF-8 is found again.
        {"/work/nu\xE9" "dir", "nudir", std::nullopt, 3, std::nullopt},
    };
    const std::string text = JSONRepositoryRegistry::encode(entries);
    const std::string start =
        "{\n  \"repositories\": [\n    {\n      \"isPrivate\": true,\n      \"lastOpened\": 1700000000,\n"
        "      \"name\": \"zeta\",\n      \"path\": \"/work/zeta\",\n      \"remoteURL\": \"git@github.com:me/zeta.git\"\n"
        "    },\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // Unknown values are left out, not written as null.
    EXPECT_NE(text.find("{\n      \"lastOpened\": 0,\n      \"name\": \"alpha\",\n      \"path\": \"/work/alpha\"\n"
                        "    }"),
              std::string::npos);
    const std::string end = "\n  ],\n  \"version\": 1\n}\n";
    EXPECT_EQ(text.substr(text.size() - end.size()), end);
    scratch.write("repositories.json", text);
    EXPECT_EQ(registry.load({}), entries);

    // A change writes the whole document in the same form, what it did not
    // touch kept as it was.
    Entries changed = entries;
    changed[2].lastOpened = 6;
    changed[2].name = "nandu";
    EXPECT_EQ(registry.apply({Record{"/work/ñandú \"q\"", "nandu", std::nullopt, 6}}, {}, {}).entries, changed);
    EXPECT_EQ(ScratchFolder::read(registry.path()), JSONRepositoryRegistry::encode(changed));
    EXPECT_EQ(registry.load({}), changed);

    std::vector<std::string> paths;
    for (const auto& entry : entries) paths.push_back(entry.path);
    EXPECT_EQ(registry.apply({Remove{paths}}, {}, {}).entries, Entries{});
    EXPECT_EQ(ScratchFolder::read(registry.path()), "{\n  \"repositories\": [],\n  \"version\": 1\n}\n");
    EXPECT_EQ(registry.load({}), Entries{});
}

// The entries loaded; "unreadable" when what is stored cannot be used,
// "failed" when the read itself failed.
std::string loaded(JSONRepositoryRegistry& registry) {
    try {
        const Entries entries = registry.load({});
        return std::to_string(entries.size());
    } catch (const core::RegistryUnreadable&) {
        return "unreadable";
    } catch (const std::filesystem::filesystem_error&) {
        return "failed";
    }
}

// A document this program cannot use is told apart from an empty list, so
// that nobody takes it for one.
TEST(JSONRepositoryRegistry, AnUnusableFileLoadsAsUnreadable) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path());
    struct Case {
        std::string text;
        std::string expected;
    };
    const Case cases[] = {
        {R"({"version": 1, "repositories": [{"path": "/a", "name": "a", "lastOpened": 3, "extra": 1}]})", "1"},
        {R"({"version": 0, "repositories": [{"path": "/a", "name": "a", "lastOpened": 3, "remoteURL": null}]})", "1"},
        {R"({"version": -4, "repositories": []})", "0"},
        {R"({"version": 1, "repositories": [{"path": "/a", "name": "a"}]})", "unreadable"},  // lastOpened missing
        {R"({"version": 1, "repositories": [{"path": "/a", "name": "a", "lastOpened": 1},
                                            {"path": "/b", "name": "b", "lastOpened": "1"}]})", "unreadable"},
        {R"({"version": 3, "repositories": [{"path": "/a", "name": "a", "lastOpened": 3}]})", "unreadable"},
        {R"({"version": 2, "repositories": []})", "unreadable"},
        {R"({"repositories": []})", "unreadable"},
        {R"({"version": 1})", "unreadable"},
        {"[]", "unreadable"},
        {"", "unreadable"},
    };
    for (const Case& c : cases) {
        scratch.write("repositories.json", c.text);
        EXPECT_EQ(loaded(registry), c.expected) << c.text;
    }
    std::filesystem::remove(scratch / "repositories.json");
    EXPECT_EQ(loaded(registry), "0");
    std::filesystem::create_directory(scratch / "repositories.json");
    EXPECT_EQ(loaded(registry), "unreadable");
}

// A registry that could not be read (a bad entry, a newer version) is not
// silently replaced by the next save: its bytes are kept beside it first.
TEST(JSONRepositoryRegistry, TheNextChangeKeepsAnUnusableFileAside) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path());
    const std::string newer =
        R"({"version": 2, "repositories": [{"path": "/a", "name": "a", "lastOpened": 1, "tags": ["x"]}]})";
    const std::string broken = R"({"version": 1, "repositories": [{"path": "/b", "name": "b"}]})";

    scratch.write("repositories.json", newer);
    EXPECT_THROW(registry.load({}), core::RegistryUnreadable);
    // A change that leaves nothing to write leaves the file alone.
    EXPECT_EQ(registry.apply({Remove{{"/a"}}}, {}, {}).entries, Entries{});
    EXPECT_EQ(names(scratch.path()), std::vector<std::string>{"repositories.json"});
    EXPECT_EQ(ScratchFolder::read(registry.path()), newer);

    EXPECT_EQ(registry.apply({recordMine}, {}, {}).entries, Entries{mine});
    EXPECT_EQ(registry.load({}), Entries{mine});
    auto files = names(scratch.path());
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0], "repositories.json");
    EXPECT_EQ(files[1].rfind("repositories.json.unreadable-", 0), 0u);
    EXPECT_EQ(ScratchFolder::read(scratch / files[1]), newer);

    // A usable file is simply replaced; a second unusable one (even within
    // the same second) gets a name of its own.
    registry.apply({Record{"/work/mine", "mine", std::nullopt, 10}}, {}, {});
    EXPECT_EQ(names(scratch.path()).size(), 2u);
    scratch.write("repositories.json", broken);
    registry.apply({recordMine}, {}, {});
    files = names(scratch.path());
    ASSERT_EQ(files.size(), 3u);
    std::vector<std::string> kept{ScratchFolder::read(scratch / files[1]), ScratchFolder::read(scratch / files[2])};
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected{newer, broken};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
}

TEST(JSONRepositoryRegistry, AFailedChangeLeavesTheOldFileAndAWrittenOneKeepsItsPermissions) {
    ScratchFolder scratch;
    scratch.write("state", "a file where the state folder should be");
    JSONRepositoryRegistry blocked(scratch / "state/tarv");
    EXPECT_THROW(blocked.apply({recordMine}, {}, {}), std::filesystem::filesystem_error);

    JSONRepositoryRegistry registry(scratch / "ok");
    registry.apply({recordMine}, {}, {});
    ASSERT_EQ(::chmod(registry.path().c_str(), 0640), 0);
    registry.apply({Record{"/b", "b", std::nullopt, 2}}, {}, {});
    EXPECT_EQ(ScratchFolder::mode(registry.path()), 0640u);  // the file's permissions are kept
    EXPECT_EQ(registry.load({}), (Entries{mine, {"/b", "b", std::nullopt, 2, std::nullopt}}));

    // A folder where the temporary file should go cannot be written: the
    // file stays as it was.
    ASSERT_EQ(::chmod((scratch / "ok").c_str(), 0500), 0);
    if (::access((scratch / "ok").c_str(), W_OK) != 0) {  // not for a user whom modes do not stop
        EXPECT_THROW(registry.apply({Remove{{"/b"}}}, {}, {}), std::filesystem::filesystem_error);
        EXPECT_EQ(registry.load({}).size(), 2u);
    }
    ASSERT_EQ(::chmod((scratch / "ok").c_str(), 0700), 0);
}

// What an entry of the folder is, as lstat sees it.
std::string kind(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "nothing";
    if (S_ISLNK(info.st_mode)) return "link";
    if (S_ISFIFO(info.st_mode)) return "fifo";
    if (S_ISDIR(info.st_mode)) return "folder";
    if (S_ISREG(info.st_mode)) return "file";
    return "other";
}

// repositories.json may be the user's link: it is read when what it leads
// to is a regular file within the bound, and a link to nothing is no file.
// Anything else is refused (the start then shows no list). A change never
// writes, renames or copies through a link (what a link leads to could be
// any file of the user's): an entry that could not be used is moved aside
// itself, and a private regular file takes the entry's place.
TEST(JSONRepositoryRegistry, ReadsWhatALinkLeadsToAndSavesInTheLinksPlace) {
    using testing::SettingsEntry;
    const std::string usable = R"({"version": 1, "repositories": [{"path": "/a", "name": "a", "lastOpened": 1}]})";
    const struct {
        SettingsEntry entry;
        std::string loaded;
        std::string keptAside;  // what the save moved aside, as lstat sees it; "" for nothing
    } cases[] = {
        {SettingsEntry::regularFile, "/a", ""},
        {SettingsEntry::linkToRegularFile, "/a", ""},
        {SettingsEntry::fifo, "refused", "fifo"},
        {SettingsEntry::linkToFIFO, "refused", "link"},
        {SettingsEntry::linkToDevZero, "refused", "link"},
        {SettingsEntry::danglingLink, "refused", "link"},
        {SettingsEntry::overTheBound, "refused", "file"},
        {SettingsEntry::folder, "refused", "folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::name(c.entry));
        ScratchFolder scratch;
        std::filesystem::create_directories(scratch / "state");
        JSONRepositoryRegistry registry(scratch / "state");
        const std::string target = testing::place(c.entry, scratch, registry.path(), usable);
        const bool toRegularFile = c.entry == SettingsEntry::linkToRegularFile;
        if (toRegularFile || c.entry == SettingsEntry::regularFile) {
            ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
        }

        std::string loaded;
        EXPECT_TRUE(testing::endsWithoutAWriter(target, [&] {
            try {
                const Entries entries = registry.load({});
                loaded = entries.empty() ? "nothing" : entries.front().path;
            } catch (const core::RegistryUnreadable&) {
                loaded = "refused";
            }
        }));
        EXPECT_EQ(loaded, c.loaded);

        EXPECT_TRUE(testing::endsWithoutAWriter(target, [&] { registry.apply({recordMine}, {}, {}); }));
        EXPECT_EQ(kind(registry.path()), "file");
        // A regular file replaced keeps its permissions; a new one is private.
        EXPECT_EQ(ScratchFolder::mode(registry.path()), c.entry == SettingsEntry::regularFile ? 0640u : 0600u);
        // The change is made to what could be read, and to nothing else.
        Entries expected{mine};
        if (c.loaded == "/a") expected.insert(expected.begin(), {"/a", "a", std::nullopt, 1, std::nullopt});
        EXPECT_EQ(registry.load({}), expected);
        const auto files = names(scratch / "state");
        if (c.keptAside.empty()) {
            EXPECT_EQ(files, std::vector<std::string>{"repositories.json"});
        } else {
            ASSERT_EQ(files.size(), 2u);
            EXPECT_EQ(files[1].rfind("repositories.json.unreadable-", 0), 0u);
            EXPECT_EQ(kind(scratch / "state/" + files[1]), c.keptAside);
            if (c.keptAside == "link") {
                EXPECT_EQ(std::filesystem::read_symlink(scratch / "state/" + files[1]), target);
            }
        }
        if (toRegularFile) {
            // What the link led to is left exactly as it was.
            EXPECT_EQ(ScratchFolder::read(target), usable);
            EXPECT_EQ(ScratchFolder::mode(target), 0640u);
        }
    }
}

// The state folder (and the folders made above it), the file and its lock
// file are the user's alone, whatever the umask says.
TEST(JSONRepositoryRegistry, ItsFoldersAndFileArePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{0}, mode_t{022}, mode_t{0277}}) {
        ScratchFolder scratch;
        const mode_t previous = ::umask(mask);
        JSONRepositoryRegistry registry(scratch / "home/.local/state/tarv");
        try {
            registry.apply({recordMine}, {}, {});
        } catch (...) {
            ADD_FAILURE() << "change failed under umask " << mask;
        }
        ::umask(previous);
        for (const char* folder : {"home", "home/.local", "home/.local/state", "home/.local/state/tarv"}) {
            EXPECT_EQ(ScratchFolder::mode(scratch / folder), 0700u) << folder << " under umask " << mask;
        }
        EXPECT_EQ(ScratchFolder::mode(registry.path()), 0600u) << "under umask " << mask;
        EXPECT_EQ(ScratchFolder::mode(registry.path() + ".lock"), 0600u) << "under umask " << mask;
    }
}

// Two running copies of the program (two processes) change the registry
// at once, each many times: each its own entries, recorded again and again,
// and one added and removed. Every change of both is in the file at the
// end: neither copy's writes drop the other's entries.
TEST(JSONRepositoryRegistry, TwoProcessesChangingItAtOnceKeepEachOthersEntries) {
    ScratchFolder scratch;
    const std::string state = scratch / "state/tarv";
    constexpr int rounds = 150;
    constexpr int kept = 5;
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    // Each copy, once the start pipe closes: round i records its entry
    // i % kept (opened at i), and every few rounds adds and removes one.
    const auto copy = [&](const std::string& who) {
        const pid_t pid = ::fork();
        if (pid != 0) return pid;
        ::close(start[1]);
        char byte = 0;
        [[maybe_unused]] const auto got = ::read(start[0], &byte, 1);
        try {
            JSONRepositoryRegistry registry(state);
            for (int i = 0; i < rounds; ++i) {
                const std::string path = "/" + who + "/" + std::to_string(i % kept);
                registry.apply({Record{path, who, std::nullopt, i}}, {}, {});
                if (i % 7 == 0) {
                    registry.apply({Record{"/" + who + "/passing", who, std::nullopt, i}}, {}, {});
                    registry.apply({Remove{{"/" + who + "/passing"}}}, {}, {});
                }
            }
        } catch (...) {
            ::_exit(1);
        }
        ::_exit(0);
    };
    const pid_t first = copy("a");
    const pid_t second = copy("b");
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ::close(start[0]);
    ::close(start[1]);  // both start
    for (const pid_t pid : {first, second}) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }

    std::vector<std::string> found;
    for (const auto& entry : JSONRepositoryRegistry(state).load({})) {
        found.push_back(entry.path + " " + std::to_string(entry.lastOpened));
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> expected;
    for (const std::string who : {"a", "b"}) {
        for (int n = 0; n < kept; ++n) {
            expected.push_back("/" + who + "/" + std::to_string(n) + " " + std::to_string(rounds - kept + n));
        }
    }
    EXPECT_EQ(found, expected);
}

// What a change that did not take the lock threw; none when it threw
// nothing of the kind.
std::optional<core::RegistryFailure> lockFailure(const std::function<void()>& change) {
    try {
        change();
    } catch (const core::RegistryLockError& error) {
        return error.failure;
    } catch (...) {
    }
    return std::nullopt;
}

constexpr std::chrono::milliseconds shortWait{50};
constexpr std::chrono::hours forAnHour{1};

// A copy stopped or stuck while it holds the lock does not hold a change
// for ever: past the wait the change is given up, writes nothing and names
// the process that holds the lock; the next one goes on once it is free.
TEST(JSONRepositoryRegistry, AChangeGivesUpOnALockHeldPastItsWaitAndNamesTheHolder) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path(), {shortWait, shortWait});
    registry.apply({recordMine}, {}, {});
    const std::string before = ScratchFolder::read(registry.path());
    testing::FileLockHolder holder(registry.path() + ".lock");
    ASSERT_TRUE(holder.held());

    const auto failure = lockFailure([&] { registry.apply({Remove{{"/work/mine"}}}, {}, {}); });
    ASSERT_TRUE(failure);
    EXPECT_EQ(failure->reason, core::RegistryFailure::Reason::lockHeld);
    EXPECT_EQ(failure->holder, std::optional<std::int64_t>(holder.pid()));
    EXPECT_EQ(ScratchFolder::read(registry.path()), before);

    holder.release();
    EXPECT_EQ(registry.apply({Remove{{"/work/mine"}}}, {}, {}).entries, Entries{});
}

// The process /proc/locks names is the one that took the lock. It is named
// only while it still has the lock file open: one that ended while a child
// of it holds the lock, or that let its descriptor go to such a child, is
// not (its number may be another process's by then); another process is
// said to hold it.
TEST(JSONRepositoryRegistry, AHolderIsNamedOnlyWhileItHasTheLockFileOpen) {
    using Holder = testing::FileLockHolder::Holder;
    const struct {
        const char* name;
        Holder holder;
        bool named;
    } cases[] = {
        {"the taker holds it", Holder::taker, true},
        {"the taker ended, its child holds it", Holder::childOfEndedTaker, false},
        {"the taker lives, its child holds it", Holder::childOfLivingTaker, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        JSONRepositoryRegistry registry(scratch.path(), {shortWait, shortWait});
        testing::FileLockHolder holder(registry.path() + ".lock", c.holder);
        ASSERT_TRUE(holder.held());
        const auto failure = lockFailure([&] { registry.apply({recordMine}, {}, {}); });
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, core::RegistryFailure::Reason::lockHeld);
        EXPECT_EQ(failure->holder,
                  c.named ? std::optional<std::int64_t>(holder.pid()) : std::optional<std::int64_t>());
        holder.release();
        // Stored by the next call, once the lock is free.
        EXPECT_EQ(registry.apply({}, {}, {}).entries, Entries{mine});
    }
}

// A change that was not stored is stored by the next call, before that
// call's own, and never made again after: a change another copy made since
// is not undone by it.
TEST(JSONRepositoryRegistry, AChangeNotStoredIsStoredByTheNextCallAndNeverAgain) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path(), {shortWait, shortWait});
    JSONRepositoryRegistry otherCopy(scratch.path());
    const core::RepositoryEntry b{"/work/b", "b", std::nullopt, 2, std::nullopt};
    const core::RepositoryEntry c{"/work/c", "c", std::nullopt, 3, std::nullopt};
    {
        testing::FileLockHolder holder(registry.path() + ".lock");
        ASSERT_TRUE(holder.held());
        EXPECT_TRUE(lockFailure([&] { registry.apply({recordMine}, {}, {}); }));
        EXPECT_TRUE(lockFailure([&] { registry.apply({Record{"/work/b", "b", std::nullopt, 2}}, {}, {}); }));
    }
    EXPECT_EQ(registry.apply({Record{"/work/c", "c", std::nullopt, 3}}, {}, {}).entries, (Entries{mine, b, c}));
    otherCopy.apply({Remove{{"/work/mine"}}}, {}, {});
    otherCopy.apply({Record{"/work/b", "b", std::nullopt, 20}}, {}, {});
    const core::RepositoryEntry bLater{"/work/b", "b", std::nullopt, 20, std::nullopt};
    EXPECT_EQ(registry.apply({Remove{{"/work/c"}}}, {}, {}).entries, Entries{bLater});
    // Nothing left to store: a call with no change writes nothing.
    const std::string before = ScratchFolder::read(registry.path());
    EXPECT_EQ(registry.apply({}, {}, {}).entries, Entries{bLater});
    EXPECT_EQ(ScratchFolder::read(registry.path()), before);
}

// Only bytes read whole that do not parse make the stored list unreadable:
// it is kept aside and gives way to this copy's list. Any other failure of
// the read tells nothing of what is stored: the change throws that failure,
// nothing is moved or written, and the next call stores the change on the
// list as it is.
TEST(JSONRepositoryRegistry, OnlyBytesThatDoNotParseAreKeptAsideAFailedReadKeepsTheChange) {
    const core::RepositoryEntry a{"/work/a", "a", std::nullopt, 1, std::nullopt};
    const core::RepositoryEntry b{"/work/b", "b", std::nullopt, 2, std::nullopt};
    const std::string good = JSONRepositoryRegistry::encode({a, b});
    const auto failing = [](int error) {
        return [error](testing::FakeFileStore& files, const std::string& path) {
            files.fail("readFileThroughLink",
                       std::filesystem::filesystem_error("read file", path, std::error_code(error, std::generic_category())));
        };
    };
    const struct {
        const char* name;
        std::function<void(testing::FakeFileStore&, const std::string&)> spoil;
        bool keptAside;
    } cases[] = {
        {"bytes that do not parse",
         [](testing::FakeFileStore& files, const std::string& path) { files.put(path, R"({"version": 1, "repo)"); },
         true},
        {"EIO", failing(EIO), false},
        {"EMFILE", failing(EMFILE), false},
        {"ENFILE", failing(ENFILE), false},
        {"ENOMEM", failing(ENOMEM), false},
        {"EINTR", failing(EINTR), false},
        {"EACCES", failing(EACCES), false},
        {"EAGAIN", failing(EAGAIN), false},
        {"no memory for the bytes",
         [](testing::FakeFileStore& files, const std::string&) {
             files.failWith("readFileThroughLink", std::make_exception_ptr(std::bad_alloc()));
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        auto files = std::make_shared<testing::FakeFileStore>();
        JSONRepositoryRegistry registry(scratch.path(), {shortWait, shortWait}, files);
        scratch.write("repositories.json", good);
        files->put(registry.path(), good);
        c.spoil(*files, registry.path());
        if (c.keptAside) {
            const auto saved = registry.apply({recordMine}, {a}, {});
            EXPECT_EQ(saved.entries, (Entries{a, mine}));
            ASSERT_TRUE(saved.keptAside);
            EXPECT_EQ(ScratchFolder::read(*saved.keptAside), good);
            continue;
        }
        EXPECT_ANY_THROW(registry.apply({recordMine}, {a}, {}));
        EXPECT_ANY_THROW(registry.load({}));
        EXPECT_EQ(names(scratch.path()), std::vector<std::string>{"repositories.json"});
        EXPECT_EQ(ScratchFolder::read(registry.path()), good);
        // The read works again: the change is made to the list as stored.
        files->succeed("readFileThroughLink");
        const auto saved = registry.apply({}, {a}, {});
        EXPECT_EQ(saved.entries, (Entries{a, b, mine}));
        EXPECT_FALSE(saved.keptAside);
        EXPECT_EQ(ScratchFolder::read(registry.path()), JSONRepositoryRegistry::encode({a, b, mine}));
    }
}

// Once the program goes, no change waits on another copy's lock past one
// short bound in all, whatever its own wait: the one waiting then gives
// up, and those after it try once. A change given up before that (its stop
// asked) tries once too.
TEST(JSONRepositoryRegistry, OnceTheProgramGoesChangesWaitForTheLockOnlyAShortTimeInAll) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path(), {forAnHour, shortWait});
    testing::FileLockHolder holder(registry.path() + ".lock");
    ASSERT_TRUE(holder.held());

    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(lockFailure([&] { registry.apply({recordMine}, {}, stopped.get_token()); }));

    auto waiting = std::async(std::launch::async,
                              [&] { return lockFailure([&] { registry.apply({recordMine}, {}, {}); }); });
    registry.giveUpWaiting();
    // A deadline for the test only (the change would wait an hour).
    ASSERT_EQ(waiting.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_TRUE(waiting.get());
    EXPECT_TRUE(lockFailure([&] { registry.apply({recordMine}, {}, {}); }));
    EXPECT_EQ(kind(registry.path()), "nothing");
}

// The lock file is the program's own: made where nothing is, or used as it
// is when it is a regular file of the user's with one link. Anything else
// there (a link planted to a file of the user's, a hard link to one, a
// folder, a FIFO) is refused, and what it leads to keeps its mode and its
// bytes: the change is not made.
TEST(JSONRepositoryRegistry, ALockFileThatIsNotItsOwnIsRefusedAndLeftAsItIs) {
    const struct {
        const char* name;
        std::function<void(const std::string& lock, const std::string& script)> place;
        bool used;
    } cases[] = {
        {"a symbolic link to a script",
         [](const std::string& lock, const std::string& script) { ASSERT_EQ(::symlink(script.c_str(), lock.c_str()), 0); },
         false},
        {"a hard link to a script",
         [](const std::string& lock, const std::string& script) { ASSERT_EQ(::link(script.c_str(), lock.c_str()), 0); },
         false},
        {"a folder", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkdir(lock.c_str(), 0700), 0); },
         false},
        {"a FIFO", [](const std::string& lock, const std::string&) { ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0); },
         false},
        {"a regular file of the user's, mode 0644",
         [](const std::string& lock, const std::string&) {
             const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
             ASSERT_GE(fd, 0);
             ASSERT_EQ(::fchmod(fd, 0644), 0);
             ::close(fd);
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        std::filesystem::create_directories(scratch / "state");
        const std::string script = scratch.write("bin/tool", "#!/bin/sh\necho hi\n");
        ASSERT_EQ(::chmod(script.c_str(), 0755), 0);
        JSONRepositoryRegistry registry(scratch / "state", {shortWait, shortWait});
        const std::string lock = registry.path() + ".lock";
        c.place(lock, script);

        const auto failure = lockFailure([&] { registry.apply({recordMine}, {}, {}); });
        if (c.used) {
            EXPECT_FALSE(failure);
            EXPECT_EQ(registry.load({}), Entries{mine});
            EXPECT_EQ(ScratchFolder::mode(lock), 0644u);
        } else {
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->reason, core::RegistryFailure::Reason::lockRefused);
            EXPECT_EQ(failure->detail, lock);
            EXPECT_EQ(kind(registry.path()), "nothing");
        }
        EXPECT_EQ(ScratchFolder::mode(script), 0755u);
        EXPECT_EQ(ScratchFolder::read(script), "#!/bin/sh\necho hi\n");
    }
}

// A write killed half-way leaves its draft beside the registry; the next
// change removes it (only a change holding the lock writes there), and
// leaves what is not a draft of the user's alone.
TEST(JSONRepositoryRegistry, TheNextChangeRemovesTheDraftsAKilledWriteLeft) {
    ScratchFolder scratch;
    JSONRepositoryRegistry registry(scratch.path());
    scratch.write(".tarv-tmp-0123456789abcdef", R"({"version": 1, "repo)");
    const std::string elsewhere = scratch.write("elsewhere/kept", "kept");
    ASSERT_EQ(::symlink(elsewhere.c_str(), (scratch / ".tarv-tmp-link").c_str()), 0);
    std::filesystem::create_directory(scratch / ".tarv-tmp-folder");

    registry.apply({recordMine}, {}, {});
    EXPECT_EQ(names(scratch.path()),
              (std::vector<std::string>{".tarv-tmp-folder", ".tarv-tmp-link", "elsewhere", "repositories.json"}));
    EXPECT_EQ(ScratchFolder::read(elsewhere), "kept");
}

// A stored list that cannot be read (cut short, edited by hand into
// something else, of a newer version) gives way to the list this copy
// holds, with the change made: the running copy's entries are not lost,
// and the file is kept aside, where the result says.
TEST(JSONRepositoryRegistry, AnUnreadableListGivesWayToTheHeldListAndIsKeptAside) {
    const core::RepositoryEntry a{"/work/a", "a", std::nullopt, 1, std::nullopt};
    const core::RepositoryEntry b{"/work/b", "b", "git@host:o/b.git", 2, std::nullopt};
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"cut short", R"({"version": 1, "repositories": [{"path": "/work/a", "na)"},
        {"edited into something else", "repositories:\n  - /work/a\n"},
        {"of a newer version", R"({"version": 2, "repositories": []})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        JSONRepositoryRegistry registry(scratch.path());
        scratch.write("repositories.json", c.text);

        const auto saved = registry.apply({recordMine}, {a, b}, {});
        EXPECT_EQ(saved.entries, (Entries{a, b, mine}));
        EXPECT_EQ(registry.load({}), (Entries{a, b, mine}));
        ASSERT_TRUE(saved.keptAside);
        EXPECT_EQ(saved.keptAside->rfind(registry.path() + ".unreadable-", 0), 0u);
        EXPECT_EQ(ScratchFolder::read(*saved.keptAside), c.text);
        // A readable list is changed as it is stored; nothing is kept aside.
        EXPECT_FALSE(registry.apply({Remove{{"/work/a"}}}, {}, {}).keptAside);
    }
}

}  // namespace
}  // namespace tarv::storage

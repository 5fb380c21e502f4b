/*
 * Checks the local file store against a real scratch folder. A write replaces the file whole and
 * makes any missing parent folders. It keeps the old permission bits and never briefly exposes a
 * private file. Reads are bounded and never follow a link. Working-tree operations refuse any link
 * on the path and any malformed relative path. Each test builds its own ScratchFolder and store,
 * and any umask change lasts only for the test through UmaskScope. Failures are compared by errno
 * through errorNumberOf, which gives 0 when the call does not throw.
 */
#include "TarvSystem/FileSystem/LocalFileStore.hpp"

#include "Support/EnvironmentScope.hpp"
#include "Support/FileSystemErrors.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <poll.h>
#include <pwd.h>
#include <set>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace tarv::system {
namespace {

using testing::EnvironmentScope;
using testing::errorNumberOf;
using testing::ScratchFolder;

// One byte per character of `text`, with no terminator added; the store's reads and writes take
// and give bytes in this form.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// The store's own read bound, used wherever a test is not about the bound itself.
constexpr std::size_t limit = core::FileStore::gitFileLimit;

// Sets the umask for one test and puts the old one back.
struct UmaskScope {
    // The mask in force before the constructor ran; `::umask` both sets the new mask and returns
    // the old one, so a single call captures it.
    mode_t previous;
    explicit UmaskScope(mode_t mask) : previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(previous); }
};

TEST(LocalFileStore, WritesCreateMissingFoldersAndReadBack) {
    ScratchFolder scratch;
    LocalFileStore store;
    const std::string path = scratch / "a/b/c/file.json";
    store.writeFile(path, bytesOf("{\"x\": 1}\n"));
    EXPECT_EQ(store.readFile(path, limit), bytesOf("{\"x\": 1}\n"));
    // An empty write still leaves a zero-length file, so the read gives an empty vector rather
    // than nullopt, which means missing.
    store.writeFile(path, {});
    EXPECT_EQ(store.readFile(path, limit), std::vector<std::uint8_t>{});
    // No temporary file is left beside it.
    EXPECT_EQ(store.contentsOfDirectory(scratch / "a/b/c"), std::vector<std::string>{"file.json"});
}

TEST(LocalFileStore, ReplacingKeepsTheOldPermissionBitsAndNewFilesGetTheDefault) {
    ScratchFolder scratch;
    LocalFileStore store;
    // With mask 022 a newly created file gets 0666 & ~022 = 0644, the value checked at the end.
    UmaskScope umask(022);
    struct Case {
        mode_t existing;
        mode_t expected;
    };
    // The read-only 0444 case is replaced too and stays 0444: the old bits carry over even when
    // the file itself cannot be written.
    for (const Case& c : {Case{0600, 0600}, Case{0755, 0755}, Case{0640, 0640}, Case{0444, 0444}}) {
        const std::string path = scratch.write("file-" + std::to_string(c.existing), "old");
        ASSERT_EQ(::chmod(path.c_str(), c.existing), 0);
        store.writeFile(path, bytesOf("new"));
        // The existing mode is streamed in octal so a failure names the case, for example 640.
        EXPECT_EQ(ScratchFolder::mode(path), c.expected) << std::oct << c.existing;
        EXPECT_EQ(ScratchFolder::read(path), "new");
    }
    store.writeFile(scratch / "fresh", bytesOf("x"));
    EXPECT_EQ(ScratchFolder::mode(scratch / "fresh"), 0644u);
}

// A private file must never be readable by others, not even for a moment
// while it is being replaced: every file that appears in the folder during
// the write is looked at as soon as it shows up.
TEST(LocalFileStore, APrivateFileIsNeverMoreOpenWhileItIsReplaced) {
    ScratchFolder scratch;
    LocalFileStore store;
    // With mask 0, any file created with the default 0666 would be readable by others and show in
    // `modesSeen`.
    UmaskScope umask(0);  // a careless write would create a 0666 temporary file
    const std::string path = scratch.write("secret", "old");
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);

    // Non-blocking, so the read after a successful poll can never hang the observer thread.
    const int watch = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    ASSERT_GE(watch, 0);
    // Creation, modification, attribute changes and renames into the folder cover every step by
    // which a file beside `secret` can appear or change its bits.
    ASSERT_GE(::inotify_add_watch(watch, scratch.path().c_str(), IN_CREATE | IN_MODIFY | IN_ATTRIB | IN_MOVED_TO), 0);
    std::atomic<bool> done{false};
    std::set<unsigned> modesSeen;
    std::atomic<int> observations{0};
    std::thread observer([&] {
        // Aligned because each record in the buffer is read through an `inotify_event` pointer.
        alignas(inotify_event) char buffer[8192];
        while (!done.load()) {
            pollfd fd{watch, POLLIN, 0};
            // A 20 ms timeout lets the loop see `done` within that time even when no event comes.
            if (::poll(&fd, 1, 20) <= 0) continue;
            const ssize_t length = ::read(watch, buffer, sizeof buffer);
            for (ssize_t offset = 0; offset < length;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + offset);
                // Each record is its header plus `len` bytes of name, so the offset advances
                // before the `continue` below can skip the record.
                offset += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                // A record without a name is about the watched folder itself, not an entry in it.
                if (event->len == 0) continue;
                // A mode of 0 is not counted; the check below treats it as the entry being already
                // gone.
                const unsigned mode = ScratchFolder::mode(scratch / event->name);
                if (mode != 0) {
                    modesSeen.insert(mode);
                    ++observations;
                }
            }
        }
    });
    // Large enough that each write takes a while, giving the observer time to look at whatever
    // appears meanwhile.
    const std::vector<std::uint8_t> big(24 * 1024 * 1024, 'x');
    store.writeFile(path, big);
    store.writeFile(path, big);
    // `modesSeen` is read only after the join, so the observer's writes to it need no lock.
    done = true;
    observer.join();
    ::close(watch);

    // Without at least one observation, the loop below would pass without checking anything.
    EXPECT_GT(observations.load(), 0);
    // `& 077` keeps only the group and other bits; a temporary file at 0644 would fail here with
    // 44.
    for (const unsigned mode : modesSeen) EXPECT_EQ(mode & 077, 0u) << std::oct << mode;
    EXPECT_EQ(ScratchFolder::mode(path), 0600u);
}

TEST(LocalFileStore, AFailedWriteLeavesTheOldItemAndNoTemporaryFile) {
    ScratchFolder scratch;
    LocalFileStore store;
    scratch.write("target/inside", "keep");
    // The target is a non-empty folder, so replacing it has to fail and leave `inside` untouched.
    EXPECT_NE(errorNumberOf([&] { store.writeFile(scratch / "target", bytesOf("new")); }), 0);
    EXPECT_EQ(ScratchFolder::read(scratch / "target/inside"), "keep");
    // Only `target` is listed, so no temporary file is left beside it after the failure.
    EXPECT_EQ(store.contentsOfDirectory(scratch.path()), std::vector<std::string>{"target"});
    // A parent that is a file cannot be created: nothing is written.
    scratch.write("plain", "x");
    // The parent `plain` is a regular file, so no folder can be made at that path.
    EXPECT_NE(errorNumberOf([&] { store.writeFile(scratch / "plain/child", bytesOf("y")); }), 0);
    EXPECT_EQ(ScratchFolder::read(scratch / "plain"), "x");
}

TEST(LocalFileStore, ReadTellsAMissingFileFromOneThatCannotBeRead) {
    ScratchFolder scratch;
    LocalFileStore store;
    EXPECT_EQ(store.readFile(scratch / "missing", limit), std::nullopt);
    // A missing parent folder also reads as missing, not as an error.
    EXPECT_EQ(store.readFile(scratch / "missing/deeper", limit), std::nullopt);
    std::filesystem::create_directory(scratch / "folder");
    EXPECT_EQ(errorNumberOf([&] { store.readFile(scratch / "folder", limit); }), EISDIR);
    // A link is not followed, not even to nothing (see BoundedFile).
    ASSERT_EQ(::symlink((scratch / "nowhere").c_str(), (scratch / "dangling").c_str()), 0);
    EXPECT_EQ(errorNumberOf([&] { store.readFile(scratch / "dangling", limit); }), ELOOP);
    // A dangling link does not count as an existing file.
    EXPECT_FALSE(store.fileExists(scratch / "dangling"));
    // More than the bound is refused unread.
    scratch.write("long", "12345");
    // Five bytes against a bound of 4 fail with EFBIG rather than returning four bytes.
    EXPECT_EQ(errorNumberOf([&] { store.readFile(scratch / "long", 4); }), EFBIG);
}

// Inside a working tree no symbolic link is followed: not the file's own
// name, not a folder on the way. The tree's folder itself may be spelled
// through a link, and plain files behave as readFile and writeFile.
TEST(LocalFileStore, WorkingTreeFilesAreNeverReachedThroughALink) {
    ScratchFolder scratch;
    LocalFileStore store;
    const std::string tree = scratch / "tree";
    const std::string outside = scratch.write("outside/secret", "secret\n");
    scratch.write("tree/plain.txt", "plain\n");
    ASSERT_EQ(::chmod((tree + "/plain.txt").c_str(), 0640), 0);
    std::filesystem::create_directory(tree + "/real");
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/linked.txt").c_str()), 0);
    ASSERT_EQ(::symlink((scratch / "outside").c_str(), (tree + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink("real", (tree + "/inside").c_str()), 0);
    // `tree-link` leads to the tree; the writes below go through it to show that the tree's root
    // may itself be a link.
    ASSERT_EQ(::symlink(tree.c_str(), (scratch / "tree-link").c_str()), 0);

    struct Case {
        std::string path;
        int readError;   // 0: read gives `read`
        std::optional<std::string> read;
        int writeError;  // 0: the write lands at tree + "/" + path
    };
    // A path that fails with ENOTDIR on write reads as missing, while parent steps, doubled
    // slashes and trailing slashes are refused as EINVAL by both calls.
    const Case cases[] = {
        {"plain.txt", 0, "plain\n", 0},
        {"missing.txt", 0, std::nullopt, 0},
        {"new/folders/file.txt", 0, std::nullopt, 0},
        {"linked.txt", ELOOP, std::nullopt, ELOOP},
        {"linked/secret", ELOOP, std::nullopt, ELOOP},
        {"inside/file.txt", ELOOP, std::nullopt, ELOOP},  // a link that stays inside is still a link
        {"plain.txt/below", 0, std::nullopt, ENOTDIR},
        {"../outside/secret", EINVAL, std::nullopt, EINVAL},
        {"real//file.txt", EINVAL, std::nullopt, EINVAL},
        {"real/", EINVAL, std::nullopt, EINVAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        std::optional<core::Bytes> read;
        // When the read throws, `read` keeps its initial nullopt, so the error cases also expect
        // nullopt.
        EXPECT_EQ(errorNumberOf([&] { read = store.readFileInWorkingTree(tree, c.path); }), c.readError);
        if (c.read) {
            EXPECT_EQ(read, bytesOf(*c.read));
        } else {
            EXPECT_EQ(read, std::nullopt);
        }
        // Written through `tree-link` but checked below at `tree`, the real folder.
        EXPECT_EQ(errorNumberOf([&] { store.writeFileInWorkingTree(scratch / "tree-link", c.path, bytesOf("new")); }),
                  c.writeError);
        if (c.writeError == 0) {
            EXPECT_EQ(ScratchFolder::read(tree + "/" + c.path), "new");
        }
    }
    // `plain.txt` was set to 0640 before the loop, and its replacement by "new" keeps those bits.
    EXPECT_EQ(ScratchFolder::mode(tree + "/plain.txt"), 0640u) << "a replaced file keeps its bits";
    EXPECT_EQ(ScratchFolder::read(outside), "secret\n");
    // Nothing was added to `outside` through the `linked` folder link.
    EXPECT_EQ(store.contentsOfDirectory(scratch / "outside"), std::vector<std::string>{"secret"});
    EXPECT_TRUE(std::filesystem::is_symlink(tree + "/linked.txt"));
    // Still empty: the write through the `inside` link never reached `real`.
    EXPECT_TRUE(std::filesystem::is_empty(tree + "/real"));
}

// Placing an entry as git writes one replaces a file or a link (never
// following it), makes the missing folders, and refuses a folder in its
// place or a link or a file on the way; removing one takes a file or a link
// and never reaches through a link.
TEST(LocalFileStore, WorkingTreeEntriesArePlacedAndRemovedNeverThroughALink) {
    using Kind = core::FileStore::WorkingTreeEntry;
    ScratchFolder scratch;
    LocalFileStore store;
    const UmaskScope umask(022);
    const std::string tree = scratch / "tree";
    const std::string outside = scratch.write("outside/secret", "secret\n");
    scratch.write("tree/plain.txt", "plain\n");
    std::filesystem::create_directory(tree + "/folder");
    ASSERT_EQ(::symlink(outside.c_str(), (tree + "/linked.txt").c_str()), 0);
    ASSERT_EQ(::symlink((scratch / "outside").c_str(), (tree + "/linked").c_str()), 0);

    struct Case {
        std::string path;
        Kind kind;
        int placeError;  // 0: the entry is there afterwards
        int removeError;
    };
    // Removing what is not there gives 0, as in the first two cases; only a folder at the path is
    // refused with EISDIR.
    const Case cases[] = {
        {"plain.txt/below", Kind::file, ENOTDIR, 0},
        {"linked/secret", Kind::file, ELOOP, 0},  // nothing of the tree is there to remove
        {"folder", Kind::file, EISDIR, EISDIR},
        {"plain.txt", Kind::executable, 0, 0},
        {"linked.txt", Kind::file, 0, 0},  // the link is replaced, its target untouched
        {"new/folders/link", Kind::link, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(errorNumberOf([&] { store.placeInWorkingTree(tree, c.path, bytesOf("new"), c.kind); }), c.placeError);
        const std::string placed = tree + "/" + c.path;
        if (c.placeError == 0) {
            if (c.kind == Kind::link) {
                // For a link entry the bytes given become the link's target.
                EXPECT_EQ(std::filesystem::read_symlink(placed), "new");
            } else {
                EXPECT_FALSE(std::filesystem::is_symlink(placed));
                EXPECT_EQ(ScratchFolder::read(placed), "new");
                // Under mask 022, an executable entry gets 0755 and a file entry gets 0644.
                EXPECT_EQ(ScratchFolder::mode(placed), c.kind == Kind::executable ? 0755u : 0644u);
            }
        }
        EXPECT_EQ(errorNumberOf([&] { store.removeFromWorkingTree(tree, c.path); }), c.removeError);
        if (c.placeError == 0) {
            // `symlink_status` does not follow links, so a leftover link, even a dangling one,
            // would still count as existing.
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(placed)));
        }
    }
    EXPECT_EQ(ScratchFolder::read(outside), "secret\n");
    EXPECT_EQ(store.contentsOfDirectory(scratch / "outside"), std::vector<std::string>{"secret"});
    EXPECT_TRUE(std::filesystem::is_directory(tree + "/folder"));
}

// An entry placed a piece at a time shows at its path only once finished,
// whole, the old entry until then; one dropped unfinished, or given a link
// target longer than a link may hold, leaves the old entry and nothing
// beside it.
TEST(LocalFileStore, WorkingTreeEntriesPlacedInPiecesShowOnlyWhole) {
    using Kind = core::FileStore::WorkingTreeEntry;
    ScratchFolder scratch;
    LocalFileStore store;
    const UmaskScope umask(022);
    const std::string tree = scratch / "tree";
    scratch.write("tree/d/old.txt", "old\n");
    struct Case {
        const char* name;
        Kind kind;
        std::vector<std::string> pieces;
        bool finished;
        int error;  // of the last piece or of finishing
    };
    // Exactly `linkTargetLimit` bytes; the extra "t" piece pushes the target one byte past it,
    // which fails with ENAMETOOLONG.
    const std::string overlong(core::FileStore::linkTargetLimit, 't');
    const Case cases[] = {
        {"a file in three pieces", Kind::file, {"one ", "two ", "three"}, true, 0},
        {"an executable", Kind::executable, {"#!/bin/sh\n", "exit 0\n"}, true, 0},
        {"a link", Kind::link, {"tar", "get"}, true, 0},
        {"dropped unfinished", Kind::file, {"half"}, false, 0},
        {"a link target too long", Kind::link, {overlong, "t"}, true, ENAMETOOLONG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string placed = tree + "/d/old.txt";
        std::string whole;
        int error = 0;
        {
            // Scoped to this block so the entry is destroyed before the checks; in the "dropped
            // unfinished" case that destruction alone must leave no trace.
            auto entry = store.startPlacing(tree, "d/old.txt", c.kind);
            error = errorNumberOf([&] {
                for (const auto& piece : c.pieces) {
                    entry->append(piece);
                    EXPECT_EQ(ScratchFolder::read(placed), "old\n") << "not before it is whole";
                    // Appended after `append` returns, so a piece that throws is not part of
                    // `whole`.
                    whole += piece;
                }
                if (c.finished) entry->finish();
            });
        }
        EXPECT_EQ(error, c.error);
        if (c.finished && c.error == 0) {
            if (c.kind == Kind::link) {
                EXPECT_EQ(std::filesystem::read_symlink(placed), whole);
            } else {
                EXPECT_EQ(ScratchFolder::read(placed), whole);
                EXPECT_EQ(ScratchFolder::mode(placed), c.kind == Kind::executable ? 0755u : 0644u);
            }
        } else {
            EXPECT_EQ(ScratchFolder::read(placed), "old\n");
        }
        // Only `old.txt` is listed, so no partly placed entry is left beside it whatever the
        // outcome.
        EXPECT_EQ(store.contentsOfDirectory(tree + "/d"), std::vector<std::string>{"old.txt"});
        // Puts the old file back, replacing a link placed by the case before, so every case starts
        // from the same file.
        store.placeInWorkingTree(tree, "d/old.txt", bytesOf("old\n"), Kind::file);
    }
}

// Only an empty folder of the tree goes, reached without a link on the way;
// a link to an empty folder is no folder, and what lies behind a link stays.
TEST(LocalFileStore, OnlyEmptyFoldersOfTheTreeAreRemoved) {
    ScratchFolder scratch;
    LocalFileStore store;
    const std::string tree = scratch / "tree";
    std::filesystem::create_directories(tree + "/empty");
    std::filesystem::create_directories(tree + "/full/inner");
    scratch.write("tree/file.txt", "file\n");
    std::filesystem::create_directories(scratch / "outside/empty");
    ASSERT_EQ(::symlink((scratch / "outside").c_str(), (tree + "/linked").c_str()), 0);
    ASSERT_EQ(::symlink((scratch / "outside/empty").c_str(), (tree + "/linkedEmpty").c_str()), 0);
    struct Case {
        const char* path;
        bool removed;
    };
    // Order matters: `full` is refused while it holds `inner` and removed once `inner` has gone;
    // links, files and missing paths give false.
    const Case cases[] = {
        {"full", false},          {"full/inner", true},   {"full", true},   {"file.txt", false},
        {"linked/empty", false},  {"linkedEmpty", false}, {"missing", false}, {"empty", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Gives a bool rather than throwing for the cases that are not removed.
        EXPECT_EQ(store.removeEmptyFolderInWorkingTree(tree, c.path), c.removed);
        if (c.removed) {
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(tree + "/" + c.path)));
        }
    }
    EXPECT_TRUE(std::filesystem::is_directory(scratch / "outside/empty"));
    EXPECT_TRUE(std::filesystem::is_symlink(tree + "/linked"));
    EXPECT_TRUE(std::filesystem::is_symlink(tree + "/linkedEmpty"));
    EXPECT_EQ(ScratchFolder::read(tree + "/file.txt"), "file\n");
    EXPECT_TRUE(std::filesystem::is_directory(tree));
}

// A file whose name is as long as the system allows is written as any
// other: the file made beside it first never has a longer name, and none
// is left behind.
TEST(LocalFileStore, WorkingTreeFilesWithTheLongestNamesAreWritten) {
    using Kind = core::FileStore::WorkingTreeEntry;
    ScratchFolder scratch;
    LocalFileStore store;
    const std::string tree = scratch / "tree";
    std::filesystem::create_directory(tree);
    // 255 bytes, the usual longest name a folder entry may have.
    const std::string longest(255, 'n');
    std::string cjk;
    // Three bytes each time, 243 bytes in all, fewer characters than bytes, which tests a limit
    // counted in bytes.
    for (int i = 0; i < 81; ++i) cjk += "\xe6\xbc\xa2";
    for (const std::string& name : {longest, cjk}) {
        SCOPED_TRACE(name.size());
        store.placeInWorkingTree(tree, name, bytesOf("placed"), Kind::file);
        EXPECT_EQ(ScratchFolder::read(tree + "/" + name), "placed");
        store.writeFileInWorkingTree(tree, name, bytesOf("written"));
        EXPECT_EQ(ScratchFolder::read(tree + "/" + name), "written");
        store.removeFromWorkingTree(tree, name);
    }
    // Empty after every removal, so no file made beside an entry was left over.
    EXPECT_EQ(store.contentsOfDirectory(tree), std::vector<std::string>{});
}

TEST(LocalFileStore, RemoveCreateListAndQueries) {
    ScratchFolder scratch;
    LocalFileStore store;
    // Removing a missing item is an error here, unlike the working-tree removal above.
    EXPECT_EQ(errorNumberOf([&] { store.removeItem(scratch / "missing"); }), ENOENT);

    scratch.write("tree/a/b/file", "x");
    scratch.write("tree/.hidden", "y");
    scratch.write("outside/kept", "z");
    ASSERT_EQ(::symlink((scratch / "outside").c_str(), (scratch / "tree/link").c_str()), 0);
    auto names = store.contentsOfDirectory(scratch / "tree");
    std::sort(names.begin(), names.end());
    // Sorted because listing order is not fixed; hidden names are listed, and "." and ".." are
    // not.
    EXPECT_EQ(names, (std::vector<std::string>{".hidden", "a", "link"}));
    // `isDirectory` follows the link to the `outside` folder.
    EXPECT_TRUE(store.isDirectory(scratch / "tree/link"));
    EXPECT_FALSE(store.isDirectory(scratch / "tree/.hidden"));
    EXPECT_TRUE(store.fileExists(scratch / "tree/.hidden"));

    // Removes the whole tree, including the link itself but not what it leads to.
    store.removeItem(scratch / "tree");
    EXPECT_FALSE(store.fileExists(scratch / "tree"));
    EXPECT_EQ(ScratchFolder::read(scratch / "outside/kept"), "z");  // the link was not followed

    store.createDirectory(scratch / "new/deep/folder");
    // Creating a folder that already exists is no error.
    store.createDirectory(scratch / "new/deep/folder");
    EXPECT_TRUE(store.isDirectory(scratch / "new/deep/folder"));
    // Fails because `outside/kept` is a regular file.
    EXPECT_NE(errorNumberOf([&] { store.createDirectory(scratch / "outside/kept"); }), 0);
    EXPECT_EQ(errorNumberOf([&] { store.contentsOfDirectory(scratch / "missing"); }), ENOENT);
}

TEST(LocalFileStore, EverySpellingOfAFolderHasOneCanonicalPath) {
    ScratchFolder scratch;
    LocalFileStore store;
    scratch.write("repo/file", "x");
    ASSERT_EQ(::symlink((scratch / "repo").c_str(), (scratch / "link").c_str()), 0);
    // Resolved as well because the scratch folder's own path may pass through a link.
    const std::string repo = std::filesystem::canonical(scratch / "repo").string();
    struct Case {
        const char* name;
        std::string spelling;
        std::string expected;
    };
    // Below a link, the part that exists is resolved and the missing rest is appended with no
    // trailing slash.
    const Case cases[] = {
        {"as it is", scratch / "repo", repo},
        {"a trailing slash", scratch / "repo/", repo},
        {"doubled slashes and a dot", scratch.path() + "//./repo", repo},
        {"through a parent step", scratch / "repo/../repo", repo},
        {"through a symbolic link", scratch / "link", repo},
        {"a link with a trailing slash", scratch / "link/", repo},
        {"a missing folder below a link", scratch / "link/missing/", repo + "/missing"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.canonicalPath(c.spelling), c.expected);
    }
}

TEST(LocalFileStore, HomeComesFromAnAbsoluteHomeVariableElseFromTheUserDatabase) {
    LocalFileStore store;
    const passwd* entry = ::getpwuid(::getuid());
    ASSERT_NE(entry, nullptr);
    const std::string databaseHome = entry->pw_dir;
    // A relative, an empty or an unset HOME all fall back to the user database's `pw_dir`.
    for (const std::optional<std::string>& value :
         {std::optional<std::string>("relative/home"), std::optional<std::string>(""), std::optional<std::string>()}) {
        // Sets HOME to the value, or unsets it for nullopt, for this pass of the loop only.
        EnvironmentScope scope("HOME", value);
        EXPECT_EQ(store.homeDirectory(), databaseHome) << value.value_or("(unset)");
    }
    EnvironmentScope scope("HOME", std::string("/somewhere/else"));
    // An absolute HOME is taken as it is, without checking that the folder exists.
    EXPECT_EQ(store.homeDirectory(), "/somewhere/else");
}

}  // namespace
}  // namespace tarv::system

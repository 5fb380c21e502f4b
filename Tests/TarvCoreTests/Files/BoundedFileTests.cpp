/*
 * Tests BoundedFile, which returns a file's bytes only when the entry is a regular file no larger
 * than a byte bound. It gives an empty optional when nothing is there, and otherwise throws
 * std::filesystem::filesystem_error carrying the path and the system's error number. read refuses
 * links, readThroughLink follows them, and readAt reads relative to an open folder. readOwn and
 * its quiet and descriptor forms also require the user's own file. tailQuietly and fromQuietly
 * read the end of a file that grows. Each reading runs inside testing::endsWithoutAWriter over the
 * path, whose result every test expects to be true.
 */
#include "TarvCore/Files/BoundedFile.hpp"

#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::core {
namespace {

using testing::ScratchFolder;

// The bound for most cases is 64 × 1024 = 65536 bytes: a file of exactly that size is read, and
// one more byte fails with EFBIG.
constexpr std::size_t limit = 64 * 1024;

// What a reading came to: the bytes, "missing", or the error's number.
std::string outcome(const std::string& path, std::size_t bound = limit, bool throughLink = false) {
    try {
        // throughLink picks readThroughLink; the plain read turns down any link with ELOOP, as the
        // table below shows.
        const auto bytes = throughLink ? BoundedFile::readThroughLink(path, bound) : BoundedFile::read(path, bound);
        // An empty optional means nothing at the path, which differs from an empty file: that
        // reads as "".
        if (!bytes) return "missing";
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::filesystem::filesystem_error& error) {
        // The error names the path that was asked for, even when a link was followed to another
        // file.
        EXPECT_EQ(error.path1(), path);
        // Turned into the same strerror text that error() builds, so the table compares plain
        // strings.
        return "error " + std::string(std::strerror(error.code().value()));
    }
}

std::string error(int number) { return "error " + std::string(std::strerror(number)); }

// Read without following a link, and through one (a settings file the user
// linked from elsewhere): either way only a regular file within the bound.
TEST(BoundedFile, ReadsOnlyARegularFileWithinTheBound) {
    struct Case {
        const char* name;
        // Puts something at the path; the path itself is "entry".
        std::function<void(const ScratchFolder&, const std::string&)> make;
        std::string expected;
        // The expected outcome of readThroughLink, with the same encoding as expected.
        std::string throughLink;
    };
    // Exactly the bound: 65536 'x' bytes, which must still be read whole.
    const std::string full(limit, 'x');
    // Each case gives the outcome of read and then of readThroughLink. The plain read answers
    // every link with ELOOP, a folder with EISDIR and a FIFO with EINVAL. Through a link the
    // target decides instead: a dangling link reads as missing and a link to itself stays ELOOP.
    const std::vector<Case> cases = {
        {"a regular file", [](const ScratchFolder& s, const std::string&) { s.write("entry", "{\"a\": 1}\n"); },
         "{\"a\": 1}\n", "{\"a\": 1}\n"},
        {"an empty file", [](const ScratchFolder& s, const std::string&) { s.write("entry", ""); }, "", ""},
        {"exactly the bound", [&](const ScratchFolder& s, const std::string&) { s.write("entry", full); }, full, full},
        {"nothing", [](const ScratchFolder&, const std::string&) {}, "missing", "missing"},
        {"one byte over the bound", [&](const ScratchFolder& s, const std::string&) { s.write("entry", full + "x"); },
         error(EFBIG), error(EFBIG)},
        {"a link to a regular file",
         [](const ScratchFolder& s, const std::string& path) {
             const std::string target = s.write("target", "{}\n");
             // The target is a regular file inside the folder, so only the plain read refuses it.
             std::filesystem::create_symlink(target, path);
         },
         error(ELOOP), "{}\n"},
        {"a link to a file over the bound",
         [&](const ScratchFolder& s, const std::string& path) {
             // Following the link still applies the bound, measured on the target: EFBIG.
             std::filesystem::create_symlink(s.write("target", full + "x"), path);
         },
         error(ELOOP), error(EFBIG)},
        {"a link to /dev/zero",
         [](const ScratchFolder&, const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         error(ELOOP), error(EINVAL)},
        {"a link to a FIFO",
         [](const ScratchFolder& s, const std::string& path) {
             // The FIFO sits beside the entry and is reached only through the link, which still
             // gives EINVAL like a FIFO at the path itself.
             ASSERT_EQ(::mkfifo((s / "fifo").c_str(), 0600), 0);
             std::filesystem::create_symlink(s / "fifo", path);
         },
         error(ELOOP), error(EINVAL)},
        {"a dangling link",
         [](const ScratchFolder& s, const std::string& path) { std::filesystem::create_symlink(s / "gone", path); },
         error(ELOOP), "missing"},
        {"a link to itself",
         [](const ScratchFolder&, const std::string& path) { std::filesystem::create_symlink(path, path); },
         error(ELOOP), error(ELOOP)},
        {"a folder", [](const ScratchFolder&, const std::string& path) { std::filesystem::create_directory(path); },
         error(EISDIR), error(EISDIR)},
        {"a FIFO", [](const ScratchFolder&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         error(EINVAL), error(EINVAL)},
    };
    for (const Case& c : cases) {
        // A fresh folder per case, so the links, targets and FIFOs of one case never meet the
        // next.
        ScratchFolder scratch;
        const std::string path = scratch / "entry";
        c.make(scratch, path);
        std::string got;
        std::string gotThroughLink;
        // Both readings run inside one wrapper over the same path.
        EXPECT_TRUE(testing::endsWithoutAWriter(path, [&] {
            got = outcome(path);
            gotThroughLink = outcome(path, limit, true);
        })) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
        EXPECT_EQ(gotThroughLink, c.throughLink) << c.name;
    }
    // A device is not opened at all.
    for (const bool throughLink : {false, true}) {
        EXPECT_EQ(outcome("/dev/zero", limit, throughLink), error(EINVAL));
        EXPECT_EQ(outcome("/dev/null", limit, throughLink), error(EINVAL));
    }
}

TEST(BoundedFile, AFileThatCannotBeOpenedIsTheSystemsError) {
    // Root passes the permission bits, so mode 0 would not make the open fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchFolder scratch;
    const std::string path = scratch.write("entry", "{}");
    // With every permission removed, opening fails and EACCES comes back as the system's own
    // error.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(outcome(path), error(EACCES));
}

// Relative to an open folder, as the working-tree reads use it.
TEST(BoundedFile, ReadsAnEntryOfAnOpenFolder) {
    ScratchFolder scratch;
    scratch.write("dir/.gitignore", "build/\n");
    std::filesystem::create_symlink(scratch / "dir/.gitignore", scratch / "dir/linked");
    const int folder = ::open((scratch / "dir").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    // The name is resolved against the folder descriptor, not the working directory.
    const auto bytes = BoundedFile::readAt(folder, ".gitignore", "shown", limit);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "build/\n");
    // A missing entry gives an empty optional here too, not an exception.
    EXPECT_FALSE(BoundedFile::readAt(folder, "none", "shown", limit));
    // The link points at a regular file in the same folder, yet readAt throws: it does not follow
    // links either.
    EXPECT_THROW(BoundedFile::readAt(folder, "linked", "shown", limit), std::filesystem::filesystem_error);
    ::close(folder);
}

// A file of another user's: as root, one handed to "nobody"; otherwise
// one of root's.
std::string anotherUsersFile(const ScratchFolder& scratch) {
    if (::geteuid() != 0) return "/etc/passwd";
    const std::string path = scratch.write("theirs", "tarv record\n");
    // Must succeed, or the case would read the user's own file instead of another's.
    EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
    return path;
}

// The program's own records are read only from a regular file of the
// user's own within the bound: by path (saying why not, or quietly), and
// from a descriptor the caller opened, from its start whatever was read of
// it before.
TEST(BoundedFile, ARecordOfTheUsersOwnIsReadOnlyFromTheirOwnRegularFile) {
    struct Case {
        const char* name;
        // Puts something at the path "entry", or names another path.
        std::function<std::string(const ScratchFolder&)> make;
        // The expected readOwn outcome. readOwnQuietly and readOwnOpen must give the same bytes
        // when it reads, and an empty optional in every other case.
        std::string expected;
    };
    const std::string full(limit, 'x');
    // Only names the path and creates nothing, so the "nothing" case finds the entry missing.
    const auto at = [](const ScratchFolder& s) { return s / "entry"; };
    // Another owner gives EPERM and a link ELOOP, even a link to the user's own file. A FIFO gives
    // EINVAL and one byte over the bound EFBIG.
    const std::vector<Case> cases = {
        {"a file of the user's own", [](const ScratchFolder& s) { return s.write("entry", "tarv record\n"); },
         "tarv record\n"},
        {"exactly the bound", [&](const ScratchFolder& s) { return s.write("entry", full); }, full},
        {"nothing", at, "missing"},
        {"a file of another user's", anotherUsersFile, error(EPERM)},
        {"one byte over the bound", [&](const ScratchFolder& s) { return s.write("entry", full + "x"); },
         error(EFBIG)},
        {"a link to a file of the user's own",
         [&](const ScratchFolder& s) {
             std::filesystem::create_symlink(s.write("target", "tarv record\n"), at(s));
             return at(s);
         },
         error(ELOOP)},
        {"a FIFO",
         [&](const ScratchFolder& s) {
             EXPECT_EQ(::mkfifo(at(s).c_str(), 0600), 0);
             return at(s);
         },
         error(EINVAL)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        // For another user's file the path lies outside the scratch folder.
        const std::string path = c.make(scratch);
        std::string got;
        std::optional<std::string> quietly;
        std::optional<std::string> opened;
        EXPECT_TRUE(testing::endsWithoutAWriter(path, [&] {
            try {
                const auto bytes = BoundedFile::readOwn(path, limit);
                got = bytes ? std::string(bytes->begin(), bytes->end()) : "missing";
            } catch (const std::filesystem::filesystem_error& failure) {
                got = error(failure.code().value());
            }
            quietly = BoundedFile::readOwnQuietly(path, limit);
            // O_NOFOLLOW makes opening a link fail, and O_NONBLOCK lets a FIFO open without
            // waiting for a writer.
            const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            // With no descriptor (missing, a link, another user's unreadable file), opened stays
            // empty, which is what those cases expect.
            if (fd < 0) return;
            char first = 0;
            (void)::read(fd, &first, 1);
            opened = BoundedFile::readOwnOpen(fd, limit);
            ::close(fd);
        }));
        EXPECT_EQ(got, c.expected);
        // Counts as read only when readOwn returned bytes; missing and every error count as not
        // read.
        const bool read = got != "missing" && !got.starts_with("error ");
        // The quiet form never throws: it matches readOwn's bytes or is empty.
        EXPECT_EQ(quietly, read ? std::optional<std::string>(got) : std::nullopt);
        EXPECT_EQ(opened, read ? std::optional<std::string>(got) : std::nullopt);
    }
}

// The end of a file that grows at its end (a reflog): at most the bound,
// said whole or not; anything but a regular file is no tail.
TEST(BoundedFile, TheTailOfARegularFileWithinTheBound) {
    ScratchFolder scratch;
    const std::string small = scratch.write("small", "one\ntwo\n");
    // Fourteen bytes in all: ten 'a' and then "tail".
    const std::string large = scratch.write("large", std::string(10, 'a') + "tail");
    std::filesystem::create_symlink(small, scratch / "link");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::size_t bound;
        std::optional<std::pair<std::string, bool>> expected;
    };
    // The small file is 8 bytes, so bounds of 64 and of exactly 8 both take it whole. A bound of 6
    // on the large file takes its last 6 bytes, "aatail", and marks it not whole.
    const Case cases[] = {
        {small, 64, std::pair<std::string, bool>{"one\ntwo\n", true}},
        {small, 8, std::pair<std::string, bool>{"one\ntwo\n", true}},
        {large, 6, std::pair<std::string, bool>{"aatail", false}},
        {scratch / "none", 64, std::nullopt},
        {scratch / "link", 64, std::nullopt},
        {scratch / "fifo", 64, std::nullopt},
        {"/dev/zero", 64, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.bound));
        std::optional<BoundedFile::Tail> tail;
        // Missing entries, links, FIFOs and devices all give no tail rather than an error.
        EXPECT_TRUE(testing::endsWithoutAWriter(c.path, [&] { tail = BoundedFile::tailQuietly(c.path, c.bound); }));
        ASSERT_EQ(tail.has_value(), c.expected.has_value());
        if (!tail) continue;
        EXPECT_EQ(tail->bytes, c.expected->first);
        EXPECT_EQ(tail->whole, c.expected->second);
        // A whole tail starts at 0. The only partial case is the 14-byte file, whose tail starts
        // at 14 − 6 = 8.
        EXPECT_EQ(tail->start, (c.expected->second ? 0u : 14u - c.bound));
    }
}

// What a file that grows at its end holds past a known length: none when
// it is shorter now (cut or rewritten), holds more than the bound past it,
// or is no regular file.
TEST(BoundedFile, ThePartOfARegularFilePastAKnownLength) {
    ScratchFolder scratch;
    const std::string small = scratch.write("small", "one\ntwo\n");
    std::filesystem::create_symlink(small, scratch / "link");
    ASSERT_EQ(::mkfifo((scratch / "fifo").c_str(), 0600), 0);
    struct Case {
        std::string path;
        std::uintmax_t from;
        std::size_t bound;
        std::optional<std::string> expected;
    };
    // The small file holds 8 bytes. From 4 with bound 64, the last four bytes "two\n" come back.
    // From 0 with bound 8, all 8 bytes fit exactly. From 8 with bound 0, nothing is new, and "" is
    // a result, not a failure. From 9 the file is shorter than the known length, so there is none.
    // From 0 with bound 7, 8 new bytes exceed the bound, so there is none rather than a cut read.
    const Case cases[] = {
        {small, 4, 64, "two\n"},
        {small, 0, 8, "one\ntwo\n"},
        {small, 8, 0, ""},
        {small, 9, 64, std::nullopt},
        {small, 0, 7, std::nullopt},
        {scratch / "none", 0, 64, std::nullopt},
        {scratch / "link", 0, 64, std::nullopt},
        {scratch / "fifo", 0, 64, std::nullopt},
        {"/dev/zero", 0, 64, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + " from " + std::to_string(c.from));
        std::optional<std::string> read;
        // Each non-regular or missing entry must give none as well.
        EXPECT_TRUE(testing::endsWithoutAWriter(c.path, [&] { read = BoundedFile::fromQuietly(c.path, c.from, c.bound); }));
        EXPECT_EQ(read, c.expected);
    }
}

}  // namespace
}  // namespace tarv::core

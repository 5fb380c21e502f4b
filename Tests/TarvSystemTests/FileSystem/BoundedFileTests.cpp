/*
 * Checks that BoundedFile::read and readAt return the bytes of a regular file no larger than the
 * bound, an empty result for a missing entry, and a std::filesystem::filesystem_error for
 * everything else. The helper outcome folds these three results into one string, so each table
 * case names its expected result as bytes, "missing" or an error text built by error. Each case
 * gets a fresh ScratchFolder with the entry always at "entry", and its read runs inside
 * testing::endsWithoutAWriter, whose result must be true.
 */
#include "TarvSystem/FileSystem/BoundedFile.hpp"

#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"
#include "TarvSystemTests/FileSystem/WaitingReader.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace tarv::system {
namespace {

using testing::ScratchFolder;

// The bound is inclusive: a file of exactly 65536 bytes is read, while 65537 bytes gives EFBIG.
constexpr std::size_t limit = 64 * 1024;

// What a reading came to: the bytes, "missing", or the error's number.
std::string outcome(const std::string& path, std::size_t bound = limit) {
    try {
        const auto bytes = BoundedFile::read(path, bound);
        if (!bytes) return "missing";
        return std::string(bytes->begin(), bytes->end());
    } catch (const std::filesystem::filesystem_error& error) {
        // Besides the error number, every failure must name the path that was read.
        EXPECT_EQ(error.path1(), path);
        // The error code is turned into its strerror text so that it compares equal to
        // error(number) and prints readably on a mismatch.
        return "error " + std::string(std::strerror(error.code().value()));
    }
}

std::string error(int number) { return "error " + std::string(std::strerror(number)); }

TEST(BoundedFile, ReadsOnlyARegularFileWithinTheBound) {
    struct Case {
        const char* name;
        // Puts something at the path; the path itself is "entry".
        std::function<void(const ScratchFolder&, const std::string&)> make;
        std::string expected;
    };
    const std::string full(limit, 'x');
    const std::vector<Case> cases = {
        {"a regular file", [](const ScratchFolder& s, const std::string&) { s.write("entry", "{\"a\": 1}\n"); },
         "{\"a\": 1}\n"},
        {"an empty file", [](const ScratchFolder& s, const std::string&) { s.write("entry", ""); }, ""},
        {"exactly the bound", [&](const ScratchFolder& s, const std::string&) { s.write("entry", full); }, full},
        {"nothing", [](const ScratchFolder&, const std::string&) {}, "missing"},
        {"one byte over the bound", [&](const ScratchFolder& s, const std::string&) { s.write("entry", full + "x"); },
         error(EFBIG)},
        {"a link to a regular file",
         [](const ScratchFolder& s, const std::string& path) {
             // write returns the created file's path, which becomes the link target.
             const std::string target = s.write("target", "{}\n");
             // Links give ELOOP whether they point at a regular file, a device or nothing, so a
             // link is never followed.
             std::filesystem::create_symlink(target, path);
         },
         error(ELOOP)},
        {"a link to /dev/zero",
         [](const ScratchFolder&, const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
         error(ELOOP)},
        {"a dangling link",
         [](const ScratchFolder& s, const std::string& path) { std::filesystem::create_symlink(s / "gone", path); },
         error(ELOOP)},
        {"a folder", [](const ScratchFolder&, const std::string& path) { std::filesystem::create_directory(path); },
         error(EISDIR)},
        {"a FIFO", [](const ScratchFolder&, const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); },
         error(EINVAL)},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const std::string path = scratch / "entry";
        c.make(scratch, path);
        std::string got;
        EXPECT_TRUE(testing::endsWithoutAWriter(path, [&] { got = outcome(path); })) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
    // A device is not opened at all.
    EXPECT_EQ(outcome("/dev/zero"), error(EINVAL));
    EXPECT_EQ(outcome("/dev/null"), error(EINVAL));
}

TEST(BoundedFile, AFileThatCannotBeOpenedIsTheSystemsError) {
    // A root user bypasses permission bits, so EACCES could not occur.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    ScratchFolder scratch;
    const std::string path = scratch.write("entry", "{}");
    // Mode 0 removes every permission, so opening the file itself fails.
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    EXPECT_EQ(outcome(path), error(EACCES));
}

// Relative to an open folder, as the working-tree reads use it.
TEST(BoundedFile, ReadsAnEntryOfAnOpenFolder) {
    ScratchFolder scratch;
    scratch.write("dir/.gitignore", "build/\n");
    std::filesystem::create_symlink(scratch / "dir/.gitignore", scratch / "dir/linked");
    // O_DIRECTORY makes the open fail unless the path is a folder; this descriptor is then the
    // base for the relative names.
    const int folder = ::open((scratch / "dir").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    const auto bytes = BoundedFile::readAt(folder, ".gitignore", "shown", limit);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "build/\n");
    // A missing name gives an empty result here too, just as with read.
    EXPECT_FALSE(BoundedFile::readAt(folder, "none", "shown", limit));
    // A link inside the folder is refused just as read refuses one, even though its target is a
    // readable regular file.
    EXPECT_THROW(BoundedFile::readAt(folder, "linked", "shown", limit), std::filesystem::filesystem_error);
    ::close(folder);
}

}  // namespace
}  // namespace tarv::system

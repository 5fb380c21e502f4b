/*
 * Tests BackupNames. flat folds a ref name into a single path component that no other name shares.
 * deletedBranch and deletedTag give the backup ref names for deleted branches and tags. Over-long
 * flat names are shortened and checked with fits against maxComponent.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::core {
namespace {

std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// A repeat in seen fails the test. "a%2Fb" and "a/b" stay apart because '%' becomes %25 before '/'
// becomes %2F. In these cases a name needing no escape gains a trailing '%'.
TEST(BackupNames, FlatNamesAreOneComponentApartFromEveryName) {
    struct Case {
        const char* name;
        const char* flat;
    };
    const Case cases[] = {
        {"main", "main%"},
        {"a/b", "a%2Fb"},
        {"a/b/c", "a%2Fb%2Fc"},
        {"50%", "50%25"},
        // Names that a mapping of "/" alone would send to one component.
        {"a%2Fb", "a%252Fb"},
        {"a%/b", "a%25%2Fb"},
        {"a%", "a%25"},
        {"pr/12", "pr%2F12"},
    };
    std::set<std::string> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BackupNames::flat(c.name), c.flat);
        EXPECT_TRUE(seen.insert(BackupNames::flat(c.name)).second);
    }
    // These keep the name's slashes under the prefix instead of flattening it.
    EXPECT_EQ(BackupNames::deletedBranch("feature/x"), "refs/tarv/backups/deleted/feature/x");
    EXPECT_EQ(BackupNames::deletedTag("v1/rc"), "refs/tarv/backups/tags/v1/rc");
}

// A flat name longer than a file name allows keeps its beginning, cut
// before a whole character or escape, and ends in a hash of the whole name.
TEST(BackupNames, LongFlatNamesAreShortenedAndStayApart) {
    std::string slashes;
    // Fifty four-letter parts make 249 characters with 49 slashes, each widened to three by flat.
    for (int i = 0; i < 50; ++i) slashes += (i ? "/abcd" : "abcd");
    struct Case {
        const char* name;
        std::string name1;
        std::string name2;
    };
    const Case cases[] = {
        {"many slashes", slashes, slashes.substr(0, slashes.size() - 1) + "e"},
        {"one long component", std::string(300, 'x'), std::string(301, 'x')},
        {"a cut after the escape's %", std::string(221, 'x') + "/" + std::string(30, 'y'),
         std::string(221, 'x') + "/" + std::string(30, 'z')},
        {"a cut after the escape's %2", std::string(220, 'x') + "/" + std::string(30, 'y'),
         std::string(220, 'x') + "/" + std::string(30, 'z')},
        {"a cut inside a character", std::string(221, 'x') + repeated("\xc3\xa9", 20),
         std::string(221, 'x') + repeated("\xc3\xa9", 21)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string one = BackupNames::flat(c.name1);
        const std::string two = BackupNames::flat(c.name2);
        EXPECT_LE(one.size(), BackupNames::maxComponent);
        EXPECT_NE(one, two);
        EXPECT_TRUE(BackupNames::fits(one));
        // The last 18 characters hold "%%" and the hash. kept, the text before them, must not end
        // inside an escape or on a byte with top bits 11, which starts a multi-byte character.
        const std::string kept = one.substr(0, one.size() - 18);
        EXPECT_EQ(one.substr(kept.size(), 2), "%%");
        // Only the text up to the first escape is compared, as escapes lengthen the rest.
        EXPECT_TRUE(c.name1.starts_with(kept.substr(0, kept.find('%'))));
        EXPECT_FALSE(kept.ends_with("%") || kept.ends_with("%2")) << kept;
        EXPECT_NE(static_cast<unsigned char>(kept.back()) & 0xc0, 0xc0) << "a character cut in two";
    }
    // fits judges each '/'-separated part alone: a part of exactly maxComponent passes, and one
    // longer fails even among short ones.
    EXPECT_TRUE(BackupNames::fits("a/" + std::string(BackupNames::maxComponent, 'x')));
    EXPECT_FALSE(BackupNames::fits("a/" + std::string(BackupNames::maxComponent + 1, 'x') + "/b"));
}

}  // namespace
}  // namespace tarv::core

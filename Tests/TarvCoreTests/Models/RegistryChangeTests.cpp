/*
 * Checks RegistryChange::appliedTo against a table of before and after entry lists, each case
 * traced under its name. A Record updates the first entry whose path string matches exactly, in
 * place. It takes the new name and lastOpened, keeps the stored remote URL unless a new one is
 * given, and always keeps privacy. An unmatched path, even "/w/b/" beside "/w/b", is appended with
 * no privacy. A Remove drops every entry of each listed path, and unknown paths change nothing.
 */
#include "TarvCore/Models/RegistryChange.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;

namespace {

using Entries = std::vector<RepositoryEntry>;

// The three entries differ in which optionals are set, so each case shows whether a Record carries
// a stored remote URL and privacy over.
const RepositoryEntry a{"/w/a", "a", "git@host:o/a.git", 1, true};
const RepositoryEntry b{"/w/b", "b", std::nullopt, 2, std::nullopt};
const RepositoryEntry c{"/w/c", "c", std::nullopt, 3, false};

}  // namespace

TEST(RegistryChange, IsMadeToTheListItIsGivenKeepingTheOthersInOrder) {
    struct Case {
        const char* name;
        RegistryChange change;
        Entries before;
        Entries after;
    };
    const Case cases[] = {
        {"a new path is appended", RegistryChange::Record{"/w/new", "new", std::nullopt, 9}, {a, b},
         {a, b, {"/w/new", "new", std::nullopt, 9, std::nullopt}}},
        {"a known path keeps its place, remote URL and privacy",
         RegistryChange::Record{"/w/a", "renamed", std::nullopt, 9}, {a, b},
         {{"/w/a", "renamed", "git@host:o/a.git", 9, true}, b}},
        {"a remote URL given replaces the stored one", RegistryChange::Record{"/w/a", "a", "https://h/o/a", 9},
         {b, a}, {b, {"/w/a", "a", "https://h/o/a", 9, true}}},
        {"another spelling of a path is another entry", RegistryChange::Record{"/w/b/", "b", std::nullopt, 9},
         {b}, {b, {"/w/b/", "b", std::nullopt, 9, std::nullopt}}},
        {"only the first of two entries of a path is recorded", RegistryChange::Record{"/w/b", "b", std::nullopt, 9},
         {b, b}, {{"/w/b", "b", std::nullopt, 9, std::nullopt}, b}},
        {"every entry of the paths removed goes", RegistryChange::Remove{{"/w/c", "/w/a"}}, {a, b, c, a}, {b}},
        {"a path that is not there changes nothing", RegistryChange::Remove{{"/w/x"}}, {a, b}, {a, b}},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_EQ(item.change.appliedTo(item.before), item.after);
    }
}

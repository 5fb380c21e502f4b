// The clone prompt's opening, its list of the user's repositories, and the
// clone job.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvFeaturesTests/Auth/HostingFixtures.hpp"

namespace tarv::features {
namespace {

using core::HostingError;
using core::Text;
using hosting_fixtures::HostingWorld;
using hosting_fixtures::Ids;
using hosting_fixtures::octo;

// std::get throws bad_variant_access if the overlay holds anything other than the clone prompt,
// and the overlay must be engaged, so a wrong overlay fails the test instead of passing silently.
const ClonePromptState& prompt(const AppState& state) { return std::get<ClonePromptState>(state.overlay->value); }

core::GitHubRepository repository(std::string fullName) {
    return core::GitHubRepository{fullName, false, "https://github.com/" + fullName + ".git", false};
}

// The destination is the parent folder of the open repository, for example "/a/b/repo" gives
// "/a/b". A repository at the root, a path without a slash or no repository falls back to
// "/home/test/Developer".
TEST(CloneFlowTest, ThePromptOpensBesideTheOpenRepository) {
    struct Case {
        const char* name;
        std::optional<std::string> workspace;
        const char* destination;
    };
    const Case cases[] = {
        {"nested", "/a/b/repo", "/a/b"},
        {"under the root", "/repo", "/home/test/Developer"},
        {"no repository", std::nullopt, "/home/test/Developer"},
        {"no slash", "repo", "/home/test/Developer"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostingWorld world;
        if (c.workspace) world.state.workspace.emplace(*c.workspace, "repo", std::nullopt);
        // Starting from a Help overlay shows that openClone replaces whatever overlay is open.
        world.state.overlay = Overlay::Help{};
        const AppEffect effect = world.reducer.openClone(world.state);
        EXPECT_EQ(prompt(world.state).destination.text(), c.destination);
        // Without a session the prompt offers a typed address only.
        EXPECT_EQ(prompt(world.state).remote, GitHubRepositoryList::signedOut());
        EXPECT_TRUE(effect.jobs.empty());
    }
}

// With a session, openClone shows a loading list and issues one "cloneRepositories" job; text
// typed before the answer arrives decides the selection once it does.
TEST(CloneFlowTest, WithASessionTheUsersRepositoriesLoadIntoTheOpenPrompt) {
    struct Case {
        const char* name;
        std::optional<HostingError> error;
        const char* typed;
        GitHubRepositoryList expected;
        std::optional<std::int64_t> selected;
        bool stillSignedIn;
    };
    const auto loaded = GitHubRepositoryList::loaded({repository("octo/app"), repository("octo/site")});
    const Case cases[] = {
        {"loaded", std::nullopt, "", loaded, 0, true},
        {"loaded, typing an address", std::nullopt, "git@", loaded, std::nullopt, true},
        {"loaded, no match", std::nullopt, "zzz", loaded, std::nullopt, true},
        {"failed", HostingError::network("offline"), "",
         GitHubRepositoryList::failed(Text::hostingNetwork("offline")), std::nullopt, true},
        {"token refused", HostingError::unauthorized(), "",
         GitHubRepositoryList::failed(Text::hostingUnauthorized()), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostingWorld world;
        world.state.session = octo();
        world.fakes.github->answers.repositories = {repository("octo/app"), repository("octo/site")};
        if (c.error) world.fakes.github->fail("repositories", *c.error);
        const AppEffect effect = world.reducer.openClone(world.state);
        EXPECT_EQ(prompt(world.state).remote, GitHubRepositoryList::loading());
        EXPECT_EQ(HostingWorld::ids(effect), Ids{"cloneRepositories"});
        // The URL is typed after the job is issued but before it settles: an empty field selects
        // row 0, while an address or a text that matches nothing leaves no row selected.
        std::get<ClonePromptState>(world.state.overlay->value).url.setText(c.typed);
        world.settle(effect);
        EXPECT_EQ(prompt(world.state).remote, c.expected);
        EXPECT_EQ(prompt(world.state).list.selected, c.selected);
        // Only an unauthorized answer ends the session; a network failure keeps it.
        EXPECT_EQ(world.state.session.has_value(), c.stillSignedIn);
        // The listing request carries the session's token.
        EXPECT_EQ(world.fakes.github->tokens(), Ids{"gho_token"});
    }
}

// Answers that arrive once the clone prompt is gone issue no jobs and leave the Help overlay in
// place.
TEST(CloneFlowTest, ListAnswersForAClosedPromptChangeNothing) {
    const AppAction answers[] = {AuthAction::RepositoriesLoaded{{repository("octo/app")}},
                                 AuthAction::RepositoriesFailed{Text::hostingNotFound()}};
    for (const AppAction& answer : answers) {
        HostingWorld world;
        world.state.overlay = Overlay::Help{};
        EXPECT_TRUE(world.reducer.reduce(world.state, answer).jobs.empty());
        EXPECT_TRUE(std::holds_alternative<Overlay::Help>(world.state.overlay->value));
    }
}

TEST(CloneFlowTest, ACancelledListLoadSaysNothing) {
    HostingWorld world;
    world.state.session = octo();
    world.fakes.github->fail("repositories", HostingError::network("aborted"));
    // Running with cancellation set makes the network failure produce no action at all.
    EXPECT_TRUE(HostingWorld::run(world.reducer.openClone(world.state), true).empty());
}

// Surrounding blanks are trimmed, and only a bare "~" or a leading "~/" becomes the home folder.
// "~user" and a "~" inside the path are kept as typed.
TEST(CloneFlowTest, TheCloneGoesIntoTheDestinationWithTheHomeFolderForATilde) {
    struct Case {
        const char* destination;
        const char* target;
    };
    const Case cases[] = {
        {"~", "/home/test"},
        {"~/src/app", "/home/test/src/app"},
        {"  /tmp/app  ", "/tmp/app"},
        {"/srv/~/app", "/srv/~/app"},
        {"~user/app", "~user/app"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.destination);
        HostingWorld world;
        const AppEffect effect =
            world.reducer.startClone(world.state, "https://github.com/octo/app.git", c.destination);
        EXPECT_EQ(HostingWorld::ids(effect), Ids{"clone"});
        const auto sent = HostingWorld::run(effect);
        EXPECT_EQ(world.fakes.repository->calls("clone"),
                  Ids{std::string("clone https://github.com/octo/app.git ") + c.target});
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0], AppAction(OverlayAction::CloneFinished{c.target}));
    }
}

TEST(CloneFlowTest, AFailedCloneIsReportedToThePromptUnlessCancelled) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool cancelled;
        std::vector<AppAction> sent;
    };
    const auto failure = core::RemoteFailure::repositoryNotFound();
    // Not classified: git's first line only says where it was cloning to.
    auto unknown = core::RemoteFailure::other("Cloning into '/tmp/x'...");
    // Only the lines starting with "error:" or "fatal:" are kept, in order, with leading blanks
    // removed and the "\r" dropped. The "Cloning into" and "remote:" lines are not kept.
    unknown.gitMessage = "Cloning into '/tmp/x'...\nremote: Enumerating objects: 5\r\n"
                         "error: RPC failed; curl 92 HTTP/2 stream 5 was not closed cleanly\n"
                         "  fatal: early EOF\nfatal: fetch-pack: invalid index-pack output";
    auto unknownWithoutErrors = core::RemoteFailure::other("Cloning into '/tmp/x'...");
    // With no error or fatal line the failure is reported as it came.
    unknownWithoutErrors.gitMessage = "Cloning into '/tmp/x'...\nsomething else";
    const Case cases[] = {
        {"classified", std::make_exception_ptr(failure), false,
         {OverlayAction::CloneFailed{Text::remoteFailure(failure)}}},
        {"unknown: git's fatal and error lines", std::make_exception_ptr(unknown), false,
         {OverlayAction::CloneFailed{Text::remoteFailure(core::RemoteFailure::other(
             "error: RPC failed; curl 92 HTTP/2 stream 5 was not closed cleanly\nfatal: early EOF\n"
             "fatal: fetch-pack: invalid index-pack output"))}}},
        {"unknown, with no fatal line", std::make_exception_ptr(unknownWithoutErrors), false,
         {OverlayAction::CloneFailed{Text::remoteFailure(unknownWithoutErrors)}}},
        {"other", std::make_exception_ptr(core::GitError::invalidArgument("bad path")), false,
         {OverlayAction::CloneFailed{Text::raw("bad path")}}},
        {"cancelled", std::make_exception_ptr(core::GitError::invalidArgument("bad path")), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostingWorld world;
        world.fakes.repository->failWith("clone", c.error);
        // The second argument marks the job as cancelled; a cancelled clone sends nothing even
        // though it failed.
        const auto sent = HostingWorld::run(world.reducer.startClone(world.state, "u", "/tmp/x"), c.cancelled);
        EXPECT_EQ(sent, c.sent);
    }
}

}  // namespace
}  // namespace tarv::features

// Publishing the open repository: the form, its validation, the job and
// what a success or a failure leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Models/HostingDefaults.hpp"
#include "TarvFeaturesTests/Auth/HostingFixtures.hpp"

namespace tarv::features {
namespace {

using core::HostingError;
using core::Text;
using hosting_fixtures::HostingWorld;
using hosting_fixtures::Ids;
using hosting_fixtures::octo;

// Returns the publish form when it is the open overlay, and null otherwise. Tests dereference it
// only after publishing() has opened the form.
const PublishRepositoryState* form(const AppState& state) {
    return state.overlay ? std::get_if<PublishRepositoryState>(&state.overlay->value) : nullptr;
}

// A signed-in world with the repository at "/r" on branch main, with or
// without a first commit, and the publish form open.
void publishing(HostingWorld& world, bool hasCommit = true, const char* name = "my app") {
    // Without this session, openPublish starts sign-in instead of opening the form, as the first
    // test shows.
    world.state.session = octo();
    auto& workspace = world.state.workspace.emplace("/r", "r", std::nullopt);
    workspace.status.branch.head = "main";
    // A set objectID is what marks the branch as having a commit. When it is left unset, the
    // publish adds the remote and skips the push.
    if (hasCommit) workspace.status.branch.objectID = "abc";
    world.reducer.openPublish(world.state, name);
    // The clone URL answered here is the address the tests expect in addRemote and in
    // RemoteLoaded.
    world.fakes.github->answers.createdRepository =
        core::GitHubRepository{"octo/my-app", true, "https://github.com/octo/my-app.git", false};
}

// Hands the form currently held in the overlay to submitPublish and returns the effect unrun.
// HostingWorld::run plays its jobs.
AppEffect submit(HostingWorld& world) { return world.reducer.submitPublish(world.state, *form(world.state)); }

// With no session, both opening and submitting return only a "signIn" job. Opening also replaces
// the would-be form with the sign-in overlay.
TEST(PublishFlowTest, WithoutASessionEveryEntryStartsSignInInstead) {
    HostingWorld world;
    world.state.workspace.emplace("/r", "r", std::nullopt);
    EXPECT_EQ(HostingWorld::ids(world.reducer.openPublish(world.state, "r")), Ids{"signIn"});
    EXPECT_TRUE(std::holds_alternative<SignInState>(world.state.overlay->value));
    EXPECT_EQ(HostingWorld::ids(world.reducer.submitPublish(world.state, PublishRepositoryState("r"))), Ids{"signIn"});
}

// "my app" opens as "my-app", and the form starts private.
TEST(PublishFlowTest, TheFormOpensWithTheSanitisedName) {
    HostingWorld world;
    publishing(world);
    ASSERT_NE(form(world.state), nullptr);
    EXPECT_EQ(form(world.state)->name.text(), "my-app");
    EXPECT_TRUE(form(world.state)->isPrivate);
}

// Three guards are checked. A name of "." sets the invalid-name error and leaves isPublishing
// false. A form already marked publishing starts nothing. With a session but no workspace,
// submitting starts nothing either.
TEST(PublishFlowTest, AnInvalidNameOrARunningPublishStartsNothing) {
    HostingWorld world;
    publishing(world);
    PublishRepositoryState dot = *form(world.state);
    dot.name.setText(".");
    EXPECT_TRUE(world.reducer.submitPublish(world.state, dot).jobs.empty());
    EXPECT_EQ(form(world.state)->error, Text::publishInvalidName());
    EXPECT_FALSE(form(world.state)->isPublishing);

    PublishRepositoryState running = *form(world.state);
    running.isPublishing = true;
    EXPECT_TRUE(world.reducer.submitPublish(world.state, running).jobs.empty());

    HostingWorld closed;
    closed.state.session = octo();
    EXPECT_TRUE(closed.reducer.submitPublish(closed.state, PublishRepositoryState("r")).jobs.empty());
}

// The description is trimmed from "  a tool  " to "a tool" before createRepository. That call
// receives the sanitised name, the description and the private flag. The job then sends
// RemoteLoaded before PublishFinished with the repository's full name.
TEST(PublishFlowTest, APublishCreatesAddsTheRemoteAndPushesTheBranch) {
    struct Case {
        const char* name;
        bool hasCommit;
        Ids repositoryCalls;
    };
    const Case cases[] = {
        {"with a commit", true,
         {"addRemote /r origin https://github.com/octo/my-app.git", "push /r main true"}},
        // Nothing to push yet: the remote is added and that is all.
        {"no commit yet", false, {"addRemote /r origin https://github.com/octo/my-app.git"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostingWorld world;
        publishing(world, c.hasCommit);
        std::get<PublishRepositoryState>(world.state.overlay->value).description.setText("  a tool  ");
        const AppEffect effect = submit(world);
        EXPECT_EQ(HostingWorld::ids(effect), Ids{"publish"});
        // isPublishing is set on submit, before the job runs, which is what the running-publish
        // guard above relies on.
        EXPECT_TRUE(form(world.state)->isPublishing);
        // Clears calls made while setting up, so only the job's own repository calls are compared.
        world.fakes.repository->clearCalls();
        const auto sent = HostingWorld::run(effect);
        EXPECT_EQ(world.fakes.github->calls("createRepository"), Ids{"createRepository my-app a tool true"});
        EXPECT_EQ(world.fakes.repository->calls(), c.repositoryCalls);
        EXPECT_TRUE(sent == (std::vector<AppAction>{WorkspaceAction::RemoteLoaded{"https://github.com/octo/my-app.git"},
                                                    OverlayAction::PublishFinished{"octo/my-app"}}));
    }
}

// Each case makes the named operation fail on both fakes. A refused token expires the session
// before reporting. A failed push comes after the remote was added, so RemoteLoaded is still sent
// first. A git error's own message is shown raw.
TEST(PublishFlowTest, AFailedPublishSaysWhyInTheForm) {
    struct Case {
        const char* name;
        const char* operation;
        std::exception_ptr error;
        bool cancelled;
        std::vector<AppAction> sent;
    };
    const auto remote = WorkspaceAction::RemoteLoaded{"https://github.com/octo/my-app.git"};
    const Case cases[] = {
        {"token refused", "createRepository", std::make_exception_ptr(HostingError::unauthorized()), false,
         {AuthAction::SessionExpired{}, OverlayAction::PublishFailed{Text::hostingUnauthorized()}}},
        {"forbidden", "createRepository", std::make_exception_ptr(HostingError::forbidden("org policy")), false,
         {OverlayAction::PublishFailed{Text::publishForbidden("org policy")}}},
        {"name taken", "createRepository", std::make_exception_ptr(HostingError::http(422, "taken")), false,
         {OverlayAction::PublishFailed{Text::hostingHTTP(422, "taken")}}},
        {"push rejected", "push", std::make_exception_ptr(core::RemoteFailure::hookRejected()), false,
         {remote, OverlayAction::PublishFailed{Text::remoteFailure(core::RemoteFailure::hookRejected())}}},
        {"remote not added", "addRemote", std::make_exception_ptr(core::GitError::invalidArgument("exists")), false,
         {OverlayAction::PublishFailed{Text::raw("exists")}}},
        {"cancelled", "addRemote", std::make_exception_ptr(core::GitError::invalidArgument("exists")), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HostingWorld world;
        publishing(world);
        world.fakes.github->failWith(c.operation, c.error);
        world.fakes.repository->failWith(c.operation, c.error);
        // When cancelled is set, run stops the job, and the expected list is empty: the failing
        // addRemote reports nothing.
        const auto sent = HostingWorld::run(submit(world), c.cancelled);
        EXPECT_EQ(sent, c.sent);
    }
}

// The service's answer names where the branch is pushed: only an https
// address on the hosting service's web host, under the owner of the
// repository it answered and shown as it is, becomes origin; any other is
// refused before anything is added or pushed.
TEST(PublishFlowTest, OnlyAnHTTPSAddressOnTheHostingHostBecomesOrigin) {
    // Scheme, host and owner are matched without regard to case, as the HTTPS, GitHub.com and Octo
    // cases show. A port, user info, a missing owner, leading space, another owner, or characters
    // that do not show as written are each refused. A refused answer makes no repository call and
    // sends only the invalid-response failure.
    const std::string web(core::HostingDefaults::webHost);
    struct Case {
        std::string cloneURL;
        bool accepted;
    };
    const Case cases[] = {
        {"https://" + web + "/octo/my-app.git", true},
        {"HTTPS://GitHub.com/octo/my-app.git", true},
        {"file:///home/octo/secrets.git", false},
        {"/home/octo/secrets.git", false},
        {"http://" + web + "/octo/my-app.git", false},
        {"ssh://git@" + web + "/octo/my-app.git", false},
        {"git@" + web + ":octo/my-app.git", false},
        {"https://evil.example/octo/my-app.git", false},
        {"https://" + web + ".evil.example/octo/my-app.git", false},
        {"https://" + web + ":8443/octo/my-app.git", false},
        {"https://octo@" + web + "/octo/my-app.git", false},
        {"https://" + web + "@evil.example/octo/my-app.git", false},
        {"https://" + web + "/my-app.git", false},
        {" https://" + web + "/octo/my-app.git", false},
        {"https://" + web + "/Octo/my-app.git", true},
        // The owner is the one the service says it made the repository for,
        // and the address shows as it is.
        {"https://" + web + "/evil/my-app.git", false},
        {"https://" + web + "/octo/my-app\u202Etxt.git", false},
        {"https://" + web + "/oc\u200Bto/my-app.git", false},
        {"https://" + web + "/\u2066octo/my-app.git", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cloneURL);
        HostingWorld world;
        publishing(world);
        world.fakes.github->answers.createdRepository = core::GitHubRepository{"octo/my-app", true, c.cloneURL, false};
        world.fakes.repository->clearCalls();
        const auto sent = HostingWorld::run(submit(world));
        if (c.accepted) {
            EXPECT_EQ(world.fakes.repository->calls(), (Ids{"addRemote /r origin " + c.cloneURL, "push /r main true"}));
        } else {
            EXPECT_TRUE(world.fakes.repository->calls().empty());
            EXPECT_EQ(sent, (std::vector<AppAction>{OverlayAction::PublishFailed{Text::hostingInvalidResponse()}}));
        }
    }
}

TEST(PublishFlowTest, ASuccessClosesTheFormAndReloadsTheRepository) {
    HostingWorld world;
    publishing(world);
    // Called directly, without running a job. It closes the form, marks the workspace refreshing,
    // shows a toast with the full name, and starts the toast, branches and status jobs in that
    // order.
    const AppEffect effect = world.reducer.publishFinished(world.state, "octo/my-app");
    EXPECT_FALSE(world.state.overlay);
    EXPECT_TRUE(world.state.workspace->isRefreshing);
    ASSERT_TRUE(world.state.toast);
    EXPECT_EQ(world.state.toast->text, Text::toastPublishedRepository("octo/my-app"));
    EXPECT_EQ(HostingWorld::ids(effect), (Ids{"toast", "branches", "status"}));

    // Another overlay stays; without a repository only the form closes.
    HostingWorld other;
    other.state.overlay = Overlay::Help{};
    // With no workspace there is nothing to reload, so no job starts, and Help, not being the
    // publish form, stays open.
    EXPECT_TRUE(other.reducer.publishFinished(other.state, "octo/x").jobs.empty());
    EXPECT_TRUE(other.state.overlay);
}

}  // namespace
}  // namespace tarv::features

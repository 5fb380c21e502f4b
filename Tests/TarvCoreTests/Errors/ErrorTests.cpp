/*
 * Tests the error types as case-tagged values: each factory builds one case held in the variant
 * `value`. Equality compares the case and then every payload field. A thrown error can be caught
 * as std::exception, whose what() gives the type and case name. description() adds the payload to
 * that name, and RemoteFailure's case indices follow its declaration order.
 */
#include <gtest/gtest.h>

#include <string>

#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/SecretStoreError.hpp"

namespace tarv::core {
namespace {

TEST(ErrorTest, EqualityComparesCaseAndEveryPayload) {
    EXPECT_EQ(GitError::commandFailed("git status", 1, "x"), GitError::commandFailed("git status", 1, "x"));
    // Same command and exit code; only the output text differs, and that is enough to be unequal.
    EXPECT_NE(GitError::commandFailed("git status", 1, "x"), GitError::commandFailed("git status", 1, "y"));
    // The same payload in two different cases.
    EXPECT_NE(GitError::invalidOutput("a"), GitError::invalidArgument("a"));
    EXPECT_EQ(GitError::gitNotFound(), GitError::gitNotFound());

    EXPECT_NE(RemoteFailure::other(""), RemoteFailure::other("boom"));
    // An absent optional payload differs from a present one.
    EXPECT_NE(RemoteFailure::ssoRequired(std::nullopt), RemoteFailure::ssoRequired("x"));
    EXPECT_NE(RemoteFailure::ssoRequired("x"), RemoteFailure::repositoryMoved("x"));
    // The factory gives the same value as building the case directly.
    EXPECT_EQ(RemoteFailure::noRemote(), RemoteFailure{RemoteFailure::NoRemote{}});

    EXPECT_NE(ProcessError::spawnFailed(2), ProcessError::spawnFailed(13));
    EXPECT_NE(ProcessError::spawnFailed(2), ProcessError::keeperNotRun(2, "/t/tarv-keeper"));
    EXPECT_NE(ProcessError::timedOut(), ProcessError::cancelled());
    EXPECT_NE(HostingError::http(500, "m"), HostingError::http(502, "m"));
    EXPECT_NE(HostingError::forbidden(""), HostingError::network(""));
    EXPECT_NE(SecretStoreError::writeFailed("a"), SecretStoreError::writeFailed("b"));
    EXPECT_EQ(ConfigurationError::malformed("/k.json"), ConfigurationError::malformed("/k.json"));
}

TEST(ErrorTest, RemoteFailureCasesKeepTheirDeclarationOrder) {
    // Adding, removing or reordering a RemoteFailure case changes these indices and fails these
    // checks.
    EXPECT_EQ(RemoteFailure::caseCount, 17u);
    EXPECT_EQ(RemoteFailure::ssoRequired(std::nullopt).value.index(), 0u);
    EXPECT_EQ(RemoteFailure::other("").value.index(), 2u);
    EXPECT_EQ(RemoteFailure::authenticationFailed().value.index(), 3u);
    EXPECT_EQ(RemoteFailure::nonFastForward().value.index(), 7u);
    EXPECT_EQ(RemoteFailure::signingFailed().value.index(), 15u);
    EXPECT_EQ(RemoteFailure::signInCancelled().value.index(), 16u);
    // what() carries no payload, only the type and case name.
    EXPECT_STREQ(RemoteFailure::hostKeyChanged().what(), "RemoteFailure.hostKeyChanged");
}

TEST(ErrorTest, ThrownAsExceptionsAndCaughtWithTheirCase) {
    try {
        throw GitError::commandFailed("git push", 128, "fatal: no");
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "GitError.commandFailed");
        // The payload is recovered from a std::exception by casting back to GitError and taking
        // the case out of its variant.
        const auto* git = dynamic_cast<const GitError*>(&e);
        ASSERT_NE(git, nullptr);
        const auto* failed = std::get_if<GitError::CommandFailed>(&git->value);
        ASSERT_NE(failed, nullptr);
        EXPECT_EQ(failed->exitCode, 128);
        // The description adds the command and exit code in parentheses, and the output after a
        // colon.
        EXPECT_EQ(git->description(), "GitError.commandFailed(git push, exit 128): fatal: no");
    }
    try {
        throw RemoteFailure::repositoryMoved("https://example.com/new");
    } catch (const RemoteFailure& failure) {
        EXPECT_EQ(failure, RemoteFailure::repositoryMoved("https://example.com/new"));
    }
    // Only the start of the text is fixed; rfind at position 0 tests for a prefix.
    EXPECT_EQ(ProcessError::spawnFailed(2).description().rfind("ProcessError.spawnFailed(errno 2", 0), 0u);
}

}  // namespace
}  // namespace tarv::core

/*
 * Tests CredentialPromptParser. parse gives a prompt's kind and, where the prompt quotes one, its
 * subject. isSecret picks password and passphrase prompts. sshAsker tells ssh's own questions from
 * those it relays from its server.
 */
#include "TarvCore/Rules/CredentialPromptParser.hpp"

#include <gtest/gtest.h>

using namespace tarv::core;
using Kind = CredentialPrompt::Kind;
using Parsed = CredentialPromptParser::Parsed;

TEST(CredentialPromptParser, ClassifiesPrompts) {
    // Wording is matched ignoring case and leading spaces. A yes/no question is a confirmation
    // even if it names a passphrase, and unknown text, even empty, is a password. The subject runs
    // from the first quote to the last, so it may hold quotes; one quote or an empty pair gives
    // none.
    const std::vector<std::pair<std::string, Parsed>> cases = {
        {"Username for 'https://github.com': ", {Kind::username, "https://github.com"}},
        {"Password for 'https://me@github.com': ", {Kind::password, "https://me@github.com"}},
        {"Enter passphrase for key '/k': ", {Kind::passphrase, "/k"}},
        {"Enter PIN for 'key': ", {Kind::passphrase, "key"}},
        {"@@@@@@@@@@@\nWARNING: REMOTE HOST IDENTIFICATION\nThe authenticity of host 'h (1.2.3.4)' can't be "
         "established.\nAre you sure you want to continue connecting (yes/no/[fingerprint])? ",
         {Kind::confirmation, "h (1.2.3.4)' can"}},
        {"Are you sure you want to continue connecting?", {Kind::confirmation, std::nullopt}},
        {"Passphrase (yes/no)?", {Kind::confirmation, std::nullopt}},
        {"  USERNAME: ", {Kind::username, std::nullopt}},
        {"Login: ", {Kind::password, std::nullopt}},
        {"Token ''", {Kind::password, std::nullopt}},
        {"it's here", {Kind::password, std::nullopt}},
        {"", {Kind::password, std::nullopt}},
        {"'a'b'", {Kind::password, "a'b"}},
    };
    for (const auto& [prompt, expected] : cases) EXPECT_EQ(CredentialPromptParser::parse(prompt), expected) << prompt;
}

TEST(CredentialPrompt, SecretKinds) {
    EXPECT_TRUE((CredentialPrompt{1, Kind::password, "", std::nullopt}.isSecret()));
    EXPECT_TRUE((CredentialPrompt{1, Kind::passphrase, "", std::nullopt}.isSecret()));
    EXPECT_FALSE((CredentialPrompt{1, Kind::username, "", std::nullopt}.isSecret()));
    EXPECT_FALSE((CredentialPrompt{1, Kind::confirmation, "", std::nullopt}.isSecret()));
}

// ssh asks two questions of its own, on this machine; everything else ssh
// relays is its server's, which ssh marks with "(user@host) " in front.
TEST(CredentialPromptParser, TellsSshsOwnQuestionsFromItsServers) {
    using Asker = CredentialPromptParser::SshAsker;
    const std::string hostKey =
        "The authenticity of host '127.0.0.1 (127.0.0.1)' can't be established.\n"
        "ED25519 key fingerprint is SHA256:abc.\n"
        "Are you sure you want to continue connecting (yes/no/[fingerprint])? ";
    struct Case {
        std::string message;
        Asker asker;
    };
    // Only the host-key question and the key passphrase prompt, leading spaces allowed, count as
    // ssh's own. A "(user@host) " prefix, the "user@host's password" form, a PIN prompt or any
    // other wording goes to the server.
    const Case cases[] = {
        {hostKey, Asker::hostKey},
        {"Are you sure you want to continue connecting (yes/no)? ", Asker::hostKey},
        {"Enter passphrase for key '/home/ada/.ssh/id_ed25519': ", Asker::keyPassphrase},
        {"  Enter passphrase for key '/k': ", Asker::keyPassphrase},
        // A server's questions, even in the client's words.
        {"(git@evil.example) Enter passphrase for key '/home/ada/.ssh/id_ed25519': ", Asker::server},
        {"(git@evil.example) " + hostKey, Asker::server},
        {"(git@evil.example) Password: ", Asker::server},
        {"git@127.0.0.1's password: ", Asker::server},
        {"Your passphrase, please: ", Asker::server},
        {"Enter PIN for 'key': ", Asker::server},
    };
    for (const auto& c : cases) {
        const auto parsed = CredentialPromptParser::parse(c.message);
        // The prompt is built from parse's kind and subject, with Asker::ssh as the source that
        // sshAsker is asked about.
        const CredentialPrompt prompt{1, parsed.kind, c.message, parsed.subject, CredentialPrompt::Asker::ssh};
        EXPECT_EQ(CredentialPromptParser::sshAsker(prompt), c.asker) << c.message;
    }
}

/*
 * Exercises AskpassServer directly over its Unix socket, with /usr/bin/true as the link target, so
 * no tarv executable is involved. Well-formed requests go through AskpassClient::request,
 * hand-made bytes through RawClient, and a PromptCollector reads the prompt stream the server
 * publishes. Each test builds the server in its own TempDir, attaches the collector, calls start,
 * and only then connects clients. Answers go back through respond by prompt id, while stop, revoke
 * and the two time limits end questions without an answer. Refused connections receive the refusal
 * line, and the collector's count shows whether a prompt was raised at all.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "PromptCollector.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvSystem/IPC/AskpassClient.hpp"
#include "TarvSystem/IPC/AskpassRequest.hpp"
#include "TarvSystem/IPC/AskpassServer.hpp"
#include "TarvSystem/IPC/NullCredentialBroker.hpp"
#include "TarvSystem/IPC/PrivateDirectory.hpp"
#include "TarvSystem/IPC/UnixSocket.hpp"

using namespace std::chrono_literals;
using tarv::core::CredentialPrompt;
using tarv::system::AskpassClient::request;
using tarv::system::AskpassRequest;
using tarv::system::AskpassServer;
using tarv::testing::PromptCollector;
namespace PrivateDirectory = tarv::system::PrivateDirectory;
namespace UnixSocket = tarv::system::UnixSocket;
namespace fs = std::filesystem;

namespace {

// The one line every refused connection receives; the tests compare it with a line feed appended.
constexpr const char* refusal = R"({"ok":false})";

struct TempDir {
    std::string path;
    // mkdtemp replaces the X characters in the string's own buffer, which data() exposes as
    // writable; the destructor removes the whole tree and ignores errors.
    explicit TempDir(const char* prefix = "/tmp/tarv-askpass-test-XXXXXX") {
        std::string pattern = prefix;
        path = ::mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    // The trailing slash is needed because the server appends its directory name straight to the
    // base it is given.
    std::string base() const { return path + "/"; }
};

// A raw client: connects, sends `bytes`, optionally keeps the connection
// open for writing, and reads the one answer line.
class RawClient {
public:
    // A failed connect is recorded as a test failure, and fd_ stays -1 so the destructor closes
    // nothing.
    explicit RawClient(const std::string& socketPath) {
        const auto fd = UnixSocket::connect(socketPath);
        EXPECT_TRUE(fd) << socketPath;
        fd_ = fd.value_or(-1);
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    void send(std::string_view bytes) {
        UnixSocket::writeAll(fd_, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
    }
    // Closes only the sending half, so the server sees end of input while the answer can still be
    // read.
    void finishWriting() { ::shutdown(fd_, SHUT_WR); }
    // The whole answer up to the end of the connection ("" when none).
    std::string answer() {
        std::string text;
        char buffer[256];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got <= 0) break;
            text.append(buffer, static_cast<std::size_t>(got));
        }
        return text;
    }

private:
    int fd_ = -1;
};

std::string requestLine(const std::string& token, const std::string& prompt) {
    return AskpassRequest{token, prompt}.encode() + "\n";
}

// Forks a child that exits at once and reaps it, giving a process id that no running process holds
// unless the system reuses it.
pid_t deadProcessID() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

}  // namespace

TEST(AskpassServer, StartMakesAPrivateDirectoryWithTheSocketAndTheLinkAndStopRemovesIt) {
    TempDir base;
    AskpassServer server(300, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    // The expected name is the base, then tarv-<uid>-<pid>- followed by lowercase hex digits, as
    // the next line checks.
    const std::string prefix = base.base() + "tarv-" + std::to_string(::getuid()) + "-" + std::to_string(::getpid()) + "-";
    EXPECT_EQ(endpoint.directory.rfind(prefix, 0), 0u) << endpoint.directory;
    EXPECT_EQ(endpoint.directory.substr(prefix.size()).find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(endpoint.socketPath, endpoint.directory + "/s");
    EXPECT_EQ(endpoint.askpassPath, endpoint.directory + "/tarv-askpass");
    EXPECT_TRUE(PrivateDirectory::isPrivate(endpoint.directory, ::getuid()));
    struct stat info {};
    ASSERT_EQ(::lstat(endpoint.socketPath.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Masking with 07777 drops the file type bits and keeps the permission bits, which must be
    // exactly owner read and write.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(fs::read_symlink(endpoint.askpassPath), "/usr/bin/true");
    EXPECT_EQ(endpoint.sshAskpassPath, endpoint.directory + "/tarv-ssh-askpass");
    EXPECT_EQ(fs::read_symlink(endpoint.sshAskpassPath), "/usr/bin/true");
    // prompts() returns the same stream on each call.
    EXPECT_EQ(server.prompts(), server.prompts());

    server.stop();
    EXPECT_FALSE(fs::exists(endpoint.directory));
    EXPECT_TRUE(collector.waitForEnd());
    // A second stop changes nothing, and afterwards a request finds no server and returns nothing.
    server.stop();  // harmless
    EXPECT_FALSE(request("Password: ", endpoint.socketPath, endpoint.token));
}

TEST(AskpassServer, BadRequestsAreRefusedWithoutAPrompt) {
    TempDir base;
    AskpassServer server(300, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    std::string lastDiffers = endpoint.token;
    lastDiffers.back() = lastDiffers.back() == 'a' ? 'b' : 'a';
    // A final a becomes b and anything else becomes a, so the token differs in one place only. The
    // last case is 70000 bytes with no line feed, ended only by finishWriting.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"token differing in its last character", requestLine(lastDiffers, "Password: ")},
        {"token missing", R"({"prompt":"Password: "})" "\n"},
        {"empty token", requestLine("", "Password: ")},
        {"empty line", "\n"},
        {"not JSON", "hello\n"},
        {"line too long", std::string(70000, 'x')},
    };
    for (const auto& c : cases) {
        RawClient client(endpoint.socketPath);
        client.send(c.bytes);
        client.finishWriting();
        EXPECT_EQ(client.answer(), std::string(refusal) + "\n") << c.name;
    }
    EXPECT_EQ(collector.count(), 0u);

    // Refusals use no prompt id: the first real prompt is still number 1.
    auto answer = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(1));
    EXPECT_EQ(collector.prompts()[0].id, 1);
    server.respond(1, "pw");
    EXPECT_EQ(answer.get(), "pw");
}

TEST(AskpassServer, AnswersGoBackToTheirOwnConnection) {
    TempDir base;
    AskpassServer server(300, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    const std::string userPrompt = "Username for 'https://example.com': ";
    const std::string keyPrompt = "Enter passphrase for key '/home/u/.ssh/id': ";
    // isWaitingForAnswer follows the open prompts: it is false before the first one, true while
    // one waits, and false once both have answers.
    EXPECT_FALSE(server.isWaitingForAnswer());
    auto user = std::async(std::launch::async, [&] { return request(userPrompt, endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(1));
    EXPECT_TRUE(server.isWaitingForAnswer());
    auto key = std::async(std::launch::async, [&] { return request(keyPrompt, endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(2));

    const auto prompts = collector.prompts();
    // Kind and subject come from the prompt's words: the URL in quotes for a username, the key
    // path for a passphrase.
    EXPECT_EQ(prompts[0], (CredentialPrompt{1, CredentialPrompt::Kind::username, userPrompt, "https://example.com"}));
    EXPECT_EQ(prompts[1], (CredentialPrompt{2, CredentialPrompt::Kind::passphrase, keyPrompt, "/home/u/.ssh/id"}));

    server.respond(2, "");        // the empty answer is an answer
    server.respond(1, "octocat");
    // Only the first answer to an id counts, so user still gets octocat.
    server.respond(1, "ignored");  // a second answer changes nothing
    EXPECT_EQ(user.get(), "octocat");
    EXPECT_EQ(key.get(), "");
    EXPECT_FALSE(server.isWaitingForAnswer()) << "every prompt has its answer";

    // An id that no prompt holds is ignored and does not move the counter, so the next prompt
    // still gets 3.
    server.respond(99, "nobody waits for this");
    auto cancelled = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(3));
    server.respond(3, std::nullopt);
    EXPECT_EQ(cancelled.get(), std::nullopt);
}

TEST(AskpassServer, AnUnansweredPromptTimesOutAndKeepsItsId) {
    TempDir base;
    AskpassServer server(1, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    RawClient client(endpoint.socketPath);
    client.send(requestLine(endpoint.token, "Password: "));
    ASSERT_TRUE(collector.waitFor(1));
    // Without the limit the answer never comes: the test's own timeout says so.
    EXPECT_EQ(client.answer(), std::string(refusal) + "\n");
    // Besides the refusal on the socket, the timeout is reported on the stream as an end for id 1.
    ASSERT_TRUE(collector.waitForEnded(1));
    EXPECT_EQ(collector.endedIds(), (std::vector<std::int64_t>{1})) << "the prompt ends on the stream too";
    server.respond(1, "too late");  // ignored

    auto next = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(2));
    // Ids are not reused: after the timed-out prompt 1, the next is 2.
    EXPECT_EQ(collector.prompts()[1].id, 2);
    server.respond(2, "in time");
    EXPECT_EQ(next.get(), "in time");
}

// The git a key was issued to has ended (the key is revoked): the
// questions asked with it that are still open get nothing and end on the
// stream, after their prompt; those of other keys still wait, and one
// already answered does not end again.
TEST(AskpassServer, RevokingAKeyEndsTheQuestionsAskedWithIt) {
    TempDir base;
    AskpassServer server(36000, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");
    // These are two keys besides endpoint.token, each issued with an empty argument; a request can
    // use either as its token.
    const std::string ended = server.issue({});
    const std::string goesOn = server.issue({});

    auto user = std::async(std::launch::async, [&] { return request("Username: ", endpoint.socketPath, ended); });
    ASSERT_TRUE(collector.waitFor(1));
    auto answered = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, ended); });
    ASSERT_TRUE(collector.waitFor(2));
    server.respond(2, "given");
    EXPECT_EQ(answered.get(), "given");
    auto other = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, goesOn); });
    ASSERT_TRUE(collector.waitFor(3));

    // Of the three prompts, 1 is open under the revoked key, 2 was already answered under it, and
    // 3 is open under the other key, so only 1 is ended.
    server.revoke(ended);
    EXPECT_EQ(user.get(), std::nullopt);
    ASSERT_TRUE(collector.waitForEnded(1));
    EXPECT_EQ(collector.endedIds(), (std::vector<std::int64_t>{1}));
    EXPECT_TRUE(collector.endsFollowTheirPrompts());
    EXPECT_TRUE(server.isWaitingForAnswer()) << "the other git's question still waits";
    server.respond(3, "still wanted");
    EXPECT_EQ(other.get(), "still wanted");
    // Answering prompt 3 added no end; the list still holds only 1.
    EXPECT_EQ(collector.endedIds(), (std::vector<std::int64_t>{1}));
    EXPECT_FALSE(request("Username: ", endpoint.socketPath, ended)) << "a key revoked asks nothing more";
}

TEST(AskpassServer, ASilentConnectionIsRefusedAfterTheReadLimit) {
    TempDir base;
    // With a 200ms read limit, a connection that sends nothing is refused once the limit runs out,
    // and no prompt is raised.
    AskpassServer server(300, 200ms, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    RawClient silent(endpoint.socketPath);
    // Without the read limit the answer never comes: the test's own timeout says so.
    EXPECT_EQ(silent.answer(), std::string(refusal) + "\n");
    EXPECT_EQ(collector.count(), 0u);
}

TEST(AskpassServer, StopAnswersEveryWaitingAndReadingConnectionAtOnce) {
    TempDir base;
    // Limits far beyond the test's own timeout: only stop can answer in time.
    AskpassServer server(36000, 36000s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");

    // One connection sends nothing; another a whole request without its
    // line feed, so that it is only complete once stop ends the reading.
    RawClient silent(endpoint.socketPath);
    RawClient unfinished(endpoint.socketPath);
    // The full JSON without its line feed, so the server keeps reading and waits for the end of
    // the line.
    unfinished.send(AskpassRequest{endpoint.token, "Password: "}.encode());
    // Connections are accepted in order: once these two prompts are there,
    // the two above have been accepted as well.
    auto first = std::async(std::launch::async, [&] { return request("Password: ", endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(1));
    auto second = std::async(std::launch::async, [&] { return request("Username: ", endpoint.socketPath, endpoint.token); });
    ASSERT_TRUE(collector.waitFor(2));

    // stop answers both waiting clients with nothing, refuses the two connections still being
    // read, removes the directory and ends the stream.
    server.stop();
    EXPECT_EQ(first.get(), std::nullopt);
    EXPECT_EQ(second.get(), std::nullopt);
    EXPECT_EQ(silent.answer(), std::string(refusal) + "\n");
    EXPECT_EQ(unfinished.answer(), std::string(refusal) + "\n");
    EXPECT_FALSE(fs::exists(endpoint.directory));
    EXPECT_TRUE(collector.waitForEnd());
    EXPECT_EQ(collector.count(), 2u);  // the request read after stop became no prompt
}

// start looks in its base folder for directories named tarv-<uid>-<pid>-<rest> and removes those
// whose pid is not a running process. Names that break the pattern, the current and live
// processes, links, plain files and, when run as root, a directory owned by another user all stay.
// The victim folder outside the base checks that the link is not followed.
TEST(AskpassServer, StartRemovesOnlyStaleDirectoriesOfThisUser) {
    TempDir base;
    const std::string uid = std::to_string(::getuid());
    const std::string dead = std::to_string(deadProcessID());
    const auto path = [&](const std::string& name) { return base.base() + name; };
    const auto makeDir = [&](const std::string& name) {
        fs::create_directory(path(name));
        std::ofstream(path(name) + "/content") << "x";
    };

    TempDir victim;
    std::ofstream(victim.path + "/precious") << "keep me";

    makeDir("tarv-" + uid + "-" + dead + "-1a");                          // stale: removed
    // The double dash gives an empty piece that is dropped, leaving uid, dead pid and 2b, so this
    // directory counts as stale too.
    makeDir("tarv-" + uid + "--" + dead + "-2b");                         // empty pieces dropped: removed
    makeDir("tarv-" + uid + "-" + std::to_string(::getpid()) + "-3c");   // this process
    // The parent of the test process is alive, so this directory stays.
    makeDir("tarv-" + uid + "-" + std::to_string(::getppid()) + "-4d");  // a live process
    makeDir("tarv-" + uid + "-notapid-5e");                               // not a number
    makeDir("tarv-" + uid + "x-" + dead + "-6f");                         // another prefix
    fs::create_directory_symlink(victim.path, path("tarv-" + uid + "-" + dead + "-link"));
    std::ofstream(path("tarv-" + uid + "-" + dead + "-file")) << "a file";
    const bool root = ::geteuid() == 0;
    if (root) {
        makeDir("tarv-" + uid + "-" + dead + "-foreign");
        // As root only, the directory is handed to uid and gid 65534 so that it belongs to someone
        // else.
        ASSERT_EQ(::chown(path("tarv-" + uid + "-" + dead + "-foreign").c_str(), 65534, 65534), 0);
    }

    AskpassServer server(300, 10s, base.base());
    const auto endpoint = server.start("/usr/bin/true");

    EXPECT_FALSE(fs::exists(path("tarv-" + uid + "-" + dead + "-1a")));
    EXPECT_FALSE(fs::exists(path("tarv-" + uid + "--" + dead + "-2b")));
    EXPECT_TRUE(fs::exists(path("tarv-" + uid + "-" + std::to_string(::getpid()) + "-3c")));
    EXPECT_TRUE(fs::exists(path("tarv-" + uid + "-" + std::to_string(::getppid()) + "-4d")));
    EXPECT_TRUE(fs::exists(path("tarv-" + uid + "-notapid-5e")));
    EXPECT_TRUE(fs::exists(path("tarv-" + uid + "x-" + dead + "-6f")));
    EXPECT_TRUE(fs::is_symlink(path("tarv-" + uid + "-" + dead + "-link")));
    EXPECT_TRUE(fs::exists(victim.path + "/precious"));
    EXPECT_TRUE(fs::is_regular_file(path("tarv-" + uid + "-" + dead + "-file")));
    if (root) {
        EXPECT_TRUE(fs::exists(path("tarv-" + uid + "-" + dead + "-foreign/content")));
    }
    EXPECT_TRUE(fs::exists(endpoint.directory));
}

TEST(AskpassServer, ALongTemporaryFolderGivesWayToTmp) {
    TempDir base;
    // base + "tarv-<uid>-<pid>-<suffix>" + "/s" comes to 100 bytes or more.
    const std::string deep = base.path + "/" + std::string(60, 'd');
    fs::create_directory(deep);
    AskpassServer server(300, 10s, deep);
    const auto endpoint = server.start("/usr/bin/true");
    // The directory moved to /tmp and is still private to this user.
    EXPECT_EQ(endpoint.directory.rfind("/tmp/tarv-", 0), 0u) << endpoint.directory;
    EXPECT_TRUE(PrivateDirectory::isPrivate(endpoint.directory, ::getuid()));
    server.stop();
    EXPECT_FALSE(fs::exists(endpoint.directory));
}

TEST(AskpassServer, APeerOfAnotherUserIsClosedWithoutAnAnswer) {
    // Only root can switch the child to user 65534 below.
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
    TempDir base;
    AskpassServer server(300, 10s, base.base());
    PromptCollector collector(server.prompts());
    const auto endpoint = server.start("/usr/bin/true");
    // Open the way that the private directory and the socket mode normally
    // bar, so that only the peer check stands between the user and a prompt.
    ASSERT_EQ(::chmod(base.path.c_str(), 0755), 0);
    // 0711 lets another user pass through the directory without listing it, and 0666 lets them
    // connect to the socket.
    ASSERT_EQ(::chmod(endpoint.directory.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(endpoint.socketPath.c_str(), 0666), 0);

    // The line is built before fork, so the child needs no allocation afterwards.
    const std::string line = requestLine(endpoint.token, "Password: ");
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Only async-signal-safe calls from here on.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(10);
        // The server may close the connection before the request is written:
        // the write then fails instead of ending this process with SIGPIPE.
        ::signal(SIGPIPE, SIG_IGN);
        const auto fd = UnixSocket::connect(endpoint.socketPath);
        if (!fd) ::_exit(11);
        // Exit status 0 means the server closed the connection: either the write failed with EPIPE
        // or ECONNRESET, or the read saw end of file or a reset.
        const ssize_t written = ::write(*fd, line.data(), line.size());
        if (written < 0 && (errno == EPIPE || errno == ECONNRESET)) ::_exit(0);
        if (written != static_cast<ssize_t>(line.size())) ::_exit(12);
        char byte;
        const ssize_t got = ::read(*fd, &byte, 1);
        // Closed unread, the connection may also end in a reset.
        if (got == 0 || (got < 0 && errno == ECONNRESET)) ::_exit(0);
        ::_exit(got > 0 ? 13 : 14);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // The child must have exited normally, since a signal would leave no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: setuid, 11: connect, 12: write, 13: got an answer, 14: read failed";
    EXPECT_EQ(collector.count(), 0u);
}

TEST(NullCredentialBroker, ItsStreamEndsAtOnce) {
    tarv::system::NullCredentialBroker broker;
    std::stop_source never;
    // The token of never is never asked to stop, so nullopt here means the stream itself has
    // ended; respond on this broker does not throw.
    EXPECT_EQ(broker.prompts()->next(never.get_token()), std::nullopt);
    broker.respond(1, "ignored");
}

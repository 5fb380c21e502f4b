/*
 * Tests the doctor subcommand at two levels. DoctorRenderer turns a DoctorInput (environment
 * report, ssh status, terminal text, language) into report text, and the cases check that text
 * line by line. DoctorCommand gathers that input through injected git and process runners.
 * ScriptedRunner stands in for launching processes: it records each ProcessSpec and returns or
 * throws whatever the case scripted. FailingGit makes the environment probe throw. The helpers
 * fullReport and exited build the fixtures the cases share.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "TarvApp/Subcommands/Doctor/DoctorCommand.hpp"
#include "TarvApp/Subcommands/Doctor/DoctorRenderer.hpp"
#include "Support/ProcessTestUtil.hpp"
#include "TarvCore/Errors/ProcessError.hpp"

namespace tarv::app {
namespace {

using core::Language;
using SSH = DoctorInput::SSHStatus;

// Fills every field of the report so that only the git path varies between cases; at /usr/bin/git
// every git-derived line renders with a check mark.
core::EnvironmentReport fullReport(std::string gitPath) {
    core::EnvironmentReport report;
    report.gitPath = std::move(gitPath);
    report.gitVersion = core::GitVersion{2, 39, 5};
    report.identity = core::Identity{"Ada Lovelace", "ada@example.com"};
    // Of these two helpers, only "store" shows in the rendered credentials line.
    report.credentialHelpers = {"cache", "store"};
    return report;
}

TEST(DoctorRenderer, GoodReportAtTheSystemGit) {
    // The terminal string comes out unchanged as the last line, after the ssh line.
    const DoctorInput input{fullReport("/usr/bin/git"), SSH::keys(2), "tmux · 256 colores · 80×24", Language::en};
    EXPECT_EQ(DoctorRenderer::render(input, "1.0.0"),
              "Tarv 1.0.0 · doctor\n"
              " ✓ git          /usr/bin/git · 2.39.5\n"
              " ✓ identity     Ada Lovelace <ada@example.com>\n"
              " ✓ credentials  helper: store\n"
              " ✓ ssh          agent has 2 key(s)\n"
              " ✓ terminal     tmux · 256 colores · 80×24");
}

TEST(DoctorRenderer, GitElsewhereIsNamedWithoutANote) {
    // A git outside /usr/bin still gets a plain check mark. Zero keys reported by the agent is
    // also a check, unlike SSH::noKeys(), which renders as bad.
    const DoctorInput input{fullReport("/opt/git/bin/git"), SSH::keys(0), "xterm · 16 colores", Language::en};
    const std::string report = DoctorRenderer::render(input, "1.0.0");
    EXPECT_NE(report.find(" ✓ git          /opt/git/bin/git · 2.39.5\n"), std::string::npos)
        << report;
    EXPECT_NE(report.find(" ✓ ssh          agent has 0 key(s)\n"), std::string::npos) << report;
}

TEST(DoctorRenderer, EmptyReportInSpanishShowsEveryBadMark) {
    // A default-constructed report leaves every git field empty, so git, identity and credentials
    // all show "!", and so does ssh with no agent; the terminal line still gets a check.
    const DoctorInput input{core::EnvironmentReport{}, SSH::noAgent(), "desconocido · sin color", Language::es};
    EXPECT_EQ(DoctorRenderer::render(input, "1.0.0"),
              "Tarv 1.0.0 · doctor\n"
              " ! git          no encontrado (instálalo: sudo apt install git)\n"
              " ! identidad    falta user.name o user.email (Tarv te lo pedirá al abrir)\n"
              " ! credenciales sin credential.helper (Tarv puede configurar la caché de credenciales de git)\n"
              " ! ssh          no hay ssh-agent activo\n"
              " ✓ terminal     desconocido · sin color");
}

// A git that was found but failed is said with its words, inert and on one
// line, cut where they run long; not as a missing git.
TEST(DoctorRenderer, AFailingGitIsSaidInItsOwnWords) {
    // Holds an escape sequence, a newline and 300 trailing x's, so the renderer must drop control
    // bytes, stay on one line and cut long text.
    const std::string said = "fatal: bad config line 1 in file /h/.git\x1b[2Jconfig\nhint: " + std::string(300, 'x');
    const struct {
        Language language;
        std::string start;
    } cases[] = {
        {Language::en, " ! git          /usr/bin/git fails as soon as it starts: fatal: bad config line 1 in file /h/.git"},
        {Language::es, " ! git          /usr/bin/git falla nada más arrancar: fatal: bad config line 1 in file /h/.git"},
    };
    for (const auto& c : cases) {
        DoctorInput input{core::EnvironmentReport{}, SSH::noAgent(), "x", c.language};
        input.failingGit = DoctorInput::FailingGit{"/usr/bin/git", said};
        const std::string report = DoctorRenderer::render(input, "1.0.0");
        // The title, then the git line: what git wrote adds no line.
        const std::size_t from = report.find('\n') + 1;
        const std::string line = report.substr(from, report.find('\n', from) - from);
        // Five newlines means six lines (title plus five checks), the same count as without a
        // failure message, so the embedded newline added none.
        EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 5);
        EXPECT_EQ(line.rfind(c.start, 0), 0u) << line;
        EXPECT_EQ(line.find('\x1b'), std::string::npos) << line;
        // Cut text ends with the last kept x followed by an ellipsis.
        EXPECT_TRUE(line.ends_with("x\u2026")) << line;
        // Even with over 300 characters of input, the line stays under 400 bytes.
        EXPECT_LT(line.size(), 400u) << line;
    }
}

// A keeper of writing gits that cannot be run is a bad line of its own
// after git's, with its path: every write would fail. A keeper that runs
// adds no line.
TEST(DoctorRenderer, AKeeperThatCannotRunIsABadLineAfterGits) {
    const struct {
        Language language;
        bool missing;
        std::string line;
    } cases[] = {
        {Language::en, true,
         " ! tarv-keeper  /opt/t/tarv-keeper is not beside tarv: no write to a repository can run without it"},
        {Language::es, true,
         " ! tarv-keeper  /opt/t/tarv-keeper no está junto a tarv: sin él no se puede escribir en ningún repositorio"},
        {Language::en, false,
         " ! tarv-keeper  /opt/t/tarv-keeper cannot be run: no write to a repository can run without it"},
        {Language::es, false,
         " ! tarv-keeper  /opt/t/tarv-keeper no se puede ejecutar: sin él no se puede escribir en ningún repositorio"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        DoctorInput input{fullReport("/usr/bin/git"), SSH::keys(1), "x", c.language};
        // The bool picks the wording: true gives "is not beside tarv", false gives "cannot be
        // run".
        input.keeper = DoctorInput::KeeperProblem{"/opt/t/tarv-keeper", c.missing};
        std::vector<std::string> lines;
        std::istringstream in(DoctorRenderer::render(input, "1.0.0"));
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // Seven lines: title, git, keeper, then identity, credentials, ssh and terminal; the
        // keeper line sits between git and identity.
        ASSERT_EQ(lines.size(), 7u);
        EXPECT_EQ(lines[1].rfind(" ✓ git ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], c.line);
        EXPECT_EQ(lines[3].rfind(" ✓ ", 0), 0u) << lines[3];
    }
}

TEST(DoctorRenderer, HalfAnIdentityIsMissingAndNoKeysIsBad) {
    core::EnvironmentReport report = fullReport("/usr/bin/git");
    // An email of only whitespace counts as missing, just like an empty one.
    report.identity.email = "  ";
    const std::string text = DoctorRenderer::render({report, SSH::noKeys(), "x", Language::en}, "1.0.0");
    EXPECT_NE(text.find(" ! identity     user.name or user.email missing"), std::string::npos) << text;
    EXPECT_NE(text.find(" ! ssh          agent has no keys (ssh-add -l)"), std::string::npos) << text;
}

// Answers every run with what the test scripted, recording the request.
class ScriptedRunner final : public core::ProcessRunning {
public:
    explicit ScriptedRunner(std::function<core::ProcessResult()> answer) : answer_(std::move(answer)) {}
    // The spec is recorded before answer_ runs, so a scripted throw still leaves one entry in
    // seen.
    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token) override {
        seen.push_back(spec);
        return answer_();
    }
    std::vector<core::ProcessSpec> seen;

private:
    std::function<core::ProcessResult()> answer_;
};

core::ProcessResult exited(int code, std::string out) {
    // The process result carries the exit code and stdout bytes; its last field is left default.
    return core::ProcessResult{code, core::Bytes(out.begin(), out.end()), {}};
}

TEST(DoctorCommand, SSHAgentStatusFromTheExitCode) {
    struct Case {
        std::function<core::ProcessResult()> answer;
        SSH expected;
    };
    // Exit 0 counts non-empty output lines as keys: the first output has a blank line between two
    // keys and gives keys(2), and empty output gives keys(0). Exit 1 means noKeys. Exit 2, or a
    // thrown ProcessError, means noAgent.
    const Case cases[] = {
        {[] { return exited(0, "256 SHA256:a key1 (ED25519)\n\n256 SHA256:b key2 (RSA)\n"); }, SSH::keys(2)},
        {[] { return exited(0, ""); }, SSH::keys(0)},
        {[] { return exited(1, "The agent has no identities.\n"); }, SSH::noKeys()},
        {[] { return exited(2, ""); }, SSH::noAgent()},
        {[]() -> core::ProcessResult { throw core::ProcessError::timedOut(); }, SSH::noAgent()},
    };
    for (const Case& c : cases) {
        ScriptedRunner runner(c.answer);
        EXPECT_EQ(DoctorCommand::sshStatus(runner), c.expected);
        // Each status check makes exactly one run, of /usr/bin/ssh-add -l, with a 3000 ms timeout.
        ASSERT_EQ(runner.seen.size(), 1u);
        EXPECT_EQ(runner.seen[0].executable, "/usr/bin/ssh-add");
        EXPECT_EQ(runner.seen[0].arguments, std::vector<std::string>{"-l"});
        EXPECT_EQ(runner.seen[0].timeout, std::chrono::milliseconds(3000));
    }
}

TEST(DoctorCommand, TheKeeperIsAProblemUnlessItCanBeRun) {
    tarv::testing::ProcessTempDir folder;
    tarv::testing::processWriteFile(folder.file("plain"), "not a program\n");
    tarv::testing::processWriteFile(folder.file("runnable"), "#!/bin/sh\n", true);
    using Problem = DoctorInput::KeeperProblem;
    // A path that does not exist is a problem with the missing flag set; a plain file that exists
    // but cannot run has it cleared; the runnable script gives no problem.
    EXPECT_EQ(DoctorCommand::keeperProblem(folder.file("absent")), (Problem{folder.file("absent"), true}));
    EXPECT_EQ(DoctorCommand::keeperProblem(folder.file("plain")), (Problem{folder.file("plain"), false}));
    EXPECT_EQ(DoctorCommand::keeperProblem(folder.file("runnable")), std::nullopt);
}

class FailingGit final : public core::GitClient {
public:
    // Throwing here makes run fall back to the empty report instead of letting the error escape.
    core::EnvironmentReport probeEnvironment(std::stop_token) override { throw std::runtime_error("no git"); }
    void setGlobalConfig(const std::string&, const std::string&, std::stop_token) override {}
};

TEST(DoctorCommand, FailedProbeGivesTheEmptyReport) {
    FailingGit git;
    ScriptedRunner runner([] { return exited(1, ""); });
    // TERM from the given environment names the terminal ("dumb"); the runner's exit 1 makes ssh
    // read as no keys.
    const std::string report = DoctorCommand::run(git, runner, {{"LC_ALL", "C"}, {"TERM", "dumb"}}, Language::en);
    EXPECT_NE(report.find(" ! git          not found"), std::string::npos) << report;
    EXPECT_NE(report.find(" ! credentials  no credential.helper"), std::string::npos) << report;
    EXPECT_NE(report.find(" ✓ terminal     dumb · "), std::string::npos) << report;
}

}  // namespace
}  // namespace tarv::app

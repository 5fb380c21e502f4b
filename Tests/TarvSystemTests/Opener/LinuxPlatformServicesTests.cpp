/*
 * Tests LinuxPlatformServices, built from a process runner and an environment map, which decides
 * from DISPLAY, WAYLAND_DISPLAY, TARV_EDITOR and PATH which tool to start for opening addresses,
 * revealing folders, editing files and copying text. Most tests pass a RecordingRunner that only
 * keeps the ProcessSpecs, so the chosen command, its input and its time limit can be compared;
 * startedCommand strips the shell wrapper of a detached start. The rest use the real
 * PosixProcessRunner with fake tools written as shell scripts into a ScratchFolder, and read back
 * reports those scripts write. Refusals either start nothing quietly or throw a PlatformError that
 * the tests compare.
 */
#include "TarvSystem/Opener/LinuxPlatformServices.hpp"

#include "TarvCore/Errors/PlatformError.hpp"
#include "TarvSystem/Process/PosixProcessRunner.hpp"
#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <thread>

namespace tarv::system {
namespace {

using namespace std::chrono_literals;
using Steady = std::chrono::steady_clock;
using testing::ScratchFolder;

// Keeps a copy of every spec and returns a default ProcessResult without running anything; the
// stop token is ignored.
class RecordingRunner final : public core::ProcessRunning {
public:
    std::vector<core::ProcessSpec> specs;
    core::ProcessResult run(const core::ProcessSpec& spec, std::stop_token) override {
        specs.push_back(spec);
        return {};
    }
};

std::string writeScript(const ScratchFolder& scratch, const std::string& name, const std::string& body) {
    // Writes the script under the scratch folder and makes it executable so a PATH lookup can
    // start it; the returned full path is what expected commands contain.
    const std::string path = scratch.write(name, "#!/bin/sh\n" + body);
    ::chmod(path.c_str(), 0755);
    return path;
}

// The program and arguments that a detached start hands to the shell.
std::vector<std::string> startedCommand(const core::ProcessSpec& spec) {
    // A detached start runs /bin/sh with three arguments of its own before the command; those
    // three are not checked here.
    EXPECT_EQ(spec.executable, "/bin/sh");
    EXPECT_GE(spec.arguments.size(), 4u);
    // Too few arguments give an empty command, so the caller's comparison fails instead of reading
    // past the end.
    if (spec.arguments.size() < 4) return {};
    return {spec.arguments.begin() + 3, spec.arguments.end()};
}

void expectNoOpenTool(const std::vector<core::ProcessSpec>& specs) {
    // Neither the program nor any argument may be /usr/bin/open.
    for (const auto& spec : specs) {
        EXPECT_NE(spec.executable, "/usr/bin/open");
        for (const auto& argument : spec.arguments) EXPECT_NE(argument, "/usr/bin/open");
    }
}

TEST(LinuxPlatformServices, EditorWordsAreSplitAtSpacesOnly) {
    using Words = std::vector<std::string>;
    EXPECT_EQ(LinuxPlatformServices::editorWords("editor --wait"), (Words{"editor", "--wait"}));
    // Leading, trailing and repeated spaces produce no empty words.
    EXPECT_EQ(LinuxPlatformServices::editorWords("  vim   -n "), (Words{"vim", "-n"}));
    // A tab is no separator, so the whole text stays one word.
    EXPECT_EQ(LinuxPlatformServices::editorWords("code\t--wait"), (Words{"code\t--wait"}));
    // Empty and all-space values yield no words at all.
    EXPECT_EQ(LinuxPlatformServices::editorWords(""), Words{});
    EXPECT_EQ(LinuxPlatformServices::editorWords("    "), Words{});
}

TEST(LinuxPlatformServices, TheEditorVariableChoosesTheEditorAndABlankOneMeansNone) {
    ScratchFolder scratch;
    const std::string opener = writeScript(scratch, "bin/xdg-open", "exit 0\n");
    const std::string path = "/tmp/a b.txt";
    struct Case {
        std::optional<std::string> editor;
        std::vector<std::string> expected;
    };
    // A chosen editor runs through /usr/bin/env with its words, then the path as one argument with
    // its space; unset, empty or blank falls back to the xdg-open found on PATH.
    const Case cases[] = {
        {"editor --wait", {"/usr/bin/env", "editor", "--wait", path}},
        {"  vim   -n ", {"/usr/bin/env", "vim", "-n", path}},
        {std::nullopt, {opener, path}},
        {"", {opener, path}},
        {"   ", {opener, path}},  // never "/usr/bin/env <file>": that would run the file
    };
    for (const Case& c : cases) {
        auto runner = std::make_shared<RecordingRunner>();
        // DISPLAY makes a desktop; PATH holds only the scratch xdg-open.
        std::map<std::string, std::string> environment{{"PATH", scratch / "bin"}, {"DISPLAY", ":0"}};
        if (c.editor) environment["TARV_EDITOR"] = *c.editor;
        LinuxPlatformServices(runner, environment).openInEditor(path, {});
        ASSERT_EQ(runner->specs.size(), 1u) << c.editor.value_or("(unset)");
        EXPECT_EQ(startedCommand(runner->specs[0]), c.expected) << c.editor.value_or("(unset)");
        // Editor starts carry a limit of 10000 ms.
        EXPECT_EQ(runner->specs[0].timeout, 10000ms);
        expectNoOpenTool(runner->specs);
    }
}

TEST(LinuxPlatformServices, OpeningNeedsADesktopAWebAddressAndAnOpener) {
    ScratchFolder scratch;
    const std::string opener = writeScript(scratch, "bin/xdg-open", "exit 0\n");
    const std::map<std::string, std::string> desktop{{"PATH", scratch / "bin"}, {"WAYLAND_DISPLAY", "wayland-0"}};

    auto runner = std::make_shared<RecordingRunner>();
    LinuxPlatformServices services(runner, desktop);
    // The space and query stay in one argument, and the scheme check accepts upper case.
    services.openURL("https://example.com/a b?c=d", {});
    services.openURL("HTTP://example.com", {});
    // Revealing a file opens its folder; for a path ending in a slash the folder above is opened,
    // /home/me for /home/me/project/.
    services.reveal("/home/me/project/src/main.c", {});
    services.reveal("/home/me/project/", {});
    ASSERT_EQ(runner->specs.size(), 4u);
    EXPECT_EQ(startedCommand(runner->specs[0]), (std::vector<std::string>{opener, "https://example.com/a b?c=d"}));
    EXPECT_EQ(startedCommand(runner->specs[1]), (std::vector<std::string>{opener, "HTTP://example.com"}));
    EXPECT_EQ(startedCommand(runner->specs[2]), (std::vector<std::string>{opener, "/home/me/project/src"}));
    EXPECT_EQ(startedCommand(runner->specs[3]), (std::vector<std::string>{opener, "/home/me"}));

    // Other schemes, relative paths, no desktop, no opener: nothing starts
    // (revealing then says why, below).
    runner->specs.clear();
    // Non-web schemes, text that looks like an option and an empty address are each dropped
    // without an error.
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "-x", "ftp://host/file", ""}) {
        services.openURL(url, {});
    }
    // A relative reveal and an editor path like an option start nothing and throw nothing, as no
    // catch surrounds them.
    services.reveal("relative/path", {});
    services.openInEditor("-rf", {});
    // Neither DISPLAY nor WAYLAND_DISPLAY: opening an address starts nothing and does not throw.
    LinuxPlatformServices headless(runner, {{"PATH", scratch / "bin"}});
    headless.openURL("https://example.com", {});
    // A desktop, but PATH names a folder with no xdg-open.
    LinuxPlatformServices noOpener(runner, {{"PATH", scratch / "empty"}, {"DISPLAY", ":0"}});
    noOpener.openURL("https://example.com", {});
    EXPECT_TRUE(runner->specs.empty());
}

// A folder that cannot be shown says why, as the editor does; nothing starts.
TEST(LinuxPlatformServices, RevealingWithoutADesktopOrAnOpenerSaysWhy) {
    ScratchFolder scratch;
    writeScript(scratch, "bin/xdg-open", "exit 0\n");
    // Without a desktop, reveal throws noDesktop even with an editor chosen; with a desktop but no
    // xdg-open it throws noOpener.
    const struct {
        const char* name;
        std::map<std::string, std::string> environment;
        core::PlatformError error;
    } cases[] = {
        {"no desktop", {{"PATH", scratch / "bin"}, {"TARV_EDITOR", "vim"}}, core::PlatformError::noDesktop()},
        {"desktop without xdg-open", {{"PATH", scratch / "empty"}, {"DISPLAY", ":0"}}, core::PlatformError::noOpener()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = std::make_shared<RecordingRunner>();
        LinuxPlatformServices services(runner, c.environment);
        try {
            services.reveal("/tmp/x", {});
            ADD_FAILURE() << "no error";
        } catch (const core::PlatformError& error) {
            EXPECT_EQ(error, c.error);
        }
        // In both cases the error comes before anything starts.
        EXPECT_TRUE(runner->specs.empty());
    }
}

// When nothing can open the file the editor call says why; with an editor
// chosen and no desktop, the editor is for the terminal (never started
// detached, where it could not show).
TEST(LinuxPlatformServices, AnEditorThatCannotOpenSaysWhyAndAChosenOneRunsOnTheTerminal) {
    ScratchFolder scratch;
    writeScript(scratch, "bin/xdg-open", "exit 0\n");
    using Env = std::map<std::string, std::string>;
    using Words = std::vector<std::string>;
    struct Case {
        const char* name;
        Env environment;
        std::optional<core::PlatformError> error;
        std::optional<Words> terminalCommand;
    };
    // terminalEditorCommand gives the editor words and the path only when an editor is chosen and
    // no desktop exists; openInEditor still throws noDesktop then, and a blank editor counts as
    // none.
    const Case cases[] = {
        {"no desktop, no editor", {{"PATH", scratch / "bin"}}, core::PlatformError::noDesktop(), std::nullopt},
        {"desktop without xdg-open", {{"PATH", scratch / "empty"}, {"DISPLAY", ":0"}},
         core::PlatformError::noOpener(), std::nullopt},
        {"editor chosen, no desktop", {{"PATH", scratch / "bin"}, {"TARV_EDITOR", "vim -n"}},
         core::PlatformError::noDesktop(), Words{"vim", "-n", "/tmp/x"}},
        {"editor chosen on a desktop", {{"PATH", scratch / "bin"}, {"TARV_EDITOR", "vim"}, {"WAYLAND_DISPLAY", "w"}},
         std::nullopt, std::nullopt},
        {"blank editor, no desktop", {{"PATH", scratch / "bin"}, {"TARV_EDITOR", "  "}},
         core::PlatformError::noDesktop(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = std::make_shared<RecordingRunner>();
        LinuxPlatformServices services(runner, c.environment);
        EXPECT_EQ(services.terminalEditorCommand("/tmp/x"), c.terminalCommand);
        if (c.error) {
            try {
                services.openInEditor("/tmp/x", {});
                ADD_FAILURE() << "no error";
            } catch (const core::PlatformError& error) {
                EXPECT_EQ(error, *c.error);
            }
            EXPECT_TRUE(runner->specs.empty());
        } else {
            // On a desktop the chosen editor starts once, detached.
            services.openInEditor("/tmp/x", {});
            EXPECT_EQ(runner->specs.size(), 1u);
        }
    }
}

TEST(LinuxPlatformServices, TheClipboardToolSuitsTheSessionAndGetsTheTextsExactBytes) {
    ScratchFolder scratch;
    const std::string wlCopy = writeScript(scratch, "bin/wl-copy", "exit 0\n");
    const std::string xclip = writeScript(scratch, "bin/xclip", "exit 0\n");
    const std::string xsel = writeScript(scratch, "only-xsel/xsel", "exit 0\n");
    const std::string text = "line one\nlínea dos ✓\n\ttabbed\r\n";
    struct Case {
        std::map<std::string, std::string> environment;
        std::vector<std::string> expected;
    };
    // WAYLAND_DISPLAY wins over DISPLAY and picks wl-copy; DISPLAY alone picks xclip; with neither
    // set wl-copy is chosen; xsel is used when it is the only tool on PATH.
    const Case cases[] = {
        {{{"PATH", scratch / "bin"}, {"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":0"}}, {wlCopy}},
        {{{"PATH", scratch / "bin"}, {"DISPLAY", ":0"}}, {xclip, "-selection", "clipboard"}},
        {{{"PATH", scratch / "bin"}}, {wlCopy}},
        {{{"PATH", scratch / "only-xsel"}, {"DISPLAY", ":0"}}, {xsel, "--clipboard", "--input"}},
    };
    for (const Case& c : cases) {
        auto runner = std::make_shared<RecordingRunner>();
        LinuxPlatformServices(runner, c.environment).copyToClipboard(text, {});
        ASSERT_EQ(runner->specs.size(), 1u);
        const auto& spec = runner->specs[0];
        EXPECT_EQ(startedCommand(spec), c.expected);
        // The text reaches the tool as standard input byte for byte, CR LF and non-ASCII letters
        // included; copies carry a 5000 ms limit.
        EXPECT_EQ(spec.stdin, core::toBytes(text));
        EXPECT_EQ(spec.timeout, 5000ms);
    }
}

// The real tools through the real runner: no tool for the session, or a tool
// that fails, is an error that says so (never a silent success).
TEST(LinuxPlatformServices, ACopyWithoutAToolOrWithAFailingOneFails) {
    ScratchFolder scratch;
    writeScript(scratch, "only-xsel/xsel", "exit 0\n");
    writeScript(scratch, "failing/xclip", "cat >/dev/null\necho \"Error: Can't open display: (null)\" >&2\nexit 1\n");
    writeScript(scratch, "mute/wl-copy", "exit 3\n");
    struct Case {
        const char* name;
        std::map<std::string, std::string> environment;
        core::PlatformError expected;
    };
    // The second case shows there is no fallback to an X tool under Wayland; a failing tool's
    // message is its standard error, or exit status and its code when it wrote none; the mute case
    // has no display variables and so gets wl-copy.
    const Case cases[] = {
        {"no tool on PATH", {{"PATH", scratch / "empty"}}, core::PlatformError::noClipboardTool()},
        {"only a tool of the other session", {{"PATH", scratch / "only-xsel"}, {"WAYLAND_DISPLAY", "w"}},
         core::PlatformError::noClipboardTool()},
        {"a tool that fails", {{"PATH", scratch / "failing"}, {"DISPLAY", ":0"}},
         core::PlatformError::toolFailed("xclip", "Error: Can't open display: (null)")},
        {"a tool that fails without a word", {{"PATH", scratch / "mute"}},
         core::PlatformError::toolFailed("wl-copy", "exit status 3")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // The real runner starts the scripts, so exit status and standard error come from the
            // shell.
            LinuxPlatformServices(std::make_shared<PosixProcessRunner>(), c.environment).copyToClipboard("text", {});
            ADD_FAILURE() << "no error";
        } catch (const core::PlatformError& error) {
            EXPECT_EQ(error, c.expected);
        }
    }
}

// Reads "key=value" lines that a fake program wrote, once it has written
// them (it renames the finished file into place).
std::map<std::string, std::string> waitForReport(const std::string& path) {
    while (!std::filesystem::exists(path)) std::this_thread::sleep_for(20ms);
    std::map<std::string, std::string> values;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        // Lines without = are skipped, and only the first = splits, so values may contain =.
        const auto equals = line.find('=');
        // Repeated keys are joined, each value followed by |: the arguments --wait and /tmp/a
        // b.txt become --wait|/tmp/a b.txt|, and a lone value still ends in |.
        if (equals != std::string::npos) values[line.substr(0, equals)] += line.substr(equals + 1) + "|";
    }
    return values;
}

// A desktop program that keeps running (beyond the test's own timeout, so
// that a call waiting for it would hang the test) reports how it was started.
std::string reportingProgram(const ScratchFolder& scratch, const std::string& name, const std::string& report) {
    // Records the targets of descriptors 0 to 2, the session id from /proc stat and each argument
    // into a .part file renamed into place, so waitForReport never reads half a report; exec keeps
    // the pid for the sleep, so the reported pid is the running program.
    return writeScript(scratch, name,
                       "streams=\"$(readlink /proc/$$/fd/0) $(readlink /proc/$$/fd/1) $(readlink /proc/$$/fd/2)\"\n"
                       "{ echo \"pid=$$\"; echo \"sid=$(cut -d' ' -f6 /proc/$$/stat)\";"
                       " for fd in $streams; do echo \"fd=$fd\"; done;"
                       " for a in \"$@\"; do echo \"arg=$a\"; done; } > '" +
                           report + ".part'\nmv '" + report + ".part' '" + report + "'\nexec sleep 3600\n");
}

// Kills the recorded program when it leaves scope, even when an assertion returns early; the pid >
// 0 check matters because kill with pid 0 would signal the whole process group.
struct Started {
    pid_t pid = 0;
    ~Started() {
        if (pid > 0) ::kill(pid, SIGKILL);
    }
};

TEST(LinuxPlatformServices, DesktopProgramsStartDetachedAndOutliveTheCall) {
    ScratchFolder scratch;
    reportingProgram(scratch, "bin/xdg-open", scratch / "opener-report");
    const std::string editor = reportingProgram(scratch, "editor/fake-editor", scratch / "editor-report");
    auto runner = std::make_shared<PosixProcessRunner>();
    LinuxPlatformServices services(runner, {{"PATH", scratch / "bin"},
                                            {"DISPLAY", ":0"},
                                            {"TARV_EDITOR", editor + " --wait"}});

    // Each action is paired with the report its program writes and the arguments it must have
    // received.
    for (const auto& [action, report, expectedArguments] :
         std::vector<std::tuple<std::function<void()>, std::string, std::string>>{
             {[&] { services.openURL("https://example.com/?q=a b", {}); }, scratch / "opener-report",
              "https://example.com/?q=a b|"},
             {[&] { services.openInEditor("/tmp/a b.txt", {}); }, scratch / "editor-report", "--wait|/tmp/a b.txt|"},
         }) {
        action();  // returns without waiting for the program
        auto values = waitForReport(report);
        Started started;
        ASSERT_FALSE(values["pid"].empty()) << "the program did not start";
        started.pid = std::stoi(values["pid"]);
        EXPECT_EQ(values["arg"], expectedArguments);
        // Equal session and process ids mean the program leads a new session.
        EXPECT_EQ(values["sid"], values["pid"]);  // leader of a session of its own
        EXPECT_EQ(values["fd"], "/dev/null|/dev/null|/dev/null|");
        // Signal 0 only checks that the process still exists.
        EXPECT_EQ(::kill(started.pid, 0), 0);  // still running after the call
    }
}

TEST(LinuxPlatformServices, AClipboardToolThatLeavesAServerBehindDoesNotStallTheCopy) {
    ScratchFolder scratch;
    // The fake xclip stores its input, then starts a background sleep that keeps the script's
    // output streams open and records that sleep's pid.
    writeScript(scratch, "bin/xclip",
                "cat > '" + (scratch / "copied.part") + "'\nmv '" + (scratch / "copied.part") + "' '" +
                    (scratch / "copied") + "'\nsleep 3600 &\necho $! > '" + (scratch / "server") + "'\n");
    auto runner = std::make_shared<PosixProcessRunner>();
    const std::string text = "exact\nbytes ✓ \"quoted\" $HOME `x`\n";
    // A copy that waited for the server would hang the test.
    LinuxPlatformServices(runner, {{"PATH", scratch / "bin"}, {"DISPLAY", ":0"}}).copyToClipboard(text, {});
    Started server;
    // Prefixing 0 turns an empty file into 0, which Started ignores, and leaves a pid's value
    // unchanged, 01234 reading as 1234; stoi stops at the trailing newline.
    server.pid = std::stoi("0" + ScratchFolder::read(scratch / "server"));
    // The quotes, $HOME and backticks arrive unchanged, with no shell expansion.
    EXPECT_EQ(ScratchFolder::read(scratch / "copied"), text);
}

}  // namespace
}  // namespace tarv::system

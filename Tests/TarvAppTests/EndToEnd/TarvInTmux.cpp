/*
 * Runs the built tarv program in a private tmux session, on a temporary repository whose one
 * commit is already pushed to a local bare remote. The constructor binds a loopback socket that
 * never listens, so the hosting addresses given to tarv refuse every connection. It also writes
 * the git configuration and sets up both repositories. start types one shell line that saves `stty
 * -g`, runs tarv with its environment and finds its process id. waitForExit and
 * expectExitedCleanly need that id, so they only work after start. The destructor fails the test
 * on any sanitizer log left in HOME.
 */
#include "TarvInTmux.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"

namespace tarv::app::testing {
namespace {

// Wraps the text in single quotes for the shell, writing each embedded quote as '\'' (close,
// escaped quote, reopen): it's becomes 'it'\''s', and an empty string becomes ''.
std::string quote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    return out + "'";
}

// Strips only trailing newlines, carriage returns and blanks, so a shell's "0\n" reads as "0".
std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

const std::string& TarvInTmux::tarvPath() {
    // Built once per process from the compile-time build folder.
    static const std::string path = std::string(TARV_BINARY_DIR) + "/Sources/TarvCLI/tarv";
    return path;
}

TarvInTmux::TarvInTmux(int columns, int rows) {
    // The value-initialised address has port 0, so bind takes a free port, which getsockname reads
    // back.
    refusing_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (refusing_ < 0 || ::bind(refusing_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(refusing_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // A non-fatal failure: construction goes on and the test is marked failed.
        ADD_FAILURE() << "no refusing port on 127.0.0.1: " << std::strerror(errno);
    }
    refusingAddress_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port));
    tmux = std::make_unique<tarv::testing::TmuxSession>(columns, rows);
    home = tmux->directory();
    repository = home + "/work";
    remote = home + "/remote.git";
    // Written before any git call, because gitEnvironment points GIT_CONFIG_GLOBAL at this file.
    tarv::testing::processWriteFile(file("gitconfig"),
                                    "[user]\n\tname = Test Person\n\temail = test@example.com\n"
                                    "[init]\n\tdefaultBranch = main\n"
                                    "[credential]\n\thelper = cache\n"
                                    "[commit]\n\tgpgsign = false\n");
    std::filesystem::create_directories(repository);
    // The bare remote is created from HOME, since it lives beside the repository, not inside it.
    git({"init", "--bare", "-b", "main", remote}, home);
    git({"init", "-b", "main"});
    writeFile("README.md", "# work\n");
    git({"add", "-A"});
    git({"commit", "-m", "First commit"});
    git({"remote", "add", "origin", remote});
    // `-u` makes main track origin/main, so a later sync has an upstream to push to.
    git({"push", "-u", "origin", "main"});
}

TarvInTmux::~TarvInTmux() {
    if (refusing_ >= 0) ::close(refusing_);
    // A sanitizer report anywhere in the run fails the test.
    for (const auto& entry : std::filesystem::directory_iterator(home)) {
        const std::string name = entry.path().filename().string();
        // rfind at position 0 is a starts-with test; the sanitizers' log_path prefix is extended
        // per process, so one run may leave several files.
        if (name.rfind("sanitizer.", 0) == 0) {
            ADD_FAILURE() << "sanitizer report " << name << ":\n" << readFile(name);
        }
    }
}

std::map<std::string, std::string> TarvInTmux::gitEnvironment() const {
    // A fixed identity and fixed dates keep the commit hashes the same on every run.
    return {{"HOME", home},
            {"GIT_CONFIG_GLOBAL", file("gitconfig")},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"XDG_CONFIG_HOME", file("config")},
            {"GIT_AUTHOR_DATE", "2024-01-01T00:00:00Z"},
            {"GIT_COMMITTER_DATE", "2024-01-01T00:00:00Z"}};
}

std::string TarvInTmux::git(const std::vector<std::string>& arguments, const std::string& directory) const {
    // An empty directory means the repository; a failing exit code is reported, but its output is
    // still returned.
    const auto out = tarv::testing::runProgram("/usr/bin/git", arguments, directory.empty() ? repository : directory,
                                               gitEnvironment());
    EXPECT_EQ(out.exitCode, 0) << "git " << ::testing::PrintToString(arguments) << ": " << out.err;
    return out.out;
}

void TarvInTmux::writeFile(const std::string& relativePath, const std::string& contents) const {
    const std::filesystem::path path = std::filesystem::path(repository) / relativePath;
    // Creates missing parent folders, so a path such as "new/file0.txt" works.
    std::filesystem::create_directories(path.parent_path());
    tarv::testing::processWriteFile(path.string(), contents);
}

std::string TarvInTmux::readFile(const std::string& name) const {
    return tarv::testing::processReadFile(file(name));
}

void TarvInTmux::start(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& extra,
                       const std::string& directory) {
    ++runs_;
    std::map<std::string, std::string> environment{
        {"LC_ALL", "C.UTF-8"},
        {"TERM", "xterm-256color"},
        {"TARV_KEYCHAIN", file("keychain.json")},
        {"ASAN_OPTIONS", "log_path=" + file("sanitizer.asan") + ":detect_leaks=1"},
        {"UBSAN_OPTIONS", "log_path=" + file("sanitizer.ubsan") + ":print_stacktrace=1"},
        {"TARV_GITHUB_API", refusingAddress_},
        {"TARV_GITHUB_WEB", refusingAddress_},
    };
    // Later assignments replace the defaults, so a test's own TARV_GITHUB_API overrides the
    // refusing address.
    for (const auto& [name, value] : extra) environment[name] = value;
    // tarv is the shell's own foreground job (so that job control sees it
    // stop); its exit code is asked for once it has ended.
    std::string line = "cd " + quote(directory.empty() ? repository : directory) + " && stty -g > " +
                       quote(file("stty.before")) + "; rm -f " + quote(file("tarv.exit")) + " " +
                       quote(file("stty.after")) + "; env";
    for (const auto& [name, value] : environment) line += " " + name + "=" + quote(value);
    line += " " + quote(tarvPath());
    for (const std::string& argument : arguments) line += " " + quote(argument);
    tmux->typeLine(line);
    // A fatal assertion here returns from start, leaving pid_ as it was.
    ASSERT_TRUE(tmux->waitForDisplay("#{alternate_on}", "1")) << tmux->capture();
    pid_ = findPid();
    ASSERT_GT(pid_, 0);
}

int TarvInTmux::findPid() const {
    // The shell's child named tarv.
    const std::string shell = tmux->display("#{pane_pid}");
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = tarv::testing::processReadFile(entry.path().string() + "/stat");
        // The command name sits in parentheses and may itself contain ')', so the last ')' ends
        // it. For "123 (tarv) S 45 ...", the text after ") " gives state S and parent 45, which is
        // compared with the pane's shell pid.
        const auto close = stat.rfind(')');
        if (close == std::string::npos || stat.find("(tarv)") == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 2));
        std::string state, parent;
        rest >> state >> parent;
        if (parent == shell) return std::atoi(name.c_str());
    }
    // No child named tarv under the shell.
    return -1;
}

int TarvInTmux::waitForExit(std::optional<std::chrono::milliseconds> limit) {
    if (!tarv::testing::processWaitUntil([&] { return tarv::testing::processIsGone(pid_); },
                                         limit.value_or(tarv::testing::TmuxSession::defaultWait))) {
        return -1;
    }
    // The shell then says on the screen that it has run the line (the
    // marker printed differs from the line typed): waiting for the files
    // themselves would never end where the shell could not write them (a
    // full disk), and such a failure says nothing.
    const std::string marker = "tarv-ended-" + std::to_string(++exits_);
    tmux->typeLine("echo $? > " + quote(file("tarv.exit")) + "; stty -g > " + quote(file("stty.after")) +
                   "; printf 'tarv-%s-%s\\n' ended " + std::to_string(exits_));
    if (!tmux->waitForText(marker, limit)) return -1;
    const std::string code = trimmed(readFile("tarv.exit"));
    EXPECT_FALSE(code.empty() || trimmed(readFile("stty.after")).empty())
        << "the shell could not write the exit code or the terminal settings:\n" << tmux->capture();
    // An empty or missing file gives -1; otherwise atoi parses the trimmed code.
    return code.empty() ? -1 : std::atoi(code.c_str());
}

void TarvInTmux::expectExitedCleanly() {
    EXPECT_EQ(waitForExit(), 0) << tmux->capture();
    EXPECT_TRUE(tmux->waitForDisplay("#{alternate_on}", "0"));
    // Equal `stty -g` strings mean tarv restored every terminal setting it changed.
    EXPECT_EQ(trimmed(readFile("stty.after")), trimmed(readFile("stty.before")));
}

// The screen's words, inside frames or not, joined by single blanks: a
// sentence wrapped over several rows reads whole again.
std::string screenWords(const std::string& screen) {
    std::string out;
    std::size_t i = 0;
    // Each frame glyph is three bytes in UTF-8, hence compare(i, 3, ...) and the step of 3. Runs
    // of separators collapse to one blank, and a trailing one is kept: "│ a\n  b │" gives "a b ".
    while (i < screen.size()) {
        // Frame lines (│ ╭ ╮ ╰ ╯ ─) and blanks separate words.
        if (screen.compare(i, 3, "\u2502") == 0 || screen.compare(i, 3, "\u256D") == 0 ||
            screen.compare(i, 3, "\u256E") == 0 || screen.compare(i, 3, "\u2570") == 0 ||
            screen.compare(i, 3, "\u256F") == 0 || screen.compare(i, 3, "\u2500") == 0) {
            if (!out.empty() && out.back() != ' ') out += ' ';
            i += 3;
        } else if (screen[i] == ' ' || screen[i] == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
            ++i;
        } else {
            out += screen[i++];
        }
    }
    return out;
}

}  // namespace tarv::app::testing

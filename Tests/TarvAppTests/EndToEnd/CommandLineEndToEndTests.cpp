// The real tarv executable's command line: what each entry prints, where,
// and with which exit code. Every run gets a private HOME and XDG folders.

#include <gtest/gtest.h>

#include <filesystem>

#include "Support/ProcessTestUtil.hpp"
#include "Support/TempGitRepo.hpp"

namespace tarv::app {
namespace {

using testing::ProcessTempDir;
using testing::processWriteFile;

// The binary's path comes from the build's TARV_BINARY_DIR macro, so these tests run whatever the
// build just produced rather than anything on PATH.
const std::string tarv = std::string(TARV_BINARY_DIR) + "/Sources/TarvCLI/tarv";

// The expected help text in Spanish, compared byte for byte; any change to the real usage text
// must be made here as well.
const std::string spanishUsage =
    "uso: tarv [opciones] [ruta]\n"
    "\n"
    "  tarv                abre el repositorio del directorio actual (o la bienvenida)\n"
    "  tarv <ruta>         abre el repositorio de esa ruta\n"
    "  tarv doctor         diagnóstico de git, identidad, credenciales, ssh y terminal\n"
    "  tarv doctor --probe además sondea el terminal en vivo (ratón, color, modos)\n"
    "  tarv scroll-probe   registra la rueda/trackpad y resume los gestos\n"
    "  tarv keymap         atajos efectivos, errores del keymap.json y cómo personalizarlos\n"
    "\n"
    "opciones:\n"
    "  --no-mouse          desactiva el ratón\n"
    "  --no-color          sin colores\n"
    "  --gallery           recorre las pantallas con datos de ejemplo (revisión visual)\n"
    "  --theme auto|dark|light  tema de color (auto: claro)\n"
    "  --lang es|en        idioma de la interfaz\n"
    "  --version, --help\n";

const std::string englishUsage =
    "usage: tarv [options] [path]\n"
    "\n"
    "  tarv                opens the repository of the current folder (or the welcome)\n"
    "  tarv <path>         opens the repository at that path\n"
    "  tarv doctor         checks git, identity, credentials, ssh and the terminal\n"
    "  tarv doctor --probe also probes the live terminal (mouse, color, modes)\n"
    "  tarv scroll-probe   records the wheel/trackpad and sums up the gestures\n"
    "  tarv keymap         effective shortcuts, keymap.json errors and how to customize them\n"
    "\n"
    "options:\n"
    "  --no-mouse          turns the mouse off\n"
    "  --no-color          no colors\n"
    "  --gallery           walks through the screens with sample data (visual review)\n"
    "  --theme auto|dark|light  color theme (auto: light)\n"
    "  --lang es|en        interface language\n"
    "  --version, --help\n";

// Splits on '\n' with getline, so a final newline adds no empty element: "a\n\nb\n" gives {"a",
// "", "b"}.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test gets a fresh fixture, so its home folder, and every config, state and keychain file
// under it, starts out empty and is never shared between tests.
class TarvCommandLine : public ::testing::Test {
protected:
    // Everything tarv or its git could read from the user is pointed into the private home;
    // GIT_CONFIG_NOSYSTEM stops git from reading the system config, and LC_ALL=C makes English the
    // default language.
    std::map<std::string, std::string> environment(std::map<std::string, std::string> extra = {}) const {
        std::map<std::string, std::string> env{
            {"HOME", home.path()},
            {"XDG_CONFIG_HOME", home.file("config")},
            {"XDG_STATE_HOME", home.file("state")},
            {"XDG_CACHE_HOME", home.file("cache")},
            {"GIT_CONFIG_GLOBAL", home.file("gitconfig")},
            {"GIT_CONFIG_NOSYSTEM", "1"},
            {"TARV_KEYCHAIN", home.file("keychain.json")},
            {"LC_ALL", "C"},
            {"TERM", "xterm-256color"},
        };
        // An extra entry replaces the default for the same key; an empty value still sets the
        // variable, so {"LC_ALL", ""} clears the C locale rather than keeping it.
        for (auto& [k, v] : extra) env[k] = v;
        return env;
    }
    // `program` defaults to the built tarv; tests pass a symlink or a copy to see how tarv behaves
    // under another name or in another folder.
    testing::TempGitRepo::Output run(const std::vector<std::string>& arguments,
                                     std::map<std::string, std::string> extra = {},
                                     const std::string& program = tarv) const {
        return testing::runProgram(program, arguments, home.path(), environment(std::move(extra)));
    }

    ProcessTempDir home;
};

TEST_F(TarvCommandLine, VersionAndHelp) {
    for (const char* flag : {"--version", "-v"}) {
        // The trailing "ignored" shows that a version flag wins over any argument after it and
        // still leaves stderr empty.
        const auto out = run({flag, "ignored"});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(out.out, "tarv 1.0.0\n");
        EXPECT_EQ(out.err, "");
    }
    for (const char* flag : {"--help", "-h"}) {
        const auto out = run({flag});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_EQ(out.out, englishUsage);
    }
}

TEST_F(TarvCommandLine, UnknownOptionGoesToStandardErrorWithTheUsage) {
    // The valid "--no-mouse" before it is accepted; only the unknown option fails, with exit code
    // 2, an empty stdout and the usage on stderr.
    const auto out = run({"--no-mouse", "--frobnicate"});
    EXPECT_EQ(out.exitCode, 2);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, "tarv: unknown option '--frobnicate'\n" + englishUsage);
}

TEST_F(TarvCommandLine, UsageAndOptionErrorsFollowTheInterfaceLanguage) {
    // "--lang" first, then the locale; help and version also come after
    // other options.
    const std::string spanishUnknown = "tarv: opción desconocida '--frobnicate'\n" + spanishUsage;
    const std::string englishUnknown = "tarv: unknown option '--frobnicate'\n" + englishUsage;
    // Each row is one run: its arguments, the LC_ALL it gets, and the exact exit code, stdout and
    // stderr expected.
    const struct {
        std::vector<std::string> arguments;
        std::string locale;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"--help"}, "es_ES.UTF-8", 0, spanishUsage, ""},
        {{"--lang", "en", "--help"}, "es_ES.UTF-8", 0, englishUsage, ""},
        {{"--help", "--lang", "es"}, "C", 0, spanishUsage, ""},
        {{"-h", "--lang", "en", "--frobnicate"}, "es_ES.UTF-8", 0, englishUsage, ""},
        {{"--no-mouse", "--lang", "es", "-h"}, "C", 0, spanishUsage, ""},
        {{"repo", "--no-color", "--version"}, "C", 0, "tarv 1.0.0\n", ""},
        {{"--frobnicate"}, "es_ES.UTF-8", 2, "", spanishUnknown},
        {{"--lang", "es", "--frobnicate", "--help"}, "C", 2, "", spanishUnknown},
        {{"--frobnicate", "--lang", "en"}, "es_ES.UTF-8", 2, "", englishUnknown},
    };
    // The rows show that the first of help or an unknown option decides the result, while "--lang"
    // counts wherever it stands: {"-h", "--lang", "en", "--frobnicate"} prints English help with
    // exit 0, but {"--lang", "es", "--frobnicate", "--help"} fails with exit 2 in Spanish.
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + " " + c.locale);
        const auto out = run(c.arguments, {{"LC_ALL", c.locale}});
        EXPECT_EQ(out.exitCode, c.exitCode);
        EXPECT_EQ(out.out, c.out);
        EXPECT_EQ(out.err, c.err);
    }
}

TEST_F(TarvCommandLine, AnUnknownOptionIsEchoedInert) {
    const auto out = run({"-\x1b]0;owned\x07\xe2\x80\xae"});
    EXPECT_EQ(out.exitCode, 2);
    // rfind(..., 0) == 0 checks only the start of stderr, since the usage text follows the
    // message.
    EXPECT_EQ(out.err.rfind("tarv: unknown option '-\\u001B]0;owned\\u0007\\u202E'\n", 0), 0u) << out.err;
}

TEST_F(TarvCommandLine, StartedAsTheAskpassProgramItOnlyRelays) {
    const std::string link = home.file("tarv-askpass");
    // Started under the name tarv-askpass, the same binary acts only as a relay, so even "--help"
    // prints nothing on stdout and exits 1 when there is no server to reach.
    std::filesystem::create_symlink(tarv, link);
    // No server to relay to: the relay fails, and nothing else runs.
    const auto out = run({"--help"}, {}, link);
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, "");
}

TEST_F(TarvCommandLine, KeymapListsEveryCommandAndTheFilesProblems) {
    const std::string file = home.file("config") + "/tarv/keymap.json";
    {
        const auto out = run({"keymap"});
        EXPECT_EQ(out.exitCode, 0);
        std::vector<std::string> lines;
        std::istringstream in(out.out);
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        // One line naming the keymap file, one blank line, 61 command rows and two closing lines;
        // the fixed 61 must change when a command is added or removed.
        ASSERT_EQ(lines.size(), 1u + 1u + 61u + 2u) << out.out;
        EXPECT_NE(lines[0].find(file), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "");
        EXPECT_EQ(lines[2].rfind("  showChanges ", 0), 0u) << lines[2];
        // Index 62 is the last command row (2 + 61 - 1), so showChanges and quit pin the first and
        // last entries of the list.
        EXPECT_EQ(lines[62].rfind("  quit ", 0), 0u) << lines[62];
        EXPECT_EQ(lines[63], "");
        // With no keymap.json there are no problems to report, so no ✗ mark may appear.
        EXPECT_EQ(out.out.find("✗"), std::string::npos);
    }
    std::filesystem::create_directories(home.file("config") + "/tarv");
    // An unknown command name in the bindings is reported as a ✗ line, and the exit code stays 0.
    processWriteFile(file, R"({"version": 1, "bindings": {"noSuchCommand": ["ctrl+k"]}})");
    {
        const auto out = run({"keymap"});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_NE(out.out.find("\n  ✗ "), std::string::npos) << out.out;
    }
    processWriteFile(file, "{ not json");
    {
        const auto out = run({"keymap"});
        EXPECT_EQ(out.exitCode, 0);
        // Even with a file that is not JSON, the default commands are still listed next to the
        // problem.
        EXPECT_NE(out.out.find("\n  ✗ "), std::string::npos) << out.out;
        EXPECT_NE(out.out.find("\n  showChanges "), std::string::npos) << out.out;
    }
    // Kept in a dotfiles folder and linked: read like the file itself.
    std::filesystem::remove(file);
    std::filesystem::create_directories(home.file("dotfiles"));
    processWriteFile(home.file("dotfiles") + "/keymap.json", R"({"bindings": {"noSuchCommand": ["ctrl+k"]}})");
    // The config path is now a symlink into a dotfiles folder; the unknown-command problem is
    // found and no JSON error appears, which shows the link is followed and the target parsed.
    std::filesystem::create_symlink(home.file("dotfiles") + "/keymap.json", file);
    {
        const auto out = run({"keymap"});
        EXPECT_EQ(out.exitCode, 0);
        EXPECT_NE(out.out.find("\n  ✗ "), std::string::npos) << out.out;
        EXPECT_EQ(out.out.find("is not valid JSON"), std::string::npos) << out.out;
    }
}

TEST_F(TarvCommandLine, DoctorPrintsItsSixLinesAndProbeNeedsATerminal) {
    // The extra "whatever" is ignored; TARV_GIT pins the git path so the ✓ git line can be matched
    // exactly.
    const auto out = run({"doctor", "whatever"}, {{"TARV_GIT", "/usr/bin/git"}});
    EXPECT_EQ(out.exitCode, 0);
    std::vector<std::string> lines;
    std::istringstream in(out.out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 6u) << out.out;
    EXPECT_EQ(lines[0], "Tarv 1.0.0 · doctor");
    EXPECT_EQ(lines[1].rfind(" ✓ git          /usr/bin/git · ", 0), 0u) << lines[1];
    // The private gitconfig is empty, so the identity line is always the warning.
    EXPECT_EQ(lines[2], " ! identity     user.name or user.email missing (Tarv will ask on launch)");
    // Output is not a terminal: no size part.
    EXPECT_EQ(lines[5], " ✓ terminal     xterm-256color · 256 colors");

    const auto probe = run({"doctor", "--probe"});
    // The probe fails with exit 1 only after the header is already on stdout, and the reason goes
    // to stderr.
    EXPECT_EQ(probe.exitCode, 1);
    EXPECT_EQ(probe.out.rfind("Tarv 1.0.0 · doctor\n", 0), 0u);
    EXPECT_EQ(probe.err, "tarv: the probe needs an interactive terminal (stdin/stdout are not a TTY)\n");
}

TEST_F(TarvCommandLine, DoctorAndKeymapFollowTheInterfaceLanguage) {
    const struct {
        std::vector<std::string> arguments;
        std::map<std::string, std::string> locale;
        bool spanish;
    } cases[] = {
        {{}, {{"LC_ALL", "es_ES.UTF-8"}}, true},
        {{}, {{"LC_ALL", "C"}}, false},
        // As the interface: LC_MESSAGES counts, and so does "--lang".
        {{}, {{"LC_ALL", ""}, {"LANGUAGE", "es"}}, true},
        {{"--lang", "es"}, {{"LC_ALL", "C"}}, true},
        {{"--lang", "en"}, {{"LC_ALL", "es_MX"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments) + (c.spanish ? " es" : " en"));
        std::vector<std::string> doctor{"doctor"};
        // The same language arguments are appended after the subcommand, so "--lang" is also
        // tested where it follows "doctor" or "keymap".
        doctor.insert(doctor.end(), c.arguments.begin(), c.arguments.end());
        auto env = c.locale;
        env["TARV_GIT"] = "/usr/bin/git";
        // A case without LC_ALL gets an empty one rather than the fixture's C, so that only the
        // case's own variables choose the language.
        if (!env.contains("LC_ALL")) env["LC_ALL"] = "";
        const auto report = linesOf(run(doctor, env).out);
        ASSERT_EQ(report.size(), 6u);
        EXPECT_EQ(report[2], c.spanish ? " ! identidad    falta user.name o user.email (Tarv te lo pedirá al abrir)"
                                       : " ! identity     user.name or user.email missing (Tarv will ask on launch)");
        EXPECT_EQ(report[5], c.spanish ? " ✓ terminal     xterm-256color · 256 colores"
                                       : " ✓ terminal     xterm-256color · 256 colors");

        std::vector<std::string> keymap{"keymap"};
        keymap.insert(keymap.end(), c.arguments.begin(), c.arguments.end());
        const auto rows = linesOf(run(keymap, env).out);
        ASSERT_GT(rows.size(), 3u);
        // rows[2] is the first command row; its title in the chosen language proves that the
        // keymap listing is translated as well.
        EXPECT_EQ(rows[2].find(c.spanish ? "Ir a Cambios" : "Go to Changes") != std::string::npos, true) << rows[2];
    }
}

// A git whose configuration cannot be read fails as soon as it starts: the
// doctor says so with git's own words, printed inert (the file's name here
// holds an escape sequence), and not that git is missing.
TEST_F(TarvCommandLine, DoctorSaysWhatAGitWithABrokenConfigurationSaid) {
    const std::string config = home.file("git\x1b[2Jconfig");
    processWriteFile(config, "[user\n\tname = Ada\n");
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "es" : "en");
        const auto report = linesOf(run({"doctor"}, {{"GIT_CONFIG_GLOBAL", config},
                                                     {"TARV_GIT", "/usr/bin/git"},
                                                     {"LC_ALL", spanish ? "es_ES.UTF-8" : "C"}})
                                        .out);
        ASSERT_EQ(report.size(), 6u);
        const std::string start = spanish ? " ! git          /usr/bin/git falla nada más arrancar: "
                                          : " ! git          /usr/bin/git fails as soon as it starts: ";
        EXPECT_EQ(report[1].rfind(start, 0), 0u) << report[1];
        EXPECT_NE(report[1].find("bad config line 1"), std::string::npos) << report[1];
        // git's reason is quoted from its own output, but no raw ESC byte may reach stdout.
        EXPECT_EQ(report[1].find('\x1b'), std::string::npos) << report[1];
        // The file holds a name, and may hold a helper: while git cannot
        // read it neither is said to be missing.
        EXPECT_EQ(report[2], spanish ? " ! identidad    no se puede leer mientras git no arranque (su motivo, arriba)"
                                     : " ! identity     can't be read while git fails to start (see git's reason above)");
        EXPECT_EQ(report[3], spanish ? " ! credenciales no se pueden leer mientras git no arranque (su motivo, arriba)"
                                     : " ! credentials  can't be read while git fails to start (see git's reason above)");
    }
}

// A copy of tarv without its keeper beside it (or with one that cannot be
// run): every write would fail, and the doctor says so after the git line,
// in the interface's language; the rest of the report is unchanged.
TEST_F(TarvCommandLine, DoctorSaysWhenTheKeeperBesideTarvCannotRun) {
    const std::string folder = home.file("bin");
    std::filesystem::create_directories(folder);
    const std::string copy = folder + "/tarv";
    // A copy in a fresh folder has no tarv-keeper beside it, so the report gains one line, seven
    // instead of six, placed at index 2 after the git line.
    std::filesystem::copy_file(tarv, copy);
    const std::string keeper = folder + "/tarv-keeper";
    const struct {
        const char* name;
        bool present;
        std::string locale;
        std::string line;
    } cases[] = {
        {"no keeper", false, "C", " ! tarv-keeper  " + keeper + " is not beside tarv: no write to a repository can run without it"},
        {"no keeper, Spanish", false, "es_ES.UTF-8",
         " ! tarv-keeper  " + keeper + " no está junto a tarv: sin él no se puede escribir en ningún repositorio"},
        {"a keeper that is no program", true, "C",
         " ! tarv-keeper  " + keeper + " cannot be run: no write to a repository can run without it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows run in order, and the file written here stays for any later row, so both "no
        // keeper" rows must come before this one; it is written without execute permission.
        if (c.present) processWriteFile(keeper, "not a program\n");
        const auto out = run({"doctor"}, {{"TARV_GIT", "/usr/bin/git"}, {"LC_ALL", c.locale}}, copy);
        EXPECT_EQ(out.exitCode, 0);
        const auto lines = linesOf(out.out);
        ASSERT_EQ(lines.size(), 7u) << out.out;
        EXPECT_EQ(lines[1].rfind(" ✓ git          /usr/bin/git · ", 0), 0u) << lines[1];
        EXPECT_EQ(lines[2], c.line);
        EXPECT_EQ(lines[6].rfind(" ✓ terminal ", 0), 0u) << lines[6];
    }
}

TEST_F(TarvCommandLine, DoctorPrintsConfigValuesInert) {
    // A title change, a clipboard write and a right-to-left override hidden
    // in the identity and the credential helper.
    processWriteFile(home.file("gitconfig"),
                     "[user]\n"
                     "\tname = \"Eve\x1b]0;owned\x07\xe2\x80\xae\"\n"
                     "\temail = \"eve@example.com\x1b]52;c;aGk=\x1b\\\\\"\n"
                     "[credential]\n"
                     "\thelper = \"store\x9b" "2J\"\n");
    // TERM itself holds an escape sequence; it is printed escaped, and since it names no 256-color
    // terminal the report falls back to 16 colors.
    const auto out = run({"doctor"}, {{"TARV_GIT", "/usr/bin/git"}, {"TERM", "xterm\x1b[5m"}});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.out.find('\x1b'), std::string::npos) << out.out;
    EXPECT_EQ(out.out.find("\xe2\x80\xae"), std::string::npos) << out.out;
    const auto lines = linesOf(out.out);
    ASSERT_EQ(lines.size(), 6u) << out.out;
    EXPECT_EQ(lines[2],
              " ✓ identity     Eve\\u001B]0;owned\\u0007\\u202E <eve@example.com\\u001B]52;c;aGk=\\u001B\\>");
    EXPECT_EQ(lines[3], " ✓ credentials  helper: store\xef\xbf\xbd" "2J");  // read from git repaired
    EXPECT_EQ(lines[5], " ✓ terminal     xterm\\u001B[5m · 16 colors");
}

TEST_F(TarvCommandLine, KeymapPrintsTheFilesKeysAndChordsInert) {
    const std::string file = home.file("config") + "/tarv/keymap.json";
    std::filesystem::create_directories(home.file("config") + "/tarv");
    // Both a binding's key (the command name) and a chord carry escape sequences, so both kinds of
    // value printed by keymap are checked.
    processWriteFile(file, R"({"version": 1, "bindings": {"\u001b]0;owned\u0007": ["ctrl+k"],)"
                           R"( "quit": ["\u001b[2J\u202e"]}})");
    const auto out = run({"keymap"});
    EXPECT_EQ(out.exitCode, 0);
    EXPECT_EQ(out.out.find('\x1b'), std::string::npos) << out.out;
    EXPECT_EQ(out.out.find("\xe2\x80\xae"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("\\u001B]0;owned\\u0007"), std::string::npos) << out.out;
    EXPECT_NE(out.out.find("\\u001B[2J\\u202E"), std::string::npos) << out.out;
}

TEST_F(TarvCommandLine, ProbesTakeTheirLanguageFromTheEnvironmentOnly) {
    // "--lang en" is ignored here: the Spanish locale alone picks the message, and the probe exits
    // 1 because output is not a terminal.
    const auto out = run({"scroll-probe", "--lang", "en"}, {{"LC_ALL", "es_ES.UTF-8"}});
    EXPECT_EQ(out.exitCode, 1);
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(out.err, "tarv: el sondeo necesita un terminal interactivo (stdin/stdout no son un TTY)\n");
}

TEST_F(TarvCommandLine, InterfaceAndGalleryNeedATerminal) {
    // Both the plain interface and --gallery refuse to run without a terminal (exit 1, empty
    // stdout), but only the plain interface explains this on stderr.
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{}, {"--gallery"}}) {
        const auto out = run(arguments);
        EXPECT_EQ(out.exitCode, 1);
        EXPECT_EQ(out.out, "");
        EXPECT_EQ(out.err, arguments.empty() ? "tarv needs an interactive terminal (it cannot be used with pipes or "
                                               "redirections).\n"
                                             : "");
    }
    const auto spanish = run({}, {{"LC_ALL", "es_ES.UTF-8"}});
    EXPECT_EQ(spanish.err, "tarv necesita una terminal interactiva (no se puede usar con tuberías ni redirecciones).\n");
    // "--lang es" under the fixture's C locale gives the same Spanish message as the Spanish
    // locale does.
    EXPECT_EQ(run({"--lang", "es"}).err, spanish.err);
}

}  // namespace
}  // namespace tarv::app

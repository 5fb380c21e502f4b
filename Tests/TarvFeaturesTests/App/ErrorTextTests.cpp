#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <variant>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Errors/HostingError.hpp"
#include "TarvCore/Errors/PlatformError.hpp"
#include "TarvCore/Errors/ProcessError.hpp"
#include "TarvCore/Errors/RemoteFailure.hpp"
#include "TarvCore/Errors/RestoreKeptEdits.hpp"
#include "TarvCore/Errors/RestoreNotStarted.hpp"
#include "TarvCore/Errors/SecretStoreError.hpp"
#include "TarvCore/Errors/UnfinishedDiscard.hpp"
#include "TarvCore/Errors/WriteWarnings.hpp"
#include "TarvCore/Localization/Text.hpp"
#include "TarvFeatures/App/ErrorText.hpp"

namespace tarv::features {
namespace {

struct Row {
    const char* name;
    std::exception_ptr error;
    std::string spanish;
    std::string english;
};

TEST(ErrorTextTests, DescribesEachCaseInTheInterfaceLanguage) {
    const Row rows[] = {
        {"command failed with output", std::make_exception_ptr(core::GitError::commandFailed("git x", 1, "fatal: no")),
         "fatal: no", "fatal: no"},
        {"command failed, empty output", std::make_exception_ptr(core::GitError::commandFailed("git x", 1, "")),
         "git terminó con error", "git ended with an error"},
        // A git ended by a signal is said in words: never a shell's lone
        // "Killed", nor what git (or a hook) printed before it was cut.
        {"command ended by a signal, a shell's word",
         std::make_exception_ptr(core::GitError::commandFailed("git x", 137, "Killed")),
         "git terminó por la señal SIGKILL antes de acabar", "git was ended by the signal SIGKILL before it finished"},
        {"command ended by a signal, git's words",
         std::make_exception_ptr(core::GitError::commandFailed("git x", 143, "start: ok")),
         "git terminó por la señal SIGTERM antes de acabar", "git was ended by the signal SIGTERM before it finished"},
        {"git's usage code is no signal", std::make_exception_ptr(core::GitError::commandFailed("git x", 129, "usage")),
         "usage", "usage"},
        {"command failed, only a line break", std::make_exception_ptr(core::GitError::commandFailed("git x", 1, "\n")),
         "\n", "\n"},
        {"command failed, several lines",
         std::make_exception_ptr(core::GitError::commandFailed("git x", 128, "a\nb")), "a\nb", "a\nb"},
        {"invalid output", std::make_exception_ptr(core::GitError::invalidOutput("salida rara")), "salida rara",
         "salida rara"},
        {"invalid argument", std::make_exception_ptr(core::GitError::invalidArgument("Nombre de rama inválido: x")),
         "Nombre de rama inválido: x", "Nombre de rama inválido: x"},
        {"refusal with an English twin",
         std::make_exception_ptr(core::GitError::invalidArgument("Remoto inválido: o", "Invalid remote: o")),
         "Remoto inválido: o", "Invalid remote: o"},
        {"output that cannot be read, with an English twin",
         std::make_exception_ptr(core::GitError::invalidOutput("registro ilegible", "unreadable record")),
         "registro ilegible", "unreadable record"},
        {"not a repository", std::make_exception_ptr(core::GitError::notARepository("/tmp/x")),
         "/tmp/x no es un repositorio git", "/tmp/x is not a git repository"},
        {"git not found", std::make_exception_ptr(core::GitError::gitNotFound()), "No se encontró git",
         "git was not found"},
        // A git that is there but fails at once is said with its words.
        {"a git that fails",
         std::make_exception_ptr(core::GitError::gitFailing("/usr/bin/git", "fatal: bad config line 1 in file /h/c")),
         "git (/usr/bin/git) falla nada más arrancar: fatal: bad config line 1 in file /h/c",
         "git (/usr/bin/git) fails as soon as it starts: fatal: bad config line 1 in file /h/c"},
        {"a git that fails without a word",
         std::make_exception_ptr(core::GitError::gitFailingSilently("/usr/bin/git", 3)),
         "git (/usr/bin/git) falla nada más arrancar: código de salida 3",
         "git (/usr/bin/git) fails as soon as it starts: exit 3"},
        {"a git folder", std::make_exception_ptr(core::GitError::noWorkingTree("/srv/r.git")),
         "/srv/r.git es una carpeta de git sin árbol de trabajo", "/srv/r.git is a git folder without a working tree"},
        {"spawn failed", std::make_exception_ptr(core::ProcessError::spawnFailed(2)),
         "No se pudo ejecutar el proceso (errno 2)", "The process could not be started (errno 2)"},
        // The keeper of writing gits is named with the place it was looked for.
        {"keeper missing", std::make_exception_ptr(core::ProcessError::keeperNotRun(2, "/opt/t/tarv-keeper")),
         "No se encontró el programa auxiliar tarv-keeper junto a tarv (/opt/t/tarv-keeper): sin él no se puede "
         "escribir en el repositorio.",
         "The helper program tarv-keeper was not found beside tarv (/opt/t/tarv-keeper): writes to the repository "
         "cannot run without it."},
        {"keeper not executable", std::make_exception_ptr(core::ProcessError::keeperNotRun(13, "/opt/t/tarv-keeper")),
         "No se pudo ejecutar el programa auxiliar tarv-keeper (/opt/t/tarv-keeper, errno 13): sin él no se puede "
         "escribir en el repositorio.",
         "The helper program tarv-keeper could not be run (/opt/t/tarv-keeper, errno 13): writes to the repository "
         "cannot run without it."},
        {"timed out", std::make_exception_ptr(core::ProcessError::timedOut()),
         "La operación tardó demasiado y se canceló.", "The operation took too long and was cancelled."},
        {"cancelled", std::make_exception_ptr(core::ProcessError::cancelled()), "Operación cancelada",
         "Operation cancelled"},
        {"a git that outlived SIGKILL", std::make_exception_ptr(core::ProcessError::abandoned(4242)),
         "git (proceso 4242) no se detuvo al forzar su cierre (SIGKILL). Tarv dejó de esperarlo; el repositorio "
         "sigue ocupado hasta que termine.",
         "git (process 4242) did not stop when it was forced to end (SIGKILL). Tarv stopped waiting for it; the "
         "repository stays in use until it ends."},
        {"unfinished discard", std::make_exception_ptr(core::UnfinishedDiscard("refs/tarv/x", std::make_exception_ptr(core::GitError::gitNotFound()))),
         "No se encontró git", "git was not found"},
        // The program's other errors are said by their texts.
        {"hosting error", std::make_exception_ptr(core::HostingError::network("offline")),
         core::Text::hostingNetwork("offline").spanish(), core::Text::hostingNetwork("offline").english()},
        {"keychain", std::make_exception_ptr(core::SecretStoreError::writeFailed("denied")),
         "El llavero no guardó el secreto: denied", "The keychain did not store the secret: denied"},
        {"keymap file", std::make_exception_ptr(core::ConfigurationError::malformed("/c/keymap.json")),
         core::Text::keymapMalformed("/c/keymap.json").spanish(), core::Text::keymapMalformed("/c/keymap.json").english()},
        {"remote failure", std::make_exception_ptr(core::RemoteFailure::noUpstream()),
         core::Text::remoteFailure(core::RemoteFailure::noUpstream()).spanish(),
         core::Text::remoteFailure(core::RemoteFailure::noUpstream()).english()},
        {"desktop service", std::make_exception_ptr(core::PlatformError::noClipboardTool()),
         core::Text::clipboardToolMissing().spanish(), core::Text::clipboardToolMissing().english()},
        {"plain exception", std::make_exception_ptr(std::runtime_error("disk full")), "disk full", "disk full"},
        {"not an exception", std::make_exception_ptr(42), "Error desconocido", "Unknown error"},
        {"nothing", std::exception_ptr(), "Error desconocido", "Unknown error"},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(ErrorText::describe(row.error, core::Language::es), row.spanish) << row.name;
        EXPECT_EQ(ErrorText::describe(row.error, core::Language::en), row.english) << row.name;
    }
}

// Every case of the error `Error` throws, its payloads empty.
template <class Error>
std::vector<std::pair<std::string, std::exception_ptr>> everyCase() {
    using Value = typename Error::Value;
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::vector<std::pair<std::string, std::exception_ptr>> cases;
        (cases.emplace_back(Error(Value(std::variant_alternative_t<I, Value>{})).what(),
                            std::make_exception_ptr(Error(Value(std::variant_alternative_t<I, Value>{})))),
         ...);
        return cases;
    }(std::make_index_sequence<std::variant_size_v<Value>>{});
}

// No failure is ever shown by the name of its type or case: every case of
// every error the program throws goes through the one describer, in both
// languages, and comes out in words.
TEST(ErrorTextTests, NoErrorIsShownByTheNameOfItsTypeOrCase) {
    auto cases = everyCase<core::GitError>();
    for (auto more : {everyCase<core::ProcessError>(), everyCase<core::HostingError>(),
                      everyCase<core::RemoteFailure>(), everyCase<core::SecretStoreError>(),
                      everyCase<core::ConfigurationError>(), everyCase<core::PlatformError>()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    const auto cause = std::make_exception_ptr(core::ProcessError::timedOut());
    cases.emplace_back("BranchNotDeleted", std::make_exception_ptr(core::BranchNotDeleted("topic", std::nullopt)));
    cases.emplace_back("UnfinishedDiscard", std::make_exception_ptr(core::UnfinishedDiscard("refs/tarv/x", cause)));
    cases.emplace_back("RestoreKeptEdits", std::make_exception_ptr(core::RestoreKeptEdits("refs/tarv/y", cause)));
    cases.emplace_back("RestoreNotStarted", std::make_exception_ptr(core::RestoreNotStarted(cause)));
    cases.emplace_back("WriteWarnings", std::make_exception_ptr(core::WriteWarnings("git x", "warning: w")));
    std::vector<std::string> names{"GitError",   "ProcessError",      "HostingError",       "RemoteFailure",
                                   "SecretStoreError", "ConfigurationError", "PlatformError", "BranchNotDeleted",
                                   "UnfinishedDiscard", "RestoreKeptEdits", "RestoreNotStarted", "WriteWarnings", "::",
                                   "restore failed before"};
    for (const auto& [what, error] : cases) {
        names.push_back(what);
        // A case name is written in lower camel case ("commandFailed").
        const std::string caseName = what.substr(what.find('.') + 1);
        if (std::any_of(caseName.begin(), caseName.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            names.push_back(caseName);
        }
    }
    for (const auto& [what, error] : cases) {
        for (const auto language : {core::Language::es, core::Language::en}) {
            const std::string said = ErrorText::describe(error, language);
            for (const auto& name : names) EXPECT_EQ(said.find(name), std::string::npos) << what << ": " << said;
        }
    }
}

TEST(ErrorTextTests, JobsDescribeInTheLanguageSetAtStartUp) {
    const auto empty = std::make_exception_ptr(core::GitError::commandFailed("git x", 1, ""));
    EXPECT_EQ(ErrorText::describe(empty), "git terminó con error");
    ErrorText::useLanguage(core::Language::en);
    EXPECT_EQ(ErrorText::describe(empty), "git ended with an error");
    EXPECT_EQ(ErrorText::describe(*std::make_unique<core::GitError>(core::GitError::gitNotFound())),
              "git was not found");
    ErrorText::useLanguage(core::Language::es);
    EXPECT_EQ(ErrorText::describe(empty), "git terminó con error");
}

TEST(ErrorTextTests, DescribesAnErrorCaughtByItsBaseClass) {
    const std::exception& error = core::GitError::notARepository("/a");
    EXPECT_EQ(ErrorText::describe(error), "/a no es un repositorio git");
}

}  // namespace
}  // namespace tarv::features

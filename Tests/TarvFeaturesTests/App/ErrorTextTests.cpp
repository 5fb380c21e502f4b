/*
 * Checks that ErrorText::describe turns any thrown error into words for the user, in Spanish or
 * English, and never shows type names, case names or a library's own wording. A table test sends
 * each exception_ptr through describe in both languages and compares it with the expected text.
 * Two sweep tests build errors mechanically: one case per variant alternative of each core error
 * type, and a spread of standard, filesystem and JSON exceptions. Both then search the output for
 * forbidden fragments. The language-free describe reads a process-wide language set by
 * useLanguage; the test that changes it puts Spanish back before it returns, because the
 * base-class test expects Spanish.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <errno.h>

#include <algorithm>
#include <exception>
#include <future>
#include <optional>
#include <filesystem>
#include <new>
#include <system_error>
#include <utility>
#include <variant>
#include <vector>
#include <memory>
#include <stdexcept>
#include <string>

#include "TarvCore/Concurrency/CancellationError.hpp"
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
#include "Support/SpanishRegister.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvFeatures/App/LibraryErrorText.hpp"

namespace tarv::features {
namespace {

// Builds the filesystem_error that std::filesystem would throw for one path, with `error` as a
// generic-category errno. The describer picks its phrase from both parts: the `what` text gives
// the operation and the errno gives the reason. For example, ("read file", "/r/.gitignore",
// EISDIR) is expected to read "Could not read the file /r/.gitignore: it is a folder".
std::exception_ptr fileError(const char* what, const char* path, int error) {
    // make_exception_ptr stores a copy of the exception, so the pointer stays valid after this
    // temporary is gone.
    return std::make_exception_ptr(
        std::filesystem::filesystem_error(what, path, std::error_code(error, std::generic_category())));
}

// What the JSON library throws when `use` fails.
std::exception_ptr jsonError(void (*use)()) {
    // Runs `use` and keeps whatever it throws, whatever its type, as the JSON library's own
    // exception object.
    try {
        use();
    } catch (...) {
        return std::current_exception();
    }
    // If `use` does not throw, a non-fatal failure is recorded and a null pointer is returned.
    // Describe maps a null pointer to "Unknown error", so the row's expected text then fails as
    // well.
    ADD_FAILURE() << "no JSON error";
    return {};
}

// One table case: `name` labels failures, `error` may be null, and each language has its own
// expected text.
struct Row {
    const char* name;
    std::exception_ptr error;
    std::string spanish;
    std::string english;
};

// Each row is described twice, once per language, so a case translated in only one language still
// fails.
TEST(ErrorTextTests, DescribesEachCaseInTheInterfaceLanguage) {
    // Exit codes 137, 143 and 139 are expected as SIGKILL, SIGTERM and SIGSEGV, which is 128 plus
    // the signal's number. Code 129 is expected to show git's output, so not every code above 128
    // counts as a signal. Rows built from core::Text check which text each error is sent to, not
    // its wording. The two EINVAL rows differ only by operation: "read file" gives "not a regular
    // file" and "write file" gives "name not valid". The EHOSTDOWN row expects the raw number 112
    // in its text.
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
        // A git a signal ended at start is said so, with the signal's name,
        // whether or not it wrote something first.
        {"a git a signal ended at start",
         std::make_exception_ptr(core::GitError::gitFailingSilently("/usr/bin/git", 139)),
         "git (/usr/bin/git) falla nada más arrancar: terminó por la señal SIGSEGV",
         "git (/usr/bin/git) fails as soon as it starts: it was ended by the signal SIGSEGV"},
        {"a git a signal ended at start after a half line",
         std::make_exception_ptr(core::GitError(core::GitError::GitNotFound{"/usr/bin/git", "loading conf", 137})),
         "git (/usr/bin/git) falla nada más arrancar: terminó por la señal SIGKILL",
         "git (/usr/bin/git) fails as soon as it starts: it was ended by the signal SIGKILL"},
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
        {"cancelled by its stop", std::make_exception_ptr(core::CancellationError()), "Operación cancelada",
         "Operation cancelled"},
        // A library's failure is said in the program's words: what failed,
        // where, and why.
        {"a file that is a folder", fileError("read file", "/r/.gitignore", EISDIR),
         "No se pudo leer el archivo /r/.gitignore: es una carpeta",
         "Could not read the file /r/.gitignore: it is a folder"},
        {"a link refused", fileError("read file", "/r/l", ELOOP), "No se sigue un enlace simbólico: /r/l",
         "Not following a symbolic link: /r/l"},
        {"a write to a full disk", fileError("write file", "/r/a", ENOSPC),
         "No se pudo escribir el archivo /r/a: no queda espacio en el disco",
         "Could not write the file /r/a: the disk is full"},
        {"a folder on a read-only file system", fileError("create folder", "/s/tarv", EROFS),
         "No se pudo crear la carpeta /s/tarv: el sistema de archivos es de solo lectura",
         "Could not create the folder /s/tarv: the file system is read-only"},
        {"a reader refusing a pipe", fileError("read file", "/r/p", EINVAL),
         "No se pudo leer el archivo /r/p: no es un archivo normal",
         "Could not read the file /r/p: it is not a regular file"},
        {"a name with a slash", fileError("write file", "/r/a/b", EINVAL),
         "No se pudo escribir el archivo /r/a/b: el nombre no es válido aquí",
         "Could not write the file /r/a/b: the name is not valid here"},
        {"the library's own operation", fileError("cannot copy file", "/r/a", EACCES),
         "No se pudo usar el archivo /r/a: falta permiso", "Could not use the file /r/a: permission denied"},
        {"an error number without words", fileError("remove", "/r/a", EHOSTDOWN),
         "No se pudo borrar /r/a: error del sistema 112", "Could not remove /r/a: system error 112"},
        {"a system call", std::make_exception_ptr(std::system_error(EMFILE, std::generic_category(), "eventfd")),
         "El sistema no pudo completar una operación: hay demasiados archivos abiertos",
         "The system could not complete an operation: too many files are open"},
        {"memory", std::make_exception_ptr(std::bad_alloc()), "No hay memoria suficiente para terminar la operación.",
         "There is not enough memory to finish the operation."},
        {"JSON that is not JSON", jsonError([] { [[maybe_unused]] const auto parsed = nlohmann::json::parse("{"); }),
         "No se pudo leer el JSON de un archivo o de una respuesta: no es JSON válido.",
         "A file's or an answer's JSON could not be read: it is not valid JSON."},
        {"JSON of another shape", jsonError([] { (void)nlohmann::json::parse("[1]").get<std::string>(); }),
         "No se pudo leer el JSON de un archivo o de una respuesta: falta un valor o no es del tipo esperado.",
         "A file's or an answer's JSON could not be read: a value is missing or of the wrong kind."},
        {"JSON with a text that is not UTF-8", jsonError([] { (void)nlohmann::json("\xFF").dump(); }),
         "No se pudo escribir un JSON: un texto de dentro no es UTF-8 válido.",
         "Some JSON could not be written: a text in it is not valid UTF-8."},
        {"plain exception", std::make_exception_ptr(std::runtime_error("disk full")),
         "Un error interno inesperado detuvo la operación.", "An unexpected internal error stopped the operation."},
        {"not an exception", std::make_exception_ptr(42), "Error desconocido", "Unknown error"},
        {"nothing", std::exception_ptr(), "Error desconocido", "Unknown error"},
    };
    // Streaming row.name labels each failed expectation with its case.
    for (const auto& row : rows) {
        EXPECT_EQ(ErrorText::describe(row.error, core::Language::es), row.spanish) << row.name;
        EXPECT_EQ(ErrorText::describe(row.error, core::Language::en), row.english) << row.name;
    }
}

// Every case of the error `Error` throws, its payloads empty.
template <class Error>
std::vector<std::pair<std::string, std::exception_ptr>> everyCase() {
    using Value = typename Error::Value;
    // An immediately invoked template lambda over the indices 0 to N-1, where N is the number of
    // alternatives in Error::Value. The fold expression emplaces one pair per alternative, in
    // variant order. Each pair holds the what() of an Error built from a default-constructed
    // alternative, plus an exception_ptr to an equal error. Every alternative must therefore be
    // default-constructible, and Error must be constructible from Value.
    return []<std::size_t... I>(std::index_sequence<I...>) {
        std::vector<std::pair<std::string, std::exception_ptr>> cases;
        (cases.emplace_back(Error(Value(std::variant_alternative_t<I, Value>{})).what(),
                            std::make_exception_ptr(Error(Value(std::variant_alternative_t<I, Value>{})))),
         ...);
        // With three alternatives the result holds three pairs, with what() used as each case's
        // label.
        return cases;
    }(std::make_index_sequence<std::variant_size_v<Value>>{});
}

// No failure is ever shown by the name of its type or case: every case of
// every error the program throws goes through the one describer, in both
// languages, and comes out in words.
TEST(ErrorTextTests, NoErrorIsShownByTheNameOfItsTypeOrCase) {
    // Starts from the GitError cases and appends the cases of every other error type that has a
    // Value variant.
    auto cases = everyCase<core::GitError>();
    // `more` is taken by value from the initializer list, so each vector is copied before its
    // elements are inserted.
    for (auto more : {everyCase<core::ProcessError>(), everyCase<core::HostingError>(),
                      everyCase<core::RemoteFailure>(), everyCase<core::SecretStoreError>(),
                      everyCase<core::ConfigurationError>(), everyCase<core::PlatformError>()}) {
        cases.insert(cases.end(), more.begin(), more.end());
    }
    // One shared timeout cause lets the wrapper errors below embed a nested error. Their text may
    // include the cause's description, but still none of the forbidden names.
    const auto cause = std::make_exception_ptr(core::ProcessError::timedOut());
    // These errors have no Value variant, so each one is added by hand with its type name as its
    // label.
    cases.emplace_back("BranchNotDeleted", std::make_exception_ptr(core::BranchNotDeleted("topic", std::nullopt)));
    cases.emplace_back("UnfinishedDiscard", std::make_exception_ptr(core::UnfinishedDiscard("refs/tarv/x", cause)));
    cases.emplace_back("RestoreKeptEdits", std::make_exception_ptr(core::RestoreKeptEdits("refs/tarv/y", cause)));
    cases.emplace_back("RestoreNotStarted", std::make_exception_ptr(core::RestoreNotStarted(cause)));
    cases.emplace_back("WriteWarnings", std::make_exception_ptr(core::WriteWarnings("git x", "warning: w")));
    cases.emplace_back("CancellationError", std::make_exception_ptr(core::CancellationError()));
    // Fragments that must never appear: type names, "::" from qualified names, and fixed phrases.
    // Each case's what() and case name are appended below.
    std::vector<std::string> names{"GitError",   "ProcessError",      "HostingError",       "RemoteFailure",
                                   "SecretStoreError", "ConfigurationError", "PlatformError", "BranchNotDeleted",
                                   "UnfinishedDiscard", "RestoreKeptEdits", "RestoreNotStarted", "WriteWarnings", "::",
                                   "restore failed before", "CancellationError"};
    // Every what() is forbidden, so a text that carries any case's raw what() fails for every
    // case.
    for (const auto& [what, error] : cases) {
        names.push_back(what);
        // A case name is written in lower camel case ("commandFailed").
        const std::string caseName = what.substr(what.find('.') + 1);
        // Only names with an uppercase letter are banned, like "commandFailed". An all-lowercase
        // name could be an ordinary word in a real message, so it is not banned.
        if (std::any_of(caseName.begin(), caseName.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) {
            names.push_back(caseName);
        }
    }
    // Describes every case in both languages and checks each forbidden fragment against the
    // result.
    for (const auto& [what, error] : cases) {
        for (const auto language : {core::Language::es, core::Language::en}) {
            const std::string said = ErrorText::describe(error, language);
            for (const auto& name : names) EXPECT_EQ(said.find(name), std::string::npos) << what << ": " << said;
        }
    }
}

// No failure a library throws is shown in the library's words: its
// message, its type's name and the system's English reason for an error
// number stay out of what the user reads, in both languages.
TEST(ErrorTextTests, NoLibrarysOwnWordingIsShown) {
    // One library exception together with the English reason the system gives for its errno. That
    // reason must not reach the user.
    struct LibraryCase {
        const char* name;
        std::exception_ptr error;
        std::string reason;  // the system's own words for its error number, if any
    };
    // generic_category().message gives the library's English wording for an errno; this is what
    // the describer must replace.
    const auto reasonOf = [](int error) { return std::generic_category().message(error); };
    std::vector<LibraryCase> cases;
    // Fourteen errnos, each in two forms: an operation phrased the way the program phrases it, and
    // a library's own operation string. That makes 28 cases.
    for (const int error : {EISDIR, ENOENT, EACCES, EPERM, ENOSPC, EROFS, ELOOP, ENOTDIR, EEXIST, ENOTEMPTY, EIO,
                            EFBIG, EINVAL, EHOSTDOWN}) {
        cases.push_back({"read file", fileError("read file", "/r/.gitignore", error), reasonOf(error)});
        cases.push_back({"library operation", fileError("cannot create directory", "/r/d", error), reasonOf(error)});
    }
    // filesystem_error also comes in a two-path form and a no-path form; the describer must cope
    // with both.
    cases.push_back({"two paths", std::make_exception_ptr(std::filesystem::filesystem_error(
                                      "cannot rename", "/r/a", "/r/b", std::make_error_code(std::errc::file_exists))),
                     reasonOf(EEXIST)});
    cases.push_back({"no path", std::make_exception_ptr(std::filesystem::filesystem_error(
                                    "directory iterator", std::make_error_code(std::errc::permission_denied))),
                     reasonOf(EACCES)});
    cases.push_back({"system call",
                     std::make_exception_ptr(std::system_error(EAGAIN, std::system_category(), "std::thread")),
                     reasonOf(EAGAIN)});
    // A future error code is no errno, so it has no system reason to ban.
    cases.push_back({"another category",
                     std::make_exception_ptr(std::system_error(std::make_error_code(std::future_errc::no_state))),
                     ""});
    // The exceptions from here on carry no errno. For them only what() and the fixed fragments are
    // checked.
    cases.push_back({"memory", std::make_exception_ptr(std::bad_alloc()), ""});
    cases.push_back({"array size", std::make_exception_ptr(std::bad_array_new_length()), ""});
    // Each JSON case makes the library throw one of its own exception kinds: parse, type, missing
    // key and text encoding.
    cases.push_back({"json parse", jsonError([] {
                         [[maybe_unused]] const auto parsed = nlohmann::json::parse("{\"a\": tru");
                     }),
                     ""});
    cases.push_back({"json type", jsonError([] { (void)nlohmann::json::parse("{}").get<int>(); }), ""});
    cases.push_back({"json missing key", jsonError([] { (void)nlohmann::json::parse("{}").at("version"); }), ""});
    cases.push_back({"json utf-8", jsonError([] { (void)nlohmann::json("a\xC3").dump(); }), ""});
    cases.push_back({"runtime error", std::make_exception_ptr(std::runtime_error("basic_string::_M_create")), ""});
    cases.push_back({"out of range", std::make_exception_ptr(std::out_of_range("DiffLines::at")), ""});
    cases.push_back({"bad variant", std::make_exception_ptr(std::bad_variant_access()), ""});
    cases.push_back({"bad optional", std::make_exception_ptr(std::bad_optional_access()), ""});
    cases.push_back({"bare exception", std::make_exception_ptr(std::exception()), ""});
    // Rethrows to read the exception's own what(). Every case derives from std::exception. If one
    // did not, `own` would stay empty, and find("") returns 0, so the check would fail for every
    // text.
    for (const auto& c : cases) {
        std::string own;
        try {
            std::rethrow_exception(c.error);
        } catch (const std::exception& thrown) {
            own = thrown.what();
        }
        for (const auto language : {core::Language::es, core::Language::en}) {
            const std::string said = ErrorText::describe(c.error, language);
            // An empty text would pass every absence check below, so emptiness is checked on its
            // own.
            EXPECT_FALSE(said.empty()) << c.name;
            for (const std::string& word : {std::string("filesystem error"), std::string("std::"),
                                            std::string("bad_"), std::string("[json.exception"), std::string("::"),
                                            std::string("exception"), own}) {
                EXPECT_EQ(said.find(word), std::string::npos) << c.name << ": " << said;
            }
            // Skipped when there is no reason, because an empty string is found at position 0 and
            // would always fail.
            if (!c.reason.empty()) {
                EXPECT_EQ(said.find(c.reason), std::string::npos) << c.name << ": " << said;
            }
        }
    }
}

// The reasons of failed system calls speak to the user as "tú" too ("vuelve
// a intentarlo").
TEST(ErrorTextTests, SystemReasonsUseTheInformalRegister) {
    // Sweeps errno 0 to 139, including numbers with no known reason. formalWordIn returns an empty
    // string when the text has no formal-register word.
    for (int error = 0; error < 140; ++error) {
        const std::string said = LibraryErrorText::reason(error, core::Language::es);
        EXPECT_EQ(testing::formalWordIn(said), "") << error << ": " << said;
    }
    // A fixed sample that pins the informal wording of one reason.
    EXPECT_EQ(LibraryErrorText::reason(EAGAIN, core::Language::es), "está ocupado; vuelve a intentarlo");
}

// The language-free describe uses the process-wide language, which is Spanish here at the start.
// The test ends by setting Spanish again so that later tests still read Spanish.
TEST(ErrorTextTests, JobsDescribeInTheLanguageSetAtStartUp) {
    const auto empty = std::make_exception_ptr(core::GitError::commandFailed("git x", 1, ""));
    EXPECT_EQ(ErrorText::describe(empty), "git terminó con error");
    ErrorText::useLanguage(core::Language::en);
    EXPECT_EQ(ErrorText::describe(empty), "git ended with an error");
    // The overload taking a std::exception reference follows the same language setting as the
    // exception_ptr overload.
    EXPECT_EQ(ErrorText::describe(*std::make_unique<core::GitError>(core::GitError::gitNotFound())),
              "git was not found");
    ErrorText::useLanguage(core::Language::es);
    EXPECT_EQ(ErrorText::describe(empty), "git terminó con error");
}

// Binding the temporary to a const reference extends its life to the end of the test. Describe
// must recognise the GitError through its std::exception base to produce the repository text.
TEST(ErrorTextTests, DescribesAnErrorCaughtByItsBaseClass) {
    const std::exception& error = core::GitError::notARepository("/a");
    EXPECT_EQ(ErrorText::describe(error), "/a no es un repositorio git");
}

}  // namespace
}  // namespace tarv::features

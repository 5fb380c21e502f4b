/*
 * Turns exceptions into one-line messages for the user, in Spanish or English. describe tries the
 * known error types in turn by dynamic_cast. Git and process failures are worded by visiting their
 * variant cases. Errors that have interface texts go through textOf. Wrapper errors are described
 * by their cause, and anything left falls to LibraryErrorText. The language comes from a shared
 * atomic that useLanguage sets, unless a caller passes one. The exception_ptr overloads rethrow
 * the exception to reach the same path.
 */
#include "TarvFeatures/App/ErrorText.hpp"

#include <errno.h>
#include <string.h>

#include <atomic>
#include <optional>
#include <string>
#include <type_traits>
#include <variant>

#include "TarvCore/Concurrency/CancellationError.hpp"
#include "TarvCore/Errors/BranchNotDeleted.hpp"
#include "TarvCore/Errors/ConfigurationError.hpp"
#include "TarvCore/Errors/EndingSignal.hpp"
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
#include "TarvFeatures/App/LibraryErrorText.hpp"

namespace tarv::features::ErrorText {

namespace {

// Spanish until useLanguage is called; atomic so that useLanguage's store and the loads in
// describe may happen on different threads without a data race.
std::atomic<core::Language> interfaceLanguage{core::Language::es};

// The Spanish text, or the English one.
std::string in(core::Language language, const char* spanish, const char* english) {
    // Any language other than es gets the English words, so en and any later language both read
    // English.
    return language == core::Language::es ? spanish : english;
}

// A git ended by a signal, said in words with the signal's name. What git
// printed is not shown: a git cut short by a signal leaves its output cut
// short too, a hook's chatter or a half line, which reads as the cause.
std::string endedBySignal(int signal, core::Language language) {
    return in(language, "git terminó por la señal ", "git was ended by the signal ") + core::signalName(signal) +
           in(language, " antes de acabar", " before it finished");
}

}  // namespace

std::string failingGitWords(const core::GitError::GitNotFound& failure, core::Language language) {
    // With no exit code there is nothing to decode, and the said words are returned as they are,
    // even if empty.
    if (!failure.exitCode) return failure.said;
    // A signal is named as the signal, before any words it cut short.
    if (const auto signal = core::endingSignal(*failure.exitCode)) {
        return in(language, "terminó por la señal ", "it was ended by the signal ") + core::signalName(*signal);
    }
    if (!failure.said.empty()) return failure.said;
    // Last resort when there is no signal and no words: a code N reads "exit N" in English.
    return in(language, "código de salida ", "exit ") + std::to_string(*failure.exitCode);
}

namespace {

std::string describeGit(const core::GitError& error, core::Language language) {
    return std::visit(
        [language](const auto& failure) -> std::string {
            using Case = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<Case, core::GitError::CommandFailed>) {
                // A signal, when the failure's status encodes one, wins over stderr, so a
                // cut-short stderr is never shown as the cause.
                if (const auto signal = core::endingSignal(failure)) return endedBySignal(*signal, language);
                // An empty stderr gets a generic line, so the message is never blank.
                return failure.stderr.empty() ? in(language, "git terminó con error", "git ended with an error")
                                              : failure.stderr;
            } else if constexpr (std::is_same_v<Case, core::GitError::InvalidOutput> ||
                                 std::is_same_v<Case, core::GitError::InvalidArgument>) {
                // The English wording is used only when English is asked for and the error carries
                // one; otherwise the primary message is shown, even in English mode.
                const bool english = language == core::Language::en && !failure.englishMessage.empty();
                return english ? failure.englishMessage : failure.message;
            } else if constexpr (std::is_same_v<Case, core::GitError::NotARepository>) {
                return failure.path + in(language, " no es un repositorio git", " is not a git repository");
            } else if constexpr (std::is_same_v<Case, core::GitError::FolderGone>) {
                return in(language, "La carpeta ", "The folder ") + failure.path +
                       in(language, " ya no existe", " no longer exists");
            } else if constexpr (std::is_same_v<Case, core::GitError::NoWorkingTree>) {
                // The wording comes from the shared interface text, rendered in the requested
                // language rather than built here.
                return core::Text::gitFolderWithoutWorkingTree(failure.path).render(language);
            } else {
                // This last branch gets GitNotFound, the only type failingGitWords takes. An empty
                // path means no git was found at all; otherwise git was found at that path but
                // failed right away, and the reason is added after the colon.
                if (failure.path.empty()) return in(language, "No se encontró git", "git was not found");
                return "git (" + failure.path +
                       in(language, ") falla nada más arrancar: ", ") fails as soon as it starts: ") +
                       failingGitWords(failure, language);
            }
        },
        error.value);
}

// The keeper every writing git runs under is missing (or cannot be run):
// no write can run until it is back beside tarv.
std::string keeperNotRun(const core::ProcessError::SpawnFailed& failure, core::Language language) {
    // ENOENT means the keeper is not there at all and gets its own wording; any other errno is
    // shown by number beside the keeper's path.
    if (failure.errorNumber == ENOENT) {
        return in(language, "No se encontró el programa auxiliar tarv-keeper junto a tarv (",
                  "The helper program tarv-keeper was not found beside tarv (") +
               failure.keeper +
               in(language, "): sin él no se puede escribir en el repositorio.",
                  "): writes to the repository cannot run without it.");
    }
    return in(language, "No se pudo ejecutar el programa auxiliar tarv-keeper (",
              "The helper program tarv-keeper could not be run (") +
           failure.keeper + ", errno " + std::to_string(failure.errorNumber) +
           in(language, "): sin él no se puede escribir en el repositorio.",
              "): writes to the repository cannot run without it.");
}

std::string describeProcess(const core::ProcessError& error, core::Language language) {
    return std::visit(
        [language](const auto& failure) -> std::string {
            using Case = std::decay_t<decltype(failure)>;
            if constexpr (std::is_same_v<Case, core::ProcessError::SpawnFailed>) {
                // A non-empty keeper marks a failure to start the keeper itself; otherwise the
                // plain process failed to start and only its errno is given.
                if (!failure.keeper.empty()) return keeperNotRun(failure, language);
                return in(language, "No se pudo ejecutar el proceso (errno ",
                          "The process could not be started (errno ") +
                       std::to_string(failure.errorNumber) + ")";
            } else if constexpr (std::is_same_v<Case, core::ProcessError::TimedOut>) {
                return in(language, "La operación tardó demasiado y se canceló.",
                          "The operation took too long and was cancelled.");
            } else if constexpr (std::is_same_v<Case, core::ProcessError::Abandoned>) {
                // The pid is shown so the user can tell which git still holds the repository.
                return in(language, "git (proceso ", "git (process ") + std::to_string(failure.pid) +
                       in(language,
                          ") no se detuvo al forzar su cierre (SIGKILL). Tarv dejó de esperarlo; el repositorio "
                          "sigue ocupado hasta que termine.",
                          ") did not stop when it was forced to end (SIGKILL). Tarv stopped waiting for it; the "
                          "repository stays in use until it ends.");
            } else {
                // Every remaining ProcessError case is worded as a cancellation.
                return in(language, "Operación cancelada", "Operation cancelled");
            }
        },
        error.value);
}

std::string unknown(core::Language language) { return in(language, "Error desconocido", "Unknown error"); }

struct HostingWords {
    using E = core::HostingError;
    using Text = core::Text;
    Text operator()(const E::Network& e) const { return Text::hostingNetwork(e.message); }
    Text operator()(const E::Forbidden& e) const { return Text::hostingForbidden(e.message); }
    Text operator()(const E::Http& e) const { return Text::hostingHTTP(e.status, e.message); }
    Text operator()(const E::Unauthorized&) const { return Text::hostingUnauthorized(); }
    Text operator()(const E::DeviceFlowDisabled&) const { return Text::hostingDeviceFlowDisabled(); }
    Text operator()(const E::NotFound&) const { return Text::hostingNotFound(); }
    Text operator()(const E::RateLimited&) const { return Text::hostingRateLimited(); }
    Text operator()(const E::InvalidResponse&) const { return Text::hostingInvalidResponse(); }
};

struct PlatformWords {
    using E = core::PlatformError;
    using Text = core::Text;
    Text operator()(const E::NoClipboardTool&) const { return Text::clipboardToolMissing(); }
    Text operator()(const E::ToolFailed& e) const { return Text::raw(e.tool + ": " + e.message); }
    Text operator()(const E::NoDesktop&) const { return Text::openInEditorNoDesktop(); }
    Text operator()(const E::NoOpener&) const { return Text::openInEditorNoOpener(); }
};

// The errors whose words are texts of the interface.
std::optional<core::Text> textOf(const std::exception& error) {
    // Hosting and platform errors reuse the public text overloads below, so describe and direct
    // callers of text word them the same.
    if (const auto* hosting = dynamic_cast<const core::HostingError*>(&error)) return text(*hosting);
    if (const auto* platform = dynamic_cast<const core::PlatformError*>(&error)) return text(*platform);
    if (const auto* remote = dynamic_cast<const core::RemoteFailure*>(&error)) return core::Text::remoteFailure(*remote);
    if (const auto* secret = dynamic_cast<const core::SecretStoreError*>(&error)) {
        return core::Text::secretNotStored(std::get<core::SecretStoreError::WriteFailed>(secret->value).message);
    }
    if (const auto* config = dynamic_cast<const core::ConfigurationError*>(&error)) {
        return core::Text::keymapMalformed(std::get<core::ConfigurationError::Malformed>(config->value).path);
    }
    if (const auto* refused = dynamic_cast<const core::BranchNotDeleted*>(&error)) {
        // When the branch it was not merged into is known, the text names both branches; otherwise
        // the branch is reported as moved instead of deleted.
        return refused->unmergedInto ? core::Text::branchNotFullyMerged(refused->branch, *refused->unmergedInto)
                                     : core::Text::branchMovedNotDeleted(refused->branch);
    }
    // nullopt tells describe that none of these types matched, so it keeps trying the wrapper and
    // fallback types.
    return std::nullopt;
}

}  // namespace

// std::visit needs an overload in HostingWords for every HostingError case, so adding a case
// without its words does not compile; the same holds for PlatformWords below.
core::Text text(const core::HostingError& error) { return std::visit(HostingWords{}, error.value); }

core::Text text(const core::PlatformError& error) { return std::visit(PlatformWords{}, error.value); }

// Changes the language of every later describe call that passes none, whatever thread it runs on.
void useLanguage(core::Language language) { interfaceLanguage.store(language); }

core::Language language() { return interfaceLanguage.load(); }

std::string describe(const std::exception& error) { return describe(error, language()); }

std::string describe(const std::exception_ptr& error) { return describe(error, language()); }

// Types are tried in order and the first match returns. LibraryErrorText is tried last, so it sees
// only errors none of these types claim.
std::string describe(const std::exception& error, core::Language language) {
    if (const auto* git = dynamic_cast<const core::GitError*>(&error)) return describeGit(*git, language);
    if (const auto* process = dynamic_cast<const core::ProcessError*>(&error)) {
        return describeProcess(*process, language);
    }
    if (const auto words = textOf(error)) return words->render(language);
    if (const auto* discard = dynamic_cast<const core::UnfinishedDiscard*>(&error)) {
        // This and the two wrappers after it are described by their cause, so the user reads the
        // underlying failure rather than the wrapper.
        return describe(discard->cause, language);
    }
    if (const auto* restore = dynamic_cast<const core::RestoreKeptEdits*>(&error)) {
        return describe(restore->cause, language);
    }
    if (const auto* notStarted = dynamic_cast<const core::RestoreNotStarted*>(&error)) {
        return describe(notStarted->cause, language);
    }
    if (const auto* warnings = dynamic_cast<const core::WriteWarnings*>(&error)) {
        // Same rule as InvalidOutput: English only when English is asked for and English words
        // were recorded.
        const bool english = language == core::Language::en && !warnings->englishSaid.empty();
        return english ? warnings->englishSaid : warnings->said;
    }
    // A CancellationError reads the same as ProcessError's cancelled case.
    if (dynamic_cast<const core::CancellationError*>(&error) != nullptr) {
        return in(language, "Operación cancelada", "Operation cancelled");
    }
    return LibraryErrorText::describe(error, language);
}

std::string describe(const std::exception_ptr& error, core::Language language) {
    // A null exception_ptr holds nothing to read, so it is worded as an unknown error.
    if (!error) return unknown(language);
    try {
        // Rethrowing is how the exception behind the pointer is reached. Anything not derived from
        // std::exception falls to the catch-all and reads as unknown.
        std::rethrow_exception(error);
    } catch (const std::exception& thrown) {
        return describe(thrown, language);
    } catch (...) {
        return unknown(language);
    }
}

}  // namespace tarv::features::ErrorText

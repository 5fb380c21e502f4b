#pragma once

#include <exception>
#include <string>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Localization/Language.hpp"

namespace tarv::core {
struct HostingError;
struct PlatformError;
struct Text;
}  // namespace tarv::core

namespace tarv::features::ErrorText {

// The one-line message for a failure that no rule classifies more precisely,
// as jobs put it into their failure actions, in `language`: the one place
// where a failure becomes words, so no screen shows the name of an error's
// type or case. Not trimmed (a multi-line standard error stays multi-line):
//   GitError        commandFailed: git's standard error when not empty, else
//                   "git terminó con error" / "git ended with an error";
//                   invalidOutput, invalidArgument: its text (its
//                   English text in English, when it has one);
//                   notARepository: the path followed by " no es un
//                   repositorio git" / " is not a git repository";
//                   gitNotFound: "No se encontró git" / "git was not found";
//                   a git found that failed at once: "git (P) falla nada
//                   más arrancar: " / "git (P) fails as soon as it starts: "
//                   and failingGitWords;
//                   folderGone: "La carpeta P ya no existe" / "The folder P
//                   no longer exists"; noWorkingTree: the text
//                   gitFolderWithoutWorkingTree of its path
//   ProcessError    spawnFailed: "No se pudo ejecutar el proceso (errno N)" /
//                   "The process could not be started (errno N)"; the
//                   keeper of writing gits missing at P: "No se encontró el
//                   programa auxiliar tarv-keeper junto a tarv (P): sin él no
//                   se puede escribir en el repositorio." / "The helper
//                   program tarv-keeper was not found beside tarv (P): writes
//                   to the repository cannot run without it." (not
//                   executable: "…could not be run (P, errno N)…");
//                   timedOut: "La operación tardó demasiado y se canceló." /
//                   "The operation took too long and was cancelled.";
//                   cancelled: "Operación cancelada" / "Operation cancelled"
//   BranchNotDeleted  the text branchNotFullyMerged or
//                   branchMovedNotDeleted of its branch
//   HostingError, PlatformError  their texts (`text` below)
//   RemoteFailure   its text remoteFailure
//   SecretStoreError  the text secretNotStored with the tool's words
//   ConfigurationError  the text keymapMalformed of its file
//   UnfinishedDiscard, RestoreKeptEdits  the failure that stopped them
//   WriteWarnings   git's own lines (the write happened; a job that
//                   reports it as such says so first)
//   CancellationError  as ProcessError's cancelled
//   anything else   a library's failure in the program's words, never its
//                   `what()`: what failed and where (LibraryErrorText); a
//                   thrown value that is no exception at all: "Error
//                   desconocido" / "Unknown error"
std::string describe(const std::exception& error, core::Language language);
// For a failure caught with `catch (...)`: describes what `error` holds.
// An empty pointer counts as an unknown error.
std::string describe(const std::exception_ptr& error, core::Language language);

// The same in the interface's language: the jobs describe their failures
// with these.
std::string describe(const std::exception& error);
std::string describe(const std::exception_ptr& error);

// The text of a failed call to the hosting service, and of a desktop
// service that could not do what was asked.
core::Text text(const core::HostingError& error);
core::Text text(const core::PlatformError& error);

// What a git that failed as soon as it started said: the signal that ended
// it ("terminó por la señal SIGSEGV" / "it was ended by the signal
// SIGSEGV"), else its words, or, when it wrote nothing, its exit status
// ("código de salida N" / "exit N").
std::string failingGitWords(const core::GitError::GitNotFound& failure, core::Language language);

// The interface's language, for the descriptions made by the jobs. The
// program sets it once at start-up, before any job runs; until then it is
// Spanish.
void useLanguage(core::Language language);
core::Language language();

}  // namespace tarv::features::ErrorText

#pragma once

#include <exception>
#include <string>

#include "TarvCore/Localization/Language.hpp"

// The words for a failure that a library threw rather than the program: a
// file or system call that failed, memory that ran out, JSON that could not
// be read, or anything else of the standard library. Never the library's own
// message ("filesystem error: read file: Is a directory [/r/.gitignore]",
// "std::bad_alloc", "[json.exception.parse_error.101] …"): what failed and
// where, in the interface's language.
namespace tarv::features::LibraryErrorText {

// `error` in words, for any exception that is not one of the program's own:
//   std::filesystem::filesystem_error
//                   what the caller was doing and its path, then why:
//                   "No se pudo leer el archivo P: es una carpeta" /
//                   "Could not read the file P: it is a folder"; a symbolic
//                   link refused: "No se sigue un enlace simbólico: P" /
//                   "Not following a symbolic link: P"
//   std::system_error
//                   "El sistema no pudo completar una operación: " /
//                   "The system could not complete an operation: " and why
//   std::bad_alloc  "No hay memoria suficiente para terminar la operación." /
//                   "There is not enough memory to finish the operation."
//   JSON exceptions that it could not be read (or written), and why
//   anything else   "Un error interno inesperado detuvo la operación." /
//                   "An unexpected internal error stopped the operation."
std::string describe(const std::exception& error, core::Language language);

// Why a system call failed, for its error number: "es una carpeta" / "it is
// a folder" for EISDIR, and so for the common ones; "error del sistema N" /
// "system error N" for the others.
std::string reason(int errorNumber, core::Language language);

}  // namespace tarv::features::LibraryErrorText

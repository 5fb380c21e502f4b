/*
 * Turns exceptions thrown by the standard library and the JSON library into sentences in Spanish
 * or English. describe tries the exception's types from most to least specific. A file error gets
 * an operation read from its message, its path and a reason looked up by error number, while other
 * system errors get only the reason. JSON errors are told apart by the kind named in their
 * message. Both lookup tables are scanned in order, the first match wins, and a fixed fallback
 * covers anything unmatched.
 */
#include "TarvFeatures/App/LibraryErrorText.hpp"

#include <errno.h>

#include <filesystem>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>

namespace tarv::features::LibraryErrorText {

namespace {

// Spanish only for Language::es; every other language gets the English words.
std::string in(core::Language language, std::string_view spanish, std::string_view english) {
    return std::string(language == core::Language::es ? spanish : english);
}

struct Words {
    std::string_view spanish;
    std::string_view english;
};

// Pairs an error number with its words; several numbers may share the same words, as EBUSY and
// ETXTBSY do.
struct Reason {
    int errorNumber;
    Words words;
};

// The error numbers a file or system call of the program meets in use.
constexpr Reason reasons[] = {
    {EISDIR, {"es una carpeta", "it is a folder"}},
    {ENOENT, {"no existe", "it does not exist"}},
    {EACCES, {"falta permiso", "permission denied"}},
    {EPERM, {"la operación no está permitida", "the operation is not permitted"}},
    {ENOSPC, {"no queda espacio en el disco", "the disk is full"}},
    {EDQUOT, {"se agotó la cuota de disco", "the disk quota is used up"}},
    {EROFS, {"el sistema de archivos es de solo lectura", "the file system is read-only"}},
    {ELOOP, {"hay un enlace simbólico en medio", "a symbolic link is in the way"}},
    {ENOTDIR, {"una parte de la ruta no es una carpeta", "a part of the path is not a folder"}},
    {EEXIST, {"ya existe", "it already exists"}},
    {ENOTEMPTY, {"la carpeta no está vacía", "the folder is not empty"}},
    {EBUSY, {"está en uso", "it is in use"}},
    {ETXTBSY, {"está en uso", "it is in use"}},
    {ENAMETOOLONG, {"el nombre es demasiado largo", "the name is too long"}},
    {EMFILE, {"hay demasiados archivos abiertos", "too many files are open"}},
    {ENFILE, {"hay demasiados archivos abiertos", "too many files are open"}},
    {EIO, {"el disco dio un error de lectura o escritura", "the disk reported a read or write error"}},
    {EFBIG, {"es demasiado grande", "it is too large"}},
    {EINVAL, {"el nombre no es válido aquí", "the name is not valid here"}},
    {EXDEV, {"está en otro sistema de archivos", "it is on another file system"}},
    {EAGAIN, {"está ocupado; vuelve a intentarlo", "it is busy; try again"}},
    {ENOMEM, {"no hay memoria suficiente", "there is not enough memory"}},
};

struct Operation {
    std::string_view name;  // as the program's file calls name it
    Words words;            // what could not be done, before the path
};

// The operations the program's file calls name when they fail.
constexpr Operation operations[] = {
    {"read file", {"leer el archivo", "read the file"}},
    {"write file", {"escribir el archivo", "write the file"}},
    {"write", {"escribir el archivo", "write the file"}},
    {"open file", {"abrir el archivo", "open the file"}},
    {"open folder", {"abrir la carpeta", "open the folder"}},
    {"list folder", {"leer la carpeta", "list the folder"}},
    {"create folder", {"crear la carpeta", "create the folder"}},
    {"create private folder", {"crear la carpeta privada", "create the private folder"}},
    {"check private folder", {"comprobar la carpeta privada", "check the private folder"}},
    {"create temporary file", {"crear el archivo temporal", "create the temporary file"}},
    {"create", {"crear el archivo", "create the file"}},
    {"set permissions", {"poner los permisos de", "set the permissions of"}},
    {"flush", {"terminar de escribir el archivo", "finish writing the file"}},
    {"close", {"terminar de escribir el archivo", "finish writing the file"}},
    {"replace", {"reemplazar el archivo", "replace the file"}},
    {"keep aside", {"apartar el archivo", "set aside the file"}},
    {"lock", {"bloquear el archivo", "lock the file"}},
    {"remove", {"borrar", "remove"}},
    {"read keychain", {"leer el archivo del llavero", "read the keychain file"}},
    {"cannot create the askpass link",
     {"crear el enlace de las preguntas de contraseña", "create the link for password questions"}},
};

// The fallback operation; it is not in the operations table, and its empty name never equals "read
// file", so it never gets the regular-file reason.
constexpr Operation anyFile{"", {"usar el archivo", "use the file"}};

// What the caller was doing, from the words it gave the error; the library
// writes them after its own prefix ("filesystem error: read file: …").
const Operation& operationOf(const std::filesystem::filesystem_error& error) {
    std::string_view said = error.what();
    // The two prefixes are stripped in this order, each at most once: "filesystem error: read
    // file: Is a directory [P]" becomes "read file: Is a directory [P]".
    for (const std::string_view prefix : {"filesystem error: ", "in "}) {
        if (said.starts_with(prefix)) said.remove_prefix(prefix.size());
    }
    for (const auto& operation : operations) {
        // The colon must follow the name directly, so "create folder: …" never matches "create"
        // and "write file: …" never matches "write".
        if (said.starts_with(operation.name) && said.substr(operation.name.size()).starts_with(":")) {
            return operation;
        }
    }
    // A message naming no known operation reads "Could not use the file P: " and the reason.
    return anyFile;
}

// Only these categories carry errno values that the reasons table can name.
bool isErrorNumber(const std::error_code& code) {
    return code.category() == std::generic_category() || code.category() == std::system_category();
}

std::string describeFile(const std::filesystem::filesystem_error& error, core::Language language) {
    const std::string path = error.path1().string();
    // The file calls refuse to follow a symbolic link inside a working tree
    // with ELOOP, the error number the system gives for a link it will not
    // follow.
    if (error.code() == std::errc::too_many_symbolic_link_levels) {
        // Checked before the operation lookup, so a refused link reads the same whatever the call
        // was.
        return in(language, "No se sigue un enlace simbólico: ", "Not following a symbolic link: ") + path;
    }
    const Operation& operation = operationOf(error);
    std::string why;
    if (!isErrorNumber(error.code())) {
        // A code from another category is not an errno value, so only its number is shown, as
        // "code 5".
        why = in(language, "código ", "code ") + std::to_string(error.code().value());
    } else if (error.code().value() == EINVAL && operation.name == "read file") {
        // A reader refuses what is not a regular file (a device, a pipe).
        why = in(language, "no es un archivo normal", "it is not a regular file");
    } else {
        why = reason(error.code().value(), language);
    }
    // With the path "/r/.gitignore" and EISDIR from "read file" this gives "Could not read the
    // file /r/.gitignore: it is a folder"; an empty path drops the space, as in "Could not remove:
    // it does not exist".
    return in(language, "No se pudo ", "Could not ") + in(language, operation.words.spanish, operation.words.english) +
           (path.empty() ? "" : " " + path) + ": " + why;
}

std::string describeSystem(const std::system_error& error, core::Language language) {
    // Same split as for files: a non-errno code shows only its number.
    if (!isErrorNumber(error.code())) {
        return in(language, "Falló una operación interna (código ", "An internal operation failed (code ") +
               std::to_string(error.code().value()) + ")";
    }
    return in(language, "El sistema no pudo completar una operación: ",
              "The system could not complete an operation: ") +
           reason(error.code().value(), language);
}

// nlohmann's exceptions say "[json.exception.<kind>.<id>] …".
std::optional<std::string> describeJSON(const std::exception& error, core::Language language) {
    constexpr std::string_view prefix = "[json.exception.";
    const std::string_view said = error.what();
    if (!said.starts_with(prefix)) return std::nullopt;
    // kind is the rest after the prefix, as "parse_error.101] …".
    const std::string_view kind = said.substr(prefix.size());
    if (kind.starts_with("parse_error.")) {
        return in(language, "No se pudo leer el JSON de un archivo o de una respuesta: no es JSON válido.",
                  "A file's or an answer's JSON could not be read: it is not valid JSON.");
    }
    // Writing JSON refuses a text that is not UTF-8.
    if (kind.starts_with("type_error.316]")) {
        // The "]" makes the id exact, so type_error.316 matches but an id that merely starts with
        // 316 does not.
        return in(language, "No se pudo escribir un JSON: un texto de dentro no es UTF-8 válido.",
                  "Some JSON could not be written: a text in it is not valid UTF-8.");
    }
    // Every other JSON kind, including type errors other than 316 and out-of-range errors, gets
    // this text.
    return in(language,
              "No se pudo leer el JSON de un archivo o de una respuesta: falta un valor o no es del tipo esperado.",
              "A file's or an answer's JSON could not be read: a value is missing or of the wrong kind.");
}

}  // namespace

// Linear scan of the table, first match wins; an unlisted number N gives "system error N".
std::string reason(int errorNumber, core::Language language) {
    for (const auto& known : reasons) {
        if (known.errorNumber == errorNumber) return in(language, known.words.spanish, known.words.english);
    }
    return in(language, "error del sistema ", "system error ") + std::to_string(errorNumber);
}

std::string describe(const std::exception& error, core::Language language) {
    // filesystem_error derives from system_error, so it must be tried first or file failures would
    // lose their operation and path.
    if (const auto* file = dynamic_cast<const std::filesystem::filesystem_error*>(&error)) {
        return describeFile(*file, language);
    }
    if (const auto* system = dynamic_cast<const std::system_error*>(&error)) return describeSystem(*system, language);
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
        return in(language, "No hay memoria suficiente para terminar la operación.",
                  "There is not enough memory to finish the operation.");
    }
    // JSON is recognised by its message prefix, not its type, so it comes after every type test.
    if (auto json = describeJSON(error, language)) return std::move(*json);
    // The library's what() is never shown, whatever the exception.
    return in(language, "Un error interno inesperado detuvo la operación.",
              "An unexpected internal error stopped the operation.");
}

}  // namespace tarv::features::LibraryErrorText

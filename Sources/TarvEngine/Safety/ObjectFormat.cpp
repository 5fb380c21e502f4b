/*
 * Reads a repository's object-id length from git and builds the start of index removal records of
 * that length.
 */
#include "TarvEngine/Safety/ObjectFormat.hpp"

#include "TarvCore/Errors/GitError.hpp"
#include "TarvEngine/Execution/WriteSupport.hpp"

namespace tarv::engine {

std::size_t ObjectFormat::hexDigits(const GitExecutor& executor, const std::string& repository, std::stop_token stop) {
    const auto said = executor.run({"rev-parse", "--show-object-format"}, repository, write::reading({0}), stop);
    const std::string format = write::trimmedOutput(said);
    if (format == "sha1") return 40;
    if (format == "sha256") return 64;
    // Any other answer, an empty one included, goes to write::unreadableAnswer.
    write::unreadableAnswer("git rev-parse --show-object-format");
}

// Example: 40 digits give "0 ", forty zeros and a tab, 43 characters.
std::string ObjectFormat::removal(std::size_t hexDigits) { return "0 " + std::string(hexDigits, '0') + "\t"; }

}  // namespace tarv::engine

/*
 * Runs a read-only git and keeps its standard output with each field between `separators` cut
 * short as it arrives, so a long line is never held whole. When the executor's runner can stream,
 * and the call takes no input, contacts no remote and writes nothing, the output is read in chunks
 * and fed to BoundedFields; otherwise GitExecutor::run reads it all and BoundedFields::bounded
 * cuts it afterwards. Exit codes outside `options.allowedExitCodes` raise a GitError either way.
 */
#include "TarvEngine/Commands/BoundedListing.hpp"

#include <memory>
#include <span>

#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Ports/ProcessStreaming.hpp"
#include "TarvCore/Text/Trim.hpp"
#include "TarvEngine/Parsers/BoundedFields.hpp"

namespace tarv::engine {

namespace {

// Bytes asked of the process per read; a field is cut by BoundedFields, not by this size.
constexpr std::size_t readSize = 64 * 1024;

// Only for the error's text, with arguments unquoted: {"log", "-n", "1"} gives "git log -n 1".
std::string commandLine(const std::vector<std::string>& arguments) {
    std::string command = "git";
    for (const auto& argument : arguments) command += ' ' + argument;
    return command;
}

}  // namespace

BoundedListing BoundedListing::run(const GitExecutor& executor, const std::vector<std::string>& arguments,
                                   const std::string& directory, const GitExecutor::Options& options,
                                   std::string_view separators, std::stop_token stop) {
    auto streaming = std::dynamic_pointer_cast<core::ProcessStreaming>(executor.runner);
    // A null cast means the runner cannot stream; input, a remote or a write also take the
    // whole-output path.
    if (!streaming || options.stdin || options.contactsRemote || !options.readOnly) {
        const core::ProcessResult result = executor.run(arguments, directory, options, stop);
        return {result.exitCode, BoundedFields::bounded(result.stdoutBytes(), separators)};
    }
    auto process = streaming->start(executor.spec(arguments, directory, options));
    BoundedListing listing;
    BoundedFields fields(separators);
    std::string chunk(readSize, '\0');
    // A read of zero bytes ends the loop; each chunk goes to BoundedFields, which keeps state
    // across chunks.
    while (const std::size_t count =
               process->read(std::span<std::uint8_t>(reinterpret_cast<std::uint8_t*>(chunk.data()), readSize), stop)) {
        fields.append(listing.output, std::string_view(chunk).substr(0, count));
    }
    const core::ProcessResult ended = process->finish(stop);
    listing.exitCode = ended.exitCode;
    if (options.allowedExitCodes.contains(ended.exitCode)) return listing;
    throw core::GitError::commandFailed(commandLine(arguments), ended.exitCode,
                                        core::text::trimmed(ended.stderrString()));
}

}  // namespace tarv::engine

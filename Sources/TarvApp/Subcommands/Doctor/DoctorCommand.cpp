/*
 * Gathers the facts for `tarv doctor` into a DoctorInput and hands them to DoctorRenderer. run
 * fills the input in a fixed order: the git probe first, then the keeper check through access,
 * then `ssh-add -l` through the given process runner, then the terminal's program, colour depth
 * and window size. Failures from git and from ssh-add are caught and turned into default values,
 * so run itself returns a report in those cases. nonEmptyLines counts ssh-add's key lines, and
 * colorDepthWords gives the words that terminalDescription puts in the middle of its text.
 */
#include "TarvApp/Subcommands/Doctor/DoctorCommand.hpp"

#include <errno.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <variant>

#include "TarvApp/Subcommands/Doctor/DoctorRenderer.hpp"
#include "TarvCore/Errors/GitError.hpp"
#include "TarvCore/Localization/AppInfo.hpp"
#include "TarvFeatures/App/ErrorText.hpp"
#include "TarvSystem/Process/ChildProcess.hpp"
#include "TarvTerminal/Backend/TerminalCapabilities.hpp"
#include "TarvTerminal/Backend/WindowSize.hpp"

namespace tarv::app::DoctorCommand {
namespace {

// Counts the stretches between line feeds that hold at least one character; "a\n\nb\n" gives 2,
// because the empty middle stretch and the empty tail after the last feed are skipped, and an
// empty string gives 0.
std::int64_t nonEmptyLines(const std::string& text) {
    std::int64_t count = 0;
    std::size_t start = 0;
    // The `<=` lets the loop reach the text after the last line feed; the loop actually ends at
    // the npos check below, since at start == size find returns npos.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::size_t stop = end == std::string::npos ? text.size() : end;
        if (stop > start) ++count;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return count;
}

}  // namespace

// Any language other than Spanish gets the English words; trueColor breaks out so the shared
// return after the switch covers it, along with any value the switch does not name.
std::string colorDepthWords(terminal::ColorSupport support, core::Language language) {
    const bool spanish = language == core::Language::es;
    switch (support) {
    case terminal::ColorSupport::none: return spanish ? "sin color" : "no color";
    case terminal::ColorSupport::ansi16: return spanish ? "16 colores" : "16 colors";
    case terminal::ColorSupport::ansi256: return spanish ? "256 colores" : "256 colors";
    case terminal::ColorSupport::trueColor: break;
    }
    return spanish ? "color 24-bit" : "24-bit color";
}

std::string run(core::GitClient& git, core::ProcessRunning& process, const Environment& environment,
                core::Language language) {
    DoctorInput input;
    try {
        // Any exception leaves input.report default-constructed, so the renderer shows git as
        // missing unless failingGit is set below.
        input.report = git.probeEnvironment({});
    } catch (const core::GitError& error) {
        // A git that is there but fails is said in its own words, not as
        // a missing git.
        const auto* missing = std::get_if<core::GitError::GitNotFound>(&error.value);
        // A GitNotFound with an empty path, any other GitError and any other exception all count
        // as no git at all.
        if (missing && !missing->path.empty()) {
            input.failingGit =
                DoctorInput::FailingGit{missing->path, features::ErrorText::failingGitWords(*missing, language)};
        }
    } catch (...) {
    }
    input.keeper = keeperProblem(system::child::keeperPath());
    // No stop token is passed here, so only sshStatus's own time limit bounds the wait.
    input.ssh = sshStatus(process);
    input.terminalDescription = terminalDescription(environment, language);
    input.language = language;
    return DoctorRenderer::render(input, core::AppInfo::version);
}

std::optional<DoctorInput::KeeperProblem> keeperProblem(const std::string& path) {
    // errno is read only after access has failed, while it still holds access's reason; any reason
    // other than ENOENT, such as a permission error, counts as present but not runnable.
    if (::access(path.c_str(), X_OK) == 0) return std::nullopt;
    return DoctorInput::KeeperProblem{path, errno == ENOENT};
}

DoctorInput::SSHStatus sshStatus(core::ProcessRunning& runner, std::stop_token stop) {
    core::ProcessSpec spec;
    spec.executable = "/usr/bin/ssh-add";
    spec.arguments = {"-l"};
    spec.timeout = std::chrono::seconds(3);
    try {
        const core::ProcessResult result = runner.run(spec, stop);
        // Exit 0 with three non-empty output lines gives keys(3).
        if (result.exitCode == 0) return DoctorInput::SSHStatus::keys(nonEmptyLines(result.stdoutString()));
        if (result.exitCode == 1) return DoctorInput::SSHStatus::noKeys();
    } catch (...) {
    }
    // Reached for any exit code other than 0 or 1, and for anything the runner throws, including
    // the time limit.
    return DoctorInput::SSHStatus::noAgent();
}

std::string terminalDescription(const Environment& environment, core::Language language) {
    const std::string separator = " \xC2\xB7 ";  // " · "
    std::string description =
        terminal::TerminalCapabilities::programName(environment) + separator +
        colorDepthWords(terminal::TerminalCapabilities::colorSupport(environment, std::nullopt), language);
    // The size part is added only when ofTerminal returns a size, so without a terminal the text
    // ends after the colour words.
    if (const auto size = terminal::WindowSize::ofTerminal()) {
        description += separator + std::to_string(size->width) + "\xC3\x97" + std::to_string(size->height);  // ×
    }
    return description;
}

}  // namespace tarv::app::DoctorCommand

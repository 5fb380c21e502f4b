#include "TarvApp/Subcommands/Doctor/DoctorRenderer.hpp"

#include <vector>

#include "TarvCore/Localization/Text.hpp"
#include "TarvCore/Rules/IdentityRules.hpp"
#include "TarvTerminal/Text/InertText.hpp"
#include "TarvTerminal/Text/TextTruncation.hpp"

namespace tarv::app::DoctorRenderer {
namespace {

using core::Text;

const std::string good = " \xE2\x9C\x93 ";  // " ✓ "
const std::string bad = " ! ";

// A value from outside (git's config, the environment), printed inert.
std::string inert(const std::string& value) { return terminal::InertText::line(value); }

// What a failing git wrote, on the one line: inert, and cut to `saidColumns`
// columns, which is enough for git's message, not for a flood.
constexpr std::int64_t saidColumns = 200;

std::string gitLine(const DoctorInput& input, core::Language language) {
    const core::EnvironmentReport& report = input.report;
    if (input.failingGit) {
        const std::string said = terminal::TextTruncation::tail(inert(input.failingGit->said), saidColumns);
        return bad + Text::doctorGitFailing(inert(input.failingGit->path), said).render(language);
    }
    if (!report.gitPath || !report.gitVersion) return bad + Text::doctorGitMissing().render(language);
    return good + Text::doctorGit(inert(*report.gitPath), report.gitVersion->description()).render(language);
}

// A git that fails as soon as it starts (a broken ~/.gitconfig) reads no
// configuration: the identity and the helpers are unknown, not missing.
std::string identityLine(const DoctorInput& input, core::Language language) {
    if (input.failingGit) return bad + Text::doctorIdentityUnreadable().render(language);
    const core::Identity& identity = input.report.identity;
    if (!core::IdentityRules::isComplete(identity)) return bad + Text::doctorIdentityMissing().render(language);
    return good + Text::doctorIdentity(inert(identity.name.value_or("")), inert(identity.email.value_or(""))).render(language);
}

std::string helperLine(const DoctorInput& input, core::Language language) {
    if (input.failingGit) return bad + Text::doctorHelperUnreadable().render(language);
    const std::vector<std::string>& helpers = input.report.credentialHelpers;
    if (helpers.empty()) return bad + Text::doctorHelperMissing().render(language);
    return good + Text::doctorHelper(inert(helpers.back())).render(language);
}

std::string sshLine(const DoctorInput::SSHStatus& ssh, core::Language language) {
    if (const auto* keys = std::get_if<DoctorInput::SSHStatus::Keys>(&ssh.value)) {
        return good + Text::doctorSSHKeys(keys->count).render(language);
    }
    if (std::holds_alternative<DoctorInput::SSHStatus::NoKeys>(ssh.value)) {
        return bad + Text::doctorSSHNoKeys().render(language);
    }
    return bad + Text::doctorSSHNoAgent().render(language);
}

// Said only when the keeper cannot be run: no write works then. Its label
// is the program's name, the same in both languages.
std::string keeperLine(const DoctorInput::KeeperProblem& keeper, core::Language language) {
    const Text problem = keeper.missing ? Text::doctorKeeperMissing() : Text::doctorKeeperNotRunnable();
    return bad + "tarv-keeper  " + inert(keeper.path) + " " + problem.render(language);
}

}  // namespace

std::string render(const DoctorInput& input, std::string_view version) {
    const core::Language language = input.language;
    std::vector<std::string> lines{
        Text::doctorTitle(std::string(version)).render(language),
        gitLine(input, language),
    };
    if (input.keeper) lines.push_back(keeperLine(*input.keeper, language));
    lines.push_back(identityLine(input, language));
    lines.push_back(helperLine(input, language));
    lines.push_back(sshLine(input.ssh, language));
    lines.push_back(good + Text::doctorTerminal(inert(input.terminalDescription)).render(language));
    std::string out;
    for (const std::string& line : lines) {
        if (!out.empty()) out += "\n";
        out += line;
    }
    return out;
}

}  // namespace tarv::app::DoctorRenderer

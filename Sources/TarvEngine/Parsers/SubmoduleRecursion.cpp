/*
 * Turns the listing of the git config keys that steer submodule recursion into settings, then
 * answers, per submodule, whether git's fetch would go into it and what it hands that fetch. read
 * layers values in order: the working tree's ".gitmodules" first, then each listed key in the
 * order git printed them, so a later key overrides an earlier one, and last the recursion handed
 * down by a parent fetch's command line. fetchInto and into choose per submodule from those
 * layers. pushChecks looks only at the push and recurse keys.
 */
#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

#include <algorithm>
#include <cstdlib>

#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

namespace {

using Fetch = SubmoduleRecursion::Fetch;

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// A git boolean (words in any case, an integer, or nothing for false):
// none when the text is no boolean git takes.
std::optional<bool> boolean(const std::string& text) {
    const std::string value = lowered(text);
    if (value == "true" || value == "yes" || value == "on") return true;
    if (value == "false" || value == "no" || value == "off" || value.empty()) return false;
    char* end = nullptr;
    // For example, "2" gives true, "0" gives false, and "2x" gives none because end stops at the
    // 'x'.
    const long number = std::strtol(value.c_str(), &end, 10);
    // end equal to the start means no digits were read; a byte other than NUL at end means text
    // follows the number.
    if (end != value.c_str() && *end == '\0') return number != 0;
    return std::nullopt;
}

// A fetch recursion as git parses one: a boolean, or exactly "on-demand";
// git stops on anything else, which counts as on demand here.
Fetch fetchValue(const std::string& value) {
    if (const auto flag = boolean(value)) return *flag ? Fetch::yes : Fetch::no;
    return Fetch::onDemand;
}

constexpr std::string_view section = "submodule.";
constexpr std::string_view perSubmoduleKey = ".fetchrecursesubmodules";

}  // namespace

const std::vector<std::string>& SubmoduleRecursion::settingsArguments() {
    // git matches the regular expression against keys whose section and
    // variable it has put in lower case.
    static const std::vector<std::string> arguments{
        "config", "-z", "--get-regexp",
        "^(fetch\\.recursesubmodules|push\\.recursesubmodules|submodule\\.recurse|submodule\\..*\\.fetchrecursesubmodules)$"};
    return arguments;
}

SubmoduleRecursion SubmoduleRecursion::read(std::string_view listing, const Gitmodules& gitmodules,
                                            const Handed& handed) {
    SubmoduleRecursion settings;
    settings.fallback_ = handed.fallback;
    if (gitmodules.fetchRecurse) settings.own_ = fetchValue(*gitmodules.fetchRecurse);
    for (const std::string_view entry : bytes::split(listing, '\0')) {
        // Each entry is the key, a newline, then the value; with no newline the whole entry is the
        // key.
        const std::size_t newline = entry.find('\n');
        const std::string_view key = entry.substr(0, newline);
        // A key written without "=" is a true boolean.
        const std::string value = newline == std::string_view::npos ? "true" : std::string(entry.substr(newline + 1));
        if (key == "fetch.recursesubmodules") {
            settings.own_ = fetchValue(value);
        } else if (key == "push.recursesubmodules") {
            settings.push_ = lowered(value);
        } else if (key == "submodule.recurse") {
            // git stops on a value that is no boolean.
            settings.own_ = boolean(value).value_or(true) ? Fetch::yes : Fetch::no;
            settings.recurse_ = value;
        } else if (key.starts_with(section) && key.ends_with(perSubmoduleKey)) {
            // Only the fixed prefix and suffix are cut, so
            // "submodule.lib.x.fetchrecursesubmodules" gives the name "lib.x".
            const std::string_view name =
                key.substr(section.size(), key.size() - section.size() - perSubmoduleKey.size());
            settings.perSubmodule_[std::string(name)] = value;
        }
    }
    // Applied after every listed key, so a handed command-line recursion overrides all
    // configuration.
    if (handed.commandLine) settings.own_ = handed.commandLine;
    return settings;
}

SubmoduleRecursion SubmoduleRecursion::read(std::string_view listing) {
    return read(listing, Gitmodules{}, Handed{});
}

Fetch SubmoduleRecursion::fetchInto(const std::string& name,
                                    const std::optional<std::string>& gitmodulesSetting) const {
    if (own_) return *own_;
    if (const auto set = perSubmodule_.find(name); set != perSubmodule_.end()) return fetchValue(set->second);
    if (gitmodulesSetting) return fetchValue(*gitmodulesSetting);
    return fallback_;
}

std::optional<SubmoduleRecursion::Handed> SubmoduleRecursion::into(const Submodule& submodule) const {
    // A fetch whose own recursion is "no" goes into no submodule, changed or not.
    if (own_ == Fetch::no) return std::nullopt;
    const Fetch mode = fetchInto(submodule.name, submodule.setting);
    // For example, onDemand with changed false gives none. "no" with changed true falls through to
    // the ".gitmodules" of the commit that changed it, and an onDemand there hands onDemand.
    if (mode == Fetch::yes || (mode == Fetch::onDemand && submodule.changed)) return handedFor(mode);
    if (!submodule.changed) return std::nullopt;
    const Fetch where = fetchInto(submodule.name, submodule.settingWhereChanged);
    if (where == Fetch::no) return std::nullopt;
    return handedFor(where);
}

SubmoduleRecursion::Handed SubmoduleRecursion::handedFor(Fetch mode) const {
    // own_ passes on as the command-line recursion; the fallback is "yes" only for a submodule
    // fetched as "yes", else on demand.
    return {own_, mode == Fetch::yes ? Fetch::yes : Fetch::onDemand};
}

bool SubmoduleRecursion::pushChecks() const {
    // A set push.recurseSubmodules decides on its own; it was lowered when read, so "Check" counts
    // as "check".
    if (push_) return *push_ == "check" || *push_ == "on-demand" || *push_ == "only";
    return recurse_ && boolean(*recurse_).value_or(false);
}

}  // namespace tarv::engine

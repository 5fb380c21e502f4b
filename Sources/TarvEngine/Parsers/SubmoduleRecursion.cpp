#include "TarvEngine/Parsers/SubmoduleRecursion.hpp"

#include <algorithm>

namespace tarv::engine {

namespace {

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return out;
}

// A git boolean: none when the text is no boolean git takes.
std::optional<bool> boolean(const std::string& value) {
    if (value == "true" || value == "yes" || value == "on" || value == "1") return true;
    if (value == "false" || value == "no" || value == "off" || value == "0" || value.empty()) return false;
    return std::nullopt;
}

SubmoduleRecursion::Fetch fetchValue(const std::string& value) {
    if (const auto flag = boolean(value)) return *flag ? SubmoduleRecursion::Fetch::yes : SubmoduleRecursion::Fetch::no;
    return SubmoduleRecursion::Fetch::onDemand;
}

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

SubmoduleRecursion SubmoduleRecursion::read(std::string_view listing) {
    SubmoduleRecursion settings;
    while (!listing.empty()) {
        const std::size_t end = std::min(listing.find('\0'), listing.size());
        const std::string_view entry = listing.substr(0, end);
        listing.remove_prefix(std::min(end + 1, listing.size()));
        const std::size_t newline = entry.find('\n');
        const std::string_view key = entry.substr(0, newline);
        // A key written without "=" is a true boolean.
        const std::string value = newline == std::string_view::npos ? "true" : lowered(entry.substr(newline + 1));
        if (key == "fetch.recursesubmodules") {
            settings.fetch_ = value;
        } else if (key == "push.recursesubmodules") {
            settings.push_ = value;
        } else if (key == "submodule.recurse") {
            settings.recurse_ = value;
        } else if (key.starts_with("submodule.") && key.ends_with(perSubmoduleKey)) {
            const std::string_view name =
                key.substr(std::string_view("submodule.").size(),
                           key.size() - std::string_view("submodule.").size() - perSubmoduleKey.size());
            settings.perSubmodule_[std::string(name)] = value;
        }
    }
    return settings;
}

SubmoduleRecursion::Fetch SubmoduleRecursion::fetchInto(const std::string& name) const {
    if (const auto own = perSubmodule_.find(name); own != perSubmodule_.end()) return fetchValue(own->second);
    if (fetch_) return fetchValue(*fetch_);
    if (recurse_) {
        if (const auto flag = boolean(*recurse_)) return *flag ? Fetch::yes : Fetch::no;
    }
    return Fetch::onDemand;
}

bool SubmoduleRecursion::pushChecks() const {
    if (push_) return *push_ == "check" || *push_ == "on-demand" || *push_ == "only";
    return recurse_ && boolean(*recurse_).value_or(false);
}

}  // namespace tarv::engine

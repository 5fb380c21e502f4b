#include "TarvEngine/Commands/BackupPlan.hpp"

#include <string_view>
#include <vector>

#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::engine {

namespace {

// Whether `name` holds a commit or is the folder of refs held below it.
bool taken(const BackupPlan::Held& held, const std::string& name) {
    if (held.contains(name)) return true;
    const std::string folder = name + "/";
    const auto below = held.lower_bound(folder);
    return below != held.end() && below->first.starts_with(folder);
}

std::string firstFreeNumbered(const BackupPlan::Held& held, const std::string& name) {
    int number = 1;
    while (taken(held, name + "-" + std::to_string(number))) ++number;
    return name + "-" + std::to_string(number);
}

}  // namespace

std::string BackupPlan::unfolding(Held& held, const std::string& backup) {
    const std::string folder = backup + "/";
    std::vector<std::pair<std::string, std::string>> filed;
    for (auto it = held.lower_bound(folder); it != held.end() && it->first.starts_with(folder);) {
        filed.emplace_back(it->first, it->second);
        it = held.erase(it);
    }
    if (filed.empty()) return {};
    std::string lines = "start\n";
    for (const auto& [ref, commit] : filed) {
        lines += "delete " + ref + " " + commit + "\n";
        std::string flat = backup + core::BackupNames::flat(std::string_view(ref).substr(backup.size()));
        const auto there = held.find(flat);
        if (there != held.end() && there->second == commit) continue;
        if (taken(held, flat)) flat = firstFreeNumbered(held, flat);
        lines += "create " + flat + " " + commit + "\n";
        held.emplace(std::move(flat), commit);
    }
    return lines;
}

std::string BackupPlan::keeping(const Held& held, const std::string& backup, const std::string& commit) {
    const auto there = held.find(backup);
    if (there == held.end()) return "start\ncreate " + backup + " " + commit + "\n";
    if (there->second == commit) return "start\nverify " + backup + " " + commit + "\n";
    const std::string older = firstFreeNumbered(held, backup);
    return "start\ncreate " + older + " " + there->second + "\nupdate " + backup + " " + commit + " " +
           there->second + "\n";
}

}  // namespace tarv::engine

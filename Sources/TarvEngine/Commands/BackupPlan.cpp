#include "TarvEngine/Commands/BackupPlan.hpp"

#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::engine {

namespace {

bool holdsBelow(const BackupPlan::Held& held, const std::string& name) {
    const std::string folder = name + "/";
    const auto below = held.lower_bound(folder);
    return below != held.end() && below->first.starts_with(folder);
}

// Whether `name` holds a commit or is the folder of refs held below it.
bool taken(const BackupPlan::Held& held, const std::string& name) {
    return held.contains(name) || holdsBelow(held, name);
}

// Whether a held ref stands where `name` needs a folder (at "a" for
// "a/b"), or lies below `name` as in a folder; `name` itself may be held.
bool clashes(const BackupPlan::Held& held, std::string_view folder, const std::string& name) {
    for (std::size_t slash = name.find('/', folder.size()); slash != std::string::npos;
         slash = name.find('/', slash + 1)) {
        if (held.contains(std::string_view(name).substr(0, slash))) return true;
    }
    return holdsBelow(held, name);
}

std::string firstFreeNumbered(const BackupPlan::Held& held, const std::string& name) {
    int number = 1;
    while (taken(held, name + "-" + std::to_string(number))) ++number;
    return name + "-" + std::to_string(number);
}

}  // namespace

std::string BackupPlan::named(const Held& held, std::string_view folder, std::string_view name) {
    std::string plain = std::string(folder) + std::string(name);
    if (core::BackupNames::fits(name) && !clashes(held, folder, plain)) return plain;
    std::string flat = std::string(folder) + core::BackupNames::flat(name);
    if (!clashes(held, folder, flat)) return flat;
    return firstFreeNumbered(held, flat);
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

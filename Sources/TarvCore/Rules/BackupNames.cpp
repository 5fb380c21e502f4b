#include "TarvCore/Rules/BackupNames.hpp"

namespace tarv::core::BackupNames {

std::string flat(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (const char c : name) {
        if (c == '%') {
            out += "%25";
        } else if (c == '/') {
            out += "%2F";
        } else {
            out += c;
        }
    }
    return out;
}

std::string deletedBranch(std::string_view branch) { return std::string(deletedFolder) + flat(branch); }

std::string deletedTag(std::string_view tag) { return std::string(tagsFolder) + flat(tag); }

}  // namespace tarv::core::BackupNames

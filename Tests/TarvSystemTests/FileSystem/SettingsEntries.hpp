#pragma once

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "TarvSystemTests/FileSystem/ScratchFolder.hpp"

namespace tarv::testing {

// What a settings or state file of the program can be: the user's own file,
// a link the user made to one (a dotfiles folder), or something that must
// never be read whole or waited on.
enum class SettingsEntry {
    regularFile,
    linkToRegularFile,
    fifo,
    linkToFIFO,
    linkToDevZero,
    danglingLink,
    overTheBound,  // a regular file of 2 MiB past `content`
    folder,
};

inline const char* name(SettingsEntry entry) {
    switch (entry) {
        case SettingsEntry::regularFile: return "a regular file";
        case SettingsEntry::linkToRegularFile: return "a link to a regular file";
        case SettingsEntry::fifo: return "a FIFO";
        case SettingsEntry::linkToFIFO: return "a link to a FIFO";
        case SettingsEntry::linkToDevZero: return "a link to /dev/zero";
        case SettingsEntry::danglingLink: return "a link to nothing";
        case SettingsEntry::overTheBound: return "a file past the bound";
        case SettingsEntry::folder: return "a folder";
    }
    return "?";
}

// Puts `entry` at `path` (whose folder exists); what a link leads to goes
// in the folder "dotfiles" of `scratch`. Returns the path of what a link
// leads to, or `path` itself.
inline std::string place(SettingsEntry entry, const ScratchFolder& scratch, const std::string& path,
                         const std::string& content) {
    const auto write = [](const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    };
    std::string target = scratch / "dotfiles/target";
    std::filesystem::create_directories(scratch / "dotfiles");
    switch (entry) {
        case SettingsEntry::regularFile: write(path, content); return path;
        case SettingsEntry::overTheBound: write(path, content + std::string(2 << 20, ' ')); return path;
        case SettingsEntry::folder: std::filesystem::create_directory(path); return path;
        case SettingsEntry::fifo:
            if (::mkfifo(path.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            return path;
        case SettingsEntry::linkToRegularFile: write(target, content); break;
        case SettingsEntry::linkToFIFO:
            if (::mkfifo(target.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed");
            break;
        case SettingsEntry::linkToDevZero: target = "/dev/zero"; break;
        case SettingsEntry::danglingLink: break;
    }
    std::filesystem::create_symlink(target, path);
    return target;
}

}  // namespace tarv::testing

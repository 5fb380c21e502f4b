#include "TarvEngine/Commands/BackupRefs.hpp"

#include <map>
#include <string_view>

#include "TarvCore/Text/Split.hpp"
#include "TarvEngine/Commands/WriteSupport.hpp"
#include "TarvEngine/Parsers/ByteText.hpp"

namespace tarv::engine {

std::string BackupRefs::transaction(const std::string& repository, const std::string& backup,
                                    const std::string& commit, std::stop_token stop) const {
    // The backup and its numbered siblings, each with the commit it holds.
    auto listing = executor.run({"for-each-ref", "--format=%(refname) %(objectname)", backup, backup + "-*"},
                                repository, stop);
    std::map<std::string, std::string, std::less<>> held;
    bytes::forEachPiece(listing.stdoutBytes(), '\n', [&](std::string_view line) {
        const std::size_t space = line.rfind(' ');
        if (space != std::string_view::npos) held.emplace(line.substr(0, space), line.substr(space + 1));
    });

    const auto taken = held.find(backup);
    if (taken == held.end()) return "start\ncreate " + backup + " " + commit + "\n";
    if (taken->second == commit) return "start\nverify " + backup + " " + commit + "\n";
    int number = 1;
    while (held.contains(backup + "-" + std::to_string(number))) ++number;
    const std::string older = backup + "-" + std::to_string(number);
    return "start\ncreate " + older + " " + taken->second + "\nupdate " + backup + " " + commit + " " +
           taken->second + "\n";
}

void BackupRefs::write(const std::string& repository, const std::string& lines, std::stop_token stop) const {
    GitExecutor::Options options = write::writing();
    options.stdin = core::toBytes(lines + "prepare\ncommit\n");
    executor.run({"update-ref", "--stdin"}, repository, options, stop);
}

void BackupRefs::keep(const std::string& repository, const std::string& backup, const std::string& commit,
                      std::stop_token stop) const {
    write(repository, transaction(repository, backup, commit, stop), stop);
}

void BackupRefs::withdraw(const std::string& repository, const std::string& lines, std::stop_token stop) const {
    // Each line undone: "create <ref> <new>" by deleting the ref from that
    // value, "update <ref> <new> <old>" by moving it back; "verify" wrote
    // nothing.
    std::string undo;
    bytes::forEachPiece(lines, '\n', [&](std::string_view line) {
        const auto words = core::text::split(line, ' ');
        if (words.size() == 3 && words[0] == "create") {
            undo += "delete " + std::string(words[1]) + " " + std::string(words[2]) + "\n";
        } else if (words.size() == 4 && words[0] == "update") {
            undo += "update " + std::string(words[1]) + " " + std::string(words[3]) + " " + std::string(words[2]) +
                    "\n";
        }
    });
    if (undo.empty()) return;
    write(repository, "start\n" + undo, stop);
}

void BackupRefs::withdrawWhereKept(const std::string& repository, const std::string& lines,
                                   const std::string& revision, const std::string& commit) const {
    try {
        auto now = executor.run({"rev-parse", "--verify", "-q", revision}, repository, write::reading({0, 1}),
                                std::stop_token{});
        if (write::trimmedOutput(now) == commit) withdrawQuietly(repository, lines);
    } catch (...) {
    }
}

void BackupRefs::withdrawQuietly(const std::string& repository, const std::string& lines) const {
    try {
        withdraw(repository, lines, std::stop_token{});
    } catch (...) {
    }
}

}  // namespace tarv::engine

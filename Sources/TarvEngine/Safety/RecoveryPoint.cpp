#include "TarvEngine/Safety/RecoveryPoint.hpp"

#include "TarvEngine/Parsers/StatusParser.hpp"
#include "TarvEngine/Safety/SnapshotCommands.hpp"

namespace tarv::engine {

std::string RecoveryPoint::record(const std::string& repository, std::int64_t now, std::stop_token stop) const {
    // Every path with an uncommitted change: the step may reset any of them,
    // so this one read covers the whole working tree (git's own step stats
    // every file of the index too). The snapshot then reads those paths
    // alone.
    const auto listed =
        executor.run({"status", "--porcelain=v2", "-z", "--untracked-files=all"}, repository, stop);
    std::vector<std::string> paths = SnapshotCommands::pathsTouchedBy(StatusParser::parse(listed.stdoutBytes()).files);
    return SnapshotCommands{executor, files}.create(repository, paths, now, stop);
}

}  // namespace tarv::engine

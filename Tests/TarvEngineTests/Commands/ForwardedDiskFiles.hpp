/*
 * Implements every FileStore call by passing it unchanged to a DiskFiles it holds, and returns
 * that store's result as it is. A test store derives from this class and overrides only the call
 * its test is about, so every other call still reaches the real disk. The class keeps no state of
 * its own beyond that one store, and no call depends on another having been made first.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "TarvEngineTests/Commands/RealGit.hpp"

namespace tarv::engine::testing {

// The live file store, each call open to be overridden on its own: a test
// store changes the one call it is about and leaves the rest to the disk.
class ForwardedDiskFiles : public core::FileStore {
public:
    std::string homeDirectory() const override { return disk_.homeDirectory(); }
    std::string temporaryDirectory() const override { return disk_.temporaryDirectory(); }
    bool fileExists(const std::string& path) const override { return disk_.fileExists(path); }
    std::optional<core::Bytes> readFile(const std::string& path, std::size_t limit) const override {
        return disk_.readFile(path, limit);
    }
    std::optional<core::Bytes> readFileThroughLink(const std::string& path, std::size_t limit) const override {
        return disk_.readFileThroughLink(path, limit);
    }
    void writeFile(const std::string& path, const core::Bytes& bytes) const override { disk_.writeFile(path, bytes); }
    std::optional<core::Bytes> readFileInWorkingTree(const std::string& root, const std::string& path) const override {
        return disk_.readFileInWorkingTree(root, path);
    }
    void writeFileInWorkingTree(const std::string& root, const std::string& path,
                                const core::Bytes& bytes) const override {
        disk_.writeFileInWorkingTree(root, path, bytes);
    }
    void placeInWorkingTree(const std::string& root, const std::string& path, const core::Bytes& bytes,
                            WorkingTreeEntry kind) const override {
        disk_.placeInWorkingTree(root, path, bytes, kind);
    }
    // The placed entry DiskFiles creates goes straight to the caller, which then owns it.
    std::unique_ptr<core::PlacedEntry> startPlacing(const std::string& root, const std::string& path,
                                                    WorkingTreeEntry kind) const override {
        return disk_.startPlacing(root, path, kind);
    }
    void removeFromWorkingTree(const std::string& root, const std::string& path) const override {
        disk_.removeFromWorkingTree(root, path);
    }
    bool moveAsideInWorkingTree(const std::string& root, const std::string& path,
                                const std::string& aside) const override {
        return disk_.moveAsideInWorkingTree(root, path, aside);
    }
    bool removeEmptyFolderInWorkingTree(const std::string& root, const std::string& path) const override {
        return disk_.removeEmptyFolderInWorkingTree(root, path);
    }
    std::optional<core::Bytes> readSmallFileInWorkingTree(const std::string& root, const std::string& path,
                                                          std::size_t limit) const override {
        return disk_.readSmallFileInWorkingTree(root, path, limit);
    }
    void removeItem(const std::string& path) const override { disk_.removeItem(path); }
    void createDirectory(const std::string& path) const override { disk_.createDirectory(path); }
    std::vector<std::string> contentsOfDirectory(const std::string& path) const override {
        return disk_.contentsOfDirectory(path);
    }
    bool isDirectory(const std::string& path) const override { return disk_.isDirectory(path); }
    std::string canonicalPath(const std::string& path) const override { return disk_.canonicalPath(path); }

private:
    // This is the only member, and every override reaches the disk through it. Because the
    // overrides are const, each DiskFiles call made here must be const too.
    DiskFiles disk_;
};

}  // namespace tarv::engine::testing

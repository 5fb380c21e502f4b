#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tarv::core {

// A path that may be absent, in one pointer: a status of a million files has
// a million of them and almost all absent (only a rename or a copy has an
// original path), where std::optional<std::string> would take 40 bytes each.
// Reads as that optional does (test, `*`, `->`, compare with a path or
// std::nullopt); a copy copies the path.
class OptionalPath {
public:
    OptionalPath() = default;
    OptionalPath(std::nullopt_t) {}
    OptionalPath(std::string path) : path_(std::make_unique<std::string>(std::move(path))) {}
    OptionalPath(const char* path) : OptionalPath(std::string(path)) {}
    OptionalPath(std::optional<std::string> path) {
        if (path) path_ = std::make_unique<std::string>(std::move(*path));
    }
    OptionalPath(const OptionalPath& other) : OptionalPath(other.toOptional()) {}
    OptionalPath(OptionalPath&&) noexcept = default;
    OptionalPath& operator=(const OptionalPath& other) {
        if (this != &other) *this = OptionalPath(other);
        return *this;
    }
    OptionalPath& operator=(OptionalPath&&) noexcept = default;

    bool has_value() const { return path_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    const std::string& operator*() const { return *path_; }
    const std::string* operator->() const { return path_.get(); }
    void reset() { path_.reset(); }
    std::optional<std::string> toOptional() const {
        return path_ ? std::optional<std::string>(*path_) : std::nullopt;
    }

    friend bool operator==(const OptionalPath& a, const OptionalPath& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }
    friend bool operator==(const OptionalPath& a, std::nullopt_t) { return !a; }
    friend bool operator==(const OptionalPath& a, const std::string& b) { return a && *a == b; }
    friend bool operator==(const OptionalPath& a, const char* b) { return a && *a == b; }
    // Without this, std::optional's mixed comparison would be chosen, and it
    // takes an absent optional for unequal to anything.
    friend bool operator==(const OptionalPath& a, const std::optional<std::string>& b) {
        return a.has_value() == b.has_value() && (!a || *a == *b);
    }

private:
    std::unique_ptr<std::string> path_;
};

}  // namespace tarv::core

template <>
struct std::hash<tarv::core::OptionalPath> {
    std::size_t operator()(const tarv::core::OptionalPath& path) const {
        return path ? std::hash<std::string>{}(*path) : 0x6f70746eULL;
    }
};

#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace tarv::system {

// Keeps what a child writes to a stream that carries messages (standard
// error: git's own words and whatever its hooks print) within a bound,
// however much the child writes: its first `headLimit` bytes and its last
// `tailLimit` bytes. Past the head, bytes go into a ring of `tailLimit`
// bytes, made once and read into directly; what falls out of the ring is
// left out, and `gap` then stands between the head and the tail.
class ProcessMessageBuffer {
public:
    static constexpr std::size_t defaultHeadLimit = std::size_t{512} << 10;
    static constexpr std::size_t defaultTailLimit = std::size_t{512} << 10;
    // Stands where bytes were left out.
    static constexpr std::string_view gap = "\n\xE2\x80\xA6\n";  // an ellipsis on a line of its own

    explicit ProcessMessageBuffer(std::size_t headLimit = defaultHeadLimit,
                                  std::size_t tailLimit = defaultTailLimit)
        : headLimit_(headLimit), tailLimit_(tailLimit) {}

    // One read(2) from `fd`, keeping what the bound allows. Until the head
    // is full the read goes through `scratch`, then straight into the ring.
    // Returns read(2)'s result (errno is left as read set it).
    ssize_t readFrom(int fd, std::span<std::uint8_t> scratch);

    // Keeps `bytes` as if they had been read.
    void append(std::span<const std::uint8_t> bytes);

    // Every byte the child wrote so far, kept or not.
    std::uint64_t size() const noexcept { return total_; }

    // Moves out the head, then `gap` when bytes were left out, then the
    // tail, in the order written; the buffer is empty afterwards.
    std::vector<std::uint8_t> take();

private:
    void keepInRing(std::span<const std::uint8_t> bytes);

    std::size_t headLimit_;
    std::size_t tailLimit_;
    std::vector<std::uint8_t> head_;
    std::unique_ptr<std::uint8_t[]> ring_;  // tailLimit_ bytes once the head is full
    std::size_t ringNext_ = 0;              // where the next byte of the ring goes
    std::size_t ringFilled_ = 0;            // bytes of the ring that hold output
    std::uint64_t total_ = 0;
};

}  // namespace tarv::system

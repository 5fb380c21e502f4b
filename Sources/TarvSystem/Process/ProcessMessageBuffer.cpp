#include "TarvSystem/Process/ProcessMessageBuffer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tarv::system {

ssize_t ProcessMessageBuffer::readFrom(int fd, std::span<std::uint8_t> scratch) {
    if (head_.size() < headLimit_ || tailLimit_ == 0) {
        // The head fills from the scratch buffer (it is small, and most
        // children never write past it); with no tail, what follows the head
        // is read there only to be dropped.
        const std::size_t want = head_.size() < headLimit_ ? std::min(scratch.size(), headLimit_ - head_.size())
                                                            : scratch.size();
        const ssize_t n = ::read(fd, scratch.data(), want);
        if (n > 0) append(scratch.first(std::size_t(n)));
        return n;
    }
    if (!ring_) ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(tailLimit_);
    const ssize_t n = ::read(fd, ring_.get() + ringNext_, tailLimit_ - ringNext_);
    if (n > 0) {
        total_ += std::uint64_t(n);
        ringNext_ = (ringNext_ + std::size_t(n)) % tailLimit_;
        ringFilled_ = std::min(tailLimit_, ringFilled_ + std::size_t(n));
    }
    return n;
}

void ProcessMessageBuffer::append(std::span<const std::uint8_t> bytes) {
    total_ += bytes.size();
    const std::size_t toHead = std::min(bytes.size(), headLimit_ - std::min(headLimit_, head_.size()));
    head_.insert(head_.end(), bytes.begin(), bytes.begin() + std::ptrdiff_t(toHead));
    keepInRing(bytes.subspan(toHead));
}

void ProcessMessageBuffer::keepInRing(std::span<const std::uint8_t> bytes) {
    if (bytes.empty() || tailLimit_ == 0) return;
    if (!ring_) ring_ = std::make_unique_for_overwrite<std::uint8_t[]>(tailLimit_);
    if (bytes.size() >= tailLimit_) {
        // Only its last bytes can stay: they fill the ring from its start.
        std::memcpy(ring_.get(), bytes.data() + bytes.size() - tailLimit_, tailLimit_);
        ringNext_ = 0;
        ringFilled_ = tailLimit_;
        return;
    }
    const std::size_t first = std::min(bytes.size(), tailLimit_ - ringNext_);
    std::memcpy(ring_.get() + ringNext_, bytes.data(), first);
    std::memcpy(ring_.get(), bytes.data() + first, bytes.size() - first);
    ringNext_ = (ringNext_ + bytes.size()) % tailLimit_;
    ringFilled_ = std::min(tailLimit_, ringFilled_ + bytes.size());
}

std::vector<std::uint8_t> ProcessMessageBuffer::take() {
    std::vector<std::uint8_t> out = std::exchange(head_, {});
    const bool leftOut = total_ > out.size() + ringFilled_;
    if (ringFilled_ > 0 || leftOut) {
        out.reserve(out.size() + gap.size() + ringFilled_);
        if (leftOut) out.insert(out.end(), gap.begin(), gap.end());
        // The oldest byte of a full ring is the next to be overwritten.
        const std::size_t oldest = ringFilled_ == tailLimit_ ? ringNext_ : 0;
        const std::uint8_t* ring = ring_.get();
        out.insert(out.end(), ring + oldest, ring + std::max(oldest, std::min(tailLimit_, oldest + ringFilled_)));
        if (oldest > 0) out.insert(out.end(), ring, ring + oldest);
    }
    ring_.reset();
    ringNext_ = ringFilled_ = 0;
    total_ = 0;
    return out;
}

}  // namespace tarv::system

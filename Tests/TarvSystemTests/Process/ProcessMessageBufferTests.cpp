/*
 * Checks that a ProcessMessageBuffer keeps exactly the first `head` and last `tail` bytes of its
 * input, with ProcessMessageBuffer::gap between them whenever bytes were dropped, while size()
 * still counts every byte. `kept` builds the expected bytes. Each row of `cases` is fed two ways:
 * through append in pieces of several sizes, and through readFrom on a pipe filled by a writer
 * thread. take() must return the kept bytes and leave the buffer empty.
 */
#include "TarvSystem/Process/ProcessMessageBuffer.hpp"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "Support/ProcessTestUtil.hpp"

namespace tarv::system {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What must be kept of `whole` within `head` and `tail`.
Bytes kept(const Bytes& whole, std::size_t head, std::size_t tail) {
    // Nothing is dropped when the input fits in head plus tail, so no gap is added. With head 100
    // and tail 50, sizes 0, 10, 100 and 150 come back whole, while 151 drops one middle byte and
    // gains the gap.
    if (whole.size() <= head + tail) return whole;
    Bytes out(whole.begin(), whole.begin() + std::ptrdiff_t(head));
    out.insert(out.end(), ProcessMessageBuffer::gap.begin(), ProcessMessageBuffer::gap.end());
    out.insert(out.end(), whole.end() - std::ptrdiff_t(tail), whole.end());
    return out;
}

// One table row: bytes kept at the front, bytes kept at the end, and the total fed in.
struct Case {
    std::size_t head;
    std::size_t tail;
    std::size_t size;
};

// Sizes sit on each side of the head and head-plus-tail boundaries, plus a large input with either
// end, or both, set to zero.
const Case cases[] = {
    {100, 50, 0},   {100, 50, 10},    {100, 50, 100},  {100, 50, 101}, {100, 50, 150},
    {100, 50, 151}, {100, 50, 10000}, {100, 0, 10000}, {0, 50, 10000}, {0, 0, 10000},
};

// Failure label such as "100+50 of 151".
std::string name(const Case& c) {
    return std::to_string(c.head) + "+" + std::to_string(c.tail) + " of " + std::to_string(c.size);
}

TEST(ProcessMessageBuffer, KeepsTheFirstAndLastBytesOfWhatIsAppended) {
    for (const auto& c : cases) {
        // Pieces run from single bytes to one larger than any input, so each case is fed byte by
        // byte, in odd chunks, and in a single call.
        for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}, std::size_t{100000}}) {
            const Bytes whole = testing::processPatternBytes(c.size, std::uint32_t(c.size % 251));
            ProcessMessageBuffer buffer(c.head, c.tail);
            // The last piece is shortened to what remains, so subspan never runs past the end.
            for (std::size_t at = 0; at < whole.size(); at += piece)
                buffer.append(std::span(whole).subspan(at, std::min(piece, whole.size() - at)));
            // size() counts every byte appended, the dropped ones included.
            EXPECT_EQ(buffer.size(), c.size) << name(c);
            EXPECT_EQ(buffer.take(), kept(whole, c.head, c.tail)) << name(c) << " in pieces of " << piece;
            // take() empties the buffer: the count returns to zero and a second take gives
            // nothing.
            EXPECT_EQ(buffer.size(), 0u) << name(c);
            EXPECT_TRUE(buffer.take().empty()) << name(c);
        }
    }
}

// Read from a pipe as the runner reads a child's standard error: past the
// head, reads go straight into the ring, wrapping around it many times.
TEST(ProcessMessageBuffer, KeepsTheFirstAndLastBytesOfWhatIsRead) {
    for (const auto& c : cases) {
        for (const std::size_t scratchSize : {std::size_t{7}, std::size_t{64}}) {
            const Bytes whole = testing::processPatternBytes(c.size, std::uint32_t(c.size % 251));
            int ends[2];
            ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
            // The writer sends at most 33 bytes per write, so chunk edges never line up with the
            // scratch sizes. It then closes its end so the reader sees end of file.
            std::jthread writer([&whole, fd = ends[1]] {
                for (std::size_t at = 0; at < whole.size();) {
                    const ssize_t n = ::write(fd, whole.data() + at, std::min<std::size_t>(33, whole.size() - at));
                    // A failed or empty write stops the loop, and the close that follows still
                    // lets the reader finish.
                    if (n <= 0) break;
                    at += std::size_t(n);
                }
                ::close(fd);
            });
            ProcessMessageBuffer buffer(c.head, c.tail);
            std::vector<std::uint8_t> scratch(scratchSize);
            // readFrom is called until it returns zero or less, which happens once the writer has
            // closed its end.
            while (buffer.readFrom(ends[0], scratch) > 0) {
            }
            ::close(ends[0]);
            EXPECT_EQ(buffer.size(), c.size) << name(c);
            EXPECT_EQ(buffer.take(), kept(whole, c.head, c.tail)) << name(c) << " through " << scratchSize;
        }
    }
}

}  // namespace
}  // namespace tarv::system

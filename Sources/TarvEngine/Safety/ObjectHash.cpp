/*
 * Computes git object ids with SHA-1 and SHA-256 worked out here over 64-byte blocks. The one-shot
 * functions pad the whole message with `padded` and feed it block by block through `digest`.
 * `Stream` instead keeps the running state, a 64-byte buffer of bytes not yet hashed and the total
 * length, so `add` takes pieces of any size and `id` pads only what is left. Both hashes share the
 * padding and the hex output; in a stream, SHA-1 lives in the first five of the eight state words.
 */
#include "TarvEngine/Safety/ObjectHash.hpp"

#include <algorithm>
#include <array>
#include <cstdint>

namespace tarv::engine {

namespace {

// The shift counts used here run from 1 to 30, never 0 or 32.
constexpr std::uint32_t rotl(std::uint32_t value, int bits) { return (value << bits) | (value >> (32 - bits)); }
constexpr std::uint32_t rotr(std::uint32_t value, int bits) { return (value >> bits) | (value << (32 - bits)); }

// Four bytes as one word, first byte highest: bytes 01 02 03 04 give 0x01020304.
std::uint32_t bigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

// The message padded as both hashes pad it: a 1 bit, zeros, and the length
// in bits as a big-endian 64-bit number, to a whole number of 64-byte blocks.
std::string padded(std::string_view bytes) {
    std::string message(bytes);
    // The 0x80 byte is the 1 bit, and zeros then run to 8 short of a block. Example: 3 bytes grow
    // to 4, then 56, then 64 with the length, one block; 56 bytes grow to 57, so they pad on to
    // 120 and end at 128, two blocks.
    message.push_back(static_cast<char>(0x80));
    while (message.size() % 64 != 56) message.push_back('\0');
    // The length is that of the input, not of the padded message, written most significant byte
    // first.
    const std::uint64_t bits = static_cast<std::uint64_t>(bytes.size()) * 8;
    for (int shift = 56; shift >= 0; shift -= 8) message.push_back(static_cast<char>((bits >> shift) & 0xff));
    return message;
}

template <std::size_t N>
std::string hexOf(const std::array<std::uint32_t, N>& words) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::uint32_t word : words) {
        // Each word gives eight digits, highest nibble first, so five words make 40 digits and
        // eight make 64.
        for (int shift = 28; shift >= 0; shift -= 4) text.push_back(digits[(word >> shift) & 15]);
    }
    return text;
}

void sha1Block(const unsigned char* block, std::array<std::uint32_t, 5>& state) {
    std::array<std::uint32_t, 80> w{};
    for (int i = 0; i < 16; ++i) w[i] = bigEndian(block + 4 * i);
    // The block's 16 words are stretched to 80, each from four earlier ones rotated by one bit.
    for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    // The rounds work on copies; at the end their result is added to the state, not written over
    // it.
    auto [a, b, c, d, e] = state;
    for (int i = 0; i < 80; ++i) {
        std::uint32_t f = 0;
        std::uint32_t k = 0;
        // Four stages of 20 rounds, each with its own mixing function and constant.
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdc;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6;
        }
        const std::uint32_t next = rotl(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
}

// One constant per round: round i adds entry i.
constexpr std::array<std::uint32_t, 64> sha256Rounds = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

void sha256Block(const unsigned char* block, std::array<std::uint32_t, 8>& state) {
    std::array<std::uint32_t, 64> w{};
    for (int i = 0; i < 16; ++i) w[i] = bigEndian(block + 4 * i);
    // The block's 16 words are stretched to 64 through two mixes of rotations and shifts of
    // earlier words.
    for (int i = 16; i < 64; ++i) {
        const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
        const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
        w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    auto [a, b, c, d, e, f, g, h] = state;
    for (int i = 0; i < 64; ++i) {
        const std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) + sha256Rounds[i] + w[i];
        const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
        h = g;
        g = f;
        f = e;
        e = d + t1;
        d = c;
        c = b;
        b = a;
        a = t1 + t2;
    }
    const std::array<std::uint32_t, 8> added{a, b, c, d, e, f, g, h};
    // Added word by word to the state, wrapping modulo 2^32 as unsigned sums do.
    for (std::size_t i = 0; i < 8; ++i) state[i] += added[i];
}

template <std::size_t N, class Block>
std::string digest(std::string_view bytes, std::array<std::uint32_t, N> state, Block&& block) {
    const std::string message = padded(bytes);
    const auto* data = reinterpret_cast<const unsigned char*>(message.data());
    // The padded message is a whole number of blocks, so no block reads past its end.
    for (std::size_t offset = 0; offset < message.size(); offset += 64) block(data + offset, state);
    return hexOf(state);
}

}  // namespace

std::string ObjectHash::sha1(std::string_view bytes) {
    return digest(bytes, std::array<std::uint32_t, 5>{0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0},
                  sha1Block);
}

std::string ObjectHash::sha256(std::string_view bytes) {
    return digest(bytes,
                  std::array<std::uint32_t, 8>{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c,
                                               0x1f83d9ab, 0x5be0cd19},
                  sha256Block);
}

ObjectHash::Stream::Stream(bool sha256) : sha256_(sha256) {
    if (sha256) {
        state_ = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    } else {
        // SHA-1 uses only the first five words; the last three stay zero and are never read.
        state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0, 0, 0, 0};
    }
}

std::optional<ObjectHash::Stream> ObjectHash::Stream::of(std::string_view type, std::uint64_t size,
                                                         std::size_t hexDigits) {
    // Checked before anything is hashed: only 40 or 64 choose a hash.
    if (hexDigits != 40 && hexDigits != 64) return std::nullopt;
    Stream stream(hexDigits == 64);
    std::string header(type);
    // The size in the header is the one told here, so the id matches git's only when exactly
    // `size` bytes are added after it. Example: "blob" and 5 give "blob 5" and a NUL, 7 bytes.
    header.append(" ").append(std::to_string(size)).push_back('\0');
    stream.add(header);
    return stream;
}

void ObjectHash::Stream::block(const unsigned char* bytes) {
    if (sha256_) {
        sha256Block(bytes, state_);
        return;
    }
    // SHA-1 runs on a five-word copy, which is then written back over the first five words.
    std::array<std::uint32_t, 5> state{state_[0], state_[1], state_[2], state_[3], state_[4]};
    sha1Block(bytes, state);
    std::copy(state.begin(), state.end(), state_.begin());
}

void ObjectHash::Stream::add(std::string_view piece) {
    // Every byte counts, header included, since the length in the final padding covers the whole
    // object.
    total_ += piece.size();
    const auto* data = reinterpret_cast<const unsigned char*>(piece.data());
    std::size_t offset = 0;
    // A part-filled buffer is topped up first; a piece too small to fill it is only kept, and
    // nothing is hashed.
    if (pendingSize_ > 0) {
        const std::size_t taken = std::min(piece.size(), pending_.size() - pendingSize_);
        std::copy(data, data + taken, pending_.begin() + static_cast<std::ptrdiff_t>(pendingSize_));
        pendingSize_ += taken;
        offset = taken;
        if (pendingSize_ < pending_.size()) return;
        block(pending_.data());
        pendingSize_ = 0;
    }
    // Whole blocks come straight from the piece; the rest, under 64 bytes, is kept. Example: with
    // 50 pending, a piece of 100 gives 14 to fill the buffer, one block from 14 to 78, and leaves
    // 22 pending.
    for (; offset + 64 <= piece.size(); offset += 64) block(data + offset);
    std::copy(data + offset, data + piece.size(), pending_.begin());
    pendingSize_ = piece.size() - offset;
}

std::string ObjectHash::Stream::id() {
    // The padding as `padded` makes it, over what is still pending.
    const std::uint64_t bits = total_ * 8;
    const std::string_view rest(reinterpret_cast<const char*>(pending_.data()), pendingSize_);
    // Under 64 pending bytes pad to one block, or to two when more than 55 remain: 10 give 64
    // bytes, 60 give 128.
    std::string tail = padded(rest);
    // `padded` counted only the pending bytes: the length goes in again.
    for (int i = 0; i < 8; ++i) tail[tail.size() - 1 - static_cast<std::size_t>(i)] = static_cast<char>((bits >> (8 * i)) & 0xff);
    const auto* data = reinterpret_cast<const unsigned char*>(tail.data());
    for (std::size_t offset = 0; offset < tail.size(); offset += 64) block(data + offset);
    if (sha256_) return hexOf(state_);
    return hexOf(std::array<std::uint32_t, 5>{state_[0], state_[1], state_[2], state_[3], state_[4]});
}

std::optional<std::string> ObjectHash::idOf(std::string_view type, std::string_view content, std::size_t hexDigits) {
    // Example: "blob" and "hello" hash "blob 5", a NUL, then "hello", 12 bytes in all.
    std::string object(type);
    object.append(" ").append(std::to_string(content.size())).push_back('\0');
    object.append(content);
    if (hexDigits == 40) return sha1(object);
    if (hexDigits == 64) return sha256(object);
    return std::nullopt;
}

}  // namespace tarv::engine

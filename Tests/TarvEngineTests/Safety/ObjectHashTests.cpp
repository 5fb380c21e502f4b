// Object ids worked out before git writes the object.
#include <gtest/gtest.h>

#include "TarvEngine/Safety/ObjectHash.hpp"

namespace tarv::engine {
namespace {

// The published test messages, the padding's edges among them (55, 56 and
// 64 bytes: one block, a second block for the length alone, two blocks).
TEST(ObjectHash, KnownDigests) {
    struct Case {
        std::string message;
        const char* sha1;
        const char* sha256;
    };
    const std::vector<Case> cases = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(55, 'a'), "c1c8bbdc22796e28c0e15163d20899b65621d65a",
         "9f4390f8d30c2dd92ec9f095b65e2b9ae9b0a925a5258e241c9f1e910f734318"},
        {std::string(56, 'a'), "c2db330f6083854c99d4b5bfb6e8f29f201be699",
         "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a"},
        {std::string(64, 'a'), "0098ba824b5c16427bd7a1122a5a442a25ec644d",
         "ffe054fe7ae0cb6dc65c3af9b61d5209f439851db43d0ba5997337df154668eb"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.size());
        EXPECT_EQ(ObjectHash::sha1(c.message), c.sha1);
        EXPECT_EQ(ObjectHash::sha256(c.message), c.sha256);
    }
}

TEST(ObjectHash, TheEmptyTreeInBothFormats) {
    EXPECT_EQ(ObjectHash::idOf("tree", "", 40), "4b825dc642cb6eb9a060e54bf8d69288fbee4904");
    EXPECT_EQ(ObjectHash::idOf("tree", "", 64), "6ef19b41225c5369f1c104d45d8d85efa9b057b53b14b4b9b939dd74decc5321");
    EXPECT_EQ(ObjectHash::idOf("tree", "", 32), std::nullopt);
}

// A content fed in pieces of every size around a block's edge has the id
// of the whole: what a file read a piece at a time is hashed to.
TEST(ObjectHash, PiecesGiveTheIdOfTheWhole) {
    std::string content;
    for (int i = 0; i < 1000; ++i) content.push_back(static_cast<char>('a' + i % 26));
    for (std::size_t hexDigits : {std::size_t{40}, std::size_t{64}}) {
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{55}, std::size_t{63},
                                  std::size_t{64}, std::size_t{65}, std::size_t{1000}}) {
            SCOPED_TRACE(std::to_string(hexDigits) + " digits, pieces of " + std::to_string(piece));
            auto stream = ObjectHash::Stream::of("blob", content.size(), hexDigits);
            ASSERT_TRUE(stream);
            for (std::size_t at = 0; at < content.size(); at += piece) stream->add(std::string_view(content).substr(at, piece));
            EXPECT_EQ(stream->id(), ObjectHash::idOf("blob", content, hexDigits));
        }
    }
    EXPECT_EQ(ObjectHash::Stream::of("blob", 0, 40)->id(), "e69de29bb2d1d6434b8b29ae775ad8c2e48c5391");
    EXPECT_FALSE(ObjectHash::Stream::of("blob", 0, 32));
}

}  // namespace
}  // namespace tarv::engine

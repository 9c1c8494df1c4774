// The digest the simulated firmware keeps of secrets, against the standard
// SHA-256 test vectors, whole and fed in pieces that cross block edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "sim/corbelix/SimSha256.h"

namespace {

std::string hexOf(const corbelixsim::Sha256::Digest& d) {
    std::string out;
    char two[3];
    for (std::uint8_t b : d) {
        std::snprintf(two, sizeof(two), "%02x", b);
        out += two;
    }
    return out;
}

std::string digest(const std::string& message, size_t piece) {
    corbelixsim::Sha256 h;
    for (size_t at = 0; at < message.size(); at += piece)
        h.update(message.data() + at, std::min(piece, message.size() - at));
    return hexOf(h.finish());
}

struct Vector {
    std::string message;
    const char* digest;
};

}  // namespace

TEST(SimSha256, StandardVectors) {
    const Vector vectors[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Vector& v : vectors) {
        const size_t size = v.message.size();
        for (size_t piece : {size_t{1}, size_t{3}, size_t{55}, size_t{64}, size_t{65}, size})
            EXPECT_EQ(digest(v.message, piece == 0 ? 1 : piece), v.digest)
                << "length " << size << " in pieces of " << piece;
    }
}

TEST(SimSha256, FinishStartsAFreshDigest) {
    corbelixsim::Sha256 h;
    h.update("abc", 3);
    h.finish();
    EXPECT_EQ(hexOf(h.finish()),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
}

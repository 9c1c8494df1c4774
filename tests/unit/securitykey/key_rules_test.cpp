// The rules of the security-key command that a user meets before any
// request: the key-strength rule, the blank trimming of key-file lines, and
// the secret holder's wipe.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/security/ScrtyCp.h"
#include "libmods/PelUtil/SecretText.h"
#include "libmods/PelUtil/json/writer.h"

namespace {

class RunObjects : public ::testing::Environment {
  public:
    void SetUp() override { gConstructor(); }
};
::testing::Environment* const kRunObjects = ::testing::AddGlobalTestEnvironment(new RunObjects);

TEST(KeyStrength, Classes) {
    struct Case {
        std::string text;
        bool strong;
    };
    const std::vector<Case> cases = {
        {"Ab1!xyz", false},                        // 7 bytes
        {"Ab1!wxyz", true},                        // 8 bytes
        {"Ab1!" + std::string(28, 'z'), true},     // 32 bytes
        {"Ab1!" + std::string(29, 'z'), false},    // 33 bytes
        {"Abc 123 xyz", false},                    // the blank is no special character
        {"Abc123xyz\x80", true},                   // a byte of the upper half is
        {"Abc123xyz\x7F", false},                  // ... 0x7F is not
        {"Abc123xyz\xFF", false},                  // ... nor 0xFF
        {"abc123!!", false},                       // no capital
        {"ABC123!!", false},                       // no small letter
        {"Abcdef!!", false},                       // no digit
        {"Ab1!\x01\x02zz", true},                  // control bytes are allowed
        {"`Ab1wxyz", true}, {"~Ab1wxyz", true},    // the range edges
        {"@Ab1wxyz", true}, {"[Ab1wxyz", true},
    };
    ScrtyCp cp;
    for (const Case& c : cases)
        EXPECT_EQ(cp.validatePasswordStrength(c.text, "Security Key"), c.strong) << c.text;
}

TEST(KeyFileTrim, Blanks) {
    struct Case {
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {"  key value \r", "key value"},
        {"\t\tx", "x"},
        {"   ", ""},
        {"", ""},
        {"a", "a"},
    };
    for (const Case& c : cases) {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), "%s", c.in);
        EXPECT_STREQ(ScrtyCp::trim(buffer), c.out) << c.in;
    }
    EXPECT_EQ(ScrtyCp::trim(nullptr), nullptr);
    // The first character is never cleared from the end.
    char one[] = " ";
    EXPECT_STREQ(ScrtyCp::rtrim(one), " ");
}

TEST(SecretText, WipesEveryBufferItHeld) {
    SecretText secret;
    secret.assign(std::string("Tv7!secure-Key01"));
    const char* buffer = secret.text().data();
    const size_t capacity = secret.text().capacity();
    secret.assign(std::string("short"));
    EXPECT_EQ(secret.text().data(), buffer);  // the same buffer, no copy elsewhere
    secret.clear();
    EXPECT_TRUE(secret.empty());
    for (size_t i = 0; i < capacity; ++i)
        ASSERT_EQ(buffer[i], '\0') << i;

    // A text that outgrows the buffer moves only after the old one is wiped.
    secret.assign(std::string(300, 'k'));
    EXPECT_EQ(secret.size(), 300u);
    EXPECT_EQ(secret.text(), std::string(300, 'k'));
}

}  // namespace

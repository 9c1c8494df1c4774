#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cli/Parser/PrsdObj/KeyValue.h"

namespace {

struct Conversion {
    const char* text;
    unsigned int asUint;
    int asInt;
    unsigned char asUchar;
    unsigned short asUshort;
    unsigned long long asUll;
};

TEST(KeyValue, ConvertsTextTheWayAtoiReadsIt) {
    const Conversion cases[] = {
        {"499", 499u, 499, 243, 499, 499ull},
        {"-1", 4294967295u, -1, 255, 65535, 18446744073709551615ull},
        {"abc", 0, 0, 0, 0, 0},
        {"12abc", 12, 12, 12, 12, 12},
        {"", 0, 0, 0, 0, 0},
        {" \t\n\v\f\r+42", 42, 42, 42, 42, 42},
        {"  -7 8", 4294967289u, -7, 249, 65529, 18446744073709551609ull},
        {"- 5", 0, 0, 0, 0, 0},
        {"+-5", 0, 0, 0, 0, 0},
        {"0x1F", 0, 0, 0, 0, 0},
        {"007", 7, 7, 7, 7, 7},
        {"65536", 65536, 65536, 0, 0, 65536},
        {"\xE9"
         "5",
         0, 0, 0, 0, 0},
        // Beyond 32 bits the narrow views keep the low bits.
        {"4294967296", 0, 0, 0, 0, 4294967296ull},
        {"4294967297", 1, 1, 1, 1, 4294967297ull},
        {"12345678901", 3755744309u, -539222987, 53, 7221, 12345678901ull},
        {"-12345678901", 539222987u, 539222987, 203, 58315, 18446744061363872715ull},
        // Beyond 64 bits every view keeps the low bits.
        {"18446744073709551617", 1, 1, 1, 1, 1},
        {"99999999999999999999", 1661992959u, 1661992959, 255, 65535, 7766279631452241919ull},
    };
    for (const Conversion& c : cases) {
        SCOPED_TRACE(c.text);
        const KeyValue kv(232, c.text);
        EXPECT_EQ(kv.getIntValue(), c.asUint);
        EXPECT_EQ(static_cast<unsigned int>(kv), c.asUint);
        EXPECT_EQ(static_cast<int>(kv), c.asInt);
        EXPECT_EQ(static_cast<unsigned char>(kv), c.asUchar);
        EXPECT_EQ(static_cast<unsigned short>(kv), c.asUshort);
        EXPECT_EQ(static_cast<unsigned long long>(kv), c.asUll);
    }
}

TEST(KeyValue, ImplicitConversionsPickTheTargetWidth) {
    KeyValue kv(305, "499");
    unsigned char b = kv;
    unsigned short s = kv;
    unsigned int u = kv;
    int i = kv;
    unsigned long long l = kv;
    std::string text = kv;
    EXPECT_EQ(b, 243);
    EXPECT_EQ(s, 499);
    EXPECT_EQ(u, 499u);
    EXPECT_EQ(i, 499);
    EXPECT_EQ(l, 499ull);
    EXPECT_EQ(text, "499");
}

TEST(KeyValue, TextViewsShareTheStoredText) {
    KeyValue kv(757, "Out.Log");
    char* p = kv;
    EXPECT_STREQ(p, "Out.Log");
    EXPECT_EQ(p, kv.getstringref().c_str());
    p[0] = 'o';
    EXPECT_EQ(kv.getValue(), "out.Log");
    kv.getstringref() += "2";
    EXPECT_EQ(static_cast<std::string>(kv), "out.Log2");

    KeyValue empty(1, "");
    char* e = empty;
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(std::strlen(e), 0u);
}

TEST(KeyValue, CopiesAreIndependent) {
    KeyValue a(10, "one");
    KeyValue b(a);
    b.setValue("two");
    b.setKey(11);
    EXPECT_EQ(a.getKey(), 10);
    EXPECT_EQ(a.getValue(), "one");
    KeyValue c(0, "");
    c = b;
    EXPECT_EQ(c.getKey(), 11);
    EXPECT_EQ(c.getValue(), "two");
    c = c;
    EXPECT_EQ(c.getValue(), "two");
}

}  // namespace

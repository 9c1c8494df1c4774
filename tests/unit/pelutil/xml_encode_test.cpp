#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libmods/PelUtil/StrUtil/XmlEncode.h"

namespace {

struct Case {
    std::string in;
    std::string out;
};

TEST(XmlEncode, Cases) {
    const std::vector<Case> cases = {
        {"a<b & 'c'", "a&lt;b &amp; &apos;c&apos;"},
        {std::string("x&y\x01z"), "x&amp;y z"},
        {"\t\n\r", "\t\n\r"},
        {"\x07\xC3", "  "},
        {"\x0B\x0C", "  "},  // vertical tab and form feed are not allowed in XML 1.0
        {"\"'<>&", "&quot;&apos;&lt;&gt;&amp;"},
        {"\x7F", "\x7F"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(xmlEncode(c.in), c.out) << c.in;
        std::vector<char> area(c.in.size() * 6 + 1);
        xml_encode(c.in.c_str(), area.data());
        EXPECT_EQ(std::string(area.data()), c.out) << c.in;
        std::string appended = "<kept>";
        xmlEncodeAppend(appended, c.in.data(), c.in.size());
        EXPECT_EQ(appended, "<kept>" + c.out) << c.in;
    }
}

// The text forms copy runs of plain bytes whole; the area form goes byte by
// byte. Every byte, alone and between plain ones, must come out the same.
TEST(XmlEncode, RunsAndSingleBytesAgreeOnEveryByte) {
    for (int b = 1; b < 256; ++b) {
        const std::string text = std::string("ab") + static_cast<char>(b) + "cd" +
                                 static_cast<char>(b) + static_cast<char>(b);
        std::vector<char> area(text.size() * 6 + 1);
        xml_encode(text.c_str(), area.data());
        EXPECT_EQ(xmlEncode(text), std::string(area.data())) << b;
    }
}

TEST(XmlEncode, KeepsEmbeddedNulAsBlankWhenLengthGiven) {
    const char text[] = {'a', '\0', 'b'};
    EXPECT_EQ(xmlEncode(text, 3), "a b");
}

}  // namespace

namespace {

// Long texts are scanned a word at a time: a byte to encode must be found at
// every place in a word and in the bytes after the last whole word.
TEST(XmlEncode, EveryByteIsFoundWhereverItStandsInALongText) {
    const size_t kLength = 27;  // three words and a few bytes more
    for (int b = 1; b < 256; ++b) {
        for (size_t at = 0; at < kLength; ++at) {
            std::string text(kLength, 'a');
            text[at] = static_cast<char>(b);
            std::vector<char> area(text.size() * 6 + 1);
            xml_encode(text.c_str(), area.data());
            ASSERT_EQ(xmlEncode(text), std::string(area.data())) << b << " at " << at;
        }
    }
}

}  // namespace

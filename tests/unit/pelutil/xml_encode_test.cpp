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
    }
}

TEST(XmlEncode, KeepsEmbeddedNulAsBlankWhenLengthGiven) {
    const char text[] = {'a', '\0', 'b'};
    EXPECT_EQ(xmlEncode(text, 3), "a b");
}

}  // namespace

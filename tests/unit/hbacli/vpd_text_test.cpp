// The VPD description text encoder and the reader of a page's VPD area: the
// bytes each text form gives, the texts that fail (and their lines), and
// what an area of each shape shows, hostile ones included.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/ctrl/ITVpdText.h"

namespace {

std::string fixtureText(const std::string& name) {
    std::ifstream in(std::string(TOVRANE_FIXTURES) + "/vpd-it/" + name);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

struct Parsed {
    bool ok;
    std::vector<U8> image;
    std::string messages;
};

Parsed parse(const std::string& text) {
    ItVpdParser parser;
    Parsed p;
    p.ok = parser.parse(text.data(), text.size(), p.image, p.messages);
    return p;
}

std::vector<U8> bytesOf(const std::string& s) {
    return std::vector<U8>(s.begin(), s.end());
}

std::vector<U8> operator+(std::vector<U8> a, const std::vector<U8>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

unsigned sum(const std::vector<U8>& bytes) {
    unsigned s = 0;
    for (U8 b : bytes)
        s += b;
    return s & 0xFF;
}

// The image of the canonical fixture text, built from the layout by hand.
std::vector<U8> canonicalImage() {
    std::vector<U8> image = std::vector<U8>{0x82, 0x10, 0x00} + bytesOf("ZUQ-HBA-9600-16i") +
                            std::vector<U8>{0x90, 0x22, 0x00} + bytesOf("PN") +
                            std::vector<U8>{0x0E} + bytesOf("03-50143-00009") + bytesOf("SN") +
                            std::vector<U8>{0x0A} + bytesOf("SP39900001") + bytesOf("RV") +
                            std::vector<U8>{0x01};
    image.push_back(calcVPDChecksum(image.data(), image.size()));
    image.push_back(0x78);
    return image;
}

TEST(HbaVpdText, TheChecksumMakesTheBytesSumToZero) {
    const std::vector<U8> abc = bytesOf("abc");
    EXPECT_EQ(calcVPDChecksum(abc.data(), abc.size()), 0xDA);
    EXPECT_EQ(calcVPDChecksum(nullptr, 0), 0x00);
    const Parsed p = parse(fixtureText("checksum-da.txt"));
    ASSERT_TRUE(p.ok) << p.messages;
    // ... RV, its length, the checksum byte, the end tag.
    ASSERT_GE(p.image.size(), 2u);
    EXPECT_EQ(p.image[p.image.size() - 2], 0xDA);
    EXPECT_EQ(sum(std::vector<U8>(p.image.begin(), p.image.end() - 1)), 0u);
}

TEST(HbaVpdText, EveryWrittenFormEncodesAsTheCanonicalOne) {
    for (const char* name : {"canonical.txt", "lower-case.txt", "comments.txt"}) {
        SCOPED_TRACE(name);
        const Parsed p = parse(fixtureText(name));
        ASSERT_TRUE(p.ok) << p.messages;
        EXPECT_EQ(p.image, canonicalImage());
        EXPECT_EQ(p.messages, "");
    }
}

TEST(HbaVpdText, AQuotedValueKeepsItsBlanksAndEqualSigns) {
    const Parsed p = parse(fixtureText("quoted.txt"));
    ASSERT_TRUE(p.ok) << p.messages;
    const std::vector<U8> head = std::vector<U8>{0x82, 0x14, 0x00} +
                                 bytesOf("ZUQ HBA 9600-16i A=1") +
                                 std::vector<U8>{0x90, 0x17, 0x00} + bytesOf("V1") +
                                 std::vector<U8>{0x10} + bytesOf("Tri Mode Adapter");
    ASSERT_GT(p.image.size(), head.size());
    EXPECT_EQ(std::vector<U8>(p.image.begin(), p.image.begin() + head.size()), head);
}

struct Case {
    const char* name;
    std::string text;
    bool ok;
    std::vector<U8> image;  // the whole image when ok
    const char* message;    // a line the parser prints ("" none)
};

const std::string kId = "LR_ID_STRING_TAG=0x82 LR_ID_STRING_LENGTH=0x0002 LR_ID_STRING=AB\n";
const std::vector<U8> kIdBytes = {0x82, 0x02, 0x00, 'A', 'B'};

TEST(HbaVpdText, TextsAndWhatTheyGive) {
    const Case cases[] = {
        {"the end tag needs no value", kId + "SR_END_TAG", true, kIdBytes + std::vector<U8>{0x78},
         ""},
        {"a token that is no key ends the body", kId + "SR_END_TAG\nGARBAGE SR_END_TAG", true,
         kIdBytes + std::vector<U8>{0x78}, ""},
        {"reserved data is zeros",
         kId + "VPD_KEYWORD=RW VPD_LENGTH=0x03 VPD_DATA=reserved", true,
         kIdBytes + std::vector<U8>{'R', 'W', 3, 0, 0, 0}, ""},
        {"a number without its prefix loses two digits",
         "LR_ID_STRING_TAG=82 LR_ID_STRING_LENGTH=0x0002 LR_ID_STRING=AB", true,
         {0x00, 0x02, 0x00, 'A', 'B'}, ""},
        {"lengths are written as given",
         "LR_ID_STRING_TAG=0x82 LR_ID_STRING_LENGTH=0x1234 LR_ID_STRING=AB", true,
         {0x82, 0x34, 0x12, 'A', 'B'}, ""},
        {"other tokens before the identifier are passed over",
         "HELLO LR_ID_STRING=ZZ " + kId, true, kIdBytes, ""},
        {"a tag that does not convert stays untaken",
         "LR_ID_STRING_TAG=0xZZ LR_ID_STRING_TAG=0x82 LR_ID_STRING_LENGTH=0x0002 LR_ID_STRING=AB",
         true, kIdBytes, "Failed to convert LR_ID_STRING_TAG value to a number ZZ\n"},
        {"the identifier missing", "VPD_KEYWORD=PN", false, {}, "Failed to find LR_ID_STRING\n"},
        {"the identifier without its value", "LR_ID_STRING_TAG", false, {},
         "Failed to find the value of LR_ID_STRING_TAG\n"},
        {"a declared length the value does not have",
         kId + "VPD_KEYWORD=PN VPD_LENGTH=0x05 VPD_DATA=ABCD", false, {},
         "Mismatch in length for VPD Value ABCD Expected Length 5 Actual Length 4\n"},
        {"a zero length", kId + "VPD_KEYWORD=PN VPD_LENGTH=0x00 VPD_DATA=AB", false, {},
         "Invalid VPD LENGTH \n"},
        {"a failed record is named", kId + "VPD_KEYWORD=PN VPD_LENGTH=0x05 VPD_DATA=ABCD", false,
         {}, "Failed to parse VPD_KEYWORD ABCD\n"},
        {"a keyword record cut off by the end", kId + "VPD_KEYWORD=PN VPD_LENGTH=0x02", false, {},
         "Failed to parse VPD_KEYWORD 0x02\n"},
        {"a resource header without its length", kId + "LR_VPD_TAG=0x90 VPD_KEYWORD=PN", false,
         {}, "Failed to find LR_VPD_LENGTH\n"},
        {"a resource header whose tag does not convert",
         kId + "LR_VPD_TAG=0xQQ LR_VPD_LENGTH=0x0004", false, {},
         "Failed to parse LR_VPD_TAG 0x0004\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Parsed p = parse(c.text);
        EXPECT_EQ(p.ok, c.ok) << p.messages;
        if (c.ok) {
            EXPECT_EQ(p.image, c.image);
        } else {
            EXPECT_TRUE(p.image.empty());
        }
        if (*c.message) {
            EXPECT_NE(p.messages.find(c.message), std::string::npos) << p.messages;
        } else {
            EXPECT_EQ(p.messages, "");
        }
    }
}

TEST(HbaVpdText, AFailedRecordFailsTheParseButTheBodyReadsOn) {
    const Parsed p = parse(fixtureText("length-mismatch.txt"));
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.messages,
              "Mismatch in length for VPD Value ABCD Expected Length 5 Actual Length 4\n"
              "Failed to parse VPD_KEYWORD ABCD\n");
}

TEST(HbaVpdText, NothingIsWrittenPastTheArea) {
    const Parsed over = parse(fixtureText("over-256.txt"));
    EXPECT_FALSE(over.ok);
    EXPECT_TRUE(over.image.empty());
    // Exactly 256 bytes fit; the end tag after them does not.
    std::string fill = kId + "LR_VPD_TAG=0x90 LR_VPD_LENGTH=0x00F8 VPD_KEYWORD=RW "
                             "VPD_LENGTH=0xF5 VPD_DATA=RESERVED";
    const Parsed full = parse(fill);
    ASSERT_TRUE(full.ok) << full.messages;
    EXPECT_EQ(full.image.size(), 256u);
    EXPECT_FALSE(parse(fill + " SR_END_TAG").ok);
}

TEST(HbaVpdText, ALongTokenIsCutAt99Characters) {
    const std::string name(120, 'N');
    const Parsed p = parse("LR_ID_STRING_TAG=0x82 LR_ID_STRING_LENGTH=0x0063 LR_ID_STRING=" + name);
    ASSERT_TRUE(p.ok) << p.messages;
    // The 21 characters left over are read as a token of their own, which
    // ends the body.
    EXPECT_EQ(p.image.size(), 3u + 99u);
}

// --- The page's VPD area as shown ---

std::vector<U8> area(std::vector<U8> bytes) {
    bytes.resize(kItVpdAreaBytes, 0);
    return bytes;
}

std::vector<U8> resource(const std::vector<U8>& items) {
    return std::vector<U8>{0x90, static_cast<U8>(items.size()), 0x00} + items;
}

std::vector<U8> item(const char* keyword, const std::vector<U8>& data) {
    return bytesOf(keyword) + std::vector<U8>{static_cast<U8>(data.size())} + data;
}

TEST(HbaVpdArea, AProgrammedAreaShowsItsNameAndItems) {
    const std::vector<U8> items = item("PN", bytesOf("03-50143")) + item("SN", bytesOf("SP1")) +
                                  item("RV", {0x5C, 0, 0});
    const std::vector<U8> a = area(std::vector<U8>{0x82, 4, 0} + bytesOf("Card") +
                                   resource(items) + std::vector<U8>{0x78});
    const ItVpdView v = readVpdArea(a.data());
    EXPECT_TRUE(v.programmed);
    EXPECT_TRUE(v.shown);
    EXPECT_TRUE(v.complete);
    EXPECT_EQ(v.productName, "Card");
    EXPECT_EQ(v.items, (std::vector<std::string>{"\n PN             : 03-50143",
                                                  "\n SN             : SP1",
                                                  "\n RV             : 0x5c "}));
}

TEST(HbaVpdArea, ShapesOfArea) {
    struct Shape {
        const char* name;
        std::vector<U8> bytes;
        bool programmed, shown, complete;
        std::string productName;
        size_t items;
    };
    const std::vector<U8> pn = item("PN", bytesOf("X1"));
    std::vector<U8> longId = {0x82, 0xFE, 0x00};  // 254: no room for the string
    std::vector<U8> unterminated = {0x82, 0xFD, 0x00};
    unterminated.resize(kItVpdAreaBytes, 'Z');
    const Shape shapes[] = {
        {"not programmed", area({0x00, 0x82}), false, false, false, "", 0},
        {"no end tag", area(std::vector<U8>{0x82, 1, 0, 'C'} + resource(pn)), true, true, false,
         "C", 1},
        {"an identifier past the area", area(longId), true, false, false, "", 0},
        {"an identifier filling the area", unterminated, true, true, false,
         std::string(253, 'Z'), 0},
        {"control bytes and markup become blanks and stay text",
         area({0x82, 5, 0, 'a', 0x07, '<', 0xFF, '&'}), true, true, false, "a < &", 0},
        {"an item running past its resource ends it",
         area(std::vector<U8>{0x82, 1, 0, 'C', 0x90, 4, 0, 'P', 'N', 9, 'A', 0x78}), true, true,
         true, "C", 0},
        {"a resource running past the area",
         area(std::vector<U8>{0x82, 1, 0, 'C', 0x90, 0xFF, 0xFF} + pn +
              std::vector<U8>{0xFF, 0xFF, 0xFF}),
         true, true, false, "C",
         1},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        ASSERT_EQ(s.bytes.size(), kItVpdAreaBytes);
        const ItVpdView v = readVpdArea(s.bytes.data());
        EXPECT_EQ(v.programmed, s.programmed);
        EXPECT_EQ(v.shown, s.shown);
        EXPECT_EQ(v.complete, s.complete);
        EXPECT_EQ(v.productName, s.productName);
        EXPECT_EQ(v.items.size(), s.items);
    }
}

}  // namespace

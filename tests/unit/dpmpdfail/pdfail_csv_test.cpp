// The failed-drive file's CSV: which fields are quoted and how, and how the
// end of a file is read back into records when a field holds a line end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/events/PdFailCsv.h"

namespace {

TEST(PdFailCsv, FieldsAreQuotedOnlyWhenTheyMustBe) {
    struct Case {
        const char* value;
        const char* written;
    };
    const Case cases[] = {
        {"ST4000NM0025", "ST4000NM0025"},
        {"Thu Jan  9 08:00:00 2025", "Thu Jan  9 08:00:00 2025"},
        {"", ""},
        {"ST4000,NM", "\"ST4000,NM\""},
        {"Z1\"Q", "\"Z1\"\"Q\""},
        {"A\nB", "\"A\nB\""},
        {"A\rB", "\"A\rB\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfailcsv::field(c.value), c.written) << c.value;
}

TEST(PdFailCsv, ParseTakesRecordsNotLines) {
    std::vector<pdfailcsv::Record> records;
    ASSERT_TRUE(pdfailcsv::parse("0x1,\"a,b\",\"c\"\"d\"\n0x2,\"e\nf\",g\r\n\n0x3", &records));
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"0x1", "a,b", "c\"d"}));
    EXPECT_EQ(records[1].text, "0x2,\"e\nf\",g");
    EXPECT_EQ(records[1].fields, (std::vector<std::string>{"0x2", "e\nf", "g"}));
    EXPECT_EQ(records[2].fields, (std::vector<std::string>{""}));
    EXPECT_EQ(records[3].fields, (std::vector<std::string>{"0x3"}));

    for (const char* bad : {"a\"b,c\n", "\"ab\"c\n", "\"open\n", "a\rb\n"})
        EXPECT_FALSE(pdfailcsv::parse(bad, &records)) << bad;
}

// A tail read from the middle of a file starts after its first line end,
// unless that line end lies inside a quoted field.
TEST(PdFailCsv, TailStartsAtARecord) {
    const std::string tail = "ld row,1\n0x5,\"MO\nDEL\",7\n0x6,x,8\n";
    std::vector<pdfailcsv::Record> records = pdfailcsv::tailRecords(tail, false);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].fields[0], "0x5");
    EXPECT_EQ(records[1].fields[0], "0x6");

    // The cut fell inside a quoted field: its rest is no record.
    const std::string cut = "EL\n2\",7\n0x6,x,8\n";
    records = pdfailcsv::tailRecords(cut, false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields[0], "0x6");

    // From the start of a file the first line is a record.
    records = pdfailcsv::tailRecords("5a0\nSeqNum,EventTime\n", true);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].text, "5a0");

    // Text that is no CSV anywhere is read line by line.
    records = pdfailcsv::tailRecords("x\"\n0x7,\"y\n", false);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].fields, (std::vector<std::string>{"0x7", "\"y"}));
}

}  // namespace

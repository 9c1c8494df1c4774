#include <iterator>
#include <set>

#include <gtest/gtest.h>

#include "libmods/DataPro/KxDcmd.h"
#include "libmods/DataPro/OpcodeTable.h"

namespace {

TEST(DcmdOpcodeTable, CountsOfEveryTable) {
    const DcmdOpcodeTable& pub = dcmdPublicTable();
    EXPECT_EQ(pub.count, 360u);
    size_t unnamed = 0, forced = 0;
    std::set<U32> values;
    for (size_t i = 0; i < pub.count; ++i) {
        unnamed += pub.rows[i].name == nullptr ? 1 : 0;
        forced += pub.rows[i].forcedByte >= 0 ? 1 : 0;
        values.insert(pub.rows[i].opcode);
    }
    EXPECT_EQ(unnamed, 9u);
    EXPECT_EQ(forced, 25u);
    // KX_DCMD_CFG_FOREIGN and KX_DCMD_CFG_RESIZE_ARRAY share one value.
    EXPECT_EQ(values.size(), 359u);
    EXPECT_EQ(dcmdPrivateTable().count, 18u);
    EXPECT_EQ(dcmdDriverTable().count, 10u);
}

TEST(DcmdOpcodeTable, KnownRowsAsListed) {
    const DcmdOpcodeAttr* row = dcmdPublicTable().find(0x01010000);
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->name, "KX_DCMD_CTRL_GET_INFO");
    EXPECT_EQ(row->dir, 2);
    EXPECT_EQ(row->lengthRule, DCMD_LENGTH_FIXED);
    EXPECT_EQ(row->length, 2488u);
    EXPECT_EQ(row->forcedByte, 0);

    row = dcmdPublicTable().find(0x010E0385);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, nullptr);
    EXPECT_EQ(row->lengthRule, DCMD_LENGTH_CALLER);

    row = dcmdPublicTable().find(KX_LD_BBM_LOG_LIST_GET);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->lengthRule, DCMD_LENGTH_DEFAULT);
    EXPECT_EQ(row->length, 262152u);

    row = dcmdPrivateTable().find(0x010E8482);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->dir, 1);
    EXPECT_EQ(row->length, 24u);

    row = dcmdDriverTable().find(0xF0040500);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->lengthRule, DCMD_LENGTH_DEFAULT);
    EXPECT_EQ(row->length, 0xFFFFu);
}

TEST(DcmdOpcodeNumbering, NamesCarryTheirValues) {
    EXPECT_EQ(KX_DCMD_CTRL_GET_INFO, 0x01010000u);
    EXPECT_EQ(KX_DCMD_CTRL_PROPERTIES_GET, 0x01020100u);
    EXPECT_EQ(KX_DCMD_CFG_READ, 0x04010000u);
    EXPECT_EQ(KX_DCMD_CFG_FOREIGN, KX_DCMD_CFG_RESIZE_ARRAY);
    EXPECT_EQ(KX_DCMD_PCIE_LINK_CONFIG_SET, 0x0C030000u);
    EXPECT_EQ(KX_DCMD_BBU_GET_STATUS, 0x05010000u);
}

struct AttrCase {
    U32 opcode;
    U32 callerLen;
    U8 dir;
    U32 length;
    int forcedByte;
};

class PublicAttributes : public testing::TestWithParam<AttrCase> {};

TEST_P(PublicAttributes, DirectionLengthAndForcedByte) {
    const AttrCase& c = GetParam();
    EXPECT_EQ(dcmdDirection(c.opcode), c.dir);
    EXPECT_EQ(dcmdDataLength(c.opcode, c.callerLen), c.length);
    EXPECT_EQ(dcmdForcedMboxByte(c.opcode), c.forcedByte);
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, PublicAttributes,
    testing::Values(
        // Fixed: the caller's length does not count.
        AttrCase{KX_DCMD_CTRL_GET_INFO, 100, 2, 2488, 0},
        // Default: the caller's length when given.
        AttrCase{KX_DCMD_CTRL_PROPERTIES_GET, 0, 2, 64, -1},
        AttrCase{KX_DCMD_CTRL_PROPERTIES_GET, 128, 2, 128, -1},
        AttrCase{KX_DCMD_CTRL_PROPERTIES_SET, 0, 1, 64, -1},
        // No length entry.
        AttrCase{KX_DCMD_CTRL_AEC_CONTROL, 16, 0, 65535, -1},
        AttrCase{KX_DCMD_LD_COUNTERS_CLEAR, 16, 2, 65535, -1},
        // The only fixed length with both directions.
        AttrCase{KX_DCMD_CFG_AUTOCFG, 0, 3, 16, -1},
        // Caller's length unchanged, no data direction.
        AttrCase{KX_DCMD_PCIE_LINK_CONFIG_SET, 77, 0, 77, -1},
        AttrCase{KX_DCMD_PCIE_LINK_CONFIG_SET, 0, 0, 0, -1},
        AttrCase{KX_DCMD_CFG_CLEAR, 0, 0, 0, 1}, AttrCase{KX_DCMD_LD_LIST_QUERY, 0, 2, 16, 2},
        AttrCase{KX_DCMD_LD_DELETE, 0, 0, 0, 5}, AttrCase{KX_DCMD_LD_RECONS_START, 0, 1, 136, 4},
        AttrCase{KX_DCMD_CTRL_SSC_METRICS_GET, 0, 2, 8472, 2},
        // Unlisted: a read of 65535 bytes, also for the driver range.
        AttrCase{0xF0010100, 112, 2, 65535, -1}, AttrCase{0x01010001, 0, 2, 65535, -1}));

struct ShortCase {
    U32 opcode;
    U32 callerLen;
    U8 dir;
    U32 length;
};

class PrivateAttributes : public testing::TestWithParam<ShortCase> {};

TEST_P(PrivateAttributes, DirectionAndLength) {
    const ShortCase& c = GetParam();
    EXPECT_EQ(dcmdPrvDirection(c.opcode), c.dir);
    EXPECT_EQ(dcmdPrvDataLength(c.opcode, c.callerLen), c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, PrivateAttributes,
    testing::Values(ShortCase{0x010E8482, 0, 1, 24}, ShortCase{0x010E8482, 100, 1, 24},
                    ShortCase{0x010EE100, 263, 2, 263}, ShortCase{0x0305E100, 0, 0, 0},
                    ShortCase{0x011E0401, 8, 1, 0}, ShortCase{0x01010000, 10, 2, 65535}));

class DriverAttributes : public testing::TestWithParam<ShortCase> {};

TEST_P(DriverAttributes, DirectionAndLength) {
    const ShortCase& c = GetParam();
    EXPECT_EQ(drvDcmdDirection(c.opcode), c.dir);
    EXPECT_EQ(drvDcmdDataLength(c.opcode, c.callerLen), c.length);
}

INSTANTIATE_TEST_SUITE_P(
    Opcodes, DriverAttributes,
    testing::Values(ShortCase{0xF0010100, 0, 2, 112}, ShortCase{0xF0010100, 40, 2, 112},
                    ShortCase{0xF0010300, 0, 2, 1536}, ShortCase{0xF0020100, 9, 2, 0},
                    ShortCase{0xF0020200, 0, 0, 4}, ShortCase{0xF0020B00, 0, 3, 12},
                    ShortCase{0xF0020B00, 48, 3, 48}, ShortCase{0xF0020C00, 0, 3, 20},
                    ShortCase{0xF0040500, 0, 2, 0xFFFF}, ShortCase{0xF0040500, 512, 2, 512},
                    // Unlisted: no direction, a default of 0xFFFF.
                    ShortCase{0xF0990000, 0, 0, 0xFFFF}, ShortCase{0xF0990000, 8, 0, 8}));

}  // namespace

namespace {

// The tables are searched through an index by opcode: every opcode must still
// come back as the first row the table lists for it, and no other value may.
TEST(DcmdOpcodeTable, LookupsGiveTheFirstListedRowOfEachOpcode) {
    for (const DcmdOpcodeTable* table :
         {&dcmdPublicTable(), &dcmdPrivateTable(), &dcmdDriverTable()}) {
        std::set<U32> values;
        for (size_t i = 0; i < table->count; ++i) {
            const U32 opcode = table->rows[i].opcode;
            size_t first = 0;
            while (table->rows[first].opcode != opcode)
                ++first;
            EXPECT_EQ(table->find(opcode), &table->rows[first]) << std::hex << opcode;
            values.insert(opcode);
        }
        for (const U32 absent : {0u, 0xFFFFFFFFu, *values.begin() - 1, *values.rbegin() + 1}) {
            if (!values.count(absent)) {
                EXPECT_EQ(table->find(absent), nullptr) << std::hex << absent;
            }
        }
        // Between two listed values.
        for (auto it = values.begin(); std::next(it) != values.end(); ++it) {
            if (*std::next(it) - *it > 1) {
                EXPECT_EQ(table->find(*it + 1), nullptr) << std::hex << (*it + 1);
            }
        }
    }
    // KX_DCMD_CFG_FOREIGN and KX_DCMD_CFG_RESIZE_ARRAY share one value; the
    // first of them answers.
    const DcmdOpcodeAttr* shared = dcmdPublicTable().find(0x04060000);
    ASSERT_NE(shared, nullptr);
    EXPECT_STREQ(shared->name, "KX_DCMD_CFG_FOREIGN");
}

TEST(DcmdOpcodeTable, ATableWithoutIndexIsWalked) {
    const DcmdOpcodeAttr rows[] = {{7, "b", 1, DCMD_LENGTH_FIXED, 4, -1},
                                   {3, "a", 2, DCMD_LENGTH_FIXED, 8, -1},
                                   {7, "c", 2, DCMD_LENGTH_FIXED, 16, -1}};
    const DcmdOpcodeTable table = {rows, 3};
    EXPECT_EQ(table.find(7), &rows[0]);
    EXPECT_EQ(table.find(3), &rows[1]);
    EXPECT_EQ(table.find(5), nullptr);
}

}  // namespace

// The same opcode asked of each table in turn, as the request path asks a
// public and then a private or driver rule: each answer is its own table's.
TEST(OpcodeTables, OneOpcodeAskedOfTheTablesInTurnGetsEachTablesRow) {
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(dcmdDataLength(0x01010000, 10), 2488u);
        EXPECT_EQ(dcmdPrvDataLength(0x01010000, 10), 65535u);
        EXPECT_EQ(dcmdDirection(0x01010000), 2);
        EXPECT_EQ(dcmdDataLength(0xF0010100, 40), 65535u);
        EXPECT_EQ(drvDcmdDataLength(0xF0010100, 40), 112u);
        EXPECT_EQ(dcmdPrvDirection(0x010E8482), 1);
        EXPECT_EQ(dcmdDirection(0x010E8482), 2);
    }
}

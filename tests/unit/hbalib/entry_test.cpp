// The HBA library's entry: its command table, the readiness gate, and the
// answers the entry gives itself.
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "hbalib/src/common/source/ItFlash.h"
#include "hbalib/src/common/source/ItLifecycle.h"
#include "hbalib/src/core/QjContext.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace {

// One row of the tab-separated command table. The names stay strings because they are compared as
// text with the names stored in the library's own rows.
struct TableRow {
    int type;
    int cmd;
    std::string enumerator;
    std::string handler;
};

// The first name in backticks of a cell.
std::string firstName(const std::string& cell) {
    // A cell without a pair of backticks comes back whole, so a plain name and a quoted one both
    // work. A cell such as `A` or `B` gives A.
    auto a = cell.find('`');
    auto b = a == std::string::npos ? a : cell.find('`', a + 1);
    return b == std::string::npos ? cell : cell.substr(a + 1, b - a - 1);
}

// Reads the table from the source tree. A file that cannot be opened gives no rows and no error
// here; the row count asserted by the caller is what catches it.
std::vector<TableRow> documentedTable() {
    std::ifstream in(TOVRANE_SOURCE_DIR "/tests/unit/hbalib/entry_command_table.tsv");
    std::vector<TableRow> rows;
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::stringstream s(line);
        std::string key, enumerator, handler;
        std::getline(s, key, '\t');
        std::getline(s, enumerator, '\t');
        std::getline(s, handler, '\t');
        // The key is type.cmd: for 1.51 the dot is at 1, so the halves are 1 and 51. std::stoi
        // throws on an empty key, so a blank line in the table ends the test with an exception.
        const auto dot = key.find('.');
        rows.push_back({std::stoi(key.substr(0, dot)), std::stoi(key.substr(dot + 1)), firstName(enumerator),
                        firstName(handler)});
    }
    return rows;
}

TEST(EntryTableTest, EveryDocumentedCommandReachesItsHandler) {
    const auto rows = documentedTable();
    // Adding or dropping a documented command means changing this count along with the table. It
    // also keeps an empty table from passing the loop below.
    ASSERT_EQ(54u, rows.size());
    qjcore::QJ_LIB_CONTEXT& ctx = qjit::ItContext();
    for (const TableRow& r : rows) {
        const qjcore::QJ_CMD_ROW* row = qjcore::QJFindCommand(&ctx, U8(r.type), U8(r.cmd));
        ASSERT_NE(nullptr, row) << r.type << "." << r.cmd;
        EXPECT_EQ(r.enumerator, row->enumerator) << r.type << "." << r.cmd;
        EXPECT_EQ(r.handler, row->handlerName) << r.type << "." << r.cmd;
    }
    // Beyond the documented rows, only the commands with a case of their
    // own that answers "invalid command".
    std::set<std::pair<int, int>> documented;
    for (const TableRow& r : rows)
        documented.insert({r.type, r.cmd});
    // These commands have a row in the library's table but none in the documented one. A new
    // library row has to be added to the document or to this set.
    const std::set<std::pair<int, int>> ownCases = {{0, 13}, {0, 14}, {1, 51}, {8, 3}};
    std::set<std::pair<int, int>> extra;
    for (size_t i = 0; i < ctx.tableSize; ++i) {
        const auto key = std::make_pair(int(ctx.table[i].type), int(ctx.table[i].cmd));
        if (!documented.count(key))
            extra.insert(key);
    }
    // Comparing whole sets fails both ways: on a library row that neither list knows, and on one
    // of these four going missing.
    EXPECT_EQ(ownCases, extra);
    for (const auto& [type, cmd] : ownCases) {
        // The handler is called straight from its row, without the entry in between, so the status
        // is the handler's own answer.
        QJ_LIB_CMD_PARAM_T p{};
        EXPECT_EQ(U32(QJ_STATUS_INVALID_CMD), qjcore::QJFindCommand(&ctx, U8(type), U8(cmd))->handler(&p));
    }
}

TEST(EntryTableTest, ServedTypesAndNotServedCommands) {
    qjcore::QJ_LIB_CONTEXT& ctx = qjit::ItContext();
    // servedTypes is a bit mask with bit n standing for command type n. The shift binds tighter
    // than the mask, so type 6 tests bit 6.
    for (int type = 0; type < 16; ++type) {
        const bool served = type == 0 || type == 1 || type == 2 || type == 6 || type == 7 || type == 8;
        EXPECT_EQ(served, (ctx.servedTypes >> type & 1u) != 0) << type;
    }
    // Enumerators of served types answered through the defaults.
    const std::pair<int, int> unserved[] = {{0, 10}, {0, 11}, {1, 2}, {1, 7}, {1, 12}, {1, 27}, {1, 43},
                                            {2, 1},  {2, 21}, {6, 6}, {8, 6}, {7, 3}};
    for (const auto& [type, cmd] : unserved)
        EXPECT_EQ(nullptr, qjcore::QJFindCommand(&ctx, U8(type), U8(cmd))) << type << "." << cmd;
}

// Value initialisation leaves each field not named here at zero, so a test sets only what its
// command needs.
QJ_LIB_CMD_PARAM_T command(U8 type, U8 cmd, U32 ctrlId = 0, void* data = nullptr, U32 size = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.pData = data;
    p.dataSize = size;
    return p;
}

// The expected answers hold only while nothing in this process has initialised the library.
TEST(EntryGateTest, BeforeInitialisation) {
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), ProcessLibCommandIT(nullptr));

    QJ_LIB_VER_T ver{};
    auto p = command(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER, 0, &ver, sizeof ver);
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), ProcessLibCommandIT(&p));

    // The extended version is answered before initialisation, while the plain version request just
    // above is turned away.
    QJ_LIB_VER_EXT_T ext{};
    p = command(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER_EXT, 0, &ext, sizeof ext);
    ASSERT_EQ(0u, ProcessLibCommandIT(&p));
    // Four bytes are compared, so the zero fill behind each text counts as well as its characters.
    EXPECT_EQ(0, std::memcmp(ext.major, "07.\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.program, "38\0\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.minor, "08.\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.product, "02\0\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.oem, "00.\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.patch, "00\0\0", 4));
    EXPECT_EQ(0, std::memcmp(ext.debug, "00\0\0", 4));

    p = command(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER_EXT, 0, nullptr, sizeof ext);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), ProcessLibCommandIT(&p));
    // One byte short is enough for refusal, and it gets a status different from that of the
    // missing buffer.
    p = command(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER_EXT, 0, &ext, sizeof ext - 1);
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), ProcessLibCommandIT(&p));

    struct Case {
        U8 type;
        U8 cmd;
        U32 status;
    } cases[] = {
        {QJ_SYSTEM_CMD_TYPE, QJ_GET_SYSTEM_HEALTH, QJ_STATUS_INVALID_DATA_SIZE},  // passes; the record is checked
        {QJ_CTRL_CMD_TYPE, 5, QJ_STATUS_INVALID_CTRL},   // command 5 of any type passes
        {QJ_LD_CMD_TYPE, 5, QJ_STATUS_INVALID_CTRL},
        {QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, QJ_STATUS_LIB_NOT_INITIALIZED},
        {QJ_OOB_CMD_TYPE, 0, QJ_STATUS_INVALID_CTRL},     // validated against the (empty) table
        {QJ_OOB_CMD_TYPE, 1, QJ_STATUS_INVALID_CMD},      // passes validation, type not served
        {QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, QJ_STATUS_LIB_NOT_INITIALIZED},
    };
    for (const Case& c : cases) {
        U8 buffer[256] = {};
        // Each case gets the same controller id and a zeroed 256-byte buffer, so the status
        // depends on type and command alone. For the health query, INVALID_DATA_SIZE shows that
        // the gate let it through.
        p = command(c.type, c.cmd, 0x05000000, buffer, sizeof buffer);
        EXPECT_EQ(c.status, ProcessLibCommandIT(&p)) << int(c.type) << "." << int(c.cmd);
    }
}

TEST(EntryGateTest, LibraryVersionTexts) {
    QJ_LIB_VER_T ver;
    // The fill makes untouched bytes visible: the zeros expected behind both texts must have been
    // written by the function.
    std::memset(&ver, 0xAA, sizeof ver);
    ASSERT_EQ(0u, qjit::GetLibVersionFunc(&ver));
    EXPECT_EQ(0, std::memcmp(ver.minor, "08-\0\0\0\0", 7));
    EXPECT_EQ(0, std::memcmp(ver.major, "07\0\0\0\0\0\0", 8));
}

TEST(EntryGateTest, FlashTypesWithoutAction) {
    // The casts give the braced list a single element type, which the range loop needs to deduce
    // it. 7 and 255 stand beside the two named types and must get the same answer.
    for (U8 type : {U8(QJ_FLASH_TYPE_COMPLETE), U8(QJ_FLASH_TYPE_COMBINED_BIOS), U8(7), U8(255)}) {
        QJ_LIB_CMD_PARAM_T p = command(QJ_CTRL_CMD_TYPE, QJ_FLASH_CTRL_FIRMWARE);
        p.cmdParam_1b[0] = type;
        EXPECT_EQ(0u, qjit::DecideFlashCommand(&p)) << int(type);
    }
}

TEST(EntryGateTest, StatusTableTakenOverWhole) {
    size_t count = 0;
    const QjLibStatusRow* rows = QjLibStatusRows(&count);
    EXPECT_EQ(66u, count);
    EXPECT_EQ(0x8001u, rows[0].status);
    EXPECT_EQ(0x8232u, rows[count - 1].status);
    // Strictly rising codes also rule out duplicates. The loop starts at 1 because each row is
    // compared with the one before it.
    for (size_t i = 1; i < count; ++i)
        EXPECT_LT(rows[i - 1].status, rows[i].status);
    EXPECT_EQ(0x801Au, U32(QJ_STATUS_LIB_NOT_INITIALIZED));
    EXPECT_EQ(0x800Au, U32(QJ_STATUS_INVALID_CTRL));
    EXPECT_EQ(0x8043u, U32(QJ_STATUS_DRIVER_NO_64BIT));
    EXPECT_EQ(0x81F1u, U32(QJ_STATUS_FLASHED_RESET_FAILED));
}

}  // namespace

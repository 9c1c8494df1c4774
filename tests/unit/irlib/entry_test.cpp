// The integrated-RAID library's entry: the readiness gate, the command
// table (each type.cmd with its handler), the per-type rules on IR and IT
// controllers, the diagnostic-buffer checks and the library's exit.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <thread>
#include <cctype>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "irlib/src/IrLib.h"
#include "irlib/src/QjIrLib.h"
#include "tests/unit/irlib/irlib_fixture.h"

using irtest::Json;

namespace {

// One expected row of the library's table: type and cmd are the key QJFindCommand is asked for,
// and the two strings must equal the enumerator and handlerName of the row it returns.
struct TableRow {
    U8 type;
    U8 cmd;
    std::string enumerator;
    std::string handler;
};

// Drops each backtick wherever it stands, not just at the ends, so a cell with several quoted
// names comes out as plain names with their commas and spaces left for the caller to split.
std::string unquote(std::string s) {
    std::string out;
    for (char c : s)
        if (c != '`')
            out += c;
    return out;
}

// The command table as written down, one row per type.cmd (the trigger
// range expanded).
std::vector<TableRow> specifiedTable() {
    // The path is built from the source directory, so the result does not depend on the working
    // directory. A file that cannot be opened gives an empty vector, which the count of 89 in the
    // table test turns into a failure.
    std::ifstream in(std::string(TOVRANE_SOURCE_DIR) + "/tests/unit/irlib/entry_command_table.tsv");
    std::vector<TableRow> rows;
    std::string line;
    std::getline(in, line);  // header
    // Indexed by cmd - 32, so the order here must follow the command numbers: cmd 40 is index 8,
    // QJ_CLEAR_SCSI_TRIGGERS.
    const char* const triggers[] = {"QJ_SET_MASTER_TRIGGER", "QJ_GET_MASTER_TRIGGER", "QJ_CLEAR_MASTER_TRIGGER",
                                    "QJ_SET_EVENT_TRIGGERS", "QJ_GET_EVENT_TRIGGERS", "QJ_CLEAR_EVENT_TRIGGERS",
                                    "QJ_SET_SCSI_TRIGGERS",  "QJ_GET_SCSI_TRIGGERS",  "QJ_CLEAR_SCSI_TRIGGERS",
                                    "QJ_SET_MPI_TRIGGERS",   "QJ_GET_MPI_TRIGGERS",   "QJ_CLEAR_MPI_TRIGGERS"};
    while (std::getline(in, line)) {
        std::vector<std::string> cols;
        std::stringstream ss(line);
        std::string col;
        while (std::getline(ss, col, '\t'))
            cols.push_back(col);
        // Blank or partial lines are passed over; from here on cols[0] to cols[2] can be indexed.
        if (cols.size() < 3)
            continue;
        // One line of the file stands for twelve commands, with their handlers listed by comma in
        // the third cell in command order. The cell may name at most as many handlers as triggers
        // has entries.
        if (cols[0] == "1.32-1.43") {
            std::stringstream names(unquote(cols[2]));
            std::string name;
            for (int i = 0; std::getline(names, name, ','); ++i) {
                // Splitting at the comma leaves the space that follows it at the front of the next
                // name, which would make the comparison with handlerName fail.
                while (!name.empty() && name[0] == ' ')
                    name.erase(0, 1);
                rows.push_back({1, U8(32 + i), triggers[i], name});
            }
            continue;
        }
        // The key is split at its first dot: "1.27" gives type 1 and cmd 27.
        const auto dot = cols[0].find('.');
        const std::string handler = unquote(cols[2]);
        // The handler's name is the first word (some rows add what they pass).
        size_t end = 0;
        // The cast is needed because isalpha is undefined for a negative char, which a non-ASCII
        // byte in the file can be. A digit, an underscore or a bracket ends the name just as a
        // space does.
        while (end < handler.size() && std::isalpha(static_cast<unsigned char>(handler[end])))
            ++end;
        std::string name = handler.substr(0, end);
        // A cell that opens with this lower-case word describes the handler instead of naming it,
        // so it is mapped to the name the library's row carries.
        if (name == "topology")
            name = "GetTopologyInfo";
        // std::stoi throws when a half of the key does not start with a number, so a malformed key
        // ends the test instead of silently losing a row.
        rows.push_back({U8(std::stoi(cols[0].substr(0, dot))), U8(std::stoi(cols[0].substr(dot + 1))),
                        unquote(cols[1]), name});
    }
    return rows;
}

}  // namespace

// The sizes are compared as well as the rows: the lookups alone would not notice a row that the
// library has and the file lacks.
TEST(IrEntry, TableHoldsEveryRowWithItsHandler) {
    const std::vector<TableRow> rows = specifiedTable();
    // The count is taken after the trigger line has become twelve rows. It stops the test when the
    // file is missing or cut short, and has to change together with the file.
    ASSERT_EQ(89u, rows.size());
    const qjcore::QJ_LIB_CONTEXT& ctx = qjir::IrContext();
    EXPECT_EQ(rows.size(), ctx.tableSize);
    for (const TableRow& r : rows) {
        const qjcore::QJ_CMD_ROW* row = qjcore::QJFindCommand(&ctx, r.type, r.cmd);
        // Fatal, because the row is dereferenced right below. The casts to int make the message
        // show numbers, as a U8 would be streamed as a character.
        ASSERT_NE(nullptr, row) << int(r.type) << "." << int(r.cmd);
        EXPECT_EQ(r.enumerator, row->enumerator) << int(r.type) << "." << int(r.cmd);
        EXPECT_EQ(r.handler, row->handlerName) << int(r.type) << "." << int(r.cmd);
    }
    // Bringing a drive online is a rebuild.
    EXPECT_EQ(qjcore::QJFindCommand(&ctx, 2, 1)->handler, qjcore::QJFindCommand(&ctx, 2, 5)->handler);
}

// Runs directly in the test process, unlike the tests that use IR_ISOLATED. A test that
// initialised the library in this same process beforehand would make the expectations here fail.
TEST(IrEntry, BeforeInitOnlyTheVersionIsServed) {
    // The library is never initialised in this process.
    QJ_LIB_VER_T v;
    // Filled with a non-zero pattern so that the zero bytes compared below must have been written
    // by the library.
    std::memset(&v, 0xEE, sizeof v);
    ASSERT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER, 0, &v, sizeof v));
    // The comparison takes in the padding: four characters and three zeros here, two characters
    // and six zeros in major.
    EXPECT_EQ(0, std::memcmp(v.minor, "16-0\0\0\0", 7));
    EXPECT_EQ(0, std::memcmp(v.major, "16\0\0\0\0\0\0", 8));
    // The two fields compared above take 15 bytes, so 14 is too short. The size is checked
    // although the library is not initialised.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_SIZE), irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_LIB_VER, 0, &v, 14));
    U8 buffer[4096] = {};
    for (const TableRow& r : specifiedTable()) {
        // Initialising would open the gate for the rows after it, and the version is the one
        // command served before that. The exit command gets no exception here.
        if (r.type == 0 && (r.cmd == QJ_INIT_LIB || r.cmd == QJ_GET_LIB_VER))
            continue;
        // No controller has been discovered, yet the answer is not QJ_STATUS_INVALID_CTRL: the
        // readiness gate must come before the controller lookup. The buffer is there so that a
        // missing record cannot be the reason for a refusal.
        EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED),
                  irtest::libCmd(r.type, r.cmd, 0x04000000u, buffer, sizeof buffer))
            << int(r.type) << "." << int(r.cmd);
    }
    // On a started library this command answers QJ_STATUS_INVALID_CMD (see typeRulesByFirmware),
    // so the gate also comes before the choice by type.
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), irtest::libCmd(QJ_BBU_CMD_TYPE, 0, 0x04000000u));
    // A missing record is refused, not followed.
    EXPECT_EQ(U32(QJ_STATUS_INVALID_DATA_PTR), qjir::ProcessLibCommandIR3(nullptr));
}

namespace {

// Two controllers: 0x04000000 integrated-RAID, 0x04000001 IR firmware whose
// IOC page 6 allows no volume (IT rules). The log goes to the run folder.
void startTwoControllers() {
    irtest::startHost(irtest::host(Json::array({irtest::irAdapter(0), irtest::irAdapter(1, 6, 0)})),
                      "DEBUGLEVEL=1\n");
    QJ_CTRL_LIST_T list;
    ASSERT_EQ(0u, irtest::initLib(&list));
    // The controller under IT rules is listed by this library too. A failed ASSERT returns from
    // this helper only; the calling test body goes on.
    ASSERT_EQ(2, list.count);
}

// Reads the whole log anew on each call, so a caller must call again to see later lines. The name
// is relative to the working directory, and a log that cannot be opened gives an empty string.
std::string logText() {
    std::ifstream in("corbelixdebugir-3.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Sends each specified command to the IR controller without a record. The rows share one started
// library, so a command that succeeds, such as 1.26 or 4.2, must leave the state that later rows
// expect.
void everyRowOnAnIrController() {
    startTwoControllers();
    // Built handlers refuse a record that is missing or short; the rows of
    // later parts answer 0x800E; the trigger rows 0x8119.
    const std::map<std::pair<int, int>, U32> built = {
        {{0, 0}, QJ_STATUS_INVALID_DATA_PTR},   {{0, 3}, QJ_STATUS_INVALID_DATA_SIZE},
        {{0, 4}, QJ_STATUS_INVALID_DATA_SIZE},  {{0, 6}, QJ_STATUS_INVALID_DATA_SIZE},
        {{0, 7}, QJ_STATUS_INVALID_DATA_SIZE},  {{1, 11}, QJ_STATUS_INVALID_DATA_SIZE},
        {{1, 27}, QJ_STATUS_INVALID_DATA_SIZE}, {{1, 28}, QJ_STATUS_INVALID_DATA_SIZE},
        {{1, 29}, QJ_STATUS_INVALID_DATA_SIZE}, {{1, 30}, QJ_STATUS_INVALID_DATA_SIZE},
        {{1, 31}, QJ_STATUS_INVALID_DATA_SIZE},
        // Controller information, properties, health, reset, emulated commands.
        {{0, 5}, QJ_STATUS_INVALID_DATA_SIZE},  {{1, 0}, QJ_STATUS_INVALID_DATA_PTR},
        {{1, 1}, QJ_STATUS_INVALID_DATA_PTR},   {{1, 20}, QJ_STATUS_INVALID_DATA_SIZE},
        {{1, 26}, 0},                           {{6, 3}, QJ_STATUS_INVALID_DATA_SIZE},
        // Topology and enclosures.
        {{1, 5}, QJ_STATUS_INVALID_DATA_SIZE},  {{1, 6}, QJ_STATUS_INVALID_DATA_PTR},
        {{8, 0}, QJ_STATUS_INVALID_DATA_SIZE},  {{8, 1}, QJ_STATUS_INVALID_DATA_SIZE},
        {{8, 2}, QJ_STATUS_INVALID_DATA_PTR},   {{8, 4}, QJ_STATUS_DEVICE_NOT_FOUND},
        {{8, 5}, QJ_STATUS_INVALID_DATA_SIZE},
        // Flash (a missing record is an invalid parameter), upload (a null
        // buffer asks the region's size) and pass-through.
        {{1, 3}, QJ_STATUS_INVALID_PARAMETER},  {{1, 44}, 0},
        {{6, 0}, QJ_STATUS_INVALID_DATA_SIZE},  {{6, 1}, QJ_STATUS_INVALID_DATA_SIZE},
        {{6, 2}, QJ_STATUS_INVALID_DATA_SIZE},
        // Events: no registration 0 exists; this adapter keeps no log page.
        {{0, 1}, QJ_STATUS_INVALID_DATA_SIZE},  {{0, 2}, QJ_STATUS_AEN_UNKNOWN_ID},
        {{7, 0}, QJ_STATUS_INVALID_DATA_SIZE},  {{7, 1}, QJ_STATUS_INVALID_DATA_PTR},
        {{7, 2}, 0x4022u},  // the adapter refuses the page: invalid page
        // Drives: this adapter reports none.
        {{1, 4}, QJ_STATUS_INVALID_DATA_SIZE},  {{1, 19}, QJ_STATUS_INVALID_DATA_SIZE},
        {{2, 0}, QJ_STATUS_INVALID_DATA_SIZE},  {{2, 8}, QJ_STATUS_DEVICE_NOT_FOUND},
        {{2, 9}, QJ_STATUS_DEVICE_NOT_FOUND},
        // Member drives (drive 0 is in no volume here) and foreign
        // configurations (no scan has listed any).
        {{2, 1}, QJ_STATUS_PD_NOT_IN_LD},       {{2, 2}, QJ_STATUS_PD_NOT_IN_LD},
        {{2, 5}, QJ_STATUS_PD_NOT_IN_LD},       {{2, 7}, QJ_STATUS_INVALID_DATA_SIZE},
        {{2, 20}, QJ_STATUS_INVALID_DATA_SIZE}, {{4, 3}, QJ_STATUS_INVALID_DATA_SIZE},
        {{4, 4}, QJ_STATUS_INVALID_DATA_SIZE},  {{4, 5}, QJ_STATUS_INVALID_DATA_SIZE},
        {{4, 6}, QJ_STATUS_INVALID_PARAMETER},  {{4, 7}, QJ_STATUS_INVALID_PARAMETER},
        // Configuration: a missing record is too short; clearing a
        // configuration without elements succeeds; no drive for the spares.
        {{4, 0}, QJ_STATUS_INVALID_DATA_SIZE},  {{4, 1}, QJ_STATUS_INVALID_DATA_SIZE},
        {{4, 2}, 0},                            {{4, 8}, QJ_STATUS_INVALID_DATA_SIZE},
        {{4, 9}, QJ_STATUS_INVALID_DATA_SIZE},  {{2, 10}, QJ_STATUS_DEVICE_NOT_FOUND},
        {{2, 13}, QJ_STATUS_DEVICE_NOT_FOUND},
        // Logical drives: a missing record is refused; this adapter has no
        // volume, so the actions on target 0 are the adapter's refusals
        // (invalid field) and a volume has no member to locate.
        {{1, 12}, QJ_STATUS_INVALID_DATA_PTR},  {{1, 13}, QJ_STATUS_INVALID_DATA_SIZE},
        {{1, 23}, QJ_STATUS_INVALID_DATA_PTR},  {{2, 16}, QJ_STATUS_INVALID_DATA_SIZE},
        {{3, 0}, QJ_STATUS_INVALID_DATA_PTR},   {{3, 1}, QJ_STATUS_INVALID_DATA_SIZE},
        {{3, 2}, QJ_STATUS_INVALID_DATA_SIZE},  {{3, 3}, 0x4007},
        {{3, 4}, QJ_STATUS_INVALID_PARAMETER},  {{3, 5}, QJ_STATUS_INVALID_PARAMETER},
        {{3, 6}, 0x4007},                       {{3, 7}, 0x4007},
        {{3, 8}, QJ_STATUS_INVALID_DATA_SIZE},  {{3, 11}, QJ_STATUS_INVALID_DATA_SIZE},
        {{3, 12}, QJ_STATUS_INVALID_DATA_PTR},  {{3, 13}, QJ_STATUS_INVALID_DATA_PTR},
        {{3, 14}, QJ_STATUS_INVALID_DATA_SIZE},
        // Host disks: the partition commands need a record, the drive map
        // its 10804 bytes.
        {{0, 8}, QJ_STATUS_INVALID_DATA_PTR},   {{0, 11}, QJ_STATUS_INVALID_DATA_PTR},
        {{1, 21}, QJ_STATUS_INVALID_DATA_SIZE},
    };
    for (const TableRow& r : specifiedTable()) {
        // An exit in the middle would make each later row answer QJ_STATUS_LIB_NOT_INITIALIZED; it
        // is sent once, after the loop.
        if (r.type == 0 && r.cmd == QJ_EXIT_LIB)
            continue;
        // The default for a row that is in neither the map nor the trigger range. A row whose
        // handler starts to answer otherwise needs an entry in the map.
        U32 want = QJ_STATUS_INVALID_CMD;
        // The map goes first and the trigger range second: 1.40 is not in the map and falls in 32
        // to 43, so QJ_STATUS_NOT_ON_PLATFORM is wanted, while 1.44 is found in the map with 0.
        auto it = built.find({r.type, r.cmd});
        if (it != built.end())
            want = it->second;
        else if (r.type == 1 && r.cmd >= 32 && r.cmd <= 43)
            want = QJ_STATUS_NOT_ON_PLATFORM;
        EXPECT_EQ(want, irtest::libCmd(r.type, r.cmd, 0x04000000u)) << int(r.type) << "." << int(r.cmd);
    }
    // The line logged for row 3.14; the log writes the command in upper-case hex.
    EXPECT_NE(std::string::npos, logText().find("ProcessLibCommandIR3 Entry: cmdType = 0x3, cmd = 0xE"));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

// Sends commands without a record, so the statuses come from the dispatch and not from a handler's
// record check. A rebuild shows the difference: QJ_STATUS_PD_NOT_IN_LD on the IR controller in the
// row test, QJ_STATUS_INVALID_CMD on the IT one here.
void typeRulesByFirmware() {
    startTwoControllers();
    struct Case {
        const char* what;
        U8 type, cmd;
        U32 ctrlId;
        U32 want;
    };
    const U32 ir = 0x04000000u, it = 0x04000001u, none = 0x04000005u;
    // The out-of-band pair fixes the order of checks: INVALID_CMD on a known controller but
    // INVALID_CTRL on an unknown one, so the controller is looked up before the type is judged.
    // The system command passes id 0 and still gets INVALID_CMD, so that type needs no controller.
    const Case cases[] = {
        {"logical drives on IT rules", QJ_LD_CMD_TYPE, 0, it, QJ_STATUS_CMD_NOT_SUPPORTED},
        {"configuration on IT rules", QJ_CONFIG_CMD_TYPE, 0, it, QJ_STATUS_CMD_NOT_SUPPORTED},
        {"rebuild on IT rules", QJ_PD_CMD_TYPE, 5, it, QJ_STATUS_INVALID_CMD},
        {"make online on IT rules", QJ_PD_CMD_TYPE, 1, it, QJ_STATUS_INVALID_CMD},
        {"triggers on IT rules", QJ_CTRL_CMD_TYPE, 40, it, QJ_STATUS_NOT_ON_PLATFORM},
        {"energy pack", QJ_BBU_CMD_TYPE, 0, ir, QJ_STATUS_INVALID_CMD},
        {"out of band", QJ_OOB_CMD_TYPE, 0, ir, QJ_STATUS_INVALID_CMD},
        {"type past the last", 10, 0, ir, QJ_STATUS_INVALID_CMD},
        {"unserved controller command", QJ_CTRL_CMD_TYPE, 2, ir, QJ_STATUS_INVALID_CMD},
        {"extended library version", QJ_SYSTEM_CMD_TYPE, 12, 0, QJ_STATUS_INVALID_CMD},
        {"extended diagnostic query", QJ_CTRL_CMD_TYPE, 52, ir, QJ_STATUS_INVALID_CMD},
        {"NVMe encapsulation", QJ_PASSTHRU_CMD_TYPE, 4, ir, QJ_STATUS_INVALID_CMD},
        {"locate enclosure", QJ_ENCL_CMD_TYPE, 3, ir, QJ_STATUS_INVALID_CMD},
        {"unknown controller", QJ_CTRL_CMD_TYPE, 0, none, QJ_STATUS_INVALID_CTRL},
        {"unknown controller, out of band", QJ_OOB_CMD_TYPE, 0, none, QJ_STATUS_INVALID_CTRL},
        {"unknown controller, logical drive", QJ_LD_CMD_TYPE, 0, none, QJ_STATUS_INVALID_CTRL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, irtest::libCmd(c.type, c.cmd, c.ctrlId)) << c.what;
    const std::string log = logText();
    // Left by the rebuild case on the IT controller; the next line checks the trace of the
    // enclosure case on the IR one.
    EXPECT_NE(std::string::npos, log.find("ProcessLibCommandIR3->QJ_PD_CMD_TYPE: default hit (IT path)!! cmd 0x5"));
    EXPECT_NE(std::string::npos, log.find("Locate Encl: Command not supported"));
    // Every controller command released its controller: another thread can
    // take each controller's mutex now.
    for (U32 id : {ir, it}) {
        bool taken = false;
        // The join in the same statement makes it sound to read the plain bool afterwards. The
        // release has to happen inside the thread, since the thread that took the mutex must give
        // it back.
        std::thread([&] {
            taken = qjir::QJAcquireMutex(&qjir::GetCtrl(id)->ctrlMutex) == 0;
            if (taken)
                qjir::QJReleaseMutex(&qjir::GetCtrl(id)->ctrlMutex);
        }).join();
        EXPECT_TRUE(taken) << std::hex << id;
    }
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

// A malformed request must get the status of its own fault and a well-formed one
// QJ_STATUS_INVALID_CMD, which shows that the parameters are checked before the command is
// refused.
void diagnosticBufferChecks() {
    startTwoControllers();
    const U32 ir = 0x04000000u;
    // Where size goes in the record depends on cmd, and withPointer matters for the read command
    // only.
    struct Case {
        const char* what;
        U8 cmd;
        U8 type;
        U32 size;
        bool withPointer;
        U32 want;
    };
    // Each bad case breaks a single rule. 16384 is a multiple of 4 but too small, 16386 is large
    // enough but leaves a remainder of 2, and 16388 is the first size that meets both.
    const Case cases[] = {
        {"query of type 0", QJ_DIAGNOSTIC_BUFFER_QUERY, 0, 0, false, QJ_STATUS_INVALID_CMD},
        {"query of type 1", QJ_DIAGNOSTIC_BUFFER_QUERY, 1, 0, false, QJ_STATUS_INVALID_DIAG_BUFFER_TYPE},
        {"register below 16385", QJ_DIAGNOSTIC_BUFFER_REGISTER, 0, 16384, false, QJ_STATUS_INVALID_DIAG_BUFFER_PARAM},
        {"register not a multiple of 4", QJ_DIAGNOSTIC_BUFFER_REGISTER, 0, 16386, false,
         QJ_STATUS_INVALID_DIAG_BUFFER_PARAM},
        {"register 16388", QJ_DIAGNOSTIC_BUFFER_REGISTER, 0, 16388, false, QJ_STATUS_INVALID_CMD},
        {"register of type 2", QJ_DIAGNOSTIC_BUFFER_REGISTER, 2, 16388, false, QJ_STATUS_INVALID_DIAG_BUFFER_TYPE},
        {"read without memory", QJ_DIAGNOSTIC_BUFFER_READ, 0, 64, false, QJ_STATUS_INVALID_DIAG_BUFFER_PARAM},
        {"read of no bytes", QJ_DIAGNOSTIC_BUFFER_READ, 0, 0, true, QJ_STATUS_INVALID_DIAG_BUFFER_PARAM},
        {"read", QJ_DIAGNOSTIC_BUFFER_READ, 0, 64, true, QJ_STATUS_INVALID_CMD},
        {"unregister of type 1", QJ_DIAGNOSTIC_BUFFER_UNREGISTER, 1, 0, false, QJ_STATUS_INVALID_DIAG_BUFFER_TYPE},
        {"release", QJ_DIAGNOSTIC_BUFFER_RELEASE, 0, 0, false, QJ_STATUS_INVALID_CMD},
    };
    U8 memory[64] = {};
    for (const Case& c : cases) {
        // Zeroed anew for each case, so that fields a command does not set are zero and nothing
        // remains from the case before.
        U8 record[104] = {};
        record[0] = c.type;
        U32 dataSize = 104;
        // Registering takes its size at offset 4 of the 104-byte record. The copies go through
        // memcpy because a byte array promises no alignment for a U32 or a pointer.
        if (c.cmd == QJ_DIAGNOSTIC_BUFFER_REGISTER) {
            std::memcpy(record + 4, &c.size, 4);
        } else if (c.cmd == QJ_DIAGNOSTIC_BUFFER_READ) {
            // The read record has its own layout: size at offset 8, pointer at 16. With an 8-byte
            // pointer it ends at 24, the data size passed.
            std::memcpy(record + 8, &c.size, 4);
            void* ptr = c.withPointer ? memory : nullptr;
            std::memcpy(record + 16, &ptr, sizeof ptr);
            dataSize = 24;
        }
        EXPECT_EQ(c.want, irtest::libCmd(QJ_CTRL_CMD_TYPE, c.cmd, ir, record, dataSize)) << c.what;
    }
    // A query without its record.
    EXPECT_EQ(U32(QJ_STATUS_MEMORY_ALLOC_FAILED), irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_DIAGNOSTIC_BUFFER_QUERY, ir,
                                                                 nullptr, 8));
    // Nothing reached the driver.
    for (const Json& l : irtest::lines({{"kind", "invoke"}}))
        EXPECT_NE(28, l.value("callback", 0));
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

// A hard reset logs its entry, and its failure with the driver's status, as
// the HBA library's does.
void resetLogsEntryAndFailure() {
    // The log grows through the whole body, so the order matters: the successful reset and the
    // check that no retVal line exists must come before the fault is injected.
    startTwoControllers();
    EXPECT_EQ(0u, irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, 0x04000000u));
    std::string log = logText();
    // The position is kept so that the second reset's entry can be told from this one.
    const size_t entry = log.find(":ResetController: Entry\n");
    EXPECT_NE(std::string::npos, entry) << log;
    EXPECT_EQ(std::string::npos, log.find("ResetController: retVal"));
    // From here on, driver calls with callback 22 fail with EIO, which makes the next reset fail.
    hvksim::injectFault(R"({"kind":"invoke","callback":22,"errno":"EIO"})");
    const U32 failed = irtest::libCmd(QJ_CTRL_CMD_TYPE, QJ_RESET_CONTROLLER, 0x04000000u);
    EXPECT_NE(0u, failed);
    log = logText();
    char line[64];
    // Must match the log's text exactly: lower-case hex without leading zeros, and a space before
    // the line end.
    std::snprintf(line, sizeof line, ":ResetController: retVal = 0x%x \n", failed);
    // The inner search finds the second entry line and the outer one looks for the failure after
    // it. Without a second entry the inner search gives npos, from which nothing is found, so this
    // one check covers both lines and their order.
    EXPECT_NE(std::string::npos, log.find(line, log.find(":ResetController: Entry\n", entry + 1))) << log;
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
}

void exitIsFinal() {
    startTwoControllers();
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    // Exiting again is accepted and changes nothing; the count of destroy lines below would show a
    // second closing.
    EXPECT_EQ(0u, irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB));
    QJ_CTRL_LIST_T list;
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED),
              irtest::libCmd(QJ_SYSTEM_CMD_TYPE, QJ_GET_CTRL_LIST, 0, &list, sizeof list));
    // On a running library this trigger command answers QJ_STATUS_NOT_ON_PLATFORM; after the exit
    // the gate answers first.
    EXPECT_EQ(U32(QJ_STATUS_LIB_NOT_INITIALIZED), irtest::libCmd(QJ_CTRL_CMD_TYPE, 40, 0x04000000u));
    // Every channel the library opened was closed.
    const std::vector<Json> inits = irtest::lines({{"kind", "mgmtInit"}, {"status", 0}});
    // One successful open for each of the two controllers, matched by exactly two successful
    // closes even though exit was sent twice.
    EXPECT_EQ(2u, inits.size());
    EXPECT_EQ(2u, irtest::lines({{"kind", "destroy"}, {"status", 0}}).size());
}

}  // namespace

// Test bodies that start the library go through IR_ISOLATED, because
// BeforeInitOnlyTheVersionIsServed relies on a test process in which it was never initialised.
TEST(IrEntry, EveryRowOnAnIrController) { IR_ISOLATED(everyRowOnAnIrController); }
TEST(IrEntry, TypeRulesFollowTheFirmware) { IR_ISOLATED(typeRulesByFirmware); }
TEST(IrEntry, DiagnosticBufferCommandsAreCheckedAndRefused) { IR_ISOLATED(diagnosticBufferChecks); }
TEST(IrEntry, ResetLogsItsEntryAndItsFailure) { IR_ISOLATED(resetLogsEntryAndFailure); }
TEST(IrEntry, ExitIsFinalAndClosesTheChannels) { IR_ISOLATED(exitIsFinal); }

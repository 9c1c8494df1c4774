// Both HBA access libraries started in one process, as the tool starts them
// on a host with an IT adapter and an integrated-RAID adapter: each keeps
// its own state, their threads (delivery, monitors) run side by side, and
// commands of the two on two threads of the caller do not disturb each
// other. Run under ThreadSanitizer with the other library tests.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "tests/unit/irlib/irlib_fixture.h"

namespace {

U32 call(U32 (*entry)(QJ_LIB_CMD_PARAM_T*), U8 type, U8 cmd, U32 ctrlId, std::vector<U8>* data) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    if (data) {
        std::fill(data->begin(), data->end(), 0);
        p.pData = data->data();
        p.dataSize = static_cast<U32>(data->size());
    }
    return entry(&p);
}

U32 irEntry(QJ_LIB_CMD_PARAM_T* p) { return qjir::ProcessLibCommandIR3(p); }

void bothLibrariesSideBySide() {
    hvksim::startSession(irtest::runFolder(), TOVRANE_FIXTURES "/hvk/ir-adapter.json");
    std::vector<U8> itList(sizeof(QJ_CTRL_LIST_T)), irList(sizeof(QJ_CTRL_LIST_T));
    ASSERT_EQ(0u, call(ProcessLibCommandIT, QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &itList));
    ASSERT_EQ(0u, call(irEntry, QJ_SYSTEM_CMD_TYPE, QJ_INIT_LIB, 0, &irList));
    QJ_CTRL_LIST_T it, ir;
    std::memcpy(&it, itList.data(), sizeof it);
    std::memcpy(&ir, irList.data(), sizeof ir);
    ASSERT_EQ(1, it.count);
    ASSERT_EQ(1, ir.count);
    EXPECT_NE(it.ctrlId[0], ir.ctrlId[0]);

    std::atomic<int> failures{0};
    auto work = [&](U32 (*entry)(QJ_LIB_CMD_PARAM_T*), U32 ctrlId) {
        std::vector<U8> buffer(65536);
        for (int round = 0; round < 5; ++round) {
            for (U8 cmd : {QJ_GET_CTRL_INFO, QJ_GET_PD_LIST, QJ_GET_ENCL_LIST})
                if (call(entry, QJ_CTRL_CMD_TYPE, cmd, ctrlId, &buffer) != 0)
                    ++failures;
        }
    };
    std::thread a(work, ProcessLibCommandIT, it.ctrlId[0]);
    std::thread b(work, irEntry, ir.ctrlId[0]);
    a.join();
    b.join();
    EXPECT_EQ(0, failures.load());

    // Each library stops its own threads; the other keeps serving.
    EXPECT_EQ(0u, call(irEntry, QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr));
    std::vector<U8> buffer(65536);
    EXPECT_EQ(0u, call(ProcessLibCommandIT, QJ_CTRL_CMD_TYPE, QJ_GET_CTRL_INFO, it.ctrlId[0], &buffer));
    EXPECT_EQ(0u, call(ProcessLibCommandIT, QJ_SYSTEM_CMD_TYPE, QJ_EXIT_LIB, 0, nullptr));
}

TEST(IrBothLibraries, RunSideBySideInOneProcess) { IR_ISOLATED(bothLibrariesSideBySide); }

}  // namespace

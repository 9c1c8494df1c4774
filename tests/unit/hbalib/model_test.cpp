// The system object and its controller table: ids, lookups by id and
// position, removal of the last record and cleanup.
#include <cstring>
#include <memory>

#include <gtest/gtest.h>

#include "hbalib/src/core/QjSystem.h"
#include "libmods/DataPro/QjLibStatus.h"

using namespace qjcore;

namespace {

// Each test gets its own system object, with the id prefix and system mutex set up before the body
// runs and cleanup run after it. The tests fill the table through add(), then check it through the
// CQJSystem_ calls, reading record fields directly where no call exposes them. Handles are
// numbered from 100 in order of insertion, so a test can tell which record a lookup returned.
class ModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        system_.idPrefix = 0x05000000;
        ASSERT_EQ(0u, CQJSystem_InitMutexes(&system_, nullptr));
    }
    // Also runs after the test that has already cleaned up, so cleanup has to tolerate being
    // repeated.
    void TearDown() override { CQJSystem_CleanUp(&system_); }
    void add(int n) {
        for (int i = 0; i < n; ++i) {
            auto rec = std::make_unique<CQJCtrlBase>();
            // A failed assertion here leaves only add(), not the calling test, which would go on
            // with fewer records.
            ASSERT_EQ(0u, QJInitMutex(&rec->ctrlMutex, QJ_RANK_CONTROLLER, "controller"));
            // The count is read before the insertion, so it equals the new record's position: the
            // fourth record gets 103.
            rec->handle = U32(100 + system_.count);
            CQJSystem_AddCtrl(&system_, std::move(rec));
        }
    }
    CQJSystem system_;
};

TEST_F(ModelTest, IdsArePositionWithTheLibraryPrefix) {
    add(4);
    ASSERT_EQ(4, CQJSystem_GetCount(&system_));
    for (U32 pos = 0; pos < 4; ++pos) {
        CQJCtrlBase* c = CQJSystem_GetCtrlByPosition(&system_, U8(pos));
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(0x05000000u | pos, c->ctrlId);
    }
    CQJCtrlBase* third = CQJSystem_GetCtrl(&system_, 0x05000003);
    ASSERT_NE(nullptr, third);
    EXPECT_EQ(103u, third->handle);
    EXPECT_EQ(3, CQJSystem_GetCtrlIndex(&system_, 0x05000003));
    // 255 is the index returned for an id that is not in the table.
    EXPECT_EQ(255, CQJSystem_GetCtrlIndex(&system_, 0x05000009));
    // The position without the library byte is another id.
    EXPECT_EQ(nullptr, CQJSystem_GetCtrl(&system_, 0x00000000));
    EXPECT_EQ(nullptr, CQJSystem_GetCtrlByPosition(&system_, 4));
    EXPECT_EQ(nullptr, CQJSystem_GetCtrlByPosition(&system_, 200));
}

TEST_F(ModelTest, RemovingTheLastRecordGivesItsPositionToTheNext) {
    add(2);
    CQJSystem_RemoveCtrl(&system_, 0x05000001);
    EXPECT_EQ(1, CQJSystem_GetCount(&system_));
    EXPECT_EQ(nullptr, CQJSystem_GetCtrl(&system_, 0x05000001));
    add(1);
    CQJCtrlBase* c = CQJSystem_GetCtrl(&system_, 0x05000001);
    ASSERT_NE(nullptr, c);
    // One record was left when add(1) ran, so the handle is 100 + 1, the same as the removed
    // record had.
    EXPECT_EQ(101u, c->handle);
    EXPECT_EQ(2, CQJSystem_GetCount(&system_));
}

TEST_F(ModelTest, CleanupFreesRecordsAndLocksButKeepsTheCount) {
    add(3);
    CQJCtrlBase* c = CQJSystem_GetCtrl(&system_, 0x05000002);
    ASSERT_NE(nullptr, c);
    c->enclStatus[5].reset(new U8[16]);
    c->protocol = QJ_PROTOCOL_IT;
    CQJSystem_CleanUp(&system_);
    // The pointer taken before cleanup is still read here: cleanup resets the record in place and
    // does not delete it.
    EXPECT_EQ(QJ_CTRL_ID_FREE, c->ctrlId);
    EXPECT_EQ(QJ_PROTOCOL_UNKNOWN, c->protocol);
    EXPECT_EQ(nullptr, c->enclStatus[5]);
    EXPECT_FALSE(c->ctrlMutex.created.load());
    EXPECT_FALSE(system_.m_mutex.created.load());
    EXPECT_EQ(3, CQJSystem_GetCount(&system_));
    // Lookups after cleanup find nothing and do not fault.
    EXPECT_EQ(nullptr, CQJSystem_GetCtrl(&system_, 0x05000002));
    CQJSystem_CleanUp(&system_);
}

TEST_F(ModelTest, TableHoldsSixtyFourAtMost) {
    add(64);
    EXPECT_EQ(64, CQJSystem_GetCount(&system_));
    auto extra = std::make_unique<CQJCtrlBase>();
    CQJSystem_AddCtrl(&system_, std::move(extra));
    EXPECT_EQ(64, CQJSystem_GetCount(&system_));
    // 0x3F is position 63, the last one filled.
    EXPECT_NE(nullptr, CQJSystem_GetCtrl(&system_, 0x0500003F));
}

TEST_F(ModelTest, LibraryParametersAndSwitches) {
    QJ_LIB_PARAMETERS_T in{};
    in.debugLevel = 2;
    in.enclPollingInterval = 30;
    CQJSystem_SetLibParam(&system_, &in);
    QJ_LIB_PARAMETERS_T out;
    CQJSystem_GetLibParam(&system_, &out);
    EXPECT_EQ(0, std::memcmp(&in, &out, sizeof in));
    EXPECT_FALSE(CQJSystem_IsInitDone(&system_));
    CQJSystem_SetInitDone(&system_);
    EXPECT_TRUE(CQJSystem_IsInitDone(&system_));
    CQJSystem_SetSupportUnknownSCSIDevice(&system_, 7);
    // Any nonzero setting is expected to read back as 1, here from 7.
    EXPECT_EQ(1, CQJSystem_GetSupportUnknownSCSIDevice(&system_));
}

}  // namespace

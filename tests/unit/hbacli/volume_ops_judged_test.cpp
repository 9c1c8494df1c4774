// The integrated-RAID adapter's operations over several volumes read every
// volume named before the first is acted on: a volume whose record the
// library will not give fails the command with no operation sent.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CmdPro/vd/ITStartVdOpCp.h"
#include "cli/CpMgmt/CmdPro/vd/ITStopVdOpCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace {

// A parsed command with the given attributes (kept alive by the object).
struct Command {
    CmdObject cmd;
    std::vector<std::unique_ptr<KeyValue>> values;

    void add(U16 token, const std::string& value) {
        values.push_back(std::make_unique<KeyValue>(token, value));
        cmd.getAttributeList()->add(values.back().get());
    }
};

// The detailed rows a run leaves for the next, which the root processor
// clears in the tool.
struct Rows : MWCliRootCp {
    void clear() { arrStat.Clear(); }
};

// An adapter of two volumes, 0 and 1, whose record of volume `unreadable`
// answers a library failure; every other call succeeds.
void twoVolumes(int unreadable) {
    Rows().clear();
    fakehba::reset([unreadable](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
        if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_CTRL_INFO) {
            static_cast<KX_CTRL_INFO*>(p->pData)->maxLDs = 2;
        } else if (p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_GET_LD_LIST) {
            auto* list = static_cast<KX_LD_LIST*>(p->pData);
            list->ldCount = 2;
            list->ldList[0].ref.targetId = 0;
            list->ldList[1].ref.targetId = 1;
        } else if (p->cmdType == QJ_LD_CMD_TYPE && p->cmd == QJ_GET_LD_INFO) {
            auto* info = static_cast<KX_LD_INFO*>(p->pData);
            const U8 target = p->ldRef.targetId;
            if (target == unreadable)
                return 0x820C;
            info->ldConfig.properties.ldRef.targetId = target;
            info->ldConfig.params.PRL = 1;
            info->allowedOps.startCC = 1;
            info->allowedOps.stopCC = 1;
        }
        return 0;
    });
}

// The library calls of the run other than its reads of records and lists.
std::vector<U32> volumeCommandsSent() {
    std::vector<U32> out;
    for (const fakehba::Call& call : fakehba::calls()) {
        if (call.param.cmdType == QJ_LD_CMD_TYPE && call.param.cmd != QJ_GET_LD_INFO &&
            call.param.cmd != QJ_GET_PD_IN_LD)
            out.push_back(call.param.cmd);
    }
    return out;
}

// `bothSent`: whether the clean run acts on both volumes (one check runs on
// an adapter at a time, so a start over two is refused before either).
template <class T>
void expectNothingSentWhenTheSecondIsUnread(const char* operation, bool bothSent) {
    SCOPED_TRACE(operation);
    Command command;
    command.add(TOKEN_OBJ_VD, "0");
    command.add(TOKEN_OBJ_VD, "1");
    command.add(TOKEN_CC, "");
    {
        twoVolumes(-1);
        int status = 0;
        const std::string clean =
            hbaclitest::runProcessor<T>(ControllerId::LIB_KIND_IR3, command.cmd, &status);
        EXPECT_EQ(status == 0, bothSent) << clean;
        EXPECT_EQ(volumeCommandsSent().size(), bothSent ? 2u : 0u) << clean;
    }
    twoVolumes(1);
    int status = 0;
    const std::string printed =
        hbaclitest::runProcessor<T>(ControllerId::LIB_KIND_IR3, command.cmd, &status);
    EXPECT_NE(status, 0) << printed;
    EXPECT_TRUE(volumeCommandsSent().empty()) << printed;
    EXPECT_NE(printed.find("Not changed: another virtual drive could not be judged."),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("Failed to read VD information (status 0x820C)"), std::string::npos)
        << printed;
}

TEST(IrVolumeOps, EveryVolumeIsReadBeforeTheFirstIsActedOn) {
    expectNothingSentWhenTheSecondIsUnread<ITStartVdOpCp>("start cc", false);
    expectNothingSentWhenTheSecondIsUnread<ITStopVdOpCp>("stop cc", true);
}

}  // namespace

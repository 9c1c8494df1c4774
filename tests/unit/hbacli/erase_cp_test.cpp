// /c2 erase perconfpage against a scripted library: the one flash-clear
// record it sends, and how the library's answer becomes the result block and
// the processor's status (the integrated-RAID library does not serve it).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "FakeHbaLibrary.h"
#include "FrameRun.h"
#include "cli/CpMgmt/CmdPro/firmware/ITEraseCp.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/ControllerId.h"

namespace {

// One scripted answer of the library, and the status and text the processor has to make of it.
struct EraseCase {
    const char* name;
    U8 kind;
    U32 answer;
    int status;
    const char* description;
};

TEST(HbaErasePerconfpage, OneFlashClearAndItsAnswer) {
    // Both library errors, 0x4004 and 0x800E, end as status -1 with the same text: the code itself
    // is not passed on.
    const EraseCase cases[] = {
        {"erased", ControllerId::LIB_KIND_IT, 0, 0,
         "PERCONFPAGE Erase Successful. Please reset the controller for the changes to take "
         "effect."},
        {"adapter refused", ControllerId::LIB_KIND_IT, 0x4004, -1, "Erase operation Failed"},
        {"integrated-RAID library", ControllerId::LIB_KIND_IR3, 0x800E, -1,
         "Erase operation Failed"},
    };
    for (const EraseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the flash clear gets the answer of the case. Any other record gets 0x8001, so
        // sending the wrong one cannot look like a success.
        fakehba::reset([&](int, QJ_LIB_CMD_PARAM_T* p) -> U32 {
            return p->cmdType == QJ_CTRL_CMD_TYPE && p->cmd == QJ_CLEAR_CTRL_FLASH ? c.answer
                                                                                   : 0x8001;
        });
        CmdObject cmd;
        KeyValue region(TOKEN_PERCONFPAGE, "");
        cmd.getAttributeList()->add(&region);
        // No case expects 99, so a status that was never written fails the comparison.
        int status = 99;
        std::string printed = hbaclitest::runProcessor<ITEraseCp>(c.kind, cmd, &status);
        // Quotes are the only entity the searches below depend on. Each six-character entity
        // becomes one character, and the search goes on from there.
        for (size_t at = printed.find("&quot;"); at != std::string::npos;
             at = printed.find("&quot;", at))
            printed.replace(at, 6, "\"");
        EXPECT_EQ(status, c.status);
        EXPECT_NE(printed.find(c.description), std::string::npos) << printed;
        // Matched as text, so the blanks around the colon count.
        EXPECT_NE(
            printed.find(c.status == 0 ? "\"Status\" : \"Success\"" : "\"Status\" : \"Failure\""),
            std::string::npos)
            << printed;
        std::vector<fakehba::Call> clears;
        for (const fakehba::Call& call : fakehba::calls())
            if (call.param.cmdType == QJ_CTRL_CMD_TYPE && call.param.cmd == QJ_CLEAR_CTRL_FLASH)
                clears.push_back(call);
        // Exactly one, also after an error: a refused erase is not tried again. Other records are
        // not counted here.
        ASSERT_EQ(clears.size(), 1u);
        EXPECT_EQ(clears[0].library, c.kind);
        EXPECT_EQ(clears[0].param.ctrlId, 0u);
        // The first parameter byte is 3 for this region, whichever library is addressed.
        EXPECT_EQ(clears[0].param.cmdParam_1b[0], 3);
        EXPECT_EQ(clears[0].param.dataSize, 0u);
        const void* data = clears[0].param.pData;  // a packed record's field
        EXPECT_EQ(data, nullptr);
    }
}

TEST(HbaErasePerconfpage, OtherRegionsSendNothing) {
    for (U16 region :
         {TOKEN_NVSRAM, TOKEN_FWBACKUP, TOKEN_MPB, TOKEN_BOOTSERVICES, TOKEN_KXFW, TOKEN_ALL}) {
        SCOPED_TRACE(region);
        // The library would accept everything, so the -1 below can only come from the processor's
        // own refusal.
        fakehba::reset([](int, QJ_LIB_CMD_PARAM_T*) -> U32 { return 0; });
        CmdObject cmd;
        KeyValue option(region, "");
        cmd.getAttributeList()->add(&option);
        int status = 99;
        const std::string printed =
            hbaclitest::runProcessor<ITEraseCp>(ControllerId::LIB_KIND_IT, cmd, &status);
        EXPECT_EQ(status, -1);
        EXPECT_NE(printed.find("Unsupported erase option"), std::string::npos) << printed;
        // Looser than an empty call list: other records may be sent, but no flash clear. TOKEN_ALL
        // is held to this too.
        for (const fakehba::Call& call : fakehba::calls())
            EXPECT_FALSE(call.param.cmdType == QJ_CTRL_CMD_TYPE &&
                         call.param.cmd == QJ_CLEAR_CTRL_FLASH);
    }
}

}  // namespace

#include "cli/CpMgmt/CmdPro/firmware/ITEraseCp.h"

#include "cli/CpMgmt/CmdPro/shared/ITFrame.h"
#include "cli/ThMesg/ThMessage.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/DataPro/QjLibRequest.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

// The library's region code of the persistent configuration pages.
constexpr U8 kPersistentConfigPages = 3;

}  // namespace

ITEraseCp* ITEraseCp::create(unsigned short ctrlType) {
    return createItProcessor<ITEraseCp>(ctrlType);
}

ArrayList<unsigned short>* ITEraseCp::getSupportedTokenId() {
    return itSupportedTokenIds(kFrameClass);
}

int ITEraseCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    ItCommand command(parsedObjectPtr);
    if (!itCommonStart(*this, kFrameClass, cpControllerPtr, command))
        return -1;
    // The other regions are not this processor's to erase: nothing is sent.
    if (!command.has(TOKEN_PERCONFPAGE)) {
        handleOuput(-1, "Unsupported erase option");
        return -1;
    }

    QJ_LIB_CMD_PARAM_T param =
        qjLibRequest(QJ_CTRL_CMD_TYPE, QJ_CLEAR_CTRL_FLASH, command.ctrlId, nullptr, 0);
    param.cmdParam_1b[0] = kPersistentConfigPages;
    DEBUG_LOG(EVERYTHING, "ITEraseCp::process - Erase option:%d", kPersistentConfigPages);

    PRINT_MESSAGE(MSGID_COMMON_ANYSTR, "Erasing.Please wait...\n");
    const int status = static_cast<int>(command.provider->processLibCommand(&param));
    if (status != 0) {
        handleOuput(status, "Erase operation Failed");
        return -1;
    }
    handleOuput(0,
                "PERCONFPAGE Erase Successful. Please reset the controller for the changes to "
                "take effect.");
    DEBUG_LOG(INFO, "Exiting ITEraseCp::process");
    return 0;
}

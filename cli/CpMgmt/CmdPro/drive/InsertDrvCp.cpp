#include "cli/CpMgmt/CmdPro/drive/InsertDrvCp.h"

#include <cstdio>
#include <string>
#include <vector>

#include "cli/CpMgmt/CmdPro/dg/DgNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/Array.h"
#include "libmods/RaidLib/RaidElem/DiskGroup.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

const char* dgWord() {
    Resource* res = gResStr ? gResStr : Resource::getInstance();
    return res->STR_DG_OBJ;
}

unsigned valueOf(KeyValueAdapter& attrs, int token) {
    KeyValue* kv = attrs.get(token, 0);
    return kv ? static_cast<unsigned int>(*kv) : 0;
}

}  // namespace

InsertDrvCp::InsertDrvCp() {
    OprStr = "Insert Drive";
}

InsertDrvCp* InsertDrvCp::create(U16 ctlType) {
    return drivepaths::createForRaid<InsertDrvCp>(ctlType);
}

ArrayList<unsigned short>* InsertDrvCp::getSupportedTokenId() {
    auto* ids = new ArrayList<unsigned short>(4);
    ids->add(TOKEN_CPID_REPLACE_MISSING_DRV);
    return ids;
}

int InsertDrvCp::process(CpController* cpControllerPtr, ParsedObject* parsedObjectPtr) {
    DEBUG_LOG(3, "Entering InsertDrvCp::process");
    overall_.reset();
    CmdObject* cmd = commandOf(parsedObjectPtr);
    if (!cmd)
        return handleOuput(-1, "");
    if (!takeManager(cpControllerPtr))
        return handleOuput(-1, "Memory Allocation Failed");

    KeyValueAdapter attrs(*cmd->getAttributeList());
    if (attrs.count(TOKEN_OBJ_SLOT) >= 2)
        return handleOuput(-1, "Invalid Drive Count");
    // The disk group and the array are judged whole against the groups and
    // arrays there are (cut down, 256 would name group 0); the row's field
    // is held to its 8 bits before any processor runs.
    const U32 typedDg = valueOf(attrs, TOKEN_DG);
    const U32 typedArray = valueOf(attrs, TOKEN_ARRAY);
    const U8 row = static_cast<U8>(valueOf(attrs, TOKEN_ROWNUM));
    DEBUG_LOG(4, "InsertDrvCp::process dg=%u array=%u row=%u", typedDg, typedArray, row);

    DgList* groups = nullptr;
    if (rmPtr_->getDgList(&groups) != 0 || !groups || groups->getCount() == 0) {
        std::snprintf(msgStr, sizeof(msgStr), "No %s found.", dgWord());
        return handleOuput(-1, msgStr);
    }
    const std::vector<DiskGroup*> numbered = dgnumbers::numberedGroupList(rmPtr_);
    if (typedDg >= numbered.size() || typedDg > 0xFF) {
        std::snprintf(msgStr, sizeof(msgStr), "Invalid %s number.\n", dgWord());
        return handleOuput(-1, msgStr);
    }
    const U8 dgNumber = static_cast<U8>(typedDg);
    ReArrayList* arrays = nullptr;
    const int read = numbered[dgNumber]->getArrayList(&arrays);
    if (read != 0 || !arrays) {
        // The root processor prints the block with the operation's name.
        DEBUG_LOG(3, "Exiting InsertDrvCp::process array list read %d", read);
        return read != 0 ? read : -1;
    }
    U16 arrayRef = 0;
    if (typedArray >= arrays->getCount() ||
        arrays->get(static_cast<U16>(typedArray))->getArrRef(&arrayRef) != 0)
        return handleOuput(-1, "Invalid Array number.\n");
    const U16 arrayNumber = static_cast<U16>(typedArray);
    if (!rmPtr_->isDriveMissing(arrayRef, row)) {
        std::snprintf(msgStr, sizeof(msgStr), "There is no drive missing in DG %d Array %d Row %d \n",
                      dgNumber, arrayNumber, row);
        return handleOuput(-1, msgStr);
    }

    ArrayList<PhysicalDevice*> drives(8);
    int result = 0;
    if (!selectDrives(cpControllerPtr, cmd, drives, false, &result))
        return result;
    if (arrStat.Size() > 0 || drives.getCount() == 0)
        return handleOuput(-1, "");

    PhysicalDevice* pd = drives.get(0);
    const std::string name = nameOf(pd);
    bool valid = false;
    pd->isPdValidToReplaceMissing(&valid);
    int status = -1;
    if (valid) {
        status = pd->replaceMissingDrive(arrayRef, row);
        DEBUG_LOG(4, "InsertDrvCp::process replaceMissingDrive on %s: status %d", name.c_str(),
                  status);
        outcome(name, status);
    } else {
        refuse(name, "Operation not allowed.");
    }
    DEBUG_LOG(3, "Exiting InsertDrvCp::process status %d", status);
    return handleOuput(status, "");
}

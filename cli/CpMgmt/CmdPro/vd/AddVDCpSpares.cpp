// Two steps of /cx add vd that run while a new virtual drive is prepared: the
// dedicated hot spares named with Spares=, each checked before it joins the
// request's spare list, and waking the drives of new arrays that sleep in a
// power-saving state before their configuration is written.
#include <string>

#include "cli/CpMgmt/CmdPro/vd/AddVDCp.h"
#include "cli/CpMgmt/CmdPro/vd/VdNumbers.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValueAdapter.h"
#include "cli/ThMesg/Resource.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/PelError/OxuStatus.h"
#include "libmods/RaidLib/RaidElem/PhysicalDevice.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"
#include "libmods/RaidLib/RaidMgmt/RaidManager.h"

namespace {

using vdnumbers::cliMessage;

// Each spin-up request waits 5 seconds for the drives; a controller that is
// still busy with power states after this many requests (three minutes, as
// long as a single drive is waited for) is given up on.
constexpr int kSpinUpMaxRequests = 36;
constexpr int kSpinUpSecondsPerRequest = 5;

}  // namespace

int AddVDCp::validatenCreateSpareList(CpController*, CmdObject* cmdObjectPtr, U16 blockSizeOfVd) {
    DEBUG_LOG(INFO, "Entering AddVDCp::validatenCreateSpareList blockSize=%u", blockSizeOfVd);
    if (!cmdObjectPtr || !spareListPtr || !rmPtr_)
        return returnStatus(-1, "");
    KeyValuePairList none;
    KeyValueAdapter attrs(cmdObjectPtr->getAttributeList() ? *cmdObjectPtr->getAttributeList()
                                                           : none);
    KeyValue* given = attrs.get(TOKEN_HOTSPARE, 0);
    const U8 count = given ? static_cast<unsigned char>(*given) : 0;
    if (count == 0) {
        DEBUG_LOG(INFO, "Exiting AddVDCp::validatenCreateSpareList retCode=0 (no spares)");
        return 0;
    }
    spareCnt = count;
    for (int i = 0; i < spareCnt; ++i) {
        KeyValue* slot = attrs.get(TOKEN_OBJ_PD, hsp_start_index + i);
        KeyValue* encl = attrs.get(TOKEN_OBJ_ENCLOSURE, hsp_start_index + i);
        PhysicalDevice* pd = nullptr;
        if (slot && encl) {
            EnclSlotId where(static_cast<unsigned short>(*encl), static_cast<unsigned char>(*slot));
            pd = rmPtr_->getPd(&where);
            DEBUG_LOG(EVERYTHING, "AddVDCp::validatenCreateSpareList spare %d at %u:%u %s", i,
                      where.getEnclId(), where.getSlotNumber(), pd ? "found" : "not found");
        }
        if (!pd) {
            returnStatus(-1, "Invalid PDs specified");
            return -1;
        }
        bool configurable = false;
        pd->isConfigurable(&configurable);
        if (!configurable) {
            returnStatus(-1, cliMessage(CLI_PD_NOT_USE_IN_CR));
            return -1;
        }
        U16 blockSize = 0;
        pd->getBlockSize(&blockSize);
        if (blockSize != blockSizeOfVd) {
            returnStatus(-1, cliMessage(CLI_PD_NOT_SET_AS_HOTSPARE));
            return -1;
        }
        spareListPtr->add(pd);
    }
    DEBUG_LOG(INFO, "Exiting AddVDCp::validatenCreateSpareList retCode=0 spares=%u", spareCnt);
    return 0;
}

int AddVDCp::SpinUpDrives(ArrayList<ArrayList<PhysicalDevice*>*>* pdListListPtr) {
    DEBUG_LOG(INFO, "Entering AddVDCp::SpinUpDrives");
    if (!rmPtr_ || !pdListListPtr)
        return -1;
    int status = 0;
    for (int request = 1; request <= kSpinUpMaxRequests; ++request) {
        U32 DrvSpunUpCnt = 0;
        U32 totalDriveCnt = 0;
        status = rmPtr_->SpinUpPds(pdListListPtr, &DrvSpunUpCnt, &totalDriveCnt);
        DEBUG_LOG(EVERYTHING, "AddVDCp::SpinUpDrives request %d status=%d up=%u of %u", request,
                  status, DrvSpunUpCnt, totalDriveCnt);
        if (status == 0) {
            if (totalDriveCnt == 0 || DrvSpunUpCnt >= totalDriveCnt) {
                DEBUG_LOG(INFO, "Exiting AddVDCp::SpinUpDrives retCode=0");
                return 0;
            }
            returnStatus(-1, cliMessage(CLI_SPIN_UP_FAIL));
            DEBUG_LOG(INFO, "Exiting AddVDCp::SpinUpDrives retCode=-1");
            return -1;
        }
        if (status != OXU_STAT_POWER_STATE_SET_IN_PROGRESS &&
            status != OXU_STAT_POWER_STATE_SET_BUSY) {
            DEBUG_LOG(INFO, "Exiting AddVDCp::SpinUpDrives retCode=%d", status);
            return status;
        }
    }
    // The firmware's status says what it was still doing when the wait ended.
    DEBUG_LOG(WARNING, "AddVDCp::SpinUpDrives gave up after %d seconds, status=%d",
              kSpinUpMaxRequests * kSpinUpSecondsPerRequest, status);
    returnStatus(status, "Timed out after " +
                             std::to_string(kSpinUpMaxRequests * kSpinUpSecondsPerRequest) +
                             " seconds waiting for the drives to spin up");
    DEBUG_LOG(INFO, "Exiting AddVDCp::SpinUpDrives retCode=%d", status);
    return status;
}

// The virtual drive a request describes before it exists: a facade around a
// template data object with the empty id, holding records of its own.
#include "libmods/Logger/DebugFileLogger.h"
#include "libmods/RaidLib/RaidElem/MakeFacade.h"
#include "libmods/RaidLib/RaidElem/RaidElementFactory.h"
#include "libmods/RaidLib/RaidElem/VirtualDisk.h"
#include "libmods/RaidLib/RaidFw/Oxu/RmDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

namespace {

constexpr U8 kEmptyDisplayId = 255;
// Sixteen bits wide, but the commands in VdDataOxu carry just the low byte of a target id, so this
// id reaches the mailbox as 0xFF.
constexpr U16 kEmptyTargetId = 255;
constexpr U16 kEmptySeqNum = 0xFFFF;
constexpr U8 kControllerDefaultPowerSaving = 0;

}  // namespace

// The policies and layout passed in become the drive's own records, so getters such as
// getStripeSize or getAccessPolicy answer from them with no command sent. No span is assigned
// here, so getSpanList on the data object answers -1.
int RmDataOxu::getEmptyVd(VirtualDisk** vdPtrP, U8 prl, U8 strpSz, U8 currCachePolicy,
                          U8 defCachePolicy, U8 encryptionType) {
    DEBUG_LOG(INFO, "Entering RmDataOxu::getEmptyVd");
    if (!vdPtrP) {
        DEBUG_LOG(INFO, "Exiting RmDataOxu::getEmptyVd retCode = -1 (no output)");
        return -1;
    }
    DEBUG_LOG(EVERYTHING, "RmDataOxu::getEmptyVd prl=%u strip=%u cache=0x%02X/0x%02X enc=%u", prl,
              strpSz, currCachePolicy, defCachePolicy, encryptionType);
    VdDataOxu* data = new VdDataOxu(controllerPtr_,
                                    new VdIdOxu(kEmptyDisplayId, kEmptyTargetId, kEmptySeqNum), prl,
                                    strpSz, currCachePolicy, defCachePolicy, encryptionType,
                                    kControllerDefaultPowerSaving);
    *vdPtrP = raidelem::makeFacade<VirtualDisk>(RE_TYPE_VD, data, controllerPtr_);
    // The output is written in both outcomes: when no facade could be made, the caller finds null
    // there together with -1.
    const int status = *vdPtrP ? 0 : -1;
    DEBUG_LOG(INFO, "Exiting RmDataOxu::getEmptyVd retCode = %d", status);
    return status;
}

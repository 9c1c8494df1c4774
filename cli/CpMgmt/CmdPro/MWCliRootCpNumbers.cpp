// Typed numbers against the fields they are sent in, for the options whose
// processors narrow what they are given without a range of their own: cut
// down, 65537 disk groups would read as disk group 1 and buffer 256 as
// buffer 0. Options with a range of their own are judged whole by their
// processors, and values combined into a field (strip sizes, sizes with a
// unit, a date) where the combination is made.
#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"

#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/Parser/PrsdObj/KeyValue.h"
#include "cli/Parser/PrsdObj/KeyValuePairList.h"
#include "cli/TknZer/TokenIds.h"
#include "libmods/Logger/DebugFileLogger.h"

namespace {

constexpr U16 kEitherPath = 0;
constexpr U16 kRaidPath = kRaidControllerKind;

struct NumberField {
    U16 processorId;
    U16 key;      // the attribute the typed number arrives in
    U16 path;     // the controller kind whose processor sends it
    U32 largest;  // the largest value the field holds
};

const NumberField kNumberFields[] = {
    // add hotsparedrive dgs=: 16-bit disk-group numbers.
    {TOKEN_CPID_ADD_HSP_DRIVE, TOKEN_ARRAYS, kRaidPath, 0xFFFF},
    // add vd aftervd=: an 8-bit display id.
    {TOKEN_CPID_ADD_VD, TOKEN_AFTERLD, kRaidPath, 0xFF},
    // insert ... row=: the 8-bit row of the missing drive.
    {TOKEN_CPID_REPLACE_MISSING_DRV, TOKEN_ROWNUM, kRaidPath, 0xFF},
    // start migrate type=rN: the 8-bit target level.
    {TOKEN_CPID_START_VD_OPERATION, TOKEN_RAID_TYPE, kRaidPath, 0xFF},
    // set oob maxpayloadsize= maxpacketsize=: 16-bit sizes.
    {TOKEN_CPID_OOBINFO, TOKEN_PAYLOAD, kEitherPath, 0xFFFF},
    {TOKEN_CPID_OOBINFO, TOKEN_PACKET, kEitherPath, 0xFFFF},
    // discardpinnedcache=: a two-bit timer option.
    {TOKEN_CPID_SET_CTRL_PROPS, TOKEN_AUTOPINNEDCACHEDISCARD, kRaidPath, 3},
    {TOKEN_CPID_SET_PERSONALITY, TOKEN_AUTOPINNEDCACHEDISCARD, kRaidPath, 3},
    // perfmode tuning values: 8 bits each.
    {TOKEN_CPID_SET_CTRL_PROPS, TOKEN_MAXFLUSHLINES, kRaidPath, 0xFF},
    {TOKEN_CPID_SET_CTRL_PROPS, TOKEN_NUMIOSTOORDER, kRaidPath, 0xFF},
    {TOKEN_CPID_SET_CTRL_PROPS, TOKEN_MAXPDLATENCYMS, kRaidPath, 0xFF},
    // /cx/ex download bufferid=: the buffer id byte of WRITE BUFFER.
    {TOKEN_CPID_PD_FW_DOWNLOAD, TOKEN_BUFFERID, kEitherPath, 0xFF},
};

const char kInvalidValue[] = "Invalid value";

}  // namespace

const char* MWCliRootCp::numberPastItsField(CmdObject& command, U16 controllerKind) {
    KeyValuePairList* attributes = command.getAttributeList();
    if (!attributes)
        return nullptr;
    const U16 processorId = command.getCmdProcessorID();
    for (const NumberField& field : kNumberFields) {
        if (field.processorId != processorId ||
            (field.path != kEitherPath && field.path != controllerKind))
            continue;
        for (KeyValue* kv : *attributes) {
            if (!kv || kv->getKey() != field.key)
                continue;
            const unsigned long long typed = static_cast<unsigned long long>(*kv);
            if (typed > field.largest) {
                DEBUG_LOG(2, "MWCliRootCp::numberPastItsField key %d: %s above %u", field.key,
                          kv->getValue().c_str(), field.largest);
                return kInvalidValue;
            }
        }
    }
    return nullptr;
}

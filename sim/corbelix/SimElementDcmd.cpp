// The firmware's answers about single elements: the array resize (a virtual
// drive's properties write, progress and operations are answered with the
// virtual-drive areas).
#include <cstddef>
#include <cstring>
#include <string>

#include "libmods/DataPro/KxDcmd.h"
#include "sim/corbelix/SimConfig.h"
#include "sim/corbelix/SimSession.h"
#include "sim/corbelix/SimStatus.h"

namespace corbelixsim {

namespace {

// The firmware takes the array to the size the record gives. The host keeps
// every array at its smallest member's coerced size, so that is the one size
// it takes; above it or below what the virtual drives use is refused.
U32 cfgResizeArray(Session&, Call&, const Json& ctrl, const QJ_DCMD_INPUT_T& in, U8* data, bool) {
    if (!data || in.dataTransferLength != sizeof(KX_ARRAY))
        return status::kFwInvalidParameter;
    KX_ARRAY wanted;
    std::memcpy(&wanted, data, sizeof(wanted));
    const ConfigRef derived = liveConfig(ctrl);
    const Configuration& cfg = *derived;
    for (const CfgDiskGroup& dg : cfg.diskGroups) {
        for (size_t a : dg.arrays) {
            const CfgArray& array = cfg.arrays[a];
            if (array.missing || array.ref != wanted.arrayRef)
                continue;
            if (wanted.size > array.blocks || wanted.size < dg.usedBlocks)
                return status::kFwInvalidParameter;
            return wanted.size == array.blocks ? status::kOk : status::kFwInvalidCmd;
        }
    }
    return OXU_STAT_ARRAY_INDEX_INVALID;
}

DcmdRegistration registration{
    {KX_DCMD_CFG_RESIZE_ARRAY, cfgResizeArray},
};

}  // namespace

}  // namespace corbelixsim

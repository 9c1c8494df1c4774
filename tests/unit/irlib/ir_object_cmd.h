// One library command that names its object by the record's reference
// (a drive's device id, a foreign configuration's index...), sent through
// the integrated-RAID library's entry.
#pragma once

#include "irlib/src/QjIrLib.h"
#include "libmods/DataPro/QjLibRecords.h"

namespace irtest {

// `reference` fills the 8 reference bytes: its low 16 bits are pdRef's
// device id, its low byte configGUIDRef's index.
inline U32 objectCmd(U8 type, U8 cmd, U32 ctrlId, U64 reference, void* data = nullptr, U32 size = 0) {
    QJ_LIB_CMD_PARAM_T p{};
    p.cmdType = type;
    p.cmd = cmd;
    p.ctrlId = ctrlId;
    p.genRef.ref_8b = reference;
    p.pData = data;
    p.dataSize = size;
    return qjir::ProcessLibCommandIR3(&p);
}

}  // namespace irtest

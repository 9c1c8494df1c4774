// The data and actions of one virtual drive: the interface behind the
// VirtualDisk facade. Its one implementation speaks the firmware interface,
// reads the drive's configuration entry and information record and holds its
// spans. Header-only because that implementation lives in the data-class room.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/PdData.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxConfig.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLdInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxLists.h"

namespace json {
class Object;
}  // namespace json

class ArrayId;
class PhysicalDevice;
class Span;

#pragma pack(push, 1)

// A virtual drive's running and paused operations as handed to callers; the
// layout of the firmware's progress record.
struct VD_PROGRESS {
    struct {
        U32 cc : 1;
        U32 bgi : 1;
        U32 fgi : 1;
        U32 recon : 1;
        U32 erase : 1;
        U32 disassociate : 1;
        U32 reserved : 26;
    } active;
    union {
        RE_PROGRESS cc;
        RE_PROGRESS erase;
    };
    RE_PROGRESS bgi;
    RE_PROGRESS fgi;
    RE_PROGRESS recon;
    RE_PROGRESS disassociate;
    struct {
        U32 cc : 1;
        U32 bgi : 1;
        U32 fgi : 1;
        U32 recon : 1;
        U32 erase : 1;
        U32 disassociate : 1;
        U32 reserved : 26;
    } pause;
    RE_PROGRESS reserved[2];
};

#pragma pack(pop)

static_assert(sizeof(VD_PROGRESS) == 36);
static_assert(sizeof(VD_PROGRESS) == sizeof(KX_LD_PROGRESS));
static_assert(offsetof(VD_PROGRESS, active) == 0);
static_assert(offsetof(VD_PROGRESS, cc) == 4);
static_assert(offsetof(VD_PROGRESS, erase) == 4);
static_assert(offsetof(VD_PROGRESS, bgi) == 8);
static_assert(offsetof(VD_PROGRESS, fgi) == 12);
static_assert(offsetof(VD_PROGRESS, recon) == 16);
static_assert(offsetof(VD_PROGRESS, disassociate) == 20);
static_assert(offsetof(VD_PROGRESS, pause) == 24);
static_assert(offsetof(VD_PROGRESS, reserved) == 28);

// Every operation returns 0 or a status (the failed read or command's status
// unchanged, or -1 for a failure found here) unless it returns a value; a
// failed getter writes none of its outputs. A yes/no test whose record cannot
// be read answers no.
class VdData : public RaidElementData {
  public:
    ~VdData() override = 0;

#define VD_OP(R, name, params, args) virtual R name params = 0;
#define VD_OP_DEFAULT(R, name, params, args, fallback) \
    virtual R name params {                            \
        elemdata::unused args;                         \
        return static_cast<R>(fallback);               \
    }
#include "libmods/RaidLib/RaidElem/VdOps.def"
#undef VD_OP
#undef VD_OP_DEFAULT

  protected:
    // Takes over idPtr.
    VdData(Controller* controllerPtr, VdId* idPtr) : RaidElementData(controllerPtr, idPtr) {}
};

inline VdData::~VdData() {}

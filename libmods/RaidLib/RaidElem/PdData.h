// The data and actions of one physical drive: the interface behind the
// PhysicalDevice facade. Its one implementation speaks the firmware interface
// and keeps the drive's information record. Header-only because that
// implementation lives in the data-class room.
#pragma once

#include <cstddef>
#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPdInfo.h"

namespace json {
class Object;
}  // namespace json

class Array;
class PhysicalDevice;
class VirtualDisk;

// Drive performance records, only handed through by pointer here.
struct KX_DPM_DATA_EX_EXT;
struct KX_DPM_SUMMARY_EXT;

#pragma pack(push, 1)

// One progress entry: the completed fraction in units of 1/65535 and the
// seconds elapsed.
struct RE_PROGRESS {
    U16 progress;
    union {
        U16 elapsedSecs;
        U16 elapsedSecsForLastPercent;
    };
};

// A drive's running operations as handed to callers: the firmware's progress
// record, with bytes 20-23 reserved in place of the previous-operation word.
struct PD_PROGRESS {
    struct {
        U32 rbld : 1;
        U32 patrol : 1;
        U32 clear : 1;
        U32 copyBack : 1;
        U32 erase : 1;
        U32 locate : 1;
        U32 sanitize : 1;
        U32 reserved : 25;
    } active;
    RE_PROGRESS rbld;  // also the copyback
    RE_PROGRESS patrol;
    union {
        RE_PROGRESS clear;
        RE_PROGRESS erase;
        RE_PROGRESS sanitize;
    };
    struct {
        U32 rbld : 1;
        U32 patrol : 1;
        U32 clear : 1;
        U32 copyBack : 1;
        U32 erase : 1;
        U32 reserved : 27;
    } pause;
    RE_PROGRESS reserved[3];
};

#pragma pack(pop)

static_assert(sizeof(RE_PROGRESS) == 4);
static_assert(offsetof(RE_PROGRESS, progress) == 0);
static_assert(offsetof(RE_PROGRESS, elapsedSecs) == 2);
static_assert(sizeof(PD_PROGRESS) == sizeof(KX_PD_PROGRESS));
static_assert(offsetof(PD_PROGRESS, active) == 0);
static_assert(offsetof(PD_PROGRESS, rbld) == 4);
static_assert(offsetof(PD_PROGRESS, patrol) == 8);
static_assert(offsetof(PD_PROGRESS, clear) == 12);
static_assert(offsetof(PD_PROGRESS, pause) == 16);
static_assert(offsetof(PD_PROGRESS, reserved) == 20);

namespace elemdata {
// The fallback bodies take their arguments and leave them alone.
template <typename... Args>
inline void unused(const Args&...) {}
}  // namespace elemdata

// Every operation returns 0 or a status (the failed read or command's status
// unchanged, or -1 for a failure found here) unless it returns a value; a
// failed getter writes none of its outputs.
class PdData : public RaidElementData {
  public:
    ~PdData() override = 0;

#define PD_OP(R, name, params, args) virtual R name params = 0;
#define PD_DATA_OP(R, name, params, args) virtual R name params = 0;
#define PD_OP_DEFAULT(R, name, params, args, fallback) \
    virtual R name params {                            \
        elemdata::unused args;                         \
        return static_cast<R>(fallback);               \
    }
#define PD_DATA_OP_DEFAULT(R, name, params, args, fallback) \
    PD_OP_DEFAULT(R, name, params, args, fallback)
#include "libmods/RaidLib/RaidElem/PdOps.def"
#undef PD_OP
#undef PD_DATA_OP
#undef PD_OP_DEFAULT
#undef PD_DATA_OP_DEFAULT

  protected:
    // Takes over idPtr.
    PdData(Controller* controllerPtr, PhysicalDeviceId* idPtr)
        : RaidElementData(controllerPtr, idPtr) {}
};

inline PdData::~PdData() {}

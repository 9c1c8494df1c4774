// The data and actions of one RAID controller as a whole: the interface behind
// the Adapter facade. Its one implementation speaks the firmware interface and
// caches the controller's records. Header-only because that implementation
// lives in the data-class room.
#pragma once

#include <ctime>
#include <string>

#include "libmods/PelUtil/ArList.h"
#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxBbu.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxCtrlPsec.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxEvtLogInfo.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxPrProperties.h"
#include "libmods/RaidLib/RaidFw/Oxu/KxSasConfig.h"

namespace json {
class Object;
class Array;
}  // namespace json

class PhysicalDevice;
class VdId;
class VirtualDisk;

// Records only handed through by pointer or reference here.
struct KX_AEC_SETTINGS;
struct KX_AUTO_CFG_PARAMETER;
struct KX_CONFIG_SPAN;
struct KX_CTRL_IOV_PRIVATE_INFO;
struct KX_CTRL_PERSONALITY_INFO;
struct KX_CTRL_PSEC_CER_CHAIN_REQ;
struct KX_CTRL_PSEC_CSR_REQ_RES;
struct KX_DPM_CFG_EXT;
struct KX_LD_TARGETID_LIST;
struct KX_PATTERN_LIST;
struct KX_PCIE_NVME_INIT_ERROR_LIST;
struct KX_SNAPDUMP_PROPERTIES;
struct MPI2_CONFIG_PAGE_SAS_PHY_1;

// Lists of U8 codes handed to the caller, who deletes them.
typedef ArrayList<U8> RaidLevelList;
typedef ArrayList<U8> StrpSzList;
typedef ArrayList<U8> WrPolicyList;
typedef ArrayList<U8> RdPolicyList;
typedef ArrayList<U8> CachePolicyList;

namespace adapterdata {
// The fallback bodies take their arguments and leave them alone.
template <typename... Args>
inline void unused(const Args&...) {}
}  // namespace adapterdata

// Every operation returns 0 or a status (the failed read or command's status
// unchanged, or -1 for a failure found here) unless it returns a value; a
// failed getter writes none of its outputs. Lists, strings and ids handed over
// through a pointer-to-pointer belong to the caller.
class AdapterData : public RaidElementData {
  public:
    ~AdapterData() override = 0;

#define ADAPTER_OP(R, name, params, args) virtual R name params = 0;
#define ADAPTER_READ(R, name, params, args) [[nodiscard]] virtual R name params = 0;
#define ADAPTER_DATA_OP(R, name, params, args) virtual R name params = 0;
#define ADAPTER_OP_DEFAULT(R, name, params, args, fallback) \
    virtual R name params {                                 \
        adapterdata::unused args;                           \
        return static_cast<R>(fallback);                    \
    }
#define ADAPTER_DATA_OP_DEFAULT(R, name, params, args, fallback) \
    ADAPTER_OP_DEFAULT(R, name, params, args, fallback)
#include "libmods/RaidLib/RaidElem/AdapterOps.def"
#undef ADAPTER_OP
#undef ADAPTER_READ
#undef ADAPTER_DATA_OP
#undef ADAPTER_OP_DEFAULT
#undef ADAPTER_DATA_OP_DEFAULT

  protected:
    // Takes over idPtr (the controller's data object is made without one).
    AdapterData(Controller* controllerPtr, RaidElementId* idPtr)
        : RaidElementData(controllerPtr, idPtr) {}
};

inline AdapterData::~AdapterData() {}

// The RAID controller as command processors see it. Every operation is the
// controller data object's operation of the same name, passed on unchanged;
// the facade keeps no state of its own.
#pragma once

#include "libmods/RaidLib/RaidElem/AdapterData.h"
#include "libmods/RaidLib/RaidElem/RaidElement.h"

class Adapter : public RaidElement {
  public:
    // The creator registered for element type 0: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    ~Adapter() override;

#define ADAPTER_OP(R, name, params, args) \
    R name params {                       \
        return adpDataPtr_->name args;    \
    }
#define ADAPTER_READ(R, name, params, args) [[nodiscard]] ADAPTER_OP(R, name, params, args)
#define ADAPTER_OP_DEFAULT(R, name, params, args, fallback) ADAPTER_OP(R, name, params, args)
#define ADAPTER_DATA_OP(...)
#define ADAPTER_DATA_OP_DEFAULT(...)
#include "libmods/RaidLib/RaidElem/AdapterOps.def"
#undef ADAPTER_OP
#undef ADAPTER_READ
#undef ADAPTER_DATA_OP
#undef ADAPTER_OP_DEFAULT
#undef ADAPTER_DATA_OP_DEFAULT

    // Whether an SSD cache can still be configured (*Supported) and whether its
    // size has reached the maximum (*isSSCMax), both 0 when it cannot; a size
    // that cannot be read fails with its status (the answers then say no).
    [[nodiscard]] int isSSCSupported(U8* Supported, U8* isSSCMax);

    // The virtual drive and the drive the controller BIOS boots from, found in
    // the RAID manager's snapshot. Callers set the pointer to null first; a
    // null answer with status 0 means no such boot device in the snapshot.
    [[nodiscard]] int getBootVd(VirtualDisk** vdPtrP);
    [[nodiscard]] int getBootPd(PhysicalDevice** pdPtrP);

  protected:
    Adapter(AdapterData* dataPtr, Controller* controllerPtr);

  private:
    // The base's data object under its full type; owned by the base.
    AdapterData* adpDataPtr_;
};

// The Adapter of a controller over a new firmware-interface data object (no
// element id), made through the element factory: *adpPtrP receives it and the
// caller owns it. 0, or -1 (nothing made) when no Adapter can be had.
int createAdapterOxu(Controller* controllerPtr, Adapter** adpPtrP);

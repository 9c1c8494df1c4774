// One virtual drive as command processors see it. Every operation but the few
// below is the virtual-drive data object's operation of the same name, passed
// on unchanged; the facade reaches the arrays through the spans.
#pragma once

#include "libmods/RaidLib/RaidElem/RaidElement.h"
#include "libmods/RaidLib/RaidElem/VdData.h"

class Spare;

class VirtualDisk : public RaidElement {
  public:
    // The creator registered for element type 2: null for a null data object.
    static RaidElement* create(RaidElementData* dataPtr, Controller* controllerPtr);
    // Destroys the dedicated-spare list, not its spares.
    ~VirtualDisk() override;

#define VD_OP(R, name, params, args)  \
    R name params {                   \
        return vdDataPtr_->name args; \
    }
#define VD_OP_DEFAULT(R, name, params, args, fallback) VD_OP(R, name, params, args)
#include "libmods/RaidLib/RaidElem/VdOps.def"
#undef VD_OP
#undef VD_OP_DEFAULT

    // Whether an array under the virtual drive (a missing one aside) carries a
    // foreign configuration; *foreign is left alone on every failure.
    int isVdForeign(bool* foreign);
    // The distinct dedicated hot spares of the arrays under the virtual drive,
    // built on the first call and kept (the list stays the facade's); null
    // when there are none.
    int getDedHspList(ArrayList<Spare*>** hspListPtrP);

  protected:
    VirtualDisk(VdData* dataPtr, Controller* controllerPtr);

  private:
    // The base's data object under its full type; owned by the base.
    VdData* vdDataPtr_;
    ArrayList<Spare*>* dedHspListPtr_;
};

// Ids of the RAID elements and the enclosure/slot key of a drive. Header-only:
// the firmware-interface ids derive from these in the data-class room.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class RaidElementId {
  public:
    virtual ~RaidElementId() = 0;

  protected:
    RaidElementId() = default;
};

inline RaidElementId::~RaidElementId() {}

// Device id, enclosure and slot live in the firmware-interface id.
class PhysicalDeviceId : public RaidElementId {
  public:
    ~PhysicalDeviceId() override = 0;

  protected:
    PhysicalDeviceId() = default;
};

inline PhysicalDeviceId::~PhysicalDeviceId() {}

// The firmware array reference lives in the firmware-interface id.
class ArrayId : public RaidElementId {
  public:
    ~ArrayId() override = 0;

  protected:
    ArrayId() = default;
};

inline ArrayId::~ArrayId() {}

// A virtual drive: the number users see as /vN beside the firmware target id.
class VdId : public RaidElementId {
  public:
    ~VdId() override {}
    virtual U16 getTargetId() const = 0;
    // Same virtual drive: equal target ids.
    virtual bool operator==(const VdId& other) const = 0;

    U8 getDisplayId() const { return displayId_; }
    void setDisplayId(U8 displayId) { displayId_ = displayId; }

  protected:
    explicit VdId(U8 displayId) : displayId_(displayId) {}

    U8 displayId_;
};

// How a command names a drive (/eX/sY); not an element id.
class EnclSlotId {
  public:
    EnclSlotId(U16 enclId, U8 slotNumber) : enclId_(enclId), slotNumber_(slotNumber) {}
    virtual ~EnclSlotId() {}

    U16 getEnclId() const { return enclId_; }
    U8 getSlotNumber() const { return slotNumber_; }

  private:
    U16 enclId_;  // the enclosure's device id
    U8 slotNumber_;
};

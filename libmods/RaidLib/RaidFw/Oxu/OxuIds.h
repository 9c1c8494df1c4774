// The firmware-interface ids of drives, virtual drives and arrays: exactly the
// numbers the firmware addresses an element by.
#pragma once

#include "libmods/PelUtil/TvTypes.h"
#include "libmods/RaidLib/RaidElem/RaidElementId.h"

class PdIdOxu : public PhysicalDeviceId {
  public:
    // A drive named by device id alone carries enclosure index and slot 255
    // and enclosure device id 0xFFFF.
    PdIdOxu(U8 enclIndex, U8 slotNumber, U16 deviceId, U16 enclDeviceId)
        : enclIndex_(enclIndex),
          slotNumber_(slotNumber),
          deviceId_(deviceId),
          enclDeviceId_(enclDeviceId) {}
    ~PdIdOxu() override {}

    U8 getEnclIndex() const { return enclIndex_; }
    U8 getSlotNumber() const { return slotNumber_; }
    U16 getDeviceId() const { return deviceId_; }
    U16 getEnclDeviceId() const { return enclDeviceId_; }

  private:
    U8 enclIndex_;
    U8 slotNumber_;
    U16 deviceId_;
    U16 enclDeviceId_;
};

class VdIdOxu : public VdId {
  public:
    // The display id always follows the target id's low byte; the argument is
    // kept for the callers that pass one.
    VdIdOxu(U8 displayId, U16 targetId, U16 seqNumber)
        : VdId(static_cast<U8>(targetId & 0xFF)), targetId_(targetId), seqNumber_(seqNumber) {
        (void)displayId;
    }
    ~VdIdOxu() override {}

    U16 getTargetId() const override { return targetId_; }
    // Same target id; the sequence number is not compared, and an id of
    // another class is never equal.
    bool operator==(const VdId& other) const override {
        const VdIdOxu* same = dynamic_cast<const VdIdOxu*>(&other);
        return same && same->targetId_ == targetId_;
    }

    U16 getSeqNumber() const { return seqNumber_; }
    void setTargetId(U16 targetId) {
        targetId_ = targetId;
        setDisplayId(static_cast<U8>(targetId & 0xFF));
    }
    void setSeqNumber(U16 seqNumber) { seqNumber_ = seqNumber; }

  private:
    U16 targetId_;
    U16 seqNumber_;
};

class ArrayIdOxu : public ArrayId {
  public:
    explicit ArrayIdOxu(U16 arrayRef) : arrayRef_(arrayRef) {}
    ~ArrayIdOxu() override {}

    U16 getArrayRef() const { return arrayRef_; }

  private:
    U16 arrayRef_;
};

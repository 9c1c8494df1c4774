// Data objects with chosen answers, behind the real facades: the firmware
// data classes with the few reads a case is about replaced.
#pragma once

#include <vector>

#include "libmods/RaidLib/RaidFw/Oxu/PdDataOxu.h"
#include "libmods/RaidLib/RaidFw/Oxu/VdDataOxu.h"

namespace elemtest {

// A drive; a negative size cannot be read (its status is -size).
class FakePdData : public PdDataOxu {
  public:
    // The device id goes both into the id object and into the getDeviceId answer, so the two
    // agree. There is no controller behind this object.
    explicit FakePdData(long long coercedSize, bool missing = false, bool foreign = false,
                        U16 deviceId = 0)
        : PdDataOxu(nullptr, new PdIdOxu(0, 0, deviceId, 0xFFFF)),
          size_(coercedSize),
          missing_(missing),
          foreign_(foreign),
          deviceId_(deviceId) {}

    int isPdMissing(bool* missing) override {
        *missing = missing_;
        return 0;
    }
    // A size of -4 makes the call return status 4 and leaves *value as it was, so a test can check
    // that a failed read does not change its result.
    int getCoercedSize(U64* value) override {
        if (size_ < 0)
            return static_cast<int>(-size_);
        *value = static_cast<U64>(size_);
        return 0;
    }
    int doesPdContainFrnCfg(bool* frnCfg) override {
        *frnCfg = foreign_;
        return 0;
    }
    int getDeviceId(U16* value) override {
        *value = deviceId_;
        return 0;
    }
    // Returns a status unlike the 0 of the other overrides, so a test can tell whether a caller
    // passes it on, and counts the calls.
    int removeHsp() override {
        ++removeHspCalls;
        return 42;
    }
    int removeHspCalls = 0;

  private:
    long long size_;
    bool missing_;
    bool foreign_;
    U16 deviceId_;
};

// Tests fill this by position, so the member order matters: {0, 1500, 5, 0, 1, 4} is start 0, size
// 1500, RAID 5, no secondary level, one span of four drives, in the optimal state.
struct VdShape {
    U64 start;
    U64 size;
    U8 prl;
    U8 srl;
    U8 spanDepth;
    U8 drivesPerSpan;
    U8 state = KX_LD_STATE_OPTIMAL;
    bool startReadable = true;
};

// A virtual drive of the given layout.
class FakeVdData : public VdDataOxu {
  public:
    FakeVdData(U16 targetId, const VdShape& shape)
        : VdDataOxu(nullptr, new VdIdOxu(0, targetId, 1)), shape_(shape) {}

    int getStartBlock(U64* value) override {
        // The failing read leaves *value untouched, so only the status tells the caller.
        if (!shape_.startReadable)
            return -1;
        *value = shape_.start;
        return 0;
    }
    int getSize(U64* value) override {
        *value = shape_.size;
        return 0;
    }
    int getPrl(U8* value) override { return put(value, shape_.prl); }
    int getSrl(U8* value) override { return put(value, shape_.srl); }
    int getSpanDepth(U8* value) override { return put(value, shape_.spanDepth); }
    int getNumDrivesPerSpan(U8* value) override { return put(value, shape_.drivesPerSpan); }
    int getState(U8* value) override { return put(value, shape_.state); }

  private:
    static int put(U8* out, U8 value) {
        *out = value;
        return 0;
    }
    VdShape shape_;
};

}  // namespace elemtest

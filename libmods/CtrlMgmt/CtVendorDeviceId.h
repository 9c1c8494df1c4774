// One PCI vendor/device pair of the supported-device list.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class CtVendorDeviceId {
  public:
    CtVendorDeviceId(U32 vendorId, U32 deviceId) : vendorId_(vendorId), deviceId_(deviceId) {}

    U32 getVendorId() const { return vendorId_; }
    U32 getDeviceId() const { return deviceId_; }

  private:
    U32 vendorId_;
    U32 deviceId_;
};

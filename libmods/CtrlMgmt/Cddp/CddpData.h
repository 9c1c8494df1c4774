// What detect methods are given about a controller: its PCI identity from the
// controller information record.
#pragma once

#include "libmods/PelUtil/TvTypes.h"

class CddpData {
  public:
    CddpData(U16 deviceId, U16 subSystemDeviceId, U16 vendorId, U16 subSystemVendorId)
        : deviceId_(deviceId),
          subSystemDeviceId_(subSystemDeviceId),
          vendorId_(vendorId),
          subSystemVendorId_(subSystemVendorId) {}

    U16 getDeviceId() const { return deviceId_; }
    U16 getSubSystemDeviceId() const { return subSystemDeviceId_; }
    U16 getVendorId() const { return vendorId_; }
    U16 getSubSystemVendorId() const { return subSystemVendorId_; }

  private:
    U16 deviceId_;
    U16 subSystemDeviceId_;
    U16 vendorId_;
    U16 subSystemVendorId_;
};

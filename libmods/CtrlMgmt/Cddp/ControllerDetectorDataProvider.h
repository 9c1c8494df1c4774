// Reads what detection needs to know about one controller from its library.
#pragma once

#include "libmods/DataPro/QjLibRecords.h"
#include "libmods/PelUtil/TvTypes.h"

class CddpData;
class ControllerId;

class ControllerDetectorDataProvider {
  public:
    // The RAID access library's detector data provider.
    static ControllerDetectorDataProvider* getInstance();

    // A new record the caller frees, or null when the controller does not
    // answer.
    virtual CddpData* getData(ControllerId* id) = 0;
    // Fills the PCI location fields of out; returns the library status.
    virtual int getPciInfo(ControllerId* id, KX_DRV_PCI_INFORMATION* out) = 0;
    virtual ~ControllerDetectorDataProvider() {}
};

// The Corbelix RAID access library.
class QjCddp : public ControllerDetectorDataProvider {
  public:
    static QjCddp* getInstance();

    CddpData* getData(ControllerId* id) override;
    int getPciInfo(ControllerId* id, KX_DRV_PCI_INFORMATION* out) override;

  private:
    QjCddp() {}
};

// The IT and IR3 libraries.
class QjItCddp : public ControllerDetectorDataProvider {
  public:
    static QjItCddp* getInstance();

    CddpData* getData(ControllerId* id) override;
    // The location came with exploring: nothing to read.
    int getPciInfo(ControllerId*, KX_DRV_PCI_INFORMATION*) override { return 0; }

  private:
    QjItCddp() {}
};

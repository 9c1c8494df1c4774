// The one RAID provider of the process, over the Corbelix RAID access library
// ("corbelix", entry "ProcessLibCommand"). It exists even when the library is
// missing; every command then answers 1.
#pragma once

#include "libmods/DataPro/CorbelixDp/CorbelixDp.h"

struct _KX_DRV_DRIVER_VERSION;

class CorbelixOxuDp : public CorbelixDp {
  public:
    // The first call loads and initialises the library.
    static CorbelixOxuDp* getInstance();

    U8 getDataProviderId() override { return CORBELIXOXU_DATA_PROVIDER_ID; }

    // The driver-version query of the platform services: QJ_GET_DRIVER_VER.
    static int queryDriverVersion(U8 ctrlId, _KX_DRV_DRIVER_VERSION* record);

  private:
    CorbelixOxuDp();
    ~CorbelixOxuDp() override;
};

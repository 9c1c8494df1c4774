// Test doubles of the linked IT and IR3 access libraries. This program's own
// definitions of their entries take the place of the libraries' (the linker
// takes an entry from an archive only when nothing defines it already).
#pragma once

#include <string>
#include <vector>

#include "libmods/DataPro/QjLibRecords.h"

struct FakeAdapter {
    U32 ctrlId = 0;
    U32 ctrlInfoStatus = QJ_STATUS_SUCCESS;
    U32 pciStatus = QJ_STATUS_SUCCESS;
    U32 bus = 0;
    U8 dev = 0;
    U8 func = 0;
    U32 domain = 0;
    U16 deviceId = 0x00A0;
};

struct FakeHbaLibrary {
    // Off by default: like a host without such adapters' library.
    U32 initStatus = QJ_STATUS_LIB_NOT_INITIALIZED;
    U32 listStatus = QJ_STATUS_SUCCESS;
    // Overrides the count the list reports when set.
    int reportedCount = -1;
    std::vector<FakeAdapter> adapters;
    // One "kind:ctrlId" entry per command received, kinds as the simulator
    // names them.
    std::vector<std::string> calls;

    void reset() { *this = FakeHbaLibrary(); }
    std::string callText() const;
};

extern FakeHbaLibrary fakeIt;
extern FakeHbaLibrary fakeIr3;

#include "hbalib/src/core/QjBytes.h"
#include "hbalib/src/common/source/ItPages.h"

#include <algorithm>
#include <cstring>

#include "hbalib/src/common/source/QjItLib.h"
#include "libmods/DataPro/QjLibStatus.h"

namespace qjit {

using qjcore::GetField;
using qjcore::PutField;

namespace {

constexpr U8 kTypeIoUnit = KX_MPI2_CONFIG_PAGETYPE_IO_UNIT;
constexpr U8 kTypeManufacturing = KX_MPI2_CONFIG_PAGETYPE_MANUFACTURING;
constexpr U8 kTypeExtended = KX_MPI2_CONFIG_PAGETYPE_EXTENDED;
constexpr U8 kExtSasIoUnit = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_IO_UNIT;
constexpr U8 kExtSasPhy = KX_MPI2_CONFIG_EXTPAGETYPE_SAS_PHY;
constexpr U8 kExtExtManufacturing = KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING;
constexpr U8 kExtPcieIoUnit = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT;
constexpr U8 kExtSecurity = KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY;
// The key-management helper page has no name in the published interface.
constexpr U8 kExtEkmHelper = 0xE1;

U32 readCurrent(U32 ctrlId, U8 type, U8 number, U8 ext, U32 address, U32 nominal, U8** page,
                U32* length = nullptr, U8 action = KX_MPI2_CONFIG_ACTION_READ_CURRENT) {
    return qjcore::QJReadPage(ItChannel(), ctrlId, type, number, ext, address, nominal, action, page,
                              length);
}


}  // namespace

U32 SendMpiIoctl(QJ_MPI_IOCTL_T* mpi) { return qjcore::SendMpiIoctl(ItChannel(), mpi); }
void FreeMpiIOCTL(QJ_MPI_IOCTL_T* mpi) { qjcore::FreeMpiIOCTL(mpi); }
U32 DriverPassThru(U32 ctrlId, qjcore::QJ_DRV_OPERATION operation, void* buffer, U32 length,
                   U32* out) {
    return qjcore::DriverPassThru(ItChannel(), ctrlId, operation, buffer, length, out);
}
U32 ResetControllerFunc(U32 ctrlId) { return qjcore::ResetControllerFunc(ItChannel(), ctrlId); }
U32 GetPCIInfoFunc(U32 ctrlId, void* destination, U32 length) {
    return qjcore::GetPCIInfoFunc(ItChannel(), ctrlId, destination, length);
}

U32 GetConfigPageSize(QJ_IR_CMD_PARAM_T* p) { return qjcore::GetConfigPageSize(ItChannel(), p); }
U32 WriteConfigPage(QJ_IR_CMD_PARAM_T* p, U8 action) {
    return qjcore::WriteConfigPage(ItChannel(), p, action);
}

U32 GetIOCFacts(U32 ctrlId, KX_MPI2_IOC_FACTS_REPLY_MSG* reply) {
    return qjcore::GetIOCFacts(ItChannel(), ctrlId, reply);
}
U32 GetPortFacts(U32 ctrlId, KX_MPI2_PORT_FACTS_REPLY_MSG* reply) {
    return qjcore::GetPortFacts(ItChannel(), ctrlId, reply);
}
U32 DoIoUnitControlRequestResponse(U8 phy, U32 ctrlId, U8 operation,
                                   KX_MPI2_IO_UNIT_CONTROL_REPLY_MSG* reply) {
    return qjcore::DoIoUnitControlRequestResponse(ItChannel(), phy, ctrlId, operation, reply);
}
U32 GetSASConfigPageFunc(QJ_LIB_CMD_PARAM_T* plcp) {
    return qjcore::GetSASConfigPageFunc(ItChannel(), plcp);
}

U32 GetIOCPage0(U32 ctrlId, U8** page) { return qjcore::QJGetIOCPage0(ItChannel(), ctrlId, page); }

U32 GetManufacturingPage0(U32 ctrlId, U8** page) {
    return readCurrent(ctrlId, kTypeManufacturing, 0, 0, 0, 76, page);
}

U32 GetManufacturingPage5(U32 ctrlId, U8** page, U32* length) {
    return qjcore::QJGetManufacturingPage5(ItChannel(), ctrlId, page, length);
}

U32 GetManufacturingPage7(U32 ctrlId, U8 action, U8** page, U32* length) {
    return qjcore::QJGetManufacturingPage7(ItChannel(), ctrlId, action, page, length);
}

U32 GetManufacturingPage9(U32 ctrlId, U8** page) {
    return readCurrent(ctrlId, kTypeManufacturing, 9, 0, 0, 356, page);
}

U32 GetManufacturingPage30(U32 ctrlId, U8** page) {
    return readCurrent(ctrlId, kTypeManufacturing, 30, 0, 0, 40, page);
}

U32 GetIoUnitPage0(U32 ctrlId, U8** page) { return readCurrent(ctrlId, kTypeIoUnit, 0, 0, 0, 20, page); }
U32 GetIoUnitPage7(U32 ctrlId, U8** page) { return readCurrent(ctrlId, kTypeIoUnit, 7, 0, 0, 40, page); }
U32 GetIoUnitPage11(U32 ctrlId, U8** page) { return readCurrent(ctrlId, kTypeIoUnit, 11, 0, 0, 48, page); }
U32 GetIoUnitPage12(U32 ctrlId, U8** page) { return readCurrent(ctrlId, kTypeIoUnit, 12, 0, 0, 88, page); }

U32 GetSasIOUnitPage0(U32 ctrlId, U8** page, U32* length) {
    return qjcore::QJGetSasIOUnitPage0(ItChannel(), ctrlId, page, length);
}

U32 GetSasIOUnitPage1(U32 ctrlId, U8** page, U32* length) {
    return readCurrent(ctrlId, kTypeExtended, 1, kExtSasIoUnit, 0, 32, page, length);
}

U32 GetPcieIOUnitPage0(U32 ctrlId, U8** page, U32* length) {
    U32 real = 0;
    U32 rval = readCurrent(ctrlId, kTypeExtended, 0, kExtPcieIoUnit, 0, 36, page, &real);
    if (rval == 0)
        qjcore::QJClampPageCount(*page, real, 12, 16, 20);
    if (length != nullptr)
        *length = real;
    return rval;
}

U32 GetPcieIOUnitPage1(U32 ctrlId, U8** page, U32* length) {
    return readCurrent(ctrlId, kTypeExtended, 1, kExtPcieIoUnit, 0, 32, page, length);
}

U32 GetSASPhyPage0(U32 ctrlId, U8 phy, U8** page) {
    return readCurrent(ctrlId, kTypeExtended, 0, kExtSasPhy, phy, 32, page);
}

U32 GetSASPhyPage1(U32 ctrlId, U8 phy, U8** page) {
    return readCurrent(ctrlId, kTypeExtended, 1, kExtSasPhy, phy, 28, page);
}

U32 GetEKMHelperExtendedPage(U32 ctrlId, U8 pageNumber, U8** page) {
    U32 real = 0;
    U32 rval = readCurrent(ctrlId, kTypeExtended, pageNumber, kExtEkmHelper, 0, 16, page, &real);
    if (rval == 0)
        DebugHexDump(16, "PtrIOCEKMHelperPg0: ", *page, real);
    return rval;
}

U32 GetIOCExtMfgPage49(U32 ctrlId, U8** page) {
    U32 real = 0;
    U32 rval = readCurrent(ctrlId, kTypeExtended, 49, kExtExtManufacturing, 0, 16, page, &real);
    if (rval == 0 && real >= 10)
        DebugLog(2, "%s: Flags 0x%x", __func__, GetField<U16>(*page, 8));
    return rval;
}

U32 GetSecurityPage0(U32 ctrlId, U8 slotGroup, U8 slot, U8** page) {
    return readCurrent(ctrlId, kTypeExtended, 0, kExtSecurity, kxSecurityPageAddress(slotGroup, slot),
                       4264, page, nullptr, KX_MPI2_CONFIG_ACTION_READ_NVRAM);
}

U32 SetIOUnitPage1(U32 ctrlId, U8* page, U32 length) {
    return qjcore::SetIOUnitPage1(ItChannel(), ctrlId, page, length);
}

}  // namespace qjit

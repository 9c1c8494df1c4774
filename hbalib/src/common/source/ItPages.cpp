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
constexpr U8 kExtExtManufacturing = KX_MPI2_CONFIG_EXTPAGETYPE_EXT_MANUFACTURING;
constexpr U8 kExtPcieIoUnit = KX_MPI2_CONFIG_EXTPAGETYPE_PCIE_IO_UNIT;
constexpr U8 kExtSecurity = KX_MPI2_CONFIG_EXTPAGETYPE_SECURITY;
// The key-management helper page has no name in the published interface.
constexpr U8 kExtEkmHelper = 0xE1;

}  // namespace

U32 GetManufacturingPage9(U32 ctrlId, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeManufacturing, 9, 0, 0, 356, page);
}

U32 GetManufacturingPage30(U32 ctrlId, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeManufacturing, 30, 0, 0, 40, page);
}

U32 GetIoUnitPage11(U32 ctrlId, U8** page) { return qjcore::ReadCurrentPage(ctrlId, kTypeIoUnit, 11, 0, 0, 48, page); }
U32 GetIoUnitPage12(U32 ctrlId, U8** page) { return qjcore::ReadCurrentPage(ctrlId, kTypeIoUnit, 12, 0, 0, 88, page); }

U32 GetPcieIOUnitPage0(U32 ctrlId, U8** page, U32* length) {
    U32 real = 0;
    U32 rval = qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 0, kExtPcieIoUnit, 0, 36, page, &real);
    if (rval == 0)
        qjcore::QJClampPageCount(*page, real, 12, 16, 20);
    if (length != nullptr)
        *length = real;
    return rval;
}

U32 GetPcieIOUnitPage1(U32 ctrlId, U8** page, U32* length) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 1, kExtPcieIoUnit, 0, 32, page, length);
}

U32 GetEKMHelperExtendedPage(U32 ctrlId, U8 pageNumber, U8** page) {
    U32 real = 0;
    U32 rval = qjcore::ReadCurrentPage(ctrlId, kTypeExtended, pageNumber, kExtEkmHelper, 0, 16, page, &real);
    if (rval == 0)
        DebugHexDump(16, "PtrIOCEKMHelperPg0: ", *page, real);
    return rval;
}

U32 GetIOCExtMfgPage49(U32 ctrlId, U8** page) {
    U32 real = 0;
    U32 rval = qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 49, kExtExtManufacturing, 0, 16, page, &real);
    if (rval == 0 && real >= 10)
        DebugLog(2, "%s: Flags 0x%x", __func__, GetField<U16>(*page, 8));
    return rval;
}

U32 GetSecurityPage0(U32 ctrlId, U8 slotGroup, U8 slot, U8** page) {
    return qjcore::ReadCurrentPage(ctrlId, kTypeExtended, 0, kExtSecurity, kxSecurityPageAddress(slotGroup, slot),
                       4264, page, nullptr, KX_MPI2_CONFIG_ACTION_READ_NVRAM);
}

}  // namespace qjit

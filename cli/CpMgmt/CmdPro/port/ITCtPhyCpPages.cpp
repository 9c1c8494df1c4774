// The pages the phy reports and operations read: each read is held to the
// page as the adapter gave it, so that no field is taken from past its end.
#include "cli/CpMgmt/CmdPro/port/ITCtPhyCpPages.h"

#include <cstddef>

#include "cli/CpMgmt/CmdPro/shared/ITCmnDef.h"
#include "libmods/DataPro/KxMpiPages.h"

namespace itphy {

U32 sasUnit0Entries(const MPI2_CONFIG_PAGE_SASIOUNIT_0& page) {
    const U32 bytes = KX_MPI2_PAGE_WORD * page.Header.ExtPageLength;
    const U32 head = offsetof(MPI2_CONFIG_PAGE_SASIOUNIT_0, PhyData);
    const U32 room = bytes > head ? (bytes - head) / sizeof(MPI2_SAS_IO_UNIT0_PHY_DATA) : 0;
    return page.NumPhys < room ? page.NumPhys : room;
}

U32 entriesIn(U32 pageBytes, U32 count, U32 first, U32 entrySize) {
    const U32 room = pageBytes > first ? (pageBytes - first) / entrySize : 0;
    return count < room ? count : room;
}

int Page::read(CpController* cpController, U8 extPageType, U8 number, U32 address, U32 least) {
    int ctrlType = 0;
    unsigned int ctrlId = 0;
    hbaControllerAddress(cpController, ctrlType, ctrlId);
    unsigned char* raw = nullptr;
    unsigned short size = 0;
    const int status = GetConfigPageByPagenum(ctrlType, ctrlId, KX_MPI2_CONFIG_PAGETYPE_EXTENDED,
                                              extPageType, number, &raw, size, address);
    bytes_.reset(raw);
    size_ = raw ? size : 0;
    if (status != 0)
        return status;
    // A page too short for the fields read counts as not read: nothing is
    // taken from past its end.
    if (!bytes_ || size_ < least)
        return -1;
    return 0;
}

}  // namespace itphy

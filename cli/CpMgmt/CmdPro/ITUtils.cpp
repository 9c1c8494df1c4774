// The HBA list reads go through the IT and IR access libraries, which this
// build does not carry yet: without a library every read answers that it is
// not initialised, and exploring never offers such a controller.
#include "cli/CpMgmt/CmdPro/ITCmnDef.h"

#include "libmods/DataPro/CorbelixDp/CorbelixItDp.h"
#include "libmods/DataPro/QjLibRecords.h"

ArrayList<KX_PD_INFO*>* pdInfoList = nullptr;

void clearPdInfoList() {
    if (!pdInfoList)
        return;
    for (U16 i = 0; i < pdInfoList->getCount(); ++i)
        delete pdInfoList->get(i);
    while (pdInfoList->getCount() > 0)
        pdInfoList->remove(0);
}

namespace {

int libraryRead(int ctrlType) {
    return CorbelixItDp::getInstance(static_cast<U32>(ctrlType)) ? QJ_STATUS_INVALID_CMD
                                                                 : QJ_STATUS_LIB_NOT_INITIALIZED;
}

}  // namespace

int GetPdList(int ctrlType, unsigned int, KX_PD_LIST* list) {
    return list ? libraryRead(ctrlType) : -1;
}

int GetLdList(int ctrlType, unsigned int, KX_LD_LIST* list) {
    return list ? libraryRead(ctrlType) : -1;
}

int GetCLIEnclListFunc(int ctrlType, unsigned int, CLI_ENCL_INFO** list, int& count, bool) {
    count = 0;
    if (list)
        *list = nullptr;
    return list ? libraryRead(ctrlType) : -1;
}

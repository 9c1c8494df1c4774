#include "libmods/DataPro/OxuDp/OxuDataProvider.h"

#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"
#include "libmods/DataPro/DpParams.h"

void OxuDPExecuteMethodList::add(U16 methodId, const OxuDpExecuteMethod& method) {
    if (count_ >= MAX_METHODS)
        return;
    entries_[count_].methodId = methodId;
    entries_[count_].method = method;
    ++count_;
}

const OxuDpExecuteMethod* OxuDPExecuteMethodList::find(U16 methodId) const {
    for (U8 i = count_; i > 0; --i) {
        if (entries_[i - 1].methodId == methodId)
            return &entries_[i - 1].method;
    }
    return nullptr;
}

OxuDataProvider* OxuDataProvider::getInstance(U8 dataProvId) {
    if (dataProvId != CORBELIXOXU_DATA_PROVIDER_ID && dataProvId != UNKNOWN_DATA_PROVIDER_ID)
        return nullptr;
    return CorbelixOxuDp::getInstance();
}

OxuDataProvider::OxuDataProvider() : executeMethodListPtr_(new OxuDPExecuteMethodList()) {}

OxuDataProvider::~OxuDataProvider() {}

int OxuDataProvider::execute(DpParams* params) {
    if (!params)
        return -1;
    const OxuDpExecuteMethod* method = executeMethodListPtr_->find(params->getPrmType());
    if (!method)
        return -1;
    return (*method)(params);
}

bool OxuDataProvider::isSupported(int prmType) {
    if (prmType < 0 || prmType > 0xFFFF)
        return false;
    return executeMethodListPtr_->find(static_cast<U16>(prmType)) != nullptr;
}

void OxuDataProvider::registerExecuteMethod(U16 prmType, const OxuDpExecuteMethod& method) {
    executeMethodListPtr_->add(prmType, method);
}

#include "libmods/CtrlMgmt/ExpLd.h"

ExpLd* ExpLd::GetInstance(U8) {
    return QjExpLd::getInstance();
}

QjExpLd* QjExpLd::getInstance() {
    static QjExpLd instance;
    return &instance;
}

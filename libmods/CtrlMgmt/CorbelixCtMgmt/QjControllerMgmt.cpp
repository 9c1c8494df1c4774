#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjControllerMgmt.h"

#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/Ctrl/Controller.h"
#include "libmods/CtrlMgmt/CtrlExpl/ControllerExplorer.h"
#include "libmods/DataPro/CorbelixDp/CorbelixOxuDp.h"

namespace {

// The one RAID-library back-end.
class QjOxuControllerMgmt : public QjControllerMgmt {
  public:
    QjOxuControllerMgmt() : QjControllerMgmt(0) {}
};

}  // namespace

QjControllerMgmt* QjControllerMgmt::getInstance(U8 id) {
    if (id != 0)
        return nullptr;
    static QjOxuControllerMgmt instance;
    return &instance;
}

ArrayList<ControllerId*>* QjControllerMgmt::explore() {
    return QjControllerExplorer::getInstance()->explore(vdIdListPtr_);
}

Controller* QjControllerMgmt::detect(ControllerId* id) {
    return detectThrough(id, QjCddp::getInstance(), &Controller::detect,
                         [](ControllerId*) -> DataProvider* { return CorbelixDp::getInstance(0); });
}

#include "libmods/CtrlMgmt/CorbelixCtMgmt/QjControllerMgmt.h"

#include <memory>

#include "libmods/CtrlMgmt/Cddp/CddpData.h"
#include "libmods/CtrlMgmt/Cddp/ControllerDetectorDataProvider.h"
#include "libmods/CtrlMgmt/ControllerFactory.h"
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
    std::unique_ptr<CddpData> data(QjCddp::getInstance()->getData(id));
    if (data == nullptr)
        return nullptr;
    U16 type = Controller::detect(data.get());
    data.reset();
    if (type == ControllerTypeList::NO_TYPE)
        return nullptr;
    Controller* controller = ControllerFactory::getInstance()->create(type, id);
    if (controller == nullptr)
        return nullptr;
    controller->addDataProvider(CorbelixDp::getInstance(0));
    return controller;
}

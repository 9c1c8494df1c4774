// One HBA processor run as the dispatch runs it: the run state reset, a
// controller of the given library kind wrapped, and the result block (and
// console lines) caught.
#pragma once

#include <memory>
#include <string>

#include "cli/CpMgmt/CmdPro/MWCliRootCp.h"
#include "cli/CpMgmt/CpCtMgmt/CpController.h"
#include "cli/Parser/PrsdObj/CmdObject.h"
#include "cli/ThUtil/ThPrint.h"
#include "libmods/CtrlMgmt/Ctrl/QjItCtrl/QjItController.h"
#include "libmods/DataPro/ControllerId.h"
#include "libmods/PelUtil/json/writer.h"
#include "tests/support/CaptureFd.h"

namespace hbaclitest {

// The run state the root processor resets before each command.
struct FreshRun : MWCliRootCp {
    static void start() {
        gConstructor();
        ThPrint::getInstance()->setDisplayValue(1);
        json::WriterFactory::setWriterType(json::JSONWriter);
        g_lCtMgmtCtrlCnt = g_lCtMgmtCtrlCntIndex = 1;
        errorHandled = false;
        ctrlId = 2;
    }
};

// Runs a new processor T on /c2 with library controller index 0 of library
// kind `kind`; the printed block comes back, the status in *status. (A
// processor binds the run's shared objects when it is built, so it is built
// after the reset.)
template <class T>
std::string runProcessor(U8 kind, CmdObject& command, int* status) {
    struct Deleter {
        void operator()(Controller* c) const { c->deleteSelf(); }
    };
    QjItCtrlId id(0, 0, 0, 0, 0, QjItCtrlId::ADAPTER_GOOD, 2);
    id.setControllerType(kind);
    std::unique_ptr<Controller, Deleter> controller(QjItController::create(&id));
    CpController wrapper(controller.get(), nullptr);
    FreshRun::start();
    T processor;
    testsupport::FdCapture out(1), console(2);
    *status = processor.process(&wrapper, &command);
    json::Writer::endDocument();
    const std::string printed = out.finish();
    json::WriterFactory::setWriterType(json::LegacyWriter);
    return printed;
}

}  // namespace hbaclitest
